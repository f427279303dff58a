#pragma once
// Helpers shared by the command composites, which hold their children in an
// MPersistentComposite.

#include "GCommand.h"
#include "GCountedPtr.h"
#include "GObjectIterator.h"
#include "MPersistentComposite.h"

#include <memory>
#include <vector>

namespace cmdchildren {

/// Lets `object` go as a counted holder would: deleted unless another
/// holder still has it.
inline void letGo(GObject* object)
{
    GCountedPtr refused(object);
}

/// Calls ownData on every child command.
inline void ownData(const MPersistentComposite& children)
{
    std::unique_ptr<GObjectIterator> it(children.newIterator());
    while ((*it)())
        if (auto* command = dynamic_cast<GCommand*>(it->key()))
            command->ownData();
}

/// Takes out every direct child that `admit` refuses: a stored composite
/// may hold anything, but the chain only ever meets admitted commands.
template <typename Admit> void dropRefused(MPersistentComposite& children, Admit admit)
{
    std::vector<const GObject*> refused;
    {
        std::unique_ptr<GObjectIterator> it(children.newIterator());
        while ((*it)())
            if (!admit(it->key()))
                refused.push_back(it->key());
    }
    for (const GObject* child : refused)
        delete children.remove(child);
}

} // namespace cmdchildren
