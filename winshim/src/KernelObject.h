#pragma once
// Kernel objects behind HANDLE values, and the table that tells a live
// handle from any other value (a stale or made-up handle answers 6, it is
// never followed). A handle is a number the table hands out once, never an
// address, so a closed handle cannot come back to life as another object;
// a call holds the object it found, so a CloseHandle racing with it frees
// the object only when the call is done.

#include "winshim/types.h"

#include <memory>
#include <string>
#include <string_view>

namespace winshim {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

/// Enters an object under a new handle value.
HANDLE registerObject(std::shared_ptr<KernelObject> object);
/// The live object of that type behind the handle, or null.
template <class T>
std::shared_ptr<T> objectAs(HANDLE handle);
std::shared_ptr<KernelObject> findObject(HANDLE handle);
/// Removes the handle; the object goes with the last holder. False for a
/// handle that is not live.
bool closeObject(HANDLE handle);

template <class T>
std::shared_ptr<T> objectAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(findObject(handle));
}

/// system.ini [section] key, or `fallback`.
std::string systemValue(std::string_view section, std::string_view key, std::string_view fallback);

} // namespace winshim
