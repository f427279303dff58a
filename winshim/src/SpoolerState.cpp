/*
 * Converts printer, form and DEVMODE data between stored text or bytes, plain records, and the
 * Win32 structures packed into a caller's buffer. Parsing checks values before a record is
 * returned, and formatting writes the same keys and field order back, so each parse and format
 * pair must change together. The three packing functions give a fill callback to one shared
 * helper, which runs it once to measure and again to write if the buffer is large enough. DEVMODE
 * bytes are handled apart from the printer text, so a parsed printer record still has an empty
 * devMode.
 */
#include "SpoolerState.h"

#include "IniFile.h"
#include "ModuleResolver.h"
#include "RWByteOrder.h"
#include "WinText.h"
#include "winshim/spooler.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace winshim {
namespace {

// Upper bound for form sizes and area edges, itself allowed; in thousandths of a millimetre it is
// 10 m.
constexpr LONG kFormSizeLimit = 10'000'000;

// Accepts a decimal number only if it fills the whole text. "12" gives 12, while "12 ", "+12", an
// empty text and a value too large for LONG give nothing.
std::optional<LONG> parseLong(std::string_view text)
{
    LONG v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// Lays out records first, then variable parts, in one caller buffer.
class Packer {
public:
    // Starts the write position after the fixed records, so variable parts never overlap them.
    Packer(BYTE* buffer, DWORD size, std::size_t fixed) : buffer_(buffer), size_(size), used_(fixed) {}

    // Reserves room and answers where it goes (null while only measuring).
    BYTE* reserve(std::size_t bytes, std::size_t align)
    {
        // Rounds the offset up to a multiple of align: 84 with align 8 becomes 88. It is the
        // offset that is aligned, not the address, so the result is only as aligned as the start
        // of the buffer.
        used_ = (used_ + align - 1) / align * align;
        BYTE* at = fits() && used_ + bytes <= size_ ? buffer_ + used_ : nullptr;
        // Advances even when no place was given, because the measuring pass gets its total from
        // this.
        used_ += bytes;
        return at;
    }

    // Reserves the text plus a two-byte terminator, so "RAW" takes 8 bytes and an empty string
    // still takes 2. The room is counted in both passes, but bytes are written and a pointer
    // returned only in the final one.
    WCHAR* string(std::u16string_view text)
    {
        BYTE* at = reserve((text.size() + 1) * 2, 2);
        if (!at || !final_)
            return nullptr;
        std::memcpy(at, text.data(), text.size() * 2);
        std::memset(at + text.size() * 2, 0, 2);
        return reinterpret_cast<WCHAR*>(at);
    }

    void setFinal(bool f) { final_ = f; }
    bool fits() const { return buffer_ != nullptr; }
    std::size_t used() const { return used_; }

private:
    BYTE* buffer_;
    std::size_t size_;
    std::size_t used_;
    bool final_ = false;
};

// Two passes: measure, then fill when the caller's buffer holds it all.
template <class Fill>
DWORD pack(BYTE* buffer, DWORD size, std::size_t fixed, Fill fill)
{
    // The first pass has no buffer, so each reservation answers null and only the total grows. The
    // callback must make the same reservations in the same order in both passes, or the size
    // checked below would not match what is written.
    Packer measure(nullptr, 0, fixed);
    fill(measure, false);
    const std::size_t needed = measure.used();
    // A total that does not fit a DWORD is reported as the largest DWORD, and nothing is written.
    if (needed > 0xFFFFFFFFu)
        return 0xFFFFFFFFu;
    // All or nothing: a buffer one byte short stays untouched. Once this test passes, each
    // reservation in the second pass fits.
    if (buffer && size >= needed) {
        Packer real(buffer, size, fixed);
        real.setFinal(true);
        fill(real, true);
    }
    // The needed size is returned whether or not the buffer was filled; the caller compares it
    // with its own size to tell which happened.
    return static_cast<DWORD>(needed);
}

// A 32-bit flag word: written unsigned; a negative 32-bit number (as older
// files hold) stands for the same bits.
std::optional<DWORD> parseFlags(std::string_view text)
{
    std::uint32_t u = 0;
    const char* end = text.data() + text.size();
    // The unsigned parse refuses a minus sign, so negative text falls through to parseLong:
    // "-2147483584" and "2147483712" both end up as 0x80000040.
    if (auto [ptr, ec] = std::from_chars(text.data(), end, u); ec == std::errc() && ptr == end && !text.empty())
        return u;
    if (const std::optional<LONG> v = parseLong(text))
        return static_cast<DWORD>(static_cast<std::uint32_t>(*v));
    return std::nullopt;
}

} // namespace

// Builds the record from the Printer section and returns nothing if the name is unusable. The
// count in unread is set before that check, so it is filled in either way.
std::optional<PrinterRecord> parsePrinterIni(std::string_view text, std::size_t* unread)
{
    const IniFile ini = IniFile::parse(text);
    // The keys read here; any other key of the section is damage.
    std::vector<std::string_view> taken;
    // Notes the key even when the file lacks it. Each key must be read through here, or the check
    // further down counts it as unread.
    const auto take = [&](const char* key) {
        taken.push_back(key);
        return ini.find("Printer", key);
    };
    const auto get = [&](const char* key) {
        const std::string* v = take(key);
        return v ? toUtf16(*v) : std::u16string();
    };
    // Only the exact text "1" switches a flag on; a missing key or any other value leaves it off.
    const auto flag = [&](const char* key) {
        const std::string* v = take(key);
        return v && *v == "1";
    };
    PrinterRecord p;
    p.name = get("Name");
    p.serverName = get("ServerName");
    p.shareName = get("ShareName");
    p.portName = get("PortName");
    p.driverName = get("DriverName");
    p.comment = get("Comment");
    p.location = get("Location");
    p.dataFile = get("DataFile");
    p.driverFile = get("DriverFile");
    p.configFile = get("ConfigFile");
    if (const std::string* v = take("Attributes"))
        p.attributes = parseFlags(*v).value_or(0);
    p.userIsAdmin = flag("UserIsAdmin");
    p.userCanWriteData = flag("UserCanWriteData");
    p.openFails = flag("OpenFails");
    // Overwrites the caller's count, starting from the lines the ini parser skipped, then adds one
    // for each Printer key that was not asked for above. Keys are compared without case.
    if (unread) {
        *unread = ini.skipped();
        for (const std::string& key : ini.keys("Printer"))
            if (std::none_of(taken.begin(), taken.end(), [&](std::string_view k) { return equalNoCase(k, key); }))
                ++*unread;
    }
    // The name must have 1 to 220 UTF-16 units.
    if (p.name.empty() || p.name.size() > 220)
        return std::nullopt;
    return p;
}

// Writes the keys parsePrinterIni reads; a new key has to be added to both. The DEVMODE is not
// part of this text.
std::string formatPrinterIni(const PrinterRecord& p)
{
    IniFile ini;
    // Line breaks would end the value early; they have no place in these names.
    const auto put = [&](const char* key, const std::u16string& value) {
        std::string v = toUtf8(value);
        // Each break character becomes one space, so a CR LF pair turns into two. Working on bytes
        // is fine here because UTF-8 never uses these values inside a longer character.
        for (char& c : v)
            if (c == '\r' || c == '\n')
                c = ' ';
        ini.set("Printer", key, v);
    };
    put("Name", p.name);
    put("ServerName", p.serverName);
    put("ShareName", p.shareName);
    put("PortName", p.portName);
    put("DriverName", p.driverName);
    put("Comment", p.comment);
    put("Location", p.location);
    put("DataFile", p.dataFile);
    put("DriverFile", p.driverFile);
    put("ConfigFile", p.configFile);
    // Written unsigned, the form parseFlags tries first.
    ini.set("Printer", "Attributes", std::to_string(p.attributes));
    ini.set("Printer", "UserIsAdmin", p.userIsAdmin ? "1" : "0");
    ini.set("Printer", "UserCanWriteData", p.userCanWriteData ? "1" : "0");
    ini.set("Printer", "OpenFails", p.openFails ? "1" : "0");
    return ini.format();
}

std::size_t acceptedDevModeSize(const BYTE* bytes, std::size_t size)
{
    // The two size fields end at byte 72, so a shorter buffer cannot be read for them.
    if (!bytes || size < 72)
        return 0;
    // Both sizes are 16-bit little-endian, so their sum is at most 131070 and cannot overflow.
    // With dmSize 220, extra 100 and 400 bytes given, 320 are kept; with only 300 given, the
    // result is 0.
    const std::size_t dmSize = rwbytes::loadLe16(bytes + 68);
    const std::size_t extra = rwbytes::loadLe16(bytes + 70);
    if (dmSize < 72 || dmSize + extra > size || dmSize + extra > kDevModeLimit)
        return 0;
    return dmSize + extra;
}

std::optional<std::vector<BYTE>> acceptDevMode(const BYTE* bytes, std::size_t size)
{
    const std::size_t kept = acceptedDevModeSize(bytes, size);
    if (kept == 0)
        return std::nullopt;
    // Bytes after the declared size are dropped.
    return std::vector<BYTE>(bytes, bytes + kept);
}

std::vector<FormRecord> builtInForms()
{
    // Sizes are in thousandths of a millimetre, so 215900 is 215.9 mm.
    struct Size {
        const char16_t* name;
        LONG cx, cy;
    };
    // In paper size code order: form n is code n.
    static const Size sizes[] = {
        {u"Letter", 215900, 279400},
        {u"Letter Small", 215900, 279400},
        {u"Tabloid", 279400, 431800},
        {u"Ledger", 431800, 279400},
        {u"Legal", 215900, 355600},
        {u"Statement", 139700, 215900},
        {u"Executive", 184150, 266700},
        {u"A3", 297000, 420000},
        {u"A4", 210000, 297000},
        {u"A4 Small", 210000, 297000},
        {u"A5", 148000, 210000},
        {u"B4 (JIS)", 257000, 364000},
        {u"B5 (JIS)", 182000, 257000},
        {u"Folio", 215900, 330200},
        {u"Quarto", 215000, 275000},
        {u"10x14", 254000, 355600},
        {u"11x17", 279400, 431800},
        {u"Note", 215900, 279400},
        {u"Envelope #9", 98425, 225425},
        {u"Envelope #10", 104775, 241300},
        {u"Envelope #11", 114300, 263525},
        {u"Envelope #12", 120650, 279400},
        {u"Envelope #14", 127000, 292100},
        {u"C size sheet", 431800, 558800},
        {u"D size sheet", 558800, 863600},
        {u"E size sheet", 863600, 1117600},
        {u"Envelope DL", 110000, 220000},
        {u"Envelope C5", 162000, 229000},
        {u"Envelope C3", 324000, 458000},
        {u"Envelope C4", 229000, 324000},
        {u"Envelope C6", 114000, 162000},
        {u"Envelope C65", 114000, 229000},
        {u"Envelope B4", 250000, 353000},
        {u"Envelope B5", 176000, 250000},
        {u"Envelope B6", 176000, 125000},
        {u"Envelope Italy", 110000, 230000},
        {u"Envelope Monarch", 98425, 190500},
        {u"6 3/4 Envelope", 92075, 165100},
        {u"US Std Fanfold", 377825, 279400},
        {u"German Std Fanfold", 215900, 304800},
        {u"German Legal Fanfold", 215900, 330200},
    };
    std::vector<FormRecord> forms;
    // Keeps the table's order, since position carries the code: A4 is the ninth entry, index 8,
    // and so code 9. The imageable area is set to the full sheet.
    for (const auto& s : sizes)
        forms.push_back({FORM_BUILTIN, s.name, {s.cx, s.cy}, {0, 0, s.cx, s.cy}});
    return forms;
}

// Both sides must be above zero, while area edges may be zero and may coincide, so an empty area
// passes. The name takes 1 to 255 UTF-16 units.
bool formAcceptable(const FormRecord& f)
{
    const auto inRange = [](LONG v) { return v >= 0 && v <= kFormSizeLimit; };
    return f.flags <= FORM_PRINTER && !f.name.empty() && f.name.size() <= 255 && f.size.cx > 0 &&
           f.size.cy > 0 && f.size.cx <= kFormSizeLimit && f.size.cy <= kFormSizeLimit && inRange(f.area.left) &&
           inRange(f.area.top) && inRange(f.area.right) && inRange(f.area.bottom) && f.area.left <= f.area.right &&
           f.area.top <= f.area.bottom;
}

// Reads one form per line and keeps file order. The count in unread is added to, not reset, so the
// caller has to initialise it.
std::vector<FormRecord> parseForms(std::string_view text, std::size_t* unread)
{
    std::vector<FormRecord> forms;
    for (const std::string_view line : splitLines(text)) {
        const auto f = splitFields(line, 8);
        // Counts a rejected line, but not an empty one, which also fails the field count below.
        const auto skip = [&] {
            if (unread && !line.empty())
                ++*unread;
        };
        if (f.size() != 8) {
            skip();
            continue;
        }
        FormRecord form;
        const auto name = unescapeField(f[1]);
        // The name is field 1, so the numbers skip it: n[0] is the flags, n[1] and n[2] the size,
        // n[3] to n[6] the area.
        std::optional<LONG> n[7] = {parseLong(f[0]), parseLong(f[2]), parseLong(f[3]), parseLong(f[4]),
                                    parseLong(f[5]), parseLong(f[6]), parseLong(f[7])};
        bool ok = name.has_value();
        for (const auto& v : n)
            ok = ok && v.has_value();
        // The ok test has to come first, as it proves n[0] holds a value. Negative flags are
        // refused before the cast to unsigned.
        if (!ok || *n[0] < 0) {
            skip();
            continue;
        }
        form.flags = static_cast<DWORD>(*n[0]);
        form.name = *name;
        form.size = {*n[1], *n[2]};
        form.area = {*n[3], *n[4], *n[5], *n[6]};
        // Compares with the forms already accepted, so the first of two equal names wins and a
        // rejected line does not block a later one.
        bool duplicate = false;
        for (const auto& other : forms)
            duplicate = duplicate || equalNoCase(other.name, form.name);
        // Acceptability is tested before duplication: a bad line is counted even if its name
        // repeats, while a valid duplicate is dropped without being counted.
        if (!formAcceptable(form))
            skip();
        else if (!duplicate)
            forms.push_back(std::move(form));
    }
    return forms;
}

std::string formatForms(const std::vector<FormRecord>& forms)
{
    std::string out;
    for (const auto& f : forms) {
        // The name is escaped because a tab or line break in it would be taken for a separator
        // when read back.
        out += std::to_string(f.flags) + "\t" + escapeField(f.name);
        for (LONG v : {f.size.cx, f.size.cy, f.area.left, f.area.top, f.area.right, f.area.bottom})
            out += "\t" + std::to_string(v);
        out += "\n";
    }
    return out;
}

DWORD packPrinterInfo2(const PrinterRecord& p, BYTE* buffer, DWORD size)
{
    return packPrinterInfo2(p, p.devMode, buffer, size);
}

DWORD packPrinterInfo2(const PrinterRecord& p, std::span<const BYTE> devMode, BYTE* buffer, DWORD size)
{
    // The pointers stored in the record lead into the caller's own buffer, so they hold only while
    // it stays where it is.
    return pack(buffer, size, sizeof(PRINTER_INFO_2W), [&](Packer& k, bool final) {
        PRINTER_INFO_2W info{};
        if (!devMode.empty()) {
            // The DEVMODE comes first after the record, on an 8-byte offset. Room is reserved in
            // both passes, but the address is null while measuring, so the copy waits for the
            // final one.
            BYTE* at = k.reserve(devMode.size(), 8);
            if (final) {
                std::memcpy(at, devMode.data(), devMode.size());
                info.pDevMode = reinterpret_cast<DEVMODEW*>(at);
            }
        }
        // An empty server name becomes a null pointer and takes no room, unlike the other strings,
        // which point to a terminator when empty.
        info.pServerName = p.serverName.empty() ? nullptr : k.string(p.serverName);
        info.pPrinterName = k.string(p.name);
        info.pShareName = k.string(p.shareName);
        info.pPortName = k.string(p.portName);
        info.pDriverName = k.string(p.driverName);
        info.pComment = k.string(p.comment);
        info.pLocation = k.string(p.location);
        info.pSepFile = k.string(u"");
        info.pPrintProcessor = k.string(u"WinPrint");
        info.pDatatype = k.string(u"RAW");
        info.pParameters = k.string(u"");
        info.Attributes = p.attributes;
        info.Priority = 1;
        // Copied last, once all pointers are known; fields not set above stay zero.
        if (final)
            std::memcpy(buffer, &info, sizeof info);
    });
}

DWORD packForms(const std::vector<FormRecord>& forms, BYTE* buffer, DWORD size)
{
    // The records form an array at the start and the names follow it: with three forms, the first
    // name begins at three times the record size. An empty list needs 0 bytes.
    return pack(buffer, size, forms.size() * sizeof(FORM_INFO_1W), [&](Packer& k, bool final) {
        for (std::size_t i = 0; i < forms.size(); ++i) {
            FORM_INFO_1W info{forms[i].flags, k.string(forms[i].name), forms[i].size, forms[i].area};
            if (final)
                std::memcpy(buffer + i * sizeof info, &info, sizeof info);
        }
    });
}

DWORD packDriverInfo2(const PrinterRecord& p, BYTE* buffer, DWORD size)
{
    // Fetched once, before packing, so both passes work with the same folder text.
    const std::u16string folder = moduleFolder() + u"\\";
    return pack(buffer, size, sizeof(DRIVER_INFO_2W), [&](Packer& k, bool final) {
        DRIVER_INFO_2W info{};
        info.cVersion = 2;
        info.pName = k.string(p.driverName);
        info.pEnvironment = k.string(u"Windows NT x86");
        info.pDriverPath = k.string(folder + p.driverFile);
        // Without a data file the result is an empty string, not the bare folder path.
        info.pDataFile = k.string(p.dataFile.empty() ? std::u16string() : folder + p.dataFile);
        info.pConfigFile = k.string(folder + p.configFile);
        if (final)
            std::memcpy(buffer, &info, sizeof info);
    });
}

} // namespace winshim
