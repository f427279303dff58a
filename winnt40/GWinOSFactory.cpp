/*
 * Answers the program's operating-system requests with Win32 and spooler calls: streams, files,
 * locale settings, locks, printer data and machine registry values. A binary printer value is
 * stored as a DWORD count under its own name, plus numbered chunks beside it. The calls that write
 * or read such a value take the printer's data lock first, so count and chunks stay in step. Reads
 * fall back to a caller's default or a status number, and objects made here are null when memory
 * runs out. The session, output channel, glyph and converter makers answer null whatever they are
 * given.
 */
#include "GWinOSFactory.h"

#include "GDriverInstance.h"
#include "GInputStreamHolder.h"
#include "GLocaleInfo.h"
#include "GOutputStreamHolder.h"
#include "GPrinterDataStore.h"
#include "GSemaphoreLock.h"
#include "GStringConversion.h"

#include "winshim/control.h"
#include "winshim/registry.h"
#include "winshim/spooler.h"

#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

namespace {

// The printer whose data lock a call takes: a reference, not a copy of the
// name, since every stored-value read and write takes the lock.
const RWWString& lockName(const GDriverInstance* instance)
{
    // Static, because the function returns a reference: a local string would be gone before a
    // caller without an instance could use it.
    static const RWWString none;
    return instance ? instance->printerName() : none;
}

// A mutable copy of a name: the spooler's calls take non-const names.
std::u16string nameOf(const RWWString& name)
{
    return name.str();
}

RWWString widenEnvironment(const char* name)
{
    // An unset variable gives null here and leaves the result empty, which is what lets
    // tempDirectory go on to its next choice.
    const char* value = std::getenv(name);
    RWWString wide;
    if (value)
        toWideString(RWCString(value), wide);
    return wide;
}

std::int32_t profileInt(const char* key, int fallback)
{
    return static_cast<std::int32_t>(GetProfileIntA("Intl", key, fallback));
}

std::string profileString(const char* key, const char* fallback)
{
    // A setting of 128 characters or more is cut to 127, and the last byte is cleared so that the
    // string made from the buffer always ends.
    char buffer[128] = {};
    GetProfileStringA("Intl", key, fallback, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

// Opens a machine key for reading; null when it cannot be opened.
HKEY openMachineKey(const RWWString& keyPath)
{
    HKEY key = nullptr;
    const std::u16string path = nameOf(keyPath);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    // The caller owns the open key and has to close it with RegCloseKey on every path.
    return key;
}

} // namespace

// ---- GWinOSFactory -------------------------------------------------------------------

GWinOSFactory::GWinOSFactory()
{
    // createLock answers null when memory runs out, and that null is passed on unchecked by this
    // constructor.
    setGlobalLock(createLock());
}

GWinOSFactory::~GWinOSFactory() = default;

GInterfaceSession* GWinOSFactory::createInterfaceSession(const GPrinterKey&)
{
    return nullptr;
}

GRenderSession* GWinOSFactory::createRenderSession(const GPrinterKey&)
{
    return nullptr;
}

GSessionCompanion* GWinOSFactory::createSessionCompanion(GRenderSession*)
{
    return nullptr;
}

// Clears both records and the offset, so nothing the caller left in them survives, and answers 0
// without reading the clock.
int GWinOSFactory::getLocalDateTime(DateTimeRecord& first, DateTimeRecord& second, std::int16_t& offset)
{
    first = DateTimeRecord{};
    second = DateTimeRecord{};
    offset = 0;
    return 0;
}

GOutputChannel* GWinOSFactory::createOutputChannel(GRenderSession*, const RWWString&, std::uint32_t)
{
    return nullptr;
}

GGlyphRasterizer* GWinOSFactory::createGlyphCache()
{
    return nullptr;
}

GFontGlyphSource* GWinOSFactory::createFontGlyphSource()
{
    return nullptr;
}

GUnicodeConverter* GWinOSFactory::createUnicodeConverter()
{
    return nullptr;
}

GInputStreamHolder* GWinOSFactory::openInputStream(const void* block, std::size_t size, int format)
{
    return new (std::nothrow) GInputStreamHolder(block, size, format);
}

GInputStreamHolder* GWinOSFactory::openInputFile(const RWWString& path, int format)
{
    // The path is mapped to a narrow host path and widened again because the holder takes a wide
    // name. A path with no mapping becomes an empty name; the holder is still made, so a non-null
    // result does not mean that a file was opened.
    RWWString host;
    toWideString(RWCString(hostPath(path)), host);
    return new (std::nothrow) GInputStreamHolder(host, format);
}

GOutputStreamHolder* GWinOSFactory::openOutputStream(void* block, std::size_t size, int format)
{
    return new (std::nothrow) GOutputStreamHolder(block, size, format);
}

GOutputStreamHolder* GWinOSFactory::openOutputFile(const RWWString& path, int format)
{
    RWWString host;
    toWideString(RWCString(hostPath(path)), host);
    return new (std::nothrow) GOutputStreamHolder(host, format);
}

std::optional<std::int32_t> GWinOSFactory::localeCountryCode()
{
    // What createLocaleInfo puts in the record, without the other 22 reads.
    return profileInt("iCountry", 1);
}

GLocaleInfo* GWinOSFactory::createLocaleInfo()
{
    auto* info = new (std::nothrow) GLocaleInfo;
    if (!info)
        return nullptr;
    // Each read carries its own fallback, so a profile without these keys still gives a complete
    // United States record, such as M/d/yy dates and a $ sign. The country code's fallback has to
    // stay the same as the one in localeCountryCode.
    info->setCountryCode(profileInt("iCountry", 1));
    info->setCurrencyDigits(profileInt("iCurrDigits", 2));
    info->setCurrencyFormat(profileInt("iCurrency", 0));
    info->setDateOrder(profileInt("iDate", 0));
    info->setDecimalDigits(profileInt("iDigits", 2));
    info->setLeadingZero(profileInt("iLZero", 1));
    info->setMeasureSystem(profileInt("iMeasure", 1));
    info->setNegativeCurrencyFormat(profileInt("iNegCurr", 1));
    info->setTimeFormat(profileInt("iTime", 0));
    info->setTimeLeadingZero(profileInt("iTLZero", 0));
    info->setLocaleId(profileInt("Locale", 409));
    info->setAmSymbol(profileString("s1159", "AM").c_str());
    info->setPmSymbol(profileString("s2359", "PM").c_str());
    info->setCountryName(profileString("sCountry", "United States").c_str());
    info->setCurrencySymbol(profileString("sCurrency", "$").c_str());
    info->setDateSeparator(profileString("sDate", "/").c_str());
    info->setDecimalSeparator(profileString("sDecimal", ".").c_str());
    info->setLanguage(profileString("sLanguage", "ENU").c_str());
    info->setListSeparator(profileString("sList", ",").c_str());
    info->setLongDateFormat(profileString("sLongDate", "dddd, MMMM dd, yyyy").c_str());
    info->setShortDateFormat(profileString("sShortDate", "M/d/yy").c_str());
    info->setThousandSeparator(profileString("sThousand", ",").c_str());
    info->setTimeSeparator(profileString("sTime", ":").c_str());
    return info;
}

RWWString GWinOSFactory::tempDirectory(GDriverInstance* instance)
{
    // The empty default makes a missing printer value fall through to the tests below. The order
    // is the printer's own setting, TMP, TEMP, then the spool directory: with nothing stored and
    // only TEMP set, TEMP is the answer.
    RWWString directory = printerString(instance, RWWString(u"TempDirectoryLocation"), RWWString());
    if (directory.isNull())
        directory = widenEnvironment("TMP");
    if (directory.isNull())
        directory = widenEnvironment("TEMP");
    if (directory.isNull())
        directory = RWWString(spoolDirectory);
    return directory;
}

RWWString GWinOSFactory::driverDirectory()
{
    // Only a successful answer is cached, so a failed call is tried again next time.
    if (!driverDirectoryCache().isNull())
        return driverDirectoryCache();
    // The spooler counts this buffer in bytes: 512 bytes hold 256 characters with the terminator.
    // A longer path makes the call fail, and the answer is then empty.
    constexpr DWORD bufferBytes = 512;
    WCHAR buffer[bufferBytes / sizeof(WCHAR)] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), bufferBytes, &needed))
        return RWWString();
    buffer[bufferBytes / sizeof(WCHAR) - 1] = 0;
    RWWString directory(buffer);
    // The cached text already includes the subfolder, so a folder ending in w32x86 is kept as
    // w32x86\2 and must not be extended again.
    directory.append(u"\\2");
    setDriverDirectoryCache(directory);
    return directory;
}

void GWinOSFactory::seedRandom()
{
    // The seed is the time in whole seconds, so seeding twice within one second starts the same
    // sequence again.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

std::int32_t GWinOSFactory::random()
{
    return std::rand();
}

int GWinOSFactory::fileExists(const RWWString& path)
{
    const std::u16string name = nameOf(path);
    // Access 0 asks for neither reading nor writing, and OPEN_EXISTING creates nothing. Any
    // failure to open counts as absent, not just a missing file.
    HANDLE file = CreateFileW(name.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}

int GWinOSFactory::createFile(const RWWString& path)
{
    // CREATE_NEW: truncating whatever a race put there, or writing through a
    // link, is never wanted; uniqueTempName tries another name instead.
    const std::u16string name = nameOf(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // The empty file stays behind and holds the name for the caller.
    CloseHandle(file);
    return 1;
}

GValueStore* GWinOSFactory::createValueStore(GDriverInstance* instance)
{
    return new (std::nothrow) GPrinterDataStore(*this, instance);
}

// Takes no lock itself; setPrinterBinary calls it for the count while already holding the
// printer's lock.
int GWinOSFactory::setPrinterDword(GDriverInstance* instance, const RWWString& name, std::uint32_t value)
{
    std::u16string n = nameOf(name);
    DWORD v = value;
    return SetPrinterDataW(printerHandle(instance), n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int GWinOSFactory::setPrinterString(GDriverInstance* instance, const RWWString& name, const RWWString& value)
{
    std::u16string n = nameOf(name);
    std::u16string text = value.str();
    // The length leaves out the terminator, so "A4" is stored as 4 bytes; printerString therefore
    // ends the text at the byte count as well as at a terminator. An empty text is stored as zero
    // bytes, which printerString treats as no value.
    const auto bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
    return SetPrinterDataW(printerHandle(instance), n.data(), REG_SZ, reinterpret_cast<LPBYTE>(text.data()),
                           bytes) == ERROR_SUCCESS
               ? 1
               : 0;
}

int GWinOSFactory::deletePrinterValue(GDriverInstance* instance, const RWWString& name)
{
    std::u16string n = nameOf(name);
    const DWORD status = DeletePrinterDataW(printerHandle(instance), n.data());
    // A value that was not there counts as deleted. Only the named value goes: the chunks of a
    // binary value are separate values with their own names.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? 1 : 0;
}

RWWString GWinOSFactory::chunkName(const RWWString& name, std::uint32_t index)
{
    // Writer and readers both build chunk names here, so they have to change together. "Pool" with
    // index 0 becomes "Pool:0".
    RWWString chunk = name;
    chunk.append(u':');
    RWWString digits;
    toWideString(RWCString(std::to_string(index)), digits);
    chunk.append(digits);
    return chunk;
}

int GWinOSFactory::setPrinterBinary(GDriverInstance* instance, const RWWString& name, const void* data,
                                    std::uint32_t size)
{
    // Null data with size 0 is allowed and stores an empty value.
    if (!data && size != 0)
        return 0;
    // The count and every chunk in one hold, so no reader sees a mix.
    const GPrinterDataLock lock(lockName(instance));
    // One write of the printer's data for the whole value, not one per chunk.
    winshim::StateHold hold;
    if (!lock.held() || !hold.held())
        return 0;
    // Always one more than the number of full chunks, so the last chunk is short or empty. Size 0
    // gives 1, exactly chunkSize gives 2 with an empty last chunk, and 2 * chunkSize + 5 gives 3.
    // A stored count is thus never 0, which the readers use to mean that there is no value.
    const std::uint32_t count = size / chunkSize + 1;
    if (!setPrinterDword(instance, name, count))
        return 0;
    HANDLE printer = printerHandle(instance);
    const auto* bytes = static_cast<const BYTE*>(data);
    std::uint32_t left = size;
    for (std::uint32_t i = 0; i < count; ++i) {
        // For 2 * chunkSize + 5 bytes the passes write chunkSize, chunkSize and 5 bytes, and left
        // ends at 0.
        const std::uint32_t n = left < chunkSize ? left : chunkSize;
        std::u16string chunk = chunkName(name, i).str();
        BYTE empty = 0;
        // An empty chunk still gets a valid address, since the data pointer may be null or already
        // past its end. The cast only drops const: the spooler reads from this buffer.
        LPBYTE from = n ? const_cast<LPBYTE>(bytes) : &empty;
        if (SetPrinterDataW(printer, chunk.data(), REG_BINARY, from, n) != ERROR_SUCCESS) {
            hold.discard(); // never a count without its chunks
            return 0;
        }
        bytes += n;
        left -= n;
    }
    // Chunks left from an earlier, longer value are not removed here. They lie beyond the new
    // count, and the readers stop at the count.
    return hold.commit() ? 1 : 0;
}

std::uint32_t GWinOSFactory::printerDword(GDriverInstance* instance, const RWWString& name,
                                          std::uint32_t defaultValue)
{
    std::u16string n = nameOf(name);
    DWORD type = 0;
    DWORD value = 0;
    DWORD needed = 0;
    // The type and the exact size must both match, so a string or a shorter value under this name
    // also gives the default. A caller cannot tell a missing value from one that equals the
    // default.
    if (GetPrinterDataW(printerHandle(instance), n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                        &needed) != ERROR_SUCCESS ||
        type != REG_DWORD || needed != sizeof value)
        return defaultValue;
    return value;
}

RWWString GWinOSFactory::printerString(GDriverInstance* instance, const RWWString& name,
                                       const RWWString& defaultValue)
{
    HANDLE printer = printerHandle(instance);
    std::u16string n = nameOf(name);
    DWORD type = 0;
    DWORD needed = 0;
    // Asks for the size with no buffer, so ERROR_MORE_DATA is an expected answer for a value that
    // is there.
    const DWORD probe = GetPrinterDataW(printer, n.data(), &type, nullptr, 0, &needed);
    if ((probe != ERROR_SUCCESS && probe != ERROR_MORE_DATA) || type != REG_SZ || needed == 0)
        return defaultValue;
    const DWORD size = needed;
    // No lock is taken here, so the value may change between the two calls. The second call offers
    // one character more than the first reported: for 10 bytes the vector holds 7 characters, 14
    // bytes, and 12 are offered. A value that grew further gives the default.
    std::vector<char16_t> text(size / sizeof(char16_t) + 2, u'\0');
    DWORD got = 0;
    if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<LPBYTE>(text.data()), size + 2, &got) !=
            ERROR_SUCCESS ||
        type != REG_SZ || got == 0 || got > size + 2)
        return defaultValue;
    // The text ends at the bytes returned or at a stored terminator.
    std::u16string result(text.data(), got / sizeof(char16_t));
    return RWWString(result.substr(0, result.find(u'\0')));
}

int GWinOSFactory::printerBinary(GDriverInstance* instance, const RWWString& name, void* buffer,
                                 std::uint32_t size, std::uint32_t& sizeOut)
{
    // Without the lock (none could be made) nobody can be writing either.
    const GPrinterDataLock lock(lockName(instance));
    const winshim::StateHold hold;
    const std::uint32_t count = printerDword(instance, name, 0);
    // The limit is tested before the count is used for any size, so a damaged count cannot ask for
    // a huge read.
    if (count == 0 || count > maxChunks)
        return 0;
    const std::uint64_t bound = std::uint64_t{count} * chunkSize;
    if (!buffer || size == 0) {
        // The size given is an upper bound, found without reading a chunk: a count of 3 gives 3 *
        // chunkSize even when the last chunk is short. The exact size is known only after a full
        // read.
        sizeOut = static_cast<std::uint32_t>(bound);
        return 1;
    }
    // Every chunk but the last is full, so a count of 3 needs at least 2 * chunkSize bytes. A
    // buffer that passes may still be too small for the last chunk, and readChunks then fails.
    // Among the 0 answers, only this one sets sizeOut.
    if (std::uint64_t{size} < std::uint64_t{count - 1} * chunkSize) {
        sizeOut = static_cast<std::uint32_t>(bound);
        return 0;
    }
    std::uint32_t total = 0;
    if (!readChunks(printerHandle(instance), name, count, static_cast<BYTE*>(buffer), size, total))
        return 0;
    sizeOut = total;
    return 1;
}

int GWinOSFactory::wholePrinterBinary(GDriverInstance* instance, const RWWString& name, std::vector<std::uint8_t>& out)
{
    // The caller's vector stays empty unless the answer is 1. The answer 0 means there is no such
    // value, and -1 means something is stored but cannot be read as a chunked value.
    out.clear();
    const GPrinterDataLock lock(lockName(instance));
    const winshim::StateHold hold;
    const std::uint32_t count = printerDword(instance, name, 0);
    if (count == 0 || count > maxChunks)
        return valueIsThere(instance, name) ? -1 : 0;
    // Room for every chunk at its full size, as the size asked names.
    const std::uint32_t size = count * chunkSize;
    out.resize(size);
    std::uint32_t total = 0;
    if (!readChunks(printerHandle(instance), name, count, out.data(), size, total)) {
        out.clear();
        return -1;
    }
    // Trims the unused end of the last chunk's room, leaving exactly the stored bytes.
    out.resize(total);
    return 1;
}

bool GWinOSFactory::readChunks(HANDLE printer, const RWWString& name, std::uint32_t count, BYTE* out,
                               std::uint32_t size, std::uint32_t& total)
{
    // Serves both as the write position and as the result. After a failure it covers just the
    // chunks read so far and the buffer is partly filled, so callers must use neither. They also
    // have to hold the printer's lock, as none is taken here.
    total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::u16string chunk = chunkName(name, i).str();
        DWORD type = 0;
        DWORD got = 0;
        // Each chunk may use all the room left. With a count of 3 and a buffer of 3 * chunkSize,
        // the full chunks leave 2 * chunkSize and then chunkSize for the last.
        const DWORD room = size - total;
        BYTE spare = 0;
        // Once the buffer is full the spooler still needs an address. With no room left, only an
        // empty chunk passes, as when the size is an exact multiple of chunkSize.
        LPBYTE into = room ? out + total : &spare;
        if (GetPrinterDataW(printer, chunk.data(), &type, into, room, &got) != ERROR_SUCCESS ||
            type != REG_BINARY || got > room)
            return false;
        total += got;
    }
    return true;
}

int GWinOSFactory::storeObject(GDriverInstance* instance, const RWWString& name, const GObject* object)
{
    const GPrinterDataLock lock(lockName(instance));
    // A write without the lock is refused with 0, whereas restoreObject reads on without it.
    return lock.held() ? GOSFactory::storeObject(instance, name, object) : 0;
}

GObject* GWinOSFactory::restoreObject(GDriverInstance* instance, const RWWString& name)
{
    // Held until the return, so no storeObject call can come between the failed read and the check
    // that decides whether to report damage.
    const GPrinterDataLock lock(lockName(instance));
    GObject* object = GOSFactory::restoreObject(instance, name);
    // A value that is there but does not read is damage, said rather than
    // put back with defaults in silence.
    if (!object && valueIsThere(instance, name)) {
        const std::u16string n = nameOf(name);
        ReportDamagedPrinterDataW(printerHandle(instance), n.c_str(), lostValueMeaning(n));
    }
    return object;
}

bool GWinOSFactory::valueIsThere(GDriverInstance* instance, const RWWString& name)
{
    std::u16string n = nameOf(name);
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataW(printerHandle(instance), n.data(), &type, nullptr, 0, &needed);
    // The type is not looked at: a value of any type counts as there, which is how restoreObject
    // and wholePrinterBinary notice one they cannot read.
    return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

const char* GWinOSFactory::lostValueMeaning(std::u16string_view name)
{
    // These names must match the stored value names exactly; any other name gets the general
    // wording at the end. The texts are literals, so the pointer stays valid after the call.
    if (name == u"QuicksetPool")
        return "the sheets offer the predefined quick sets, and the stored ones stay as they are until a quick set is "
               "saved, renamed or deleted";
    if (name == u"AddedFonts")
        return "the installed fonts are listed again from their files";
    return "it is left out";
}

RWWString GWinOSFactory::machineString(const RWWString& keyPath, const RWWString& valueName,
                                       const RWWString& defaultValue)
{
    HKEY key = openMachineKey(keyPath);
    if (!key)
        return defaultValue;
    const std::u16string n = nameOf(valueName);
    DWORD type = 0;
    DWORD size = 0;
    RWWString result = defaultValue;
    if (RegQueryValueExW(key, n.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size != 0) {
        // The extra character keeps the buffer large enough when the size is odd: 7 bytes give 3 +
        // 1 characters, 8 bytes. The second query still offers only the reported size, so a value
        // that grew in between gives the default.
        std::vector<char16_t> text(size / sizeof(char16_t) + 1, u'\0');
        DWORD got = size;
        if (RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &got) ==
                ERROR_SUCCESS &&
            type == REG_SZ && got != 0 && got <= size) {
            const std::u16string value(text.data(), got / sizeof(char16_t));
            result = RWWString(value.substr(0, value.find(u'\0')));
        }
    }
    // Everything after a successful open must reach this line, so the tests above change the
    // result instead of returning early.
    RegCloseKey(key);
    return result;
}

std::uint32_t GWinOSFactory::machineDword(const RWWString& keyPath, const RWWString& valueName,
                                          std::uint32_t defaultValue)
{
    HKEY key = openMachineKey(keyPath);
    if (!key)
        return defaultValue;
    const std::u16string n = nameOf(valueName);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueExW(key, n.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    // Status, type, size and value are already in locals, so the key can be closed before they are
    // judged.
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : defaultValue;
}

int GWinOSFactory::machineKeyExists(const RWWString& keyPath)
{
    // The test opens the key for reading, so a key that exists but may not be read also answers 0.
    HKEY key = openMachineKey(keyPath);
    if (!key)
        return 0;
    RegCloseKey(key);
    return 1;
}

GLock* GWinOSFactory::createLock()
{
    return new (std::nothrow) GSemaphoreLock;
}

std::string GWinOSFactory::hostPath(const RWWString& path) const
{
    // A path that cannot be mapped gives an empty string rather than an error, and openInputFile
    // and openOutputFile pass it on as it is.
    return winshim::mapPath(path.view()).value_or(std::string());
}
