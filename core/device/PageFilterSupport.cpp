/*
 * Finds values and media in a command's state, turns media, composes transforms and routes
 * job-control commands to a filter. The transform helpers take the old object out of the state,
 * compute the new one and append it, so its position among the children can change while its key
 * is kept. visitJobControl only picks the commands; visitOrError does the visit and turns a
 * failure code into an error command.
 */
#include "PageFilterSupport.h"

#include "GClassIds.h"
#include "GCommand.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GValueAttribute.h"

#include <algorithm>
#include <cmath>

namespace pagefilter {

const GValueAttribute* valueAt(const GObject* state, std::uint32_t key)
{
    // The cast gives null when the key holds an object of another class, so a wrong kind reads
    // like a missing value.
    return state != nullptr ? dynamic_cast<const GValueAttribute*>(state->findByKey(key)) : nullptr;
}

// The result points into the state itself, so the caller should hold a state it may change.
GValueAttribute* valueToChange(GObject* state, std::uint32_t key)
{
    return state != nullptr ? dynamic_cast<GValueAttribute*>(state->findByKey(key)) : nullptr;
}

bool hasValue(const GObject* state, std::uint32_t key, std::int16_t value)
{
    const GValueAttribute* v = valueAt(state, key);
    // A missing value matches nothing, not even 0.
    return v != nullptr && v->value() == value;
}

const GMedia* mediumAt(const GObject* state, std::uint32_t key)
{
    return state != nullptr ? dynamic_cast<const GMedia*>(state->findByKey(key)) : nullptr;
}

std::unique_ptr<GMedia> turnedCopy(GRenderSession* session, const GMedia& medium, std::int32_t angle)
{
    if (session != nullptr) {
        // The session replaces the medium it is handed.
        GMedia* copy = new GMedia(medium);
        session->setMediumOrientation(copy, angle);
        // Ownership is taken only after the call, because the pointer may by then name a different
        // object.
        return std::unique_ptr<GMedia>(copy);
    }
    const std::int32_t from = normalizeDegrees(medium.orientation());
    const std::int32_t to = normalizeDegrees(angle);
    if (from == to)
        return std::make_unique<GMedia>(medium);
    // From 0 to 90 the quotient is -1 and its remainder -1, hence the test against 0 rather than
    // 1. From 0 to 180 it is -2, so the sizes stay and only the orientation changes.
    const bool quarter = ((from - to) / 90) % 2 != 0;
    const auto turn = [quarter](const GPoint& p) { return quarter ? GPoint(p.y(), p.x()) : p; };
    return std::make_unique<GMedia>(medium.name().data(), turn(medium.size()), turn(medium.printableSize()),
                                    turn(medium.printableOrigin()), to, medium.sizeCode(), medium.xResolution(),
                                    medium.yResolution(), medium.key(), medium.auxValue(), medium.auxName().data(),
                                    medium.mediaTypeName().data());
}

std::unique_ptr<GMedia> turnedToPage(GRenderSession* session, const GMedia& medium, const GObject* pageState)
{
    const GValueAttribute* orientation = valueAt(pageState, SettingKey::orientation);
    return turnedCopy(session, medium, orientation != nullptr ? orientation->value() : medium.orientation());
}

GTransformAttribute defaultPageTransform(const GMedia& medium)
{
    return GTransformAttribute(0, medium.printableOrigin(), GScaleFactors(1.0f, 1.0f));
}

GTransformAttribute* composeIntoState(GObject& state, const GTransformAttribute& filterTransform,
                                      FilterSide side)
{
    GObject* removed = state.removeByClassId(GClassId::GTransformAttribute);
    auto* transform = dynamic_cast<GTransformAttribute*>(removed);
    if (transform == nullptr) {
        delete removed;
        return nullptr;
    }
    // The assignment below overwrites the whole object, so the key is saved first and put back
    // afterwards.
    const std::uint32_t key = transform->key();
    *transform = side == FilterSide::outer ? composeTransforms(filterTransform, *transform)
                                           : composeTransforms(*transform, filterTransform);
    transform->setKey(key);
    state.append(transform);
    return transform;
}

void composeIntoCommand(GCommand* command, const GTransformAttribute& filterTransform, FilterSide side)
{
    // Most commands carry no transform: leave their state alone then.
    if (command == nullptr || command->state() == nullptr ||
        command->state()->findByClassId(GClassId::GTransformAttribute) == nullptr)
        return;
    // From here until setState the command is without its state, so no path may leave in between.
    GObject* state = command->takeState();
    composeIntoState(*state, filterTransform, side);
    command->setState(state);
}

// Unlike composeIntoState, this also gives a transform to a state that had none.
void replacePageTransform(GObject& state, const GMedia& medium, const GTransformAttribute* outerTransform)
{
    GObject* removed = state.removeByClassId(GClassId::GTransformAttribute);
    auto* own = dynamic_cast<GTransformAttribute*>(removed);
    // Taken by value, because own points at the object deleted on the next line.
    const GTransformAttribute page = own != nullptr ? *own : defaultPageTransform(medium);
    delete removed;
    auto* result =
        new GTransformAttribute(outerTransform != nullptr ? composeTransforms(*outerTransform, page) : page);
    result->setKey(page.key());
    state.append(result);
}

std::int32_t truncatedLength(double v)
{
    // Checked before the clamp, which would let a NaN through to a conversion with no defined
    // result. Infinities also give 0, not an end of the range.
    if (!std::isfinite(v))
        return 0;
    // Clamping first keeps the cast in range: 3e9 gives 2147483647, and -2.7 gives -2.
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

GCommandRef visitOrError(GPeripheral& filter, GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    const std::int16_t code = visited->accept(&filter);
    // The code is carried as unsigned 16 bits, so -1 arrives in the error command as 65535.
    if (code != 0)
        return GCommandRef(new GErrorCommand(static_cast<std::uint16_t>(code), visited, 0));
    return command;
}

std::optional<GCommandRef> visitJobControl(GPeripheral& filter, GCommandRef& command)
{
    GCommand* visited = command.get();
    // An empty result tells the caller that the command was not handled here and still needs its
    // own treatment; a null command counts as such.
    if (visited == nullptr)
        return std::nullopt;
    switch (visited->isA()) {
    case GClassId::GDocumentStart:
    case GClassId::GDocumentEnd:
    case GClassId::GManualDuplexFirstHalf:
    case GClassId::GJobAbort:
        break;
    default:
        return std::nullopt;
    }
    return visitOrError(filter, command);
}

} // namespace pagefilter
