/*
 * Looks up saved custom sizes by walking the session's list from the start until a test on id or
 * name succeeds. The list is fetched anew on each search, so no position is remembered.
 */
#include "GSavedCustomSizes.h"

#include "GSettingsSession.h"

#include "GAttributeComposite.h"
#include "GCustomMediaSize.h"

namespace {

template <typename Match> GCustomMediaSize* findSize(GSettingsSession& session, Match matches)
{
    GAttributeComposite* list = savedCustomSizeList(session);
    // A null list ends the loop at once, entries of other classes are passed over, and of
    // duplicates the first wins.
    for (int i = 0; list != nullptr && i < list->entries(); ++i)
        if (auto* size = dynamic_cast<GCustomMediaSize*>(list->at(static_cast<std::uint32_t>(i))))
            if (matches(*size))
                return size;
    return nullptr;
}

} // namespace

GAttributeComposite* savedCustomSizeList(GSettingsSession& session)
{
    return session.customSizeList();
}

GCustomMediaSize* savedCustomSizeById(GSettingsSession& session, std::int16_t id)
{
    return findSize(session, [id](const GCustomMediaSize& size) { return size.id() == id; });
}

GCustomMediaSize* savedCustomSizeByName(GSettingsSession& session, const RWCString& name)
{
    return findSize(session, [&name](const GCustomMediaSize& size) { return size.name() == name; });
}
