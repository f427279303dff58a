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

FontBytes readFontFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // In blocks: byte by byte, a large face costs a job tool run tens of ms.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    char block[64 * 1024];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes->insert(bytes->end(), block, block + in.gcount());
    if (in.bad())
        return nullptr;
    return bytes;
}

SfntMemoryReader::SfntMemoryReader(std::uint32_t id, FontBytes bytes)
    : GTrueTypeReader(id), bytes_(std::move(bytes))
{
    ++live_;
    readDirectory();
}

SfntMemoryReader::SfntMemoryReader(const SfntMemoryReader& other)
    : GTrueTypeReader(other), bytes_(other.bytes_), tables_(other.tables_),
      directoryError_(other.directoryError_), caching_(other.caching_.load())
{
    ++live_;
}

void SfntMemoryReader::readDirectory()
{
    if (!bytes_) {
        directoryError_ = sfntdirectory::Error::truncatedHeader;
        return;
    }
    const sfntdirectory::Directory directory = sfntdirectory::parse(*bytes_);
    directoryError_ = directory.error;
    // A damaged directory leaves the reader without tables: nothing of the
    // file is read, so no later read has to doubt the directory again.
    for (const sfntdirectory::Table& t : directory.tables) {
        // The tag as the platform names it: file-order bytes read little-endian.
        const std::uint32_t tag =
            (t.tag >> 24) | ((t.tag >> 8) & 0xFF00u) | ((t.tag << 8) & 0xFF0000u) | (t.tag << 24);
        tables_.emplace(tag, Table{t.offset, t.length});
    }
}

const SfntMemoryReader::Table* SfntMemoryReader::tableEntry(std::uint32_t tag) const noexcept
{
    auto it = tables_.find(tag);
    return it == tables_.end() ? nullptr : &it->second;
}

std::int32_t SfntMemoryReader::queryAtCellHeight1(std::uint32_t, std::int16_t height, std::int32_t a,
                                                  std::int32_t b)
{
    ++calls_.queries;
    lastQueryHeight_ = height;
    return height + a + b;
}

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
    const Table* t = tableEntry(tag);
    return t ? t->length : 0;
}

std::uint32_t SfntMemoryReader::loadTable(std::uint32_t, std::uint32_t tag, GDataBuffer*& buffer,
                                          std::uint32_t size)
{
    ++calls_.loads;
    buffer = nullptr;
    const Table* t = tableEntry(tag);
    if (!t || t->length != size || size == 0)
        return 0;
    auto* copy = new std::uint8_t[size];
    std::memcpy(copy, bytes_->data() + t->offset, size);
    buffer = new GDataBuffer(copy, size, GDataBuffer::Ownership::owned);
    return size;
}

std::uint32_t SfntMemoryReader::loadTablePart(std::uint32_t, std::uint32_t tag, std::uint32_t offset,
                                              std::uint8_t* destination, std::uint32_t length)
{
    ++calls_.partLoads;
    const Table* t = tableEntry(tag);
    if (!t || !destination || !rwbytes::fits(offset, length, t->length))
        return 0;
    std::memcpy(destination, bytes_->data() + t->offset + offset, length);
    return length;
}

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
    return static_cast<std::int32_t>(code + value + value32);
}

// ---- Pool ------------------------------------------------------------------------------

class StandInFontFilePool::ReaderEntry : public GFontFilePool::Entry {
public:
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
    fonts_[fontHandle] = std::move(bytes);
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
        for (const auto& e : platformEntries())
            if (auto* re = dynamic_cast<ReaderEntry*>(e.get()); re && re->bytes() == font->second)
                reader = re->reader();
        if (!reader) {
            reader = makeReader(nextId(), font->second);
            platformEntries().push_back(std::make_unique<ReaderEntry>(reader, font->second));
            ++created_;
        }
        file = newFileHandle(reader);
    }
    unlockPool(__LINE__);
    return file;
}

SfntMemoryReader* StandInFontFilePool::makeReader(std::uint32_t id, const FontBytes& bytes)
{
    return new SfntMemoryReader(id, bytes);
}

FontBytes StandInFontFilePool::fontBytes(std::uint32_t fontHandle)
{
    lockPool(__LINE__);
    FontBytes bytes;
    if (auto font = fonts_.find(fontHandle); font != fonts_.end())
        bytes = font->second;
    unlockPool(__LINE__);
    return bytes;
}

SfntMemoryReader* StandInFontFilePool::readerFor(std::uint32_t fontHandle)
{
    lockPool(__LINE__);
    SfntMemoryReader* reader = nullptr;
    if (auto font = fonts_.find(fontHandle); font != fonts_.end())
        for (const auto& e : platformEntries())
            if (auto* re = dynamic_cast<ReaderEntry*>(e.get()); re && re->bytes() == font->second)
                reader = re->reader();
    unlockPool(__LINE__);
    return reader;
}

TrueTypeRegistration::TrueTypeRegistration()
{
    GClassRegistration::add(&SfntMemoryReader::create, SfntMemoryReader::standInClassId, "SfntMemoryReader");
}

TrueTypeRegistration::~TrueTypeRegistration()
{
    GClassRegistration::remove(SfntMemoryReader::standInClassId, "SfntMemoryReader");
}

} // namespace renderer
