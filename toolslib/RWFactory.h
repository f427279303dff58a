#pragma once
// The class factory: creators registered by class id and by name. When two
// classes register one id, the first stays the id's creator; the second is
// reachable by its name only. The factory is created on first use, so
// registration never depends on static initialisation order.

#include "RWDefs.h"
#include "RWStringID.h"

#include <vector>

class RWCollectable;
using RWuserCreator = RWCollectable* (*)();

void rwAddToFactory(RWuserCreator creator, RWClassID id, const RWStringID& name);
/// Registers under the name only: for a class that stores an id another
/// class already owns, so which one the id creates never depends on load order.
void rwAddNameToFactory(RWuserCreator creator, RWClassID id, const RWStringID& name);
void rwRemoveFromFactory(RWClassID id);
void rwRemoveFromFactory(const RWStringID& name);
/// A new object of the class, or null when none is registered (or its creator returns null).
RWCollectable* rwCreateFromFactory(RWClassID id);
RWCollectable* rwCreateFromFactory(const RWStringID& name);
/// 1 when a creator is registered under the id.
RWBoolean rwIsRegistered(RWClassID id);
/// The name registered with the id's creator, or an empty id.
RWStringID rwNameOfClassId(RWClassID id);
/// Every registered id, ascending.
std::vector<RWClassID> rwRegisteredClassIds();
