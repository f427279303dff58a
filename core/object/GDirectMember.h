#pragma once
// Lookup of a setting's member by key in the job back-ends. Only the direct
// members are searched: a setting's own members carry keys of their own, so
// a search in depth could answer with a member of the wrong setting.

#include "GObject.h"
#include "GObjectIterator.h"

#include <cstdint>
#include <memory>

/// The direct member of `composite` whose key is `key`, owned by
/// `composite`; null when `composite` is null, is no composite, or has no
/// such member.
inline GObject* directMember(const GObject* composite, std::uint32_t key)
{
    if (!composite || !composite->isComposite())
        return nullptr;
    std::unique_ptr<GObjectIterator> it(composite->newIterator());
    while (it && (*it)())
        if (GObject* member = it->key(); member && member->key() == key)
            return member;
    return nullptr;
}
