#include "GSavedCustomSizes.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "GAttributeComposite.h"
#include "GCustomMediaSize.h"
#include "GEnumAttribute.h"

namespace {

/// The first enumeration keyed 276 under `group` when `enumerationOnly`
/// (the form the document settings carry), else the first plain group with
/// that key (the form the printer settings carry).
GAttributeComposite* findSizeList(GObject* group, bool enumerationOnly, int depth)
{
    auto* composite = dynamic_cast<GAttributeComposite*>(group);
    if (composite == nullptr || depth > 32)
        return nullptr;
    for (int i = 0; i < composite->entries(); ++i) {
        GObject* child = composite->at(static_cast<std::uint32_t>(i));
        if (child == nullptr)
            continue;
        if (child->key() == GSettingsAccessor::customSizeListKey) {
            if (auto* list = dynamic_cast<GEnumAttribute*>(child))
                return list;
            if (!enumerationOnly)
                if (auto* list = dynamic_cast<GAttributeComposite*>(child))
                    return list;
        }
        if (GAttributeComposite* inner = findSizeList(child, enumerationOnly, depth + 1))
            return inner;
    }
    return nullptr;
}

template <typename Match> GCustomMediaSize* findSize(GSettingsSession& session, Match matches)
{
    GAttributeComposite* list = savedCustomSizeList(session);
    for (int i = 0; list != nullptr && i < list->entries(); ++i)
        if (auto* size = dynamic_cast<GCustomMediaSize*>(list->at(static_cast<std::uint32_t>(i))))
            if (matches(*size))
                return size;
    return nullptr;
}

} // namespace

GAttributeComposite* savedCustomSizeList(GSettingsSession& session)
{
    if (GAttributeComposite* list = findSizeList(session.documentSettings(), true, 0))
        return list;
    return findSizeList(session.documentSettings(), false, 0);
}

GCustomMediaSize* savedCustomSizeById(GSettingsSession& session, std::int16_t id)
{
    return findSize(session, [id](const GCustomMediaSize& size) { return size.id() == id; });
}

GCustomMediaSize* savedCustomSizeByName(GSettingsSession& session, const RWCString& name)
{
    return findSize(session, [&name](const GCustomMediaSize& size) { return size.name() == name; });
}
