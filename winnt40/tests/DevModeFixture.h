#pragma once
// A UI object over a stand-in printer made from a fixture profile, with its
// printer handle open so spooler forms and printer data work, and the
// helpers the DEVMODE tests share.

#include "DriverUIFixture.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GValueAttribute.h"

#include <memory>
#include <string>
#include <vector>

namespace drvuitest {

/// The UI object with application flags a test sets.
class FlagsPrinterUI : public GPrinterUI {
public:
    using GPrinterUI::GPrinterUI;
    void loadApplicationFlags() override {}
    void setApplicationFlags(std::uint32_t flags) { applicationFlags_ = flags; }
};

class DevModeTest : public DriverUITest {
protected:
    static constexpr const char16_t* testPrinter = u"QV DEVMODE";
    static constexpr const char16_t* testDriver = u"QV DEVMODE Driver";

    /// The colour profile with what the DEVMODE's mappings read: copies to
    /// 99, duplex range 0-2, quality codes, named sources, colour matching
    /// by system and driver (no device matching).
    static drvtest::PrinterDescription profile();

    void SetUp() override;
    void TearDown() override;
    /// Installs `d` as the test printer and binds a new UI object to it.
    void bindPrinter(const drvtest::PrinterDescription& d);

    /// Document settings of the profile: printer settings and a job.
    std::unique_ptr<GAttributeComposite> settings(const drvtest::JobSettingsDescription& job = {}) const;
    /// A DEVMODE object with defaults (no stored DEVMODE adopted).
    std::unique_ptr<GNT40DevMode> fresh() const;
    /// The DEVMODE object's bytes as a caller's copy (1,172 bytes).
    static std::vector<std::uint8_t> copyOf(GNT40DevMode& dm);

    drvtest::PrinterDescription description_;
    std::unique_ptr<FlagsPrinterUI> ui_;
    HANDLE handle_ = nullptr;
};

/// The portable stored form of a tree, to compare trees.
std::string treeText(const GObject* tree);
/// The value attribute of `key` in `tree` (depth first), or null.
GValueAttribute* valueIn(const GObject* tree, std::uint32_t key);
/// Sets (or adds to `group`) a value.
void putValue(GObject* tree, std::uint32_t group, std::uint32_t key, std::int16_t value);
/// Little-endian fields of a DEVMODE byte buffer.
std::uint16_t word(const std::vector<std::uint8_t>& b, std::size_t offset);
void setWord(std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t value);
std::uint32_t dword(const std::vector<std::uint8_t>& b, std::size_t offset);
void setDword(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t value);
void setName(std::vector<std::uint8_t>& b, std::size_t offset, std::u16string_view name);
/// Adds a user form of the given size (thousandths of a millimetre); its
/// 1-based index, or 0.
std::size_t addUserForm(HANDLE printer, std::u16string name, LONG width, LONG height);

} // namespace drvuitest
