// The module's platform services over the Windows stand-in: printer data in
// chunks, reads of bad values, directories, the locale, files, locks and
// machine values.
#include "DriverUIFixture.h"

#include "GAttributeComposite.h"
#include "GLocaleInfo.h"
#include "GSemaphoreLock.h"
#include "GValueAttribute.h"
#include "GoldenBytes.h"

#include "winshim/registry.h"
#include "winshim/spooler.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>

namespace drvuitest {
namespace {

// Gives each test the factory and a UI object bound to the mono printer. put and dump go straight
// to the spooler calls while the tests use the factory for the other direction, so a mistake
// shared by the factory's reader and writer still shows up in the stored bytes.
class PlatformServices : public DriverUITest {
protected:
    void SetUp() override
    {
        DriverUITest::SetUp();
        installPrinters();
        // instance() is declared as the general factory, but the tests call members of the Windows
        // one. The cast yields null when another factory is installed, and the fatal check then
        // keeps the test body from running on a null pointer.
        factory_ = dynamic_cast<GWinOSFactory*>(GOSFactory::instance());
        ASSERT_NE(factory_, nullptr);
        ui_ = std::make_unique<GPrinterUI>(open(monoPrinter), RWWString(monoPrinter), RWWString(u"QV Mono Driver"),
                                           RWWString(u"LPT1:"));
    }

    // Writes a printer value as it stands, past the factory.
    void put(const std::u16string& name, DWORD type, std::vector<BYTE> bytes)
    {
        // SetPrinterDataW takes a non-const name, so a local copy supplies the writable pointer.
        std::u16string n = name;
        // data() of an empty vector may be null. The address of this byte stands in its place, and
        // the size of 0 still stores an empty value.
        BYTE none = 0;
        ASSERT_EQ(SetPrinterDataW(ui_->printerHandle(), n.data(), type, bytes.empty() ? &none : bytes.data(),
                                  static_cast<DWORD>(bytes.size())),
                  0u);
    }
    void putDword(const std::u16string& name, DWORD value)
    {
        // Copies the number in machine order, so on a little-endian host 0x01020304 is stored as
        // 04 03 02 01.
        std::vector<BYTE> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        put(name, REG_DWORD, bytes);
    }
    // A stored value as "name type size hex".
    std::optional<std::string> dump(const std::u16string& name)
    {
        std::u16string n = name;
        DWORD type = 0;
        DWORD needed = 0;
        // This call passes no buffer and is expected to fail for any value that holds data, so its
        // code is compared just with "not found". Its real yield is the size in needed, which the
        // second call uses.
        if (GetPrinterDataW(ui_->printerHandle(), n.data(), &type, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        // The spare byte keeps data() usable for an empty value; needed, not the vector's size, is
        // what the spooler is told.
        std::vector<BYTE> bytes(needed + 1);
        EXPECT_EQ(GetPrinterDataW(ui_->printerHandle(), n.data(), &type, bytes.data(), needed, &needed), 0u);
        std::ostringstream out;
        // Type and size are printed before std::hex is set, because that setting stays on the
        // stream; 16 bytes must read as 16, not 10. Narrowing the name one unit at a time works
        // for ASCII names such as those used here.
        out << std::string(name.begin(), name.end()) << ' ' << type << ' ' << needed << ' ';
        for (DWORD i = 0; i < needed; ++i)
            out << std::hex << std::setw(2) << std::setfill('0') << int(bytes[i]);
        return out.str();
    }
    // Reads a chunked value through the factory. A null buffer pointer makes the call a probe for
    // the size; with a buffer, its exact length is passed as the limit. The returned out value and
    // the result are separate answers, and the tests check both.
    std::uint32_t binary(const std::u16string& name, std::vector<BYTE>* buffer, int& result)
    {
        // A marker that no case expects as a size: finding it afterwards proves that the factory
        // left out untouched.
        std::uint32_t out = 0xDEADBEEF;
        result = factory_->printerBinary(ui_.get(), RWWString(name), buffer ? buffer->data() : nullptr,
                                         buffer ? static_cast<std::uint32_t>(buffer->size()) : 0, out);
        return out;
    }

    GWinOSFactory* factory_ = nullptr;
    std::unique_ptr<GPrinterUI> ui_;
};

// Byte i is i * 7 + seed modulo 256, which repeats only after 256 bytes. Chunks are 248 bytes, so
// chunk 1 starts 200 above chunk 0 (248 * 7 = 1736, and 1736 - 1536 = 200), and swapped or
// repeated chunks spoil the comparison.
std::vector<BYTE> pattern(std::size_t n, int seed)
{
    std::vector<BYTE> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + seed);
    return bytes;
}

// Writes values of several sizes through the factory, reads them back, and adds the raw stored
// values to one text that is compared with the golden file. A change of chunk size, naming or
// value type therefore fails here even if reader and writer still agree with each other.
TEST_F(PlatformServices, BinaryValuesRoundTripInChunks)
{
    std::string golden;
    // The sizes sit at the edges: nothing, one byte, one below, at and above a full chunk of 248,
    // and a value of many chunks.
    for (const std::uint32_t size : {0u, 1u, 247u, 248u, 249u, 4000u}) {
        const std::u16string name = u"Value" + RWWString(std::to_string(size).c_str(), RWWString::ascii).str();
        const auto data = pattern(size, static_cast<int>(size));
        ASSERT_EQ(factory_->setPrinterBinary(ui_.get(), RWWString(name), data.data(), size), 1) << size;
        // The division always adds one chunk, so an exact multiple ends in an empty one: 247 gives
        // 1 chunk, 248 and 249 give 2, and 4000 gives 17, the last holding 4000 - 16 * 248 = 32
        // bytes. The value under the plain name holds this count.
        const std::uint32_t count = size / 248 + 1;
        EXPECT_EQ(factory_->printerDword(ui_.get(), RWWString(name), 0), count);

        int result = 0;
        // A probe answers with the upper bound, not the true size: for 249 bytes it says 2 * 248 =
        // 496. The read with a buffer then reports the exact 249.
        EXPECT_EQ(binary(name, nullptr, result), count * 248) << size;
        EXPECT_EQ(result, 1);
        std::vector<BYTE> back(size);
        const std::uint32_t total = binary(name, &back, result);
        if (size == 0) {
            // No buffer to hand over: the probe's answer.
            EXPECT_EQ(total, 248u);
        } else {
            EXPECT_EQ(result, 1) << size;
            EXPECT_EQ(total, size);
            EXPECT_EQ(back, data);
        }
        golden += *dump(name) + "\n";
        // Chunks are stored beside the count as name:0, name:1 and so on. A chunk that is absent
        // goes into the text as "missing", so it shows as a difference from the golden file
        // instead of stopping the loop.
        for (std::uint32_t i = 0; i < count; ++i)
            golden += dump(name + u":" + RWWString(std::to_string(i).c_str(), RWWString::ascii).str()).value_or("missing") + "\n";
        // The last index is count - 1, so nothing may be stored under count itself.
        EXPECT_FALSE(dump(name + u":" + RWWString(std::to_string(count).c_str(), RWWString::ascii).str()));
    }
    EXPECT_TRUE(drvtest::matchesGoldenFile("winnt40/tests/golden/chunks.txt", drvtest::toBytes(golden)));

    // An empty value read with a buffer: total 0, result 1.
    std::vector<BYTE> one(1);
    int result = 0;
    EXPECT_EQ(binary(u"Value0", &one, result), 0u);
    EXPECT_EQ(result, 1);
}

// Each case stores a damaged count or chunk past the factory and reads it back through the
// factory. Failure is result 0; out then keeps its marker except where the buffer is too short for
// the count, which reports the bound that is needed.
TEST_F(PlatformServices, BadBinaryValuesReadAsFailures)
{
    // One full chunk of data; the cases store its leading bytes in whatever length they ask for.
    const auto chunk = pattern(248, 1);
    // count, chunks (name suffix, type, size), buffer size, result, out
    struct Case {
        const char* what;
        // No value here means that the count is not written at all, which differs from a stored
        // count of 0.
        std::optional<DWORD> count;
        std::vector<std::tuple<int, DWORD, std::size_t>> chunks;
        // The size is checked in two steps. With 3 chunks the first 2 need 496 bytes, so 495 is
        // refused at once and out becomes 3 * 248 = 744. With 1 chunk that check asks for 0 bytes,
        // so 100 passes it, and the read fails later when the 248 bytes do not fit.
        std::size_t buffer;
        int result;
        std::uint32_t out;
        // The count is a REG_DWORD unless a case says otherwise; the case with a binary count
        // shows that four bytes of the wrong type are not accepted as a number.
        DWORD countType = REG_DWORD;
    } cases[] = {
        {"missing", std::nullopt, {}, 600, 0, 0xDEADBEEF},
        {"count 0", 0u, {}, 600, 0, 0xDEADBEEF},
        {"count of the wrong type", 1u, {{0, REG_BINARY, 248}}, 600, 0, 0xDEADBEEF, REG_BINARY},
        {"chunk 1 missing", 2u, {{0, REG_BINARY, 248}}, 600, 0, 0xDEADBEEF},
        {"chunk of the wrong type", 2u, {{0, REG_BINARY, 248}, {1, REG_DWORD, 4}}, 600, 0, 0xDEADBEEF},
        {"buffer below (C-1) x 248", 3u, {{0, REG_BINARY, 248}, {1, REG_BINARY, 248}, {2, REG_BINARY, 3}}, 495, 0, 744},
        {"chunk larger than the space left", 1u, {{0, REG_BINARY, 248}}, 100, 0, 0xDEADBEEF},
        {"count 0xFFFFFFFF", 0xFFFFFFFFu, {{0, REG_BINARY, 248}}, 600, 0, 0xDEADBEEF},
        {"count 17,318,417 (C x 248 wraps 32 bits)", 17318417u, {{0, REG_BINARY, 248}}, 600, 0, 0xDEADBEEF},
        {"fits exactly", 2u, {{0, REG_BINARY, 248}, {1, REG_BINARY, 5}}, 253, 1, 253},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The names follow the position in the table, Bad0 to Bad9. The probes after the loop use
        // Bad7 and Bad8 by name, so inserting or moving a case means changing them too.
        const std::u16string name = u"Bad" + RWWString(std::to_string(n++).c_str(), RWWString::ascii).str();
        if (c.count && c.countType == REG_DWORD)
            putDword(name, *c.count);
        else if (c.count)
            put(name, c.countType, {static_cast<BYTE>(*c.count), 0, 0, 0});
        // The chunks are written past the factory, with the type and size of the case, so
        // combinations that its own writer would not produce can be stored.
        for (const auto& [index, type, size] : c.chunks)
            put(name + u":" + RWWString(std::to_string(index).c_str(), RWWString::ascii).str(), type,
                std::vector<BYTE>(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(size)));
        std::vector<BYTE> buffer(c.buffer + 16, 0xEE);
        // The vector handed to the factory is exactly as long as the case says, since binary
        // passes its size on as the limit.
        std::vector<BYTE> view(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.buffer));
        // Neither success nor failure is -1, so a result that is never set cannot match the
        // expectation.
        int result = -1;
        EXPECT_EQ(binary(name, &view, result), c.out) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
    // The probe refuses the counts it cannot bound as well.
    int result = -1;
    // Bad7 has the count 0xFFFFFFFF and Bad8 has 17,318,417. The latter times 248 is
    // 4,294,967,416, which is 120 in 32 bits, so a plain multiplication would answer the probe
    // with a tiny, believable size.
    binary(u"Bad7", nullptr, result);
    EXPECT_EQ(result, 0);
    binary(u"Bad8", nullptr, result);
    EXPECT_EQ(result, 0);
}

// A number is taken only from a REG_DWORD of four bytes and a text only from a REG_SZ that is not
// empty. Everything else stored here yields the caller's default, 77 or "default".
TEST_F(PlatformServices, DwordAndStringReadsTakeOnlyWhatTheyAskFor)
{
    putDword(u"Dword", 0x01020304);
    // Right length, wrong type: this must not be read as a number.
    put(u"BinaryFour", REG_BINARY, {1, 2, 3, 4});
    put(u"ShortDword", REG_DWORD, {1, 2});
    put(u"Text", REG_SZ, {'a', 0, 'b', 0});
    put(u"Terminated", REG_SZ, {'a', 0, 0, 0});
    // The text ends at the first zero unit, so the b behind it is dropped.
    put(u"Embedded", REG_SZ, {'a', 0, 0, 0, 'b', 0});
    // Three bytes make one whole UTF-16 unit and half of another. The half is left out, and the
    // result is "a".
    put(u"Odd", REG_SZ, {'a', 0, 'b'});
    put(u"Empty", REG_SZ, {});
    put(u"TextAsBinary", REG_BINARY, {'a', 0});
    struct DwordCase {
        const char16_t* name;
        std::uint32_t expected;
    } dwords[] = {{u"Dword", 0x01020304}, {u"BinaryFour", 77}, {u"ShortDword", 77}, {u"Missing", 77}, {u"Text", 77}};
    for (const auto& c : dwords)
        EXPECT_EQ(factory_->printerDword(ui_.get(), RWWString(c.name), 77), c.expected);
    struct StringCase {
        const char16_t* name;
        const char16_t* expected;
    } strings[] = {{u"Text", u"ab"},      {u"Terminated", u"a"}, {u"Embedded", u"a"}, {u"Odd", u"a"},         {u"Empty", u"default"},
                   {u"Missing", u"default"}, {u"Dword", u"default"}, {u"TextAsBinary", u"default"}};
    for (const auto& c : strings)
        EXPECT_EQ(factory_->printerString(ui_.get(), RWWString(c.name), RWWString(u"default")).str(), c.expected);

    // Strings are written without a terminator; an empty one as 0 bytes.
    ASSERT_EQ(factory_->setPrinterString(ui_.get(), RWWString(u"Written"), RWWString(u"xy")), 1);
    // The dump reads as type 1 (REG_SZ), four bytes, then x and y with the low byte first.
    EXPECT_EQ(*dump(u"Written"), "Written 1 4 78007900");
    ASSERT_EQ(factory_->setPrinterString(ui_.get(), RWWString(u"WrittenEmpty"), RWWString()), 1);
    EXPECT_EQ(*dump(u"WrittenEmpty"), "WrittenEmpty 1 0 ");
    ASSERT_EQ(factory_->setPrinterDword(ui_.get(), RWWString(u"WrittenDword"), 7), 1);
    EXPECT_EQ(*dump(u"WrittenDword"), "WrittenDword 4 4 07000000");
}

// The same write is tried twice on a printer whose user handle may not store data. It fails at
// first and succeeds once the administrator handle is open and selected, because the factory asks
// the UI object for its current handle.
TEST_F(PlatformServices, PrinterDataGoesThroughTheAdministratorHandleWhileSelected)
{
    winshim::PrinterSetup setup;
    setup.name = u"QV Locked";
    setup.driverName = u"QV Mono Driver";
    setup.userIsAdmin = true;
    ASSERT_TRUE(winshim::addPrinter(setup));
    GPrinterUI locked(open(u"QV Locked"), RWWString(u"QV Locked"), RWWString(), RWWString());
    EXPECT_EQ(factory_->setPrinterDword(&locked, RWWString(u"RegWriteTest"), 1), 0);
    // Opening has to come before selecting: selecting while no administrator handle is open leaves
    // the user's handle in use.
    ASSERT_EQ(locked.openPrinter(), 1);
    locked.useAdminHandle(1);
    EXPECT_EQ(factory_->printerHandle(&locked), locked.adminHandle());
    EXPECT_EQ(factory_->setPrinterDword(&locked, RWWString(u"RegWriteTest"), 1), 1);
    EXPECT_EQ(factory_->printerDword(&locked, RWWString(u"RegWriteTest"), 0), 1u);
    // An instance that is no UI object has no handle.
    EXPECT_EQ(factory_->printerHandle(nullptr), nullptr);
}

TEST_F(PlatformServices, ObjectsRoundTripUnderTheirKeysDecimalText)
{
    GAttributeComposite group(365);
    group.append(new GValueAttribute(42, 310));
    ASSERT_EQ(ui_->storeObject(&group), 1);
    // The chunk count is stored under the plain decimal name, so any number above 0 shows that the
    // object with key 365 went to the value "365".
    EXPECT_GT(factory_->printerDword(ui_.get(), RWWString(u"365"), 0), 0u);
    std::unique_ptr<GAttributeComposite> back(ui_->restoreObject(365));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->equalTo(&group));
    EXPECT_EQ(ui_->restoreObject(366), nullptr);
    // Something that is no composite is not handed out.
    GValueAttribute value(1, 367);
    // Storing succeeds, so the null that follows comes from the kind of object that was read and
    // not from a missing value.
    ASSERT_EQ(ui_->storeObject(&value), 1);
    EXPECT_EQ(ui_->restoreObject(367), nullptr);
}

// Changes one environment variable for a test and puts it back in the destructor, so later tests
// in the same process see what was there before, even when a fatal check leaves the test early.
class Environment {
public:
    explicit Environment(const char* name) : name_(name)
    {
        // getenv gives null for an unset variable. That leaves saved_ without a value, which is
        // not the same as an empty text. The text is copied because a later setenv may make the
        // pointer invalid.
        if (const char* v = std::getenv(name))
            saved_ = v;
    }
    ~Environment()
    {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable, while "" sets it to an empty text; the directory test needs both.
    void set(const char* value)
    {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> saved_;
};

// The order is the printer's own value, TMP, TEMP, then the spooler's folder. A variable that is
// set but empty counts as absent: with TMP "" and TEMP "C:\temp" the answer is C:\temp.
TEST_F(PlatformServices, TemporaryDirectoryOrder)
{
    Environment tmp("TMP");
    Environment temp("TEMP");
    struct Case {
        const char16_t* printerValue;
        const char* tmpValue;
        const char* tempValue;
        const char16_t* expected;
    } cases[] = {
        {u"D:\\spool", "C:\\tmp", "C:\\temp", u"D:\\spool"},
        {nullptr, "C:\\tmp", "C:\\temp", u"C:\\tmp"},
        {nullptr, "", "C:\\temp", u"C:\\temp"},
        {nullptr, nullptr, "C:\\temp", u"C:\\temp"},
        {nullptr, nullptr, nullptr, u"\\SystemRoot\\System32\\Spool\\Printers"},
        {nullptr, "", "", u"\\SystemRoot\\System32\\Spool\\Printers"},
    };
    // The printer value is written in every round, as an empty text when the case has none;
    // otherwise the D:\spool of the first case would answer for the later ones.
    for (const auto& c : cases) {
        // An empty value reads as none.
        ASSERT_EQ(factory_->setPrinterString(ui_.get(), RWWString(u"TempDirectoryLocation"),
                                             RWWString(c.printerValue ? c.printerValue : u"")),
                  1);
        tmp.set(c.tmpValue);
        temp.set(c.tempValue);
        EXPECT_EQ(factory_->tempDirectory(ui_.get()).str(), c.expected);
    }
}

TEST_F(PlatformServices, DriverDirectoryIsTheSpoolersWithItsVersionFolder)
{
    const RWWString first = factory_->driverDirectory();
    EXPECT_EQ(first.str(), driverFolder);
    EXPECT_EQ(factory_->driverDirectory().str(), first.str());
    // The data file of a printer opened here by name, and of one bound by handle.
    GPrinterUI byName(nullptr, RWWString(secondMonoPrinter), RWWString(), RWWString());
    // This object has no handle, just a name, and still gets its data file. A name that the
    // spooler does not know gives a null path below.
    EXPECT_EQ(factory_->dataFilePath(&byName).str(), std::u16string(driverFolder) + u"\\Mono_XL_Laser.dat");
    GPrinterUI unknown(nullptr, RWWString(u"Nope"), RWWString(), RWWString());
    EXPECT_TRUE(factory_->dataFilePath(&unknown).isNull());
}

// Builds the locale record twice, first with nothing written to the intl section and then with
// seven entries set. What is not written, such as the currency symbol, keeps its default in the
// second record.
TEST_F(PlatformServices, LocaleComesFromIntlWithUnitedStatesDefaults)
{
    std::unique_ptr<GLocaleInfo> defaults(factory_->createLocaleInfo());
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->equalTo(std::make_unique<GLocaleInfo>().get()));
    EXPECT_EQ(defaults->localeId(), 409);
    EXPECT_EQ(defaults->countryName(), RWCString("United States"));
    EXPECT_EQ(factory_->localeCountryCode(), std::optional<std::int32_t>(1));

    // Longer than the 128-byte buffer on purpose: 127 characters and the terminator are what
    // remains of the 200.
    const std::string longText(200, 'x');
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"iCountry", "44"}, {"iMeasure", "0"}, {"Locale", "809"}, {"sDecimal", ","},
                 {"sCountry", "United Kingdom"}, {"sLongDate", longText.c_str()}, {"iDigits", "x"}};
    for (const auto& c : cases)
        ASSERT_TRUE(WriteProfileStringA("intl", c.key, c.value));
    std::unique_ptr<GLocaleInfo> info(factory_->createLocaleInfo());
    EXPECT_EQ(info->countryCode(), 44);
    EXPECT_EQ(factory_->localeCountryCode(), std::optional<std::int32_t>(44)) << "the record's code, read alone";
    EXPECT_EQ(info->measureSystem(), 0);
    // The digits of the entry are taken as decimal, so "809" is the number 809 and not hexadecimal
    // 0x809, which would be 2057.
    EXPECT_EQ(info->localeId(), 809);
    // The entry "x" holds no digits and reads as 0.
    EXPECT_EQ(info->decimalDigits(), 0);
    EXPECT_EQ(info->decimalSeparator(), RWCString(","));
    EXPECT_EQ(info->countryName(), RWCString("United Kingdom"));
    EXPECT_EQ(info->longDateFormat().length(), 127u) << "the 128-byte buffer";
    EXPECT_EQ(info->currencySymbol(), RWCString("$"));
}

// Creating is exclusive: it succeeds once and then refuses the existing file. The host path is
// worked out separately so that the test can prepare folders and links behind the factory's back.
TEST_F(PlatformServices, FilesAreCreatedOnlyWhereNoneIsAndNeverThroughALink)
{
    const RWWString path(u"C:\\work\\new.tmp");
    const std::string host = state_->host(path.str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    EXPECT_EQ(factory_->hostPath(path), host);
    EXPECT_EQ(factory_->fileExists(path), 0);
    EXPECT_EQ(factory_->createFile(path), 1);
    EXPECT_EQ(factory_->fileExists(path), 1);
    EXPECT_EQ(factory_->createFile(path), 0) << "an existing file was created again";

    const std::string outside = state_->path() + "/outside";
    // The link points to a file that does not exist. A mere check for existence would find nothing
    // there, and a create that followed the link would make the outside file, so both the refusal
    // and the file's absence are checked.
    std::filesystem::create_symlink(outside, std::filesystem::path(host).parent_path() / "link.tmp");
    EXPECT_EQ(factory_->createFile(RWWString(u"C:\\work\\link.tmp")), 0);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(factory_->hostPath(RWWString(u"")), "");
}

// A release counts only while the lock is held: it fails before the first acquire and again after
// the matching release.
TEST_F(PlatformServices, SemaphoreLocksAreNotReentrantAndRefuseASecondRelease)
{
    std::unique_ptr<GLock> lock(factory_->createLock());
    ASSERT_NE(dynamic_cast<GSemaphoreLock*>(lock.get()), nullptr);
    EXPECT_EQ(lock->release(), GLock::releaseFailed);
    EXPECT_EQ(lock->acquire(), 0);
    EXPECT_EQ(lock->release(), 0);
    EXPECT_EQ(lock->release(), -2);
    EXPECT_NE(dynamic_cast<GSemaphoreLock*>(GOSFactory::globalLock()), nullptr);
}

// Values are read from HKEY_LOCAL_MACHINE with the same strictness as printer data: an empty text,
// a wrong type or a short number gives the default.
TEST_F(PlatformServices, MachineValuesAreReadFromTheMachineKeys)
{
    const std::u16string key = u"SOFTWARE\\Quorvane\\Test";
    winshim::StoredValue text{REG_SZ, {'o', 0, 'k', 0}};
    winshim::StoredValue empty{REG_SZ, {}};
    winshim::StoredValue dword{REG_DWORD, {9, 0, 0, 0}};
    winshim::StoredValue shortDword{REG_DWORD, {9, 0}};
    ASSERT_TRUE(winshim::regSet(HKEY_LOCAL_MACHINE, key, u"Text", text));
    ASSERT_TRUE(winshim::regSet(HKEY_LOCAL_MACHINE, key, u"Empty", empty));
    ASSERT_TRUE(winshim::regSet(HKEY_LOCAL_MACHINE, key, u"Dword", dword));
    ASSERT_TRUE(winshim::regSet(HKEY_LOCAL_MACHINE, key, u"Short", shortDword));
    // The same text under the current user's tree must stay invisible to the machine calls, for
    // the value as well as for the key.
    ASSERT_TRUE(winshim::regSet(HKEY_CURRENT_USER, u"SOFTWARE\\Quorvane\\User", u"Text", text));
    const RWWString k(key);
    const RWWString d(u"default");
    EXPECT_EQ(factory_->machineString(k, RWWString(u"Text"), d).str(), u"ok");
    EXPECT_EQ(factory_->machineString(k, RWWString(u"Empty"), d).str(), u"default");
    EXPECT_EQ(factory_->machineString(k, RWWString(u"Dword"), d).str(), u"default");
    EXPECT_EQ(factory_->machineDword(k, RWWString(u"Dword"), 5), 9u);
    EXPECT_EQ(factory_->machineDword(k, RWWString(u"Short"), 5), 5u);
    EXPECT_EQ(factory_->machineDword(k, RWWString(u"Text"), 5), 5u);
    EXPECT_EQ(factory_->machineKeyExists(k), 1);
    EXPECT_EQ(factory_->machineKeyExists(RWWString(u"SOFTWARE\\Quorvane\\User")), 0);
    EXPECT_EQ(factory_->machineString(RWWString(u"SOFTWARE\\Quorvane\\User"), RWWString(u"Text"), d).str(), u"default");
}

TEST_F(PlatformServices, TheFactoryAnswersNullWhereTheRenderingModuleServes)
{
    GOSFactory::DateTimeRecord first;
    GOSFactory::DateTimeRecord second;
    // The record and the offset start with values other than 0, so the checks after the call prove
    // that it clears them and does not just return 0.
    first.words[0] = 7;
    std::int16_t offset = 3;
    EXPECT_EQ(factory_->getLocalDateTime(first, second, offset), 0);
    EXPECT_EQ(first.words[0], 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(factory_->createOutputChannel(nullptr, RWWString(), 0), nullptr);
    EXPECT_EQ(factory_->createGlyphCache(), nullptr);
    EXPECT_EQ(factory_->createUnicodeConverter(), nullptr);
    EXPECT_EQ(factory_->createSessionCompanion(nullptr), nullptr);
}

} // namespace
} // namespace drvuitest
