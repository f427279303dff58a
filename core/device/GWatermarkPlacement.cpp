/*
 * Keeps recorded drawings and hands their bytes back once two successive recordings agree under
 * one font generation. The caller first asks bytesFor; on null it draws through record, which ends
 * in recorded. Both calls look the command up through find, which also moves the hit to the front,
 * so even a lookup reorders the list. The returned pointer reaches into that list and should be
 * used up before the next call.
 */
#include "GWatermarkPlacement.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GCommand.h"
#include "GFont.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

bool GWatermarkPlacement::marks(const GCommand* command) noexcept
{
    return command != nullptr && command->key() == commandKey && !command->isComposite();
}

namespace {

template <typename T> bool sameOrEqual(const T* a, const T* b)
{
    return a == b || (a && b && a->equalTo(b));
}

bool sameCodes(const GTextString* a, const GTextString* b)
{
    if (a == b)
        return true;
    // A string without data counts as different here, which only sends the caller on to the slower
    // equalTo.
    if (!a || !b || a->encoding() != b->encoding() || a->length() != b->length() ||
        a->codeSize() != b->codeSize() || !a->data() || !b->data())
        return false;
    // The length counts codes, not bytes: 12 codes of 2 bytes compare 24 bytes. A negative code
    // size is raised to 0 so that it can't turn into a huge unsigned count.
    const std::size_t bytes = std::size_t{a->length()} * static_cast<std::size_t>(std::max(a->codeSize(), 0));
    return std::memcmp(a->data(), b->data(), bytes) == 0;
}

// Equal at a glance: the same state members (the rendering side shares
// them from page to page, and no filter changes one in place) and an
// equal run. Anything else is left to equalTo.
bool sameAtAGlance(const GCommand& kept, const GCommand& command)
{
    // Both class ids must match exactly, because the casts to GTextStringGraphic below are
    // unchecked.
    if (kept.isA() != GClassId::GTextStringGraphic || command.isA() != GClassId::GTextStringGraphic)
        return false;
    const auto* a = kindCast<GAttributeComposite>(kept.state(), GClassId::GAttributeComposite);
    const auto* b = kindCast<GAttributeComposite>(command.state(), GClassId::GAttributeComposite);
    if (!a || !b || a->isA() != b->isA() || a->key() != b->key() || a->entries() != b->entries())
        return false;
    for (std::uint32_t i = 0, n = static_cast<std::uint32_t>(a->entries()); i < n; ++i)
        if (a->at(i) != b->at(i))
            return false;
    const auto& x = static_cast<const GTextStringGraphic&>(kept);
    const auto& y = static_cast<const GTextStringGraphic&>(command);
    return x.startPoint() == y.startPoint() && x.advance() == y.advance() && sameCodes(x.text(), y.text()) &&
           sameOrEqual(x.font(), y.font()) && sameOrEqual(x.escapements(), y.escapements());
}

} // namespace

bool GWatermarkPlacement::drewWhole(const GCommandRef& drawn) noexcept
{
    return drawn && drawn->isA() != GClassId::GErrorCommand;
}

GWatermarkPlacement::Entry* GWatermarkPlacement::find(const GCommand& command)
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const GCommandRef& kept = entries_[i].command;
        if (kept && (sameAtAGlance(*kept, command) || kept->equalTo(&command))) {
            // Moves the hit to the front and shifts those before it back by one: with A, B, C and
            // a hit on C the order becomes C, A, B.
            std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                        entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return &entries_.front();
        }
    }
    return nullptr;
}

const std::vector<std::uint8_t>* GWatermarkPlacement::bytesFor(const GCommand& command,
                                                               std::uint64_t fontGeneration)
{
    Entry* entry = find(command);
    if (entry == nullptr || !entry->ready)
        return nullptr;
    // The entry stays but keeps its old generation, so the next recording can't match it. After a
    // change from 3 to 4, two equal recordings at 4 are needed before bytes are returned again.
    if (entry->fontGeneration != fontGeneration) {
        // A font the bytes name may be gone from the printer.
        entry->ready = false;
        entry->bytes.clear();
        return nullptr;
    }
    return &entry->bytes;
}

void GWatermarkPlacement::recorded(const GCommand& command, std::vector<std::uint8_t> bytes,
                                   std::uint64_t fontGeneration)
{
    if (Entry* entry = find(command)) {
        // Must run before the two assignments below, which overwrite what it compares with.
        // Differing bytes become the new baseline: recordings X, Y, Y are ready after the third.
        entry->ready = entry->fontGeneration == fontGeneration && entry->bytes == bytes;
        entry->bytes = std::move(bytes);
        entry->fontGeneration = fontGeneration;
        return;
    }
    std::unique_ptr<RWCollectable> made(command.copy());
    auto* copy = dynamic_cast<GCommand*>(made.get());
    if (copy == nullptr)
        return;
    made.release();
    // The copy keeps a state of its own (a filter may change the page's
    // after it), sharing its members, which nothing changes in place.
    if (GObject* state = command.state()) {
        GCountedPtr own(static_cast<GObject*>(state->copy()));
        copy->assignState(own);
    }
    // A copy doesn't carry the key over, so it is set again here.
    copy->setKey(commandKey);
    // Since find keeps the list in order of use, the last entry is the one unused for longest.
    if (entries_.size() >= capacity)
        entries_.pop_back();
    entries_.insert(entries_.begin(), Entry{GCommandRef(copy), std::move(bytes), fontGeneration, false});
}
