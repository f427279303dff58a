/*
 * Sets up a printer and its UI object for DEVMODE tests and offers tools to inspect the results.
 * SetUp binds a printer made from profile(); bindPrinter stores the description, handle and UI
 * object that settings() and fresh() later use, so both need a completed bind. A typical test
 * stores a settings tree in a DEVMODE object, takes its bytes with copyOf, edits them by offset
 * and hands them back. Trees are compared through their text form.
 */
#include "DevModeFixture.h"

#include "GOSFactory.h"
#include "GOutputStreamHolder.h"
#include "GValueAttribute.h"
#include "RWCollectable.h"

#include "winshim/spooler.h"

namespace drvuitest {

drvtest::PrinterDescription DevModeTest::profile()
{
    auto d = drvtest::PrinterFixture::colourPcl5e();
    d.name = "DEVMODE Inkjet";
    d.maxCopies = 99;
    // The back-end's own capability vector would hide the capability group.
    d.capabilities.clear();
    d.layoutBits = {};
    d.colorMatchingBits = {0, 1};
    return d;
}

void DevModeTest::SetUp()
{
    DriverUITest::SetUp();
    bindPrinter(profile());
}

void DevModeTest::TearDown()
{
    // The UI object was built on the printer handle, so it goes before the base class takes down
    // the rest.
    ui_.reset();
    DriverUITest::TearDown();
}

void DevModeTest::bindPrinter(const drvtest::PrinterDescription& d)
{
    // DEVMODE objects from fresh() were given the old UI object's address, so they must not be
    // used after a rebind.
    ui_.reset();
    description_ = d;
    winshim::PrinterSetup setup;
    setup.name = testPrinter;
    setup.driverName = testDriver;
    setup.userIsAdmin = true;
    setup.userCanWriteData = true;
    ASSERT_TRUE(state_->installPrinter(d, setup));
    handle_ = open(testPrinter);
    ASSERT_NE(handle_, nullptr);
    ui_ = std::make_unique<FlagsPrinterUI>(handle_, RWWString(testPrinter), RWWString(testDriver),
                                           RWWString(u"LPT1:"));
    ASSERT_TRUE(drvtest::PrinterFixture::install(d, *ui_));
    ASSERT_NE(ui_->configuration(), nullptr);
}

std::unique_ptr<GAttributeComposite> DevModeTest::settings(const drvtest::JobSettingsDescription& job) const
{
    std::unique_ptr<GAttributeComposite> s(drvtest::PrinterFixture::buildPrinterSettings(description_));
    drvtest::PrinterFixture::addJobSettings(*s, job);
    return s;
}

std::unique_ptr<GNT40DevMode> DevModeTest::fresh() const
{
    return std::make_unique<GNT40DevMode>(ui_.get(), nullptr);
}

std::vector<std::uint8_t> DevModeTest::copyOf(GNT40DevMode& dm)
{
    std::vector<std::uint8_t> out(devmode::totalSize);
    // copyTo gets no length, so the buffer must already have the full totalSize bytes.
    EXPECT_EQ(dm.copyTo(reinterpret_cast<DEVMODEW*>(out.data())), 1);
    return out;
}

std::string treeText(const GObject* tree)
{
    std::vector<char> block(1 << 16);
    std::unique_ptr<GOutputStreamHolder> holder(GOSFactory::instance()->openOutputStream(block.data(), block.size(), 0));
    *holder->stream() << static_cast<const RWCollectable*>(tree);
    // Flushed before the position is read, or text still held in the stream would be missing from
    // the count.
    holder->stream()->flush();
    return std::string(block.data(), static_cast<std::size_t>(holder->position()));
}

GValueAttribute* valueIn(const GObject* tree, std::uint32_t key)
{
    // Null also when the key exists but belongs to an object of another class.
    return tree ? dynamic_cast<GValueAttribute*>(tree->findByKey(key)) : nullptr;
}

void putValue(GObject* tree, std::uint32_t group, std::uint32_t key, std::int16_t value)
{
    // An existing value is changed wherever it stands in the tree; `group` matters only when the
    // key has to be added.
    if (GValueAttribute* v = valueIn(tree, key)) {
        v->setValue(value);
        return;
    }
    GObject* g = tree->findByKey(group);
    ASSERT_NE(g, nullptr) << group;
    g->append(new GValueAttribute(value, key));
}

std::uint16_t word(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    // The shift binds tighter than the or: bytes 94 04 give 0x0494, which is 1172. at() throws
    // past the end instead of reading there.
    return static_cast<std::uint16_t>(b.at(offset) | b.at(offset + 1) << 8);
}

void setWord(std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t value)
{
    b.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
    b.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t dword(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    // Low word first: bytes 78 56 34 12 give 0x12345678.
    return word(b, offset) | static_cast<std::uint32_t>(word(b, offset + 2)) << 16;
}

void setDword(std::vector<std::uint8_t>& b, std::size_t offset, std::uint32_t value)
{
    setWord(b, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    setWord(b, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void setName(std::vector<std::uint8_t>& b, std::size_t offset, std::u16string_view name)
{
    // All 32 characters are written, so nothing of a longer old name remains. A name of 32
    // characters or more fills the field and leaves no terminating NUL.
    for (std::size_t i = 0; i < 32; ++i)
        setWord(b, offset + 2 * i, i < name.size() ? name[i] : 0);
}

std::size_t addUserForm(HANDLE printer, std::u16string name, LONG width, LONG height)
{
    FORM_INFO_1W form{};
    form.Flags = FORM_USER;
    form.pName = name.data();
    form.Size = SIZEL{width, height};
    form.ImageableArea = RECTL{0, 0, width, height};
    if (!AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form)))
        return 0;
    DWORD needed = 0, count = 0;
    // The first call has no buffer and is expected to fail; it only reports the size needed.
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    // Pointer-sized elements give the block the alignment FORM_INFO_1W needs. The extra element
    // covers the division's remainder: 100 bytes with 8-byte pointers make 13 elements, 104 bytes.
    std::vector<std::uintptr_t> block(needed / sizeof(std::uintptr_t) + 1);
    if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(block.data()), needed, &needed, &count))
        return 0;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(block.data());
    // The index follows the enumeration order and compares names exactly, so it holds only until
    // the list of forms changes.
    for (DWORD i = 0; i < count; ++i)
        if (std::u16string_view(forms[i].pName) == name)
            return i + 1;
    return 0;
}

} // namespace drvuitest
