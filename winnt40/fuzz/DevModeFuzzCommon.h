#pragma once
// What the DEVMODE fuzz targets share: a state folder of their own, one
// fixture printer installed once (its driver data file written through the
// module's platform services), an open handle with administrator access and
// a UI object bound to it.

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "FuzzPrinter.h"
#include "GPrinterUI.h"
#include "PrinterFixture.h"
#include "StandInState.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace devmodefuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

/// The UI object with application flags an input may choose.
class FuzzPrinterUI : public GPrinterUI {
public:
    using GPrinterUI::GPrinterUI;
    void loadApplicationFlags() override {}
    void setApplicationFlags(std::uint32_t flags) { applicationFlags_ = flags; }
    /// Forgets the DEVMODE object a request left behind.
    void dropDevMode() { devMode_.reset(); }
};

class Printer {
public:
    static constexpr const char16_t* name = u"QV DEVMODE Fuzz";

    Printer()
    {
        description_ = drvtest::PrinterFixture::colourPcl5e();
        description_.maxCopies = 99;
        description_.capabilities.clear();
        description_.colorMatchingBits = {0, 1};
        winshim::PrinterSetup setup;
        setup.name = name;
        setup.driverName = u"QV DEVMODE Fuzz Driver";
        setup.dataFile = u"DEVMODE_Fuzz.dat";
        setup.userIsAdmin = true;
        handle_ = fuzzprinter::addAndOpen(setup, PRINTER_ALL_ACCESS);
        ui_ = fuzzprinter::uiFor<FuzzPrinterUI>(handle_, setup);
        check(drvtest::PrinterFixture::install(description_, *ui_));
        settings_.reset(drvtest::PrinterFixture::buildPrinterSettings(description_));
        drvtest::PrinterFixture::addJobSettings(*settings_, {});
        own_ = std::make_unique<GNT40DevMode>(ui_.get(), nullptr);
        check(own_->storeSettings(settings_.get()) == 1);
        // The printer as one in use: its first DEVMODE stored its settings
        // groups in its data and became its own DEVMODE, which a request
        // adopts. Without one every request builds and commits the whole
        // default settings; an input asks for that printer with
        // useStoredDevMode(false).
        check(ui_->makeDevMode(nullptr) == 1);
        stored_.assign(devmode::totalSize, 0);
        check(ui_->devModeObject()->copyTo(reinterpret_cast<DEVMODEW*>(stored_.data())) == 1);
        ui_->dropDevMode();
        check(winshim::setPrinterDevMode(name, stored_));
    }
    ~Printer()
    {
        own_.reset();
        ui_.reset();
        settings_.reset();
        ClosePrinter(handle_);
    }

    FuzzPrinterUI& ui() { return *ui_; }
    HANDLE handle() const { return handle_; }
    GAttributeComposite& settings() { return *settings_; }

    /// A DEVMODE object holding the default settings, as the UI object makes
    /// it with no application flags: a copy of one made at start, since
    /// storing the settings (compressed) was most of an input's time.
    std::unique_ptr<GNT40DevMode> own() const { return std::make_unique<GNT40DevMode>(*own_); }

    /// Whether the printer has its own DEVMODE stored for what follows.
    /// Called inside the input's DiscardedPrinterData, which holds the
    /// change in memory and drops it at the input's end, as it drops any
    /// DEVMODE the input stores: every input starts from the printer's own.
    void useStoredDevMode(bool with)
    {
        if (!with)
            check(winshim::setPrinterDevMode(name, {}));
    }

    /// The own object stays this driver's kind, whatever it adopted.
    static void checkKind(GNT40DevMode& dm)
    {
        auto copy = std::make_unique<std::uint8_t[]>(devmode::totalSize);
        check(dm.copyTo(reinterpret_cast<DEVMODEW*>(copy.get())) == 1);
        check(dm.isOwnDevMode(reinterpret_cast<const DEVMODEW*>(copy.get())) == 1);
        check(dm.privateArea().data.capacity.get() == devmode::dataCapacity);
        check(dm.privateArea().data.length.get() <= devmode::dataCapacity);
    }

    /// The own object's invariants after anything it was handed.
    static void checkOwn(GNT40DevMode& dm)
    {
        checkKind(dm);
        const std::int16_t orientation = dm.field16(GDevModeView::offOrientation);
        check(orientation == 1 || orientation == 2);
        const std::int16_t color = dm.field16(GDevModeView::offColor);
        check(color == 1 || color == 2);
        const std::int16_t copies = dm.field16(GDevModeView::offCopies);
        check(copies >= 1 && copies <= 99);
    }

private:
    drvuitest::StandInState state_;
    drvtest::PrinterDescription description_;
    HANDLE handle_ = nullptr;
    std::unique_ptr<FuzzPrinterUI> ui_;
    std::unique_ptr<GAttributeComposite> settings_;
    std::unique_ptr<GNT40DevMode> own_;
    std::vector<BYTE> stored_;
};

/// The input as a caller's DEVMODE in a buffer exactly as long as it
/// declares (its fixed part at least; missing bytes are zero). The buffer
/// is one room kept for the process with everything outside the declared
/// length poisoned, so the sanitizer still sees a read one past it or
/// before it: a fresh allocation of up to 128 KB per input cost the
/// sanitizer's page faults and fill, most of a small input's time.
class InputDevMode {
public:
    InputDevMode(const std::uint8_t* data, std::size_t size, std::size_t& length)
    {
        std::uint8_t head[72] = {};
        if (size > 0)
            std::memcpy(head, data, std::min<std::size_t>(size, sizeof head));
        const std::size_t declared = static_cast<std::size_t>(head[68] | head[69] << 8) + (head[70] | head[71] << 8);
        length = std::max<std::size_t>(sizeof head, declared);
        length_ = length;
        std::uint8_t* bytes = room() + guard;
        ASAN_UNPOISON_MEMORY_REGION(bytes, length_);
        const std::size_t copied = std::min(size, length_);
        if (copied > 0)
            std::memcpy(bytes, data, copied);
        std::memset(bytes + copied, 0, length_ - copied);
    }
    ~InputDevMode() { ASAN_POISON_MEMORY_REGION(room() + guard, length_); }
    InputDevMode(const InputDevMode&) = delete;
    InputDevMode& operator=(const InputDevMode&) = delete;

    std::uint8_t* get() const { return room() + guard; }
    std::uint8_t operator[](std::size_t i) const { return get()[i]; }

private:
    static constexpr std::size_t guard = 64;
    static constexpr std::size_t largest = 2 * 0xFFFF;
    static std::uint8_t* room()
    {
        alignas(64) static std::uint8_t bytes[guard + largest + guard];
        static const bool poisoned = [] {
            ASAN_POISON_MEMORY_REGION(bytes, sizeof bytes);
            return true;
        }();
        static_cast<void>(poisoned);
        return bytes;
    }
    std::size_t length_ = 0;
};

} // namespace devmodefuzz
