/*
 * Maps media type ids to stored names and back through one table, where an entry's index is its id
 * minus firstStandardMediaType: 11104 is index 3, "Letterhead".
 */
#include "GMediaTypeNames.h"

namespace {

constexpr const char* kStandardNames[] = {"",       "Plain",    "Preprinted", "Letterhead", "Transparency", "Prepunched",
                                          "Labels", "Bond",     "Recycled",   "Color",      "Card Stock",   "Rough"};

} // namespace

RWCString mediaTypeStoredName(std::int16_t id, const RWCString& shown)
{
    // Higher ids leave here, so the table index below stays at 11 or less.
    if (id > lastStandardMediaType)
        return shown;
    if (id > firstStandardMediaType)
        return RWCString(kStandardNames[id - firstStandardMediaType]);
    return RWCString();
}

std::int16_t mediaTypeId(const RWCString& name)
{
    for (std::int16_t i = 0; i <= lastStandardMediaType - firstStandardMediaType; ++i)
        if (name == RWCString(kStandardNames[i]))
            return static_cast<std::int16_t>(firstStandardMediaType + i);
    return firstUserMediaType;
}
