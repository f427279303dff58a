#pragma once
// Puts a peripheral that lives in an add-on library into a chain. The
// proxy names the library (a GDynamicLibrary: a bare file name, loaded only
// from the driver directory) and binds two entry points whose names follow
// from the proxy kind:
//
//   kind 0  "_C_GENERIC_ADDON" / "_D_GENERIC_ADDON"
//   kind 1  "_C_PCLXL_ADDON"   / "_D_PCLXL_ADDON"
//   kind 2  "_C_PCL_ADDON"     / "_D_PCL_ADDON"
//   kind 3  "_C_PS_ADDON"      / "_D_PS_ADDON"
//   kind 4  "_C_PJL_ADDON"     / "_D_PJL_ADDON"
//   other   no names: such a proxy never obtains an add-on
//
// The add-on contract. Both entries have the signature of
// GDynamicLibrary::EntryPoint and receive one pointer to an argument block:
//   - create: a CreateArguments block (two pointer-sized words, both 0);
//     returns a new peripheral (a GPeripheral descendant built against the
//     core's exported classes) as a pointer-sized value, or 0;
//   - destroy: a DestroyArguments block holding the add-on peripheral; the
//     entry takes it back (deletes it). Its result is ignored.
// The proxy calls the add-on's process, copy and deleting destructor. The
// commands an add-on returns must be of the core's classes: the library may
// be freed right after the call.
//
// Proxy modes: 0 loads the library and creates the add-on for every
// command and destroys it and frees the library after; 1 loads the library
// and creates the add-on when the proxy is made and keeps it; any other
// value (2 by default) never loads at play time and lets commands pass.
//
// Stored form (after the GPeripheral part): u32 version (1); the library
// as one GDynamicLibrary record; the create and destroy entry names (wide
// strings); i32 mode; i32 kind; the add-on holder's record.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GDynamicLibrary.h"
#include "GPeripheral.h"
#include "RWWString.h"

#include <cstdint>

class GPeripheralProxy : public GPeripheral {
    GOBJECT_DECLARE(GPeripheralProxy)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr std::int32_t defaultKind = 6;
    static constexpr std::int32_t defaultMode = 2;

    /// The block the create entry receives.
    struct CreateArguments {
        std::uintptr_t first = 0;  ///< always 0
        std::uintptr_t second = 0; ///< always 0
    };
    static_assert(sizeof(CreateArguments) == 2 * sizeof(std::uintptr_t));
    /// The block the destroy entry receives.
    struct DestroyArguments {
        GPeripheral* addOn = nullptr; ///< the add-on to take back
    };
    static_assert(sizeof(DestroyArguments) == sizeof(void*));

    /// Kind 6, mode 2, no names, no library name, no add-on.
    GPeripheralProxy();
    /// The GPeripheral default part; the library `libraryFileName`; the
    /// entry names of `kind`. In mode 1 the add-on is created at once and
    /// held (none when the library does not load or lacks the create entry).
    GPeripheralProxy(const RWWString& libraryFileName, std::int32_t kind, std::int32_t mode);
    /// Holds `addOn` (adopted; null allowed); otherwise as the default.
    explicit GPeripheralProxy(GPeripheral* addOn);
    /// The GPeripheral part; shares the add-on and the loaded library;
    /// copies both names, kind and mode.
    GPeripheralProxy(const GPeripheralProxy& other);
    GPeripheralProxy& operator=(const GPeripheralProxy& other);
    /// destroyAddOn, then frees a library that is still loaded.
    ~GPeripheralProxy() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The GPeripheral part + 4 + the library's record size + 4 + twice the
    /// length of each entry name + 4 + 8 + the holder's record size.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a version word other than 1. Otherwise destroys the
    /// add-on held (through the destroy entry) and frees the library, reads
    /// the library, names, mode and kind, and holds the stored add-on (a
    /// peripheral) or none. It never loads a library, in any mode; a stored
    /// holder of anything but a peripheral fails the input.
    GSTORED_FORM
    /// Same class, equal GPeripheral parts, equal library records, names,
    /// kind and mode, and the same add-on object (or none on both sides).
    int equalTo(const GObject* other) const override;
    /// Also clears the serials of the objects held beside the children.
    void clearEmbeddedSerials() override;

    // ---- Add-on -------------------------------------------------------------------

    /// Loads the library when needed and calls the create entry. The new
    /// add-on, owned by the caller; null when the library does not load, the
    /// entry is missing or returns 0. The proxy does not hold it.
    GPeripheral* createAddOn();
    /// Nothing without an add-on. Otherwise takes the add-on out of the
    /// holder (a copy when it is still shared elsewhere), hands it to the
    /// destroy entry of the loaded library (deletes it itself when the
    /// entry is missing or the library is not loaded) and frees the library.
    void destroyAddOn();
    /// 1 when an add-on is held.
    int hasAddOn() const noexcept { return addOn_ ? 1 : 0; }
    /// The add-on held, owned by the proxy; null when none.
    GPeripheral* addOn() const noexcept;

    const GDynamicLibrary& library() const noexcept { return library_; }
    const RWWString& createEntryName() const noexcept { return createEntry_; }
    const RWWString& destroyEntryName() const noexcept { return destroyEntry_; }
    std::int32_t kind() const noexcept { return kind_; }
    std::int32_t mode() const noexcept { return mode_; }

    // ---- Peripheral -------------------------------------------------------------

    /// With an add-on and its library loaded: the add-on's process. Else,
    /// outside mode 0, `command` unchanged. In mode 0 an add-on is created
    /// for this command, plays it, and is destroyed again. The proxy's own
    /// active flag is the chain's business.
    GCommand* process(GCommand* command) override;
    /// 0.
    std::uint32_t effectFlags() const override;

private:
    void setEntryNames(std::int32_t kind);

    GCountedPtr addOn_;
    RWWString createEntry_;
    RWWString destroyEntry_;
    std::int32_t kind_ = defaultKind;
    std::int32_t mode_ = defaultMode;
    GDynamicLibrary library_;
};
