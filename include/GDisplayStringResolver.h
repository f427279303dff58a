#pragma once
// Turns a display string (a default text, a string id and the resource
// library holding the localised text) into the text to show. Exported by
// the printer-interface module; the user-interface library builds
// resolvers on its own stack, so the layout (table, module, item: three
// words) is part of the interface between the two.
//
// A library named by an item is loaded only by bare name from the driver
// directory: items can come from a caller's DEVMODE.

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GDisplayString;

#define QV_DRVUI_API __attribute__((visibility("default")))

class QV_DRVUI_API GDisplayStringResolver {
public:
    /// Characters LoadStringW may fill, the NUL included.
    static constexpr int bufferLength = 256;

    /// `module` is the string table used for items naming no library (null:
    /// none); `item` may be null.
    GDisplayStringResolver(void* module, const GDisplayString* item);
    virtual ~GDisplayStringResolver();

    /// String `id` of the library named `libraryName`, loaded and freed for
    /// this call; the characters loaded, 0 when the name is not a bare file
    /// name or the library cannot be loaded. `text` changes only on success.
    int loadFromLibrary(const RWCString& libraryName, std::uint16_t id, RWWString& text);
    /// String `id` of `module`: 0 for a null module, else the characters
    /// loaded (at most 255); `text` changes only when that is not 0.
    int loadFromModule(void* module, std::uint16_t id, RWWString& text);
    /// Constructs the text of the current item into `text` (the default
    /// text when nothing better is found) and returns it.
    RWWString& resolve(RWWString& text);
    /// Makes `item` the current item and resolves it.
    RWWString& resolveItem(RWWString& text, const GDisplayString* item);

    void* module() const noexcept { return module_; }
    const GDisplayString* item() const noexcept { return item_; }

private:
    void* module_;
    const GDisplayString* item_;
};

static_assert(sizeof(GDisplayStringResolver) == 3 * sizeof(void*));
