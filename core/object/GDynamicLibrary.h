#pragma once
// A persistable record that names a dynamic library by its file name,
// loads it on demand, calls named entry points in it and frees it. The
// add-on proxies keep one per add-on library; only the file name is stored.
//
// Where libraries come from. A library is only ever loaded from one
// directory (the driver directory): the record's own directory when one was
// set with setDirectory, else the process-wide defaultDirectory(). The name
// must be a bare file name: a name that is empty, contains a path
// separator ('/' or '\'), a drive colon, a NUL or "..", or when no directory
// is known, never loads. The system loader's search path is never used.
//
// Sharing. Copies of a loaded record (copy construction and assignment)
// share one counted module: the library stays loaded until the last record
// that holds it unloads or is destroyed, so add-on objects whose code lives
// in the library stay valid while any copy is in use. The count is atomic;
// one record itself is used by one thread at a time.
//
// Entry points. An entry point has the signature of EntryPoint: it takes
// one pointer to an argument block and returns a pointer-sized result. The
// layout of the block is agreed between caller and entry; invokeWith packs
// its arguments as one pointer-sized slot each, in order.
//
// Stored form: the GObject part, u32 version (1), the name as a wide
// string (u32 length in UTF-16 units, then the units).

#include "GClassRegistration.h"
#include "GObject.h"
#include "RWCString.h"
#include "RWWString.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

class GDynamicLibrary : public GObject {
    GOBJECT_DECLARE(GDynamicLibrary)
public:
    /// The signature of every entry point invoke calls.
    using EntryPoint = std::uintptr_t (*)(const void* argumentBlock);

    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial, empty name, not loaded.
    GDynamicLibrary();
    /// The same with the given file name.
    explicit GDynamicLibrary(const RWWString& name);
    /// A fresh GObject part (key 0, next serial); copies the name and the
    /// directory, and shares the other's module when it is loaded.
    GDynamicLibrary(const GDynamicLibrary& other);
    /// Copies key, serial, name and directory; lets go of this record's own
    /// module (unloading it when this was its last holder) and shares the
    /// other's. Assignment to itself does nothing.
    GDynamicLibrary& operator=(const GDynamicLibrary& other);
    /// unload() when loaded.
    ~GDynamicLibrary() override;

    /// The library's file name.
    const RWWString& name() const noexcept { return name_; }
    /// The directory this record loads from; empty means defaultDirectory().
    /// A Linux path, not stored.
    const std::string& directory() const noexcept { return directory_; }
    void setDirectory(const std::string& directory) { directory_ = directory; }
    /// The directory of records without one of their own; empty until the
    /// platform layer sets it to the driver directory. Safe from any thread.
    static std::string defaultDirectory();
    static void setDefaultDirectory(const std::string& directory);
    /// 1 when `name` is a bare file name that load accepts, else 0.
    static int isAcceptableName(const RWWString& name);

    /// Loads the library when the record is not loaded. Returns the loaded
    /// flag: 1 when loaded, 0 when the name is refused, no directory is known
    /// or the loader fails (the record then stays unloaded).
    int load();
    /// When loaded: lets go of this record's hold on the module and clears
    /// the flag and handle. The module is freed when this was the last
    /// holder. Returns 1 when the hold was released (and, for the last
    /// holder, the system freed the module), 0 when the system's free failed
    /// or the record was not loaded.
    int unload();
    /// Loads the library when needed, looks up the entry by name and calls
    /// it with `argumentBlock` (passed through as is, null allowed). Returns
    /// the entry's result, or 0 (calling nothing) when the library cannot be
    /// loaded or lacks the entry. The library stays loaded afterwards.
    std::uintptr_t invoke(const RWCString& entryName, const void* argumentBlock);
    /// invoke with a block of one pointer-sized slot per argument, in
    /// order: integers are converted to std::uintptr_t (negative values
    /// sign-extended), pointers keep their value. No arguments pass a null block.
    template <typename... Args>
        requires((std::integral<Args> || std::is_pointer_v<Args> || std::is_null_pointer_v<Args>) && ...)
    std::uintptr_t invokeWith(const RWCString& entryName, Args... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            return invoke(entryName, nullptr);
        } else {
            const std::array<std::uintptr_t, sizeof...(Args)> block{slot(args)...};
            return invoke(entryName, block.data());
        }
    }
    /// The loaded flag (1 or 0).
    int isLoaded() const noexcept { return loaded_; }
    /// The module handle; null when not loaded. Copies share one handle.
    void* handle() const noexcept;

    /// The GObject part + 2 * the name's length + 8.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word. Otherwise reads the name (kept
    /// when the read fails) and unloads: a restored record is never loaded.
    GSTORED_FORM

    /// 1 for the same object; otherwise 1 for the same class id, equal keys,
    /// equal names, the same loaded flag and the same module handle.
    int equalTo(const GObject* other) const override;

private:
    struct Module;

    template <typename T> static std::uintptr_t slot(T value) noexcept
    {
        if constexpr (std::is_null_pointer_v<T>)
            return 0;
        else if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<std::uintptr_t>(value);
        else
            return static_cast<std::uintptr_t>(value);
    }
    void share(Module* module) noexcept;

    RWWString name_;
    std::string directory_;
    int loaded_ = 0;
    Module* module_ = nullptr;
};
