#pragma once
// Kernel objects behind HANDLE values, and the table that tells a live
// handle from any other pointer (a stale or made-up handle answers 6, it
// is never followed).

#include "winshim/types.h"

#include <memory>

namespace winshim {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

/// Enters an object; the handle is its address.
HANDLE registerObject(std::unique_ptr<KernelObject> object);
/// The live object of that type behind the handle, or null.
template <class T>
T* objectAs(HANDLE handle);
KernelObject* findObject(HANDLE handle);
/// Removes and destroys; false for a handle that is not live.
bool closeObject(HANDLE handle);

template <class T>
T* objectAs(HANDLE handle)
{
    return dynamic_cast<T*>(findObject(handle));
}

/// system.ini [section] key, or `fallback`.
std::string systemValue(std::string_view section, std::string_view key, std::string_view fallback);

} // namespace winshim
