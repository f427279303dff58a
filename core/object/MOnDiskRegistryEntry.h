#pragma once
// One entry of the registry of attached disk-backed composites: the file
// name an attached handle uses, a counted reference to the store of that
// file, and the handle itself (only compared, never called).

#include "GCountedPtr.h"
#include "RWCString.h"

struct MOnDiskRegistryEntry {
    RWCString fileName; ///< the name the handle attached under, compared byte for byte
    GCountedPtr store;  ///< the MPersistentCompositeOnDiskImp of that file
    const void* owner;  ///< the attached handle this entry belongs to
};
