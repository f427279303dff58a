#pragma once
// Look-ups the printer languages share when a job or a page starts: values
// of a settings tree, associations found by value, a job's settings merged
// in order, and a page's settings with the command's own first.

#include "GDirectMember.h"
#include "GObject.h"
#include "GObjectIterator.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"

#include <cstdint>
#include <memory>
#include <optional>

/// The value of `composite`'s direct member `key` when that is a value.
inline std::optional<std::int16_t> memberValueOf(const GObject* composite, std::uint32_t key)
{
    if (auto* v = dynamic_cast<const GValueAttribute*>(directMember(composite, key)))
        return v->value();
    return std::nullopt;
}

/// The association's value for a value key, looked up as a copy with key 0;
/// null when `table` is not an association list or has no such key.
inline GObject* associationFor(const GObject* table, std::int16_t value)
{
    const auto* list = dynamic_cast<const MAssociationList*>(table);
    if (!list)
        return nullptr;
    const GValueAttribute probe(value, 0);
    return list->findValue(&probe);
}

/// Appends to `into` a deep copy of each member of `first`, then of `second`,
/// whose key `into` does not hold yet: earlier sources win.
inline void mergeSettingsInto(GState& into, const GObject* first, const GObject* second)
{
    for (const GObject* source : {first, second}) {
        if (!source || !source->isComposite())
            continue;
        std::unique_ptr<GObjectIterator> it(source->newIterator());
        while (it && (*it)())
            if (GObject* m = it->key(); m && !directMember(&into, m->key()))
                into.append(static_cast<GObject*>(m->deepCopy()));
    }
}

/// A page's settings: the page command's own first, then the merged page
/// state (in a chain the peripheral's may be one its holder shares).
class GPageSettingsLookUp {
public:
    GPageSettingsLookUp(const GObject* command, const GObject* merged) : command_(command), merged_(merged) {}
    GObject* member(std::uint32_t key) const
    {
        GObject* found = directMember(command_, key);
        return found ? found : directMember(merged_, key);
    }
    std::optional<std::int16_t> value(std::uint32_t key) const
    {
        if (auto* v = dynamic_cast<const GValueAttribute*>(member(key)))
            return v->value();
        return std::nullopt;
    }

private:
    const GObject* command_;
    const GObject* merged_;
};

/// The orientation code (0 to 3) of a page turned by 0, 90, 180 or 270
/// degrees; 0 for any other value.
inline std::uint8_t orientationCodeOf(std::int16_t degrees) noexcept
{
    switch (degrees) {
    case 90:
        return 1;
    case 180:
        return 2;
    case 270:
        return 3;
    default:
        return 0;
    }
}
