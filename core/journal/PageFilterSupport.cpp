/*
 * Helps page filters read attributes from a graphic state, turn a medium and merge a transform
 * into a command. The lookups yield null for a missing state, and hasValue builds on that to
 * answer false.
 */
#include "PageFilterSupport.h"

#include "GClassIds.h"
#include "GCommand.h"
#include "GMedia.h"
#include "GRenderSession.h"
#include "GValueAttribute.h"

namespace pagefilter {

const GValueAttribute* valueAt(const GObject* state, std::uint32_t key)
{
    // An object of another class under the key also gives null.
    return state != nullptr ? dynamic_cast<const GValueAttribute*>(state->findByKey(key)) : nullptr;
}

bool hasValue(const GObject* state, std::uint32_t key, std::int16_t value)
{
    const GValueAttribute* v = valueAt(state, key);
    return v != nullptr && v->value() == value;
}

const GMedia* mediumAt(const GObject* state, std::uint32_t key)
{
    return state != nullptr ? dynamic_cast<const GMedia*>(state->findByKey(key)) : nullptr;
}

// The result is a new object that the caller must take charge of; the given medium is not changed.
GMedia* turnedCopy(GRenderSession* session, const GMedia& medium, std::int32_t angle)
{
    auto* copy = new GMedia(medium);
    if (session != nullptr) {
        session->setMediumOrientation(copy, angle);
        return copy;
    }
    const std::int32_t from = normalizeDegrees(medium.orientation());
    const std::int32_t to = normalizeDegrees(angle);
    if (from == to)
        return copy;
    // Compared with 0 because the remainder can be negative: from 0 to 90 gives -1, a quarter turn
    // that swaps x and y, while 0 to 180 gives 0 and keeps them.
    const bool quarter = ((from - to) / 90) % 2 != 0;
    const auto turn = [quarter](const GPoint& p) { return quarter ? GPoint(p.y(), p.x()) : p; };
    auto* turned = new GMedia(medium.name().data(), turn(medium.size()), turn(medium.printableSize()),
                              turn(medium.printableOrigin()), to, medium.sizeCode(), medium.xResolution(),
                              medium.yResolution(), medium.key(), medium.auxValue(), medium.auxName().data(),
                              medium.mediaTypeName().data());
    delete copy;
    return turned;
}

GTransformAttribute defaultPageTransform(const GMedia& medium)
{
    return GTransformAttribute(0, medium.printableOrigin(), GScaleFactors(1.0f, 1.0f));
}

void composeIntoCommand(GCommand* command, const GTransformAttribute& filterTransform, FilterSide side)
{
    // Most commands carry no transform: leave their state alone then.
    if (command == nullptr || command->state() == nullptr ||
        command->state()->findByClassId(GClassId::GTransformAttribute) == nullptr)
        return;
    // The state is taken out for editing, so both branches below must reach setState or the
    // command would lose it.
    GObject* state = command->takeState();
    GObject* removed = state->removeByClassId(GClassId::GTransformAttribute);
    if (auto* transform = dynamic_cast<GTransformAttribute*>(removed)) {
        // The assignment replaces the whole attribute, so the key is saved first and put back
        // before the transform rejoins the state.
        const std::uint32_t key = transform->key();
        *transform = side == FilterSide::outer ? composeTransforms(filterTransform, *transform)
                                               : composeTransforms(*transform, filterTransform);
        transform->setKey(key);
        state->append(transform);
    } else {
        delete removed;
    }
    command->setState(state);
}

} // namespace pagefilter
