#pragma once
// A walk over an object's direct children in the order its newIterator
// yields them. A plain attribute composite is walked by index: settings
// lookups walk the same lists many times a request, and an iterator is a
// heap object.

#include "GAttributeComposite.h"
#include "GObject.h"
#include "GObjectIterator.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

/// Calls `fn` with each child `list`'s iterator yields until it answers
/// false; nothing when `list` is null.
template <typename Fn> void forEachChild(const GObject* list, Fn fn)
{
    if (!list)
        return;
    // Only the class itself: a subclass may iterate its own way.
    if (typeid(*list) == typeid(GAttributeComposite)) {
        const auto& composite = static_cast<const GAttributeComposite&>(*list);
        for (int i = 0; i < composite.entries(); ++i)
            if (!fn(static_cast<GObject*>(composite.at(static_cast<std::uint32_t>(i)))))
                return;
        return;
    }
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    if (!it)
        return;
    while ((*it)())
        if (!fn(it->key()))
            return;
}

/// As forEachChild, but nothing for an object that is no composite (a
/// paper-handling device, say, whose iterator yields its trays).
template <typename Fn> void forEachCompositeChild(const GObject* list, Fn fn)
{
    if (list && list->isComposite())
        forEachChild(list, fn);
}
