/*
 * Turns printer font metrics into the records a font image stores. parsePfm() checks a single PFM
 * in memory and builds its record, and parsePcm() finds the PFMs packed in a cartridge file.
 * GPfmFile::read() loads a file, parses it and then runs the font converter, which may replace the
 * face name. GPcmFile::read() copies each packed PFM to a temporary file, reads it through
 * GPfmFile and adds it to the image, reporting fonts it could not use to the results store.
 * Offsets come from the file itself, so each is checked against the size before it is followed.
 */
#include "GFontMetricsFile.h"

#include "GAddFontsStore.h"
#include "GFontImageFile.h"
#include "GFontConverter.h"
#include "GInterfaceSession.h"
#include "GOSFactory.h"
#include "RWByteOrder.h"
#include "RWCString.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace gfontmetrics {

namespace {

using rwbytes::loadLe16;
using rwbytes::loadLe32;
using rwbytes::putLe16;
using rwbytes::putLe32;

// The zero-ended string at `offset`; false when no zero byte ends it
// inside the data.
bool terminatedString(const std::uint8_t* d, std::size_t size, std::uint64_t offset, std::string& out)
{
    // On failure `out` may hold the characters read so far, so callers go by the result and not by
    // the text.
    out.clear();
    if (offset >= size)
        return false;
    for (std::size_t i = static_cast<std::size_t>(offset); i < size; ++i) {
        if (d[i] == 0)
            return true;
        out.push_back(static_cast<char>(d[i]));
    }
    return false;
}

constexpr std::uint16_t setValue(std::uint16_t number, char letter)
{
    // Packs a symbol set into 16 bits, with A as 1: 19U gives 19 * 32 + 21 = 629. symbolSetValue()
    // uses the same formula at run time, and the two must agree for the table lookup to work.
    return static_cast<std::uint16_t>(number * 32 + (letter - 64));
}

struct SetCode {
    std::uint16_t value;
    std::uint16_t code;
};
constexpr SetCode setCodes[] = {
    {setValue(5, 'T'), 212},  {setValue(9, 'E'), 208},  {setValue(9, 'G'), 211},  {setValue(9, 'H'), 213},
    {setValue(9, 'R'), 209},  {setValue(9, 'V'), 214},  {setValue(14, 'L'), 7},   {setValue(18, 'C'), 203},
    {setValue(18, 'H'), 216}, {setValue(18, 'N'), 207}, {setValue(18, 'T'), 206}, {setValue(19, 'H'), 205},
    {setValue(19, 'K'), 202}, {setValue(19, 'L'), 215}, {setValue(19, 'M'), 5},   {setValue(19, 'T'), 201},
    {setValue(19, 'U'), 210}, {setValue(20, 'C'), 204}, {setValue(579, 'L'), 6}, {setValue(581, 'L'), 8},
};

// The selection string and kind from the escape string `s`.
bool selectionOf(const std::string& s, PfmFont& font)
{
    const std::size_t bang = s.find('!');
    if (bang == std::string::npos) {
        // Without a '!' the string must start with ESC and '(' and have at least four characters;
        // it is then kept whole as kind 0.
        if (s.size() < 4 || s[0] != '\x1b' || s[1] != '(')
            return false;
        font.selectionKind = 0;
        font.selectionString = s;
        return true;
    }
    font.selectionKind = 1;
    const std::size_t second = s.find('!', bang + 1);
    if (second == std::string::npos)
        return false; // no name follows: nothing could select the font
    // The name lies between the second and the third '!', or runs to the end when there is no
    // third: "!19U!Courier!x" and "!19U!Courier" both give "Courier". An empty name is refused.
    const std::size_t third = s.find('!', second + 1);
    font.selectionString = s.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    return !font.selectionString.empty();
}

} // namespace

std::uint16_t symbolSetValue(const std::string& raw, std::int32_t kind)
{
    // Skips what precedes the symbol set: the '!' for kind 1, ESC and '(' for the others. Nothing
    // left after that gives 0, which codeOfSymbolSet() does not know.
    const std::size_t drop = kind == 1 ? 1 : 2;
    if (raw.size() <= drop)
        return 0;
    std::string rest = raw.substr(drop);
    // Cuts at the next separator, so ESC "(10U" ESC "(s1p" leaves "10U", and 10 * 32 + 85 - 64 =
    // 341.
    const std::size_t cut = rest.find(kind == 1 ? '!' : '\x1b');
    if (cut != std::string::npos)
        rest.resize(cut);
    if (rest.empty())
        return 0;
    std::uint16_t number = 0;
    for (std::size_t i = 0; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
        number = static_cast<std::uint16_t>(number * 10 + (rest[i] - '0'));
    // The letter is the last remaining character, not the one after the digits. Without leading
    // digits the number counts as 0.
    return static_cast<std::uint16_t>(number * 32 + static_cast<unsigned char>(rest.back()) - 64);
}

std::uint16_t codeOfSymbolSet(std::uint16_t value) noexcept
{
    for (const SetCode& s : setCodes)
        if (s.value == value)
            return s.code;
    return 0;
}

std::uint16_t codeOfCharSet(std::uint8_t charSet) noexcept
{
    // The results share one range of codes with setCodes: character set 2 and symbol set 19M both
    // give 5. parsePfm() relies on this when it compares the two. The default makes sure there is
    // a code for every byte.
    switch (charSet) {
    case 2: return 5;
    case 128: return 202;
    case 129: return 205;
    case 130: return 216;
    case 134: return 204;
    case 136: return 206;
    case 161: return 211;
    case 162: return 212;
    case 177: return 213;
    case 178: return 214;
    case 186: return 215;
    case 204: return 209;
    case 222: return 201;
    case 238: return 208;
    default: return 210;
    }
}

PfmFont parsePfm(const std::uint8_t* data, std::size_t size, const ReservedTest& reserved)
{
    PfmFont font;
    // The fixed offsets read below rely on this minimum size; offsets taken from the data are
    // checked one by one.
    if (!data || size >= maxPfmSize || size < pfmHeaderSize)
        return font;
    // The name comes first so that a file failing later can still be reported by its face name;
    // nameRead tells the caller that it is usable.
    if (!terminatedString(data, size, loadLe32(data + 105), font.faceName))
        return font;
    font.nameRead = true;

    std::string device;
    const bool postScript = terminatedString(data, size, loadLe32(data + 101), device) && device == "PostScript";
    std::uint64_t extension = pfmHeaderSize;
    if ((data[90] & 1) != 0 && !postScript) {
        const std::uint8_t first = data[95];
        const std::uint8_t last = data[96];
        if (last < first)
            return font;
        // Steps over the two-byte entries between header and extension: last - first + 2 of them,
        // so characters 32 to 255 take 2 * 225 = 450 bytes. The check above keeps the difference
        // from going negative.
        extension += 2ull * (static_cast<std::uint64_t>(last - first) + 2);
    }
    if (extension + 26 > size)
        return font;
    // Held in 64 bits, so adding 12 to an offset close to the 32-bit limit cannot wrap round and
    // pass the test.
    const std::uint64_t driverInfo = loadLe32(data + static_cast<std::size_t>(extension + 22));
    if (driverInfo + 12 > size)
        return font;
    const std::uint64_t escape = loadLe32(data + static_cast<std::size_t>(driverInfo + 8));

    if (escape >= size)
        return font;
    // Set before the string is checked: from here on a failure makes GPfmFile add the path to its
    // display text.
    font.escapeReached = true;
    std::string s;
    if (!terminatedString(data, size, escape, s))
        return font;
    const auto isReserved = [&](const std::string& t) { return reserved && reserved(t); };
    // The string is accepted only if the reserved test says yes. With an empty test, or a null
    // session behind it, no font is ever parsed.
    if (!isReserved(s)) {
        const std::uint64_t after = escape + s.size() + 1;
        std::string second;
        // The first string ended inside the data, so `after` is at most `size` and the subtraction
        // cannot wrap. More than 4 bytes must remain, which leaves room for the marker and at
        // least one byte of the second string.
        if (size - after > 4 && std::equal(xlMarker, xlMarker + 4, data + after) &&
            terminatedString(data, size, after + 4, second) && isReserved(second))
            s = second;
        else
            return font;
    }
    font.rawSelection = s;
    if (!selectionOf(s, font)) {
        // Kind 3 marks a string that was found but selects nothing; rawSelection still holds it.
        font.selectionKind = 3;
        font.selectionString.clear();
        return font;
    }

    const std::uint16_t c = codeOfSymbolSet(symbolSetValue(font.rawSelection, font.selectionKind));
    const std::uint16_t d = codeOfCharSet(data[85]);
    // The symbol set's code goes first when it is known and differs from the character set's;
    // otherwise the character set's code goes first and 207 fills the second place. 19M with
    // character set 0 gives 5 and 210, while 19U with the same set gives 210 and 207.
    const std::uint16_t codes[2] = {c != 0 && c != d ? c : d, c != 0 && c != d ? d : std::uint16_t{207}};

    const std::size_t f = font.faceName.size();
    const std::size_t sl = font.selectionString.size();
    // 30 fixed bytes, then both strings with a zero byte each. A 5-letter face and a 10-character
    // selection make 47 bytes, with the face at 30 and the selection at 36. The zero fill supplies
    // the terminators, which the copies below do not write.
    font.record.assign(32 + f + sl, 0);
    putLe32(font.record, 0, static_cast<std::uint32_t>(font.record.size()));
    putLe16(font.record, 4, static_cast<std::uint16_t>(f + 1));
    putLe32(font.record, 6, 30);
    putLe16(font.record, 10, static_cast<std::uint16_t>(sl + 1));
    putLe32(font.record, 12, static_cast<std::uint32_t>(30 + f + 1));
    putLe16(font.record, 16, loadLe16(data + 83));
    putLe16(font.record, 18, data[80]);
    font.record[20] = data[90];
    font.record[21] = 2;
    putLe16(font.record, 22, loadLe16(data + 88));
    putLe16(font.record, 24, 2);
    putLe16(font.record, 26, codes[0]);
    putLe16(font.record, 28, codes[1]);
    std::copy(font.faceName.begin(), font.faceName.end(), font.record.begin() + 30);
    std::copy(font.selectionString.begin(), font.selectionString.end(), font.record.begin() + 30 + f + 1);
    font.parsed = true;
    return font;
}

bool parsePcm(const std::uint8_t* data, std::size_t size, PcmLayout& layout)
{
    layout = PcmLayout();
    if (!data || size < pcmHeaderSize)
        return false;
    layout.endOffset = loadLe32(data + 4);
    const std::uint64_t titleOffset = loadLe32(data + 8);
    // Stops at a zero byte, at the file's end or one short of the title area, so a title that
    // fills the area without a terminator is still cut off properly.
    for (std::uint64_t i = titleOffset; i < size && i < titleOffset + pcmTitleArea - 1 && data[i] != 0; ++i)
        layout.title.push_back(static_cast<char>(data[i]));
    std::uint64_t position = loadLe32(data + 12);
    // The cartridge's data end at the end offset or the file's end,
    // whichever comes first; no record reaches past that.
    const std::uint64_t end = std::min<std::uint64_t>(layout.endOffset, size);
    while (position + pfmHeaderSize < end && position + 4 <= end) {
        // The length comes from bytes 2 and 3 of the record, which the loop condition has shown to
        // lie before `end`.
        const std::uint32_t length = loadLe16(data + static_cast<std::size_t>(position + 2));
        // A record shorter than a PFM header would never move on.
        if (length < pfmHeaderSize || position + length > end)
            break;
        // Only offset and length are kept, so the caller must hold on to the file's bytes while it
        // uses the layout.
        layout.records.emplace_back(static_cast<std::uint32_t>(position), length);
        position += length;
    }
    return true;
}

} // namespace gfontmetrics

// ---- GFontMetricsFile ------------------------------------------------------------

GFontMetricsFile::GFontMetricsFile(const RWWString& path) : path_(path) {}

GFontMetricsFile::~GFontMetricsFile()
{
    freeRecord();
}

const std::uint8_t* GFontMetricsFile::record() const
{
    return record_.empty() ? nullptr : record_.data();
}

const RWWString& GFontMetricsFile::path() const
{
    return path_;
}

const RWWString& GFontMetricsFile::faceName() const
{
    return faceName_;
}

const RWWString& GFontMetricsFile::selectionString() const
{
    return selectionString_;
}

void GFontMetricsFile::freeRecord()
{
    record_.clear();
    record_.shrink_to_fit();
}

bool GFontMetricsFile::allocateRecord(std::size_t size)
{
    // The old record goes first, so after a failed allocation record() returns null and not stale
    // data.
    freeRecord();
    try {
        record_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// The whole file, when it opens and is shorter than `limit` bytes.
bool readWhole(const RWWString& path, std::size_t limit, std::vector<std::uint8_t>& out, bool& opened)
{
    // `opened` lets the caller tell a file that could not be opened from one that was too large or
    // failed while reading.
    opened = false;
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || path.isNull())
        return false;
    std::ifstream in(factory->hostPath(path), std::ios::binary);
    if (!in)
        return false;
    opened = true;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) >= limit)
        return false;
    in.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    // An empty file counts as read; the parsers then refuse it by its size.
    return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

gfontmetrics::ReservedTest reservedOf(GInterfaceSession* session)
{
    return [session](const std::string& text) {
        // The lambda keeps the bare session pointer, so the session must outlive the test. Without
        // a session nothing counts as reserved.
        return session && session->containsReservedCharacter(RWCString(text.c_str())) != 0;
    };
}

} // namespace

// ---- GPfmFile --------------------------------------------------------------------

GPfmFile::GPfmFile(const RWWString& path, GInterfaceSession* session) : GFontMetricsFile(path), session_(session) {}

bool GPfmFile::read()
{
    // The path stands in as display text until a face name is known, so a failed read still leaves
    // something to show.
    displayText_ = path_;
    std::vector<std::uint8_t> bytes;
    bool opened = false;
    if (!readWhole(path_, gfontmetrics::maxPfmSize, bytes, opened))
        return false;
    gfontmetrics::PfmFont font = gfontmetrics::parsePfm(bytes.data(), bytes.size(), reservedOf(session_));
    nameRead_ = font.nameRead;
    if (font.nameRead) {
        faceName_ = gfontimage::widen(font.faceName);
        displayText_ = faceName_;
    }
    rawSelection_ = font.rawSelection;
    selectionKind_ = font.selectionKind;
    if (!font.parsed) {
        if (font.escapeReached) {
            std::u16string text = displayText_.str() + u"  (" + path_.str() + u")";
            displayText_ = RWWString(std::move(text));
        }
        return false;
    }
    selectionString_ = gfontimage::widen(font.selectionString);
    if (!allocateRecord(font.record.size()))
        return false;
    record_ = std::move(font.record);

    // Runs only after the PFM was parsed. A converter error does not fail the read: it just ends
    // up in the display text, and the record stays usable.
    gfontconv::Result converted = gfontconv::convert(path_, session_);
    if (converted.called) {
        if (converted.result == 0 && !converted.name.empty()) {
            // Only the face name members change; the record built above keeps the name from the
            // PFM.
            faceName_ = gfontimage::widen(converted.name);
            displayText_ = faceName_;
        } else if (converted.result != 0) {
            char detail[64];
            // A result of 5 with detail 2 appends " ( 5 , 2 ) " and the path. Two numbers of the
            // greatest length still fit into the buffer.
            std::snprintf(detail, sizeof detail, " ( %d , %lu ) ", converted.result,
                          static_cast<unsigned long>(converted.detail));
            std::u16string text = displayText_.str() + gfontimage::widen(detail).str() + path_.str();
            displayText_ = RWWString(std::move(text));
        }
    }
    // Asked last, because the converter may just have changed the face name.
    screenFont_ = gfontconv::hasScreenFont(faceName_);
    return true;
}

// ---- GPcmFile --------------------------------------------------------------------

namespace {

// Cartridge files hold a few dozen fonts; anything far bigger is not one.
constexpr std::size_t maxPcmSize = 64u << 20;

} // namespace

GPcmFile::GPcmFile(const RWWString& path, GFontImageFile* image, GAddFontsResults* store, GInterfaceSession* session)
    : GFontMetricsFile(path), image_(image), session_(session), store_(store)
{
}

bool GPcmFile::read()
{
    std::vector<std::uint8_t> bytes;
    bool opened = false;
    if (!readWhole(path_, maxPcmSize, bytes, opened))
        return false;
    gfontmetrics::PcmLayout layout;
    if (!gfontmetrics::parsePcm(bytes.data(), bytes.size(), layout))
        return false;
    title_ = gfontimage::widen(layout.title);
    std::int32_t added = 0;
    for (const auto& [offset, length] : layout.records) {
        const std::int32_t result = readRecord(bytes.data() + offset, length);
        // A negative result ends the cartridge, but fonts added before it stay and still make the
        // read a success. A refused font returns 0 and the loop goes on.
        if (result < 0)
            break;
        added += result;
    }
    if (added == 0)
        return false;
    // The image takes the cartridge's title only once at least one font went in.
    if (image_)
        image_->setTitle(title_);
    return true;
}

// Returns 1 for a font added to the image, 0 for one that was readable but refused, and -1 when
// the copy could not be made or read. GPcmFile::read() adds up the results and stops at -1.
std::int32_t GPcmFile::readRecord(const std::uint8_t* bytes, std::size_t size)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return -1;
    const RWWString name =
        factory->uniqueTempName(factory->tempDirectory(session_), RWWString(u"PCM&&&&&.PFM"), GOSFactory::TempName::create);
    if (name.isNull())
        return -1;
    const std::string host = factory->hostPath(name);
    bool written = false;
    if (std::FILE* file = std::fopen(host.c_str(), "w+b")) {
        written = std::fwrite(bytes, 1, size, file) == size;
        // fclose() writes out what is still buffered, so its result counts too. It stands first in
        // the expression so that the file is closed even after a short write.
        written = std::fclose(file) == 0 && written;
    }
    std::int32_t result = -1;
    if (written) {
        // GPfmFile and the converter both work from a path, which is why the record has to exist
        // as a file until read() returns.
        GPfmFile pfm(name, session_);
        if (pfm.read()) {
            // A face the image already has is refused there and not counted.
            if (image_ && image_->addFont(pfm.faceName(), pfm.selectionString(), pfm.record(), pfm.recordSize())) {
                result = 1;
                if (store_ && !pfm.hasScreenFont())
                    store_->addWithoutScreenFont(pfm.displayText());
            } else {
                // Also reached when there is no image to add to: the font then counts as unusable,
                // not as an error.
                result = 0;
                if (store_)
                    store_->addUnusable(pfm.faceName() + u"  (" + path_ + u")");
            }
        } else if (store_) {
            if (pfm.nameRead())
                store_->addUnusable(pfm.displayText());
            else
                store_->addUnreadable(pfm.displayText());
        }
    }
    // The temporary copy is ours alone: it goes as soon as it was read.
    std::remove(host.c_str());
    return result;
}
