/*
 * Serves TrueType files held in memory to the font code through a reader and a pool. The pool maps
 * font handles to parsed fonts under its lock; asking it for a font file finds or creates the one
 * reader for that file's bytes and wraps it in a new file handle. The reader answers table
 * requests from the parsed font's directory, while its metric queries and glyph images are simple
 * computed values that show which arguments arrived. It also counts calls and keeps the last
 * arguments.
 */
#include "SfntMemoryReader.h"

#include "GClassRegistration.h"
#include "GDataBuffer.h"
#include "GTTFontFile.h"
#include "RWByteOrder.h"
#include "SfntDirectory.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace renderer {

// Null means the file could not be opened or read; an empty file gives an empty vector instead.
FontBytes readFontFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // In blocks: byte by byte, a large face costs a job tool run tens of ms.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    char block[64 * 1024];
    // The last block is usually short: read then reports failure but gcount is above 0, so its
    // bytes are still kept. A file of 100000 bytes arrives as 65536 and then 34464.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes->insert(bytes->end(), block, block + in.gcount());
    // Reaching the end sets eof and fail, not bad, so only a real read error discards the bytes.
    if (in.bad())
        return nullptr;
    return bytes;
}

SfntMemoryReader::SfntMemoryReader(std::uint32_t id, FontBytes bytes)
    : SfntMemoryReader(id, bytes ? SfntFont::parse(std::move(bytes)) : nullptr)
{
}

SfntMemoryReader::SfntMemoryReader(std::uint32_t id, ParsedFont font)
    : GTrueTypeReader(id), font_(std::move(font))
{
    ++live_;
    // A damaged directory leaves the font without tables: nothing of the
    // file is read, so no later read has to doubt the directory again.
    directoryError_ =
        font_ && font_->file() ? font_->directory().error : sfntdirectory::Error::truncatedHeader;
}

// The copy shares the parsed font instead of parsing again. The call counts and the set of failing
// codes are not carried over.
SfntMemoryReader::SfntMemoryReader(const SfntMemoryReader& other)
    : GTrueTypeReader(other), font_(other.font_), directoryError_(other.directoryError_),
      caching_(other.caching_.load())
{
    ++live_;
}

// Callers pass the tag with its first character in the low byte, so the bytes are reversed for the
// lookup: 0x64616568 becomes 0x68656164, which spells "head". Null stands for both no font and no
// such table.
const sfntdirectory::Table* SfntMemoryReader::tableEntry(std::uint32_t tag) const noexcept
{
    if (!font_)
        return nullptr;
    // The directory names tables by their bytes read big-endian.
    const std::uint32_t fileOrder =
        (tag >> 24) | ((tag >> 8) & 0xFF00u) | ((tag << 8) & 0xFF0000u) | (tag << 24);
    return font_->directory().find(fileOrder);
}

std::int32_t SfntMemoryReader::queryAtCellHeight1(std::uint32_t, std::int16_t height, std::int32_t a,
                                                  std::int32_t b)
{
    ++calls_.queries;
    lastQueryHeight_ = height;
    return height + a + b;
}

// value is read and written: the incoming number is recorded first, then the height is added, so 5
// at height 10 comes back as 15.
std::int32_t SfntMemoryReader::queryAtCellHeight2(std::uint32_t, std::int16_t height, std::int32_t& value,
                                                  std::int32_t)
{
    ++calls_.queries;
    lastQueryHeight_ = height;
    lastQueryValue_ = value;
    value += height;
    return 1;
}

std::uint32_t SfntMemoryReader::platformTableSize(std::uint32_t, std::uint32_t tag)
{
    ++calls_.sizes;
    const sfntdirectory::Table* t = tableEntry(tag);
    return t ? t->length : 0;
}

// The size must equal the table's length exactly, so a caller asks platformTableSize first. On
// failure the buffer is null and the result 0; on success the GDataBuffer owns the copy.
std::uint32_t SfntMemoryReader::loadTable(std::uint32_t, std::uint32_t tag, GDataBuffer*& buffer,
                                          std::uint32_t size)
{
    ++calls_.loads;
    buffer = nullptr;
    const sfntdirectory::Table* t = tableEntry(tag);
    if (!t || t->length != size || size == 0)
        return 0;
    auto* copy = new std::uint8_t[size];
    std::memcpy(copy, font_->bytes().data() + t->offset, size);
    buffer = new GDataBuffer(copy, size, GDataBuffer::Ownership::owned);
    return size;
}

// A part reaching past the table's end is refused whole rather than shortened, so the result is
// either the full length or 0.
std::uint32_t SfntMemoryReader::loadTablePart(std::uint32_t, std::uint32_t tag, std::uint32_t offset,
                                              std::uint8_t* destination, std::uint32_t length)
{
    ++calls_.partLoads;
    const sfntdirectory::Table* t = tableEntry(tag);
    if (!t || !destination || !rwbytes::fits(offset, length, t->length))
        return 0;
    std::memcpy(destination, font_->bytes().data() + t->offset + offset, length);
    return length;
}

// The image is four bytes that spell out the request, glyph first and high byte first: 0x0041 with
// code 0x0042 gives 00 41 00 42. A code in the failing set returns 0 and leaves the image null.
std::int32_t SfntMemoryReader::renderGlyph(std::uint32_t, std::int32_t, std::uint16_t glyphOrCode,
                                           std::uint16_t code, GDataBuffer*& image, std::int32_t value5,
                                           std::int32_t value6, const GFontInfo&)
{
    ++calls_.renders;
    lastRender_ = {glyphOrCode, code, value5, value6};
    image = nullptr;
    if (failing_.count(code))
        return 0;
    auto* bits = new std::uint8_t[4]{static_cast<std::uint8_t>(glyphOrCode >> 8),
                                     static_cast<std::uint8_t>(glyphOrCode),
                                     static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    image = new GDataBuffer(bits, 4, GDataBuffer::Ownership::owned);
    return 1;
}

std::int32_t SfntMemoryReader::platformGlyphQuery(std::uint32_t, std::uint16_t code, std::uint16_t value,
                                                  std::uint32_t value32, const GFontInfo&)
{
    ++calls_.queries;
    // The sum is formed in unsigned 32-bit arithmetic because of value32, and then converted to
    // signed.
    return static_cast<std::int32_t>(code + value + value32);
}

// ---- Pool ------------------------------------------------------------------------------

class StandInFontFilePool::ReaderEntry : public GFontFilePool::Entry {
public:
    // The reader's address serves as the entry's key, and the bytes are kept so that later lookups
    // can match a reader to its file.
    ReaderEntry(SfntMemoryReader* reader, FontBytes bytes)
        : Entry(reinterpret_cast<std::uintptr_t>(reader)), reader_(reader), bytes_(std::move(bytes))
    {
    }
    SfntMemoryReader* reader() const noexcept { return reader_; }
    const FontBytes& bytes() const noexcept { return bytes_; }

private:
    SfntMemoryReader* reader_; // not owned: the holders decide its life
    FontBytes bytes_;
};

void StandInFontFilePool::registerFont(std::uint32_t fontHandle, FontBytes bytes)
{
    lockPool(__LINE__);
    ParsedFont font;
    // This compares shared pointers, not contents: the same file read twice counts as two fonts
    // and is parsed twice.
    for (const auto& [handle, known] : fonts_)
        if (known->file() == bytes) {
            font = known;
            break;
        }
    // The lock is released before parsing, which can take a while, and before the other overload
    // takes it again.
    unlockPool(__LINE__);
    registerFont(fontHandle, font ? std::move(font) : SfntFont::parse(std::move(bytes)));
}

void StandInFontFilePool::registerFont(std::uint32_t fontHandle, ParsedFont font)
{
    // A null font is replaced by one without tables, because the lookups below call file() on the
    // stored font without testing it.
    if (!font)
        font = SfntFont::parse(nullptr);
    lockPool(__LINE__);
    fonts_[fontHandle] = std::move(font);
    // Counts replacements of a known handle as well as new ones.
    ++generation_;
    unlockPool(__LINE__);
}

GTTFontFile* StandInFontFilePool::fontFileFor(std::uint32_t fontHandle)
{
    lockPool(__LINE__);
    GTTFontFile* file = nullptr;
    auto font = fonts_.find(fontHandle);
    if (font != fonts_.end()) {
        SfntMemoryReader* reader = nullptr;
        // Handles registered with the same bytes share one reader. The cast passes over pool
        // entries of other kinds.
        for (const auto& e : platformEntries())
            if (auto* re = dynamic_cast<ReaderEntry*>(e.get()); re && re->bytes() == font->second->file())
                reader = re->reader();
        if (!reader) {
            reader = makeReader(nextId(), font->second);
            platformEntries().push_back(std::make_unique<ReaderEntry>(reader, font->second->file()));
            ++created_;
        }
        // Each successful call makes a new file handle, even when the reader already existed; an
        // unknown font handle leaves the result null.
        file = newFileHandle(reader);
    }
    unlockPool(__LINE__);
    return file;
}

SfntMemoryReader* StandInFontFilePool::makeReader(std::uint32_t id, const ParsedFont& font)
{
    return new SfntMemoryReader(id, font);
}

FontBytes StandInFontFilePool::fontBytes(std::uint32_t fontHandle)
{
    const ParsedFont font = parsedFont(fontHandle);
    return font ? font->file() : nullptr;
}

// The shared pointer is copied under the lock, so the caller's font stays alive even if the handle
// is registered anew afterwards.
ParsedFont StandInFontFilePool::parsedFont(std::uint32_t fontHandle)
{
    lockPool(__LINE__);
    ParsedFont parsed;
    if (auto font = fonts_.find(fontHandle); font != fonts_.end())
        parsed = font->second;
    unlockPool(__LINE__);
    return parsed;
}

// Creates nothing, unlike fontFileFor: the result is null until a reader for these bytes exists.
// The pointer carries no ownership.
SfntMemoryReader* StandInFontFilePool::readerFor(std::uint32_t fontHandle)
{
    lockPool(__LINE__);
    SfntMemoryReader* reader = nullptr;
    if (auto font = fonts_.find(fontHandle); font != fonts_.end())
        for (const auto& e : platformEntries())
            if (auto* re = dynamic_cast<ReaderEntry*>(e.get()); re && re->bytes() == font->second->file())
                reader = re->reader();
    unlockPool(__LINE__);
    return reader;
}

// Registration lasts as long as this object, so it must outlive any creation of the reader by
// class id. The destructor removes the same id and name.
TrueTypeRegistration::TrueTypeRegistration()
{
    GClassRegistration::add(&SfntMemoryReader::create, SfntMemoryReader::standInClassId, "SfntMemoryReader");
}

TrueTypeRegistration::~TrueTypeRegistration()
{
    GClassRegistration::remove(SfntMemoryReader::standInClassId, "SfntMemoryReader");
}

} // namespace renderer
