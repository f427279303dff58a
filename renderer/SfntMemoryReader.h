#pragma once
// Stand-ins for the rendering side's TrueType access: a reader over a font
// file held in memory and the font-file pool that hands out readers by
// platform font handle. Nothing here is part of the shipped core.

#include "GFontFilePool.h"
#include "GTrueTypeReader.h"
#include "SfntDirectory.h"
#include "SfntFont.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace renderer {

/// Reads a whole file; null when it cannot be read.
FontBytes readFontFile(const std::string& path);

/// Raw table access over an sfnt file in memory, through the directory of
/// its parsed font (read and checked once, when the font was parsed); a
/// file whose directory is damaged has no tables at all, and
/// directoryError says why. Tags are compared as bytes. Glyph images are a
/// stand-in: four bytes holding the glyph-or-code and the code (big-endian).
class SfntMemoryReader : public GTrueTypeReader {
public:
    static constexpr RWClassID standInClassId = 0x7E62;

    /// What the platform operations were asked (not stored).
    struct Calls {
        std::atomic<std::uint32_t> sizes{0};
        std::atomic<std::uint32_t> loads{0};
        std::atomic<std::uint32_t> partLoads{0};
        std::atomic<std::uint32_t> renders{0};
        std::atomic<std::uint32_t> queries{0};
        void reset() noexcept { sizes = loads = partLoads = renders = queries = 0; }
    };

    /// A reader without font data (the stored form restores this).
    SfntMemoryReader() noexcept { ++live_; }
    /// Parses `bytes` (null allowed: no tables).
    SfntMemoryReader(std::uint32_t id, FontBytes bytes);
    /// Over a font parsed before (null allowed: no tables).
    SfntMemoryReader(std::uint32_t id, ParsedFont font);
    SfntMemoryReader(const SfntMemoryReader& other);
    ~SfntMemoryReader() override { --live_; }
    /// Readers of this class alive in the process (for tests).
    static int liveCount() noexcept { return live_.load(); }

    static RWCollectable* create() { return new SfntMemoryReader; }
    RWCollectable* newSpecies() const override { return new SfntMemoryReader; }
    RWCollectable* copy() const override { return new SfntMemoryReader(*this); }
    RWClassID isA() const override { return standInClassId; }

    std::int32_t queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t height, std::int32_t a,
                                    std::int32_t b) override;
    /// Adds the height to `value`; 1.
    std::int32_t queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t height, std::int32_t& value,
                                    std::int32_t a) override;
    std::uint32_t loadTable(std::uint32_t fontHandle, std::uint32_t tag, GDataBuffer*& buffer,
                            std::uint32_t size) override;
    std::uint32_t loadTablePart(std::uint32_t fontHandle, std::uint32_t tag, std::uint32_t offset,
                                std::uint8_t* destination, std::uint32_t length) override;
    std::uint32_t platformTableSize(std::uint32_t fontHandle, std::uint32_t tag) override;
    std::int32_t cachingAllowed() override { return caching_.load(); }
    /// Fails (no image) for codes given to failRenderingOf.
    std::int32_t renderGlyph(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyphOrCode,
                             std::uint16_t code, GDataBuffer*& image, std::int32_t value5,
                             std::int32_t value6, const GFontInfo& info) override;
    /// code + value + value32.
    std::int32_t platformGlyphQuery(std::uint32_t fontHandle, std::uint16_t code, std::uint16_t value,
                                    std::uint32_t value32, const GFontInfo& info) override;

    void setCachingAllowed(bool allowed) noexcept { caching_ = allowed ? 1 : 0; }
    void failRenderingOf(std::uint16_t code) { failing_.insert(code); }
    Calls& calls() noexcept { return calls_; }
    /// Why the file's directory was refused; none when it was taken.
    sfntdirectory::Error directoryError() const noexcept { return directoryError_; }
    /// The arguments of the last renderGlyph and query 2 calls.
    struct LastRender {
        std::uint16_t glyphOrCode = 0, code = 0;
        std::int32_t value5 = -1, value6 = -1;
    };
    LastRender lastRender() const noexcept { return lastRender_; }
    std::int32_t lastQueryValue() const noexcept { return lastQueryValue_; }
    std::int16_t lastQueryHeight() const noexcept { return lastQueryHeight_; }

private:
    /// The record of the table the platform names `tag` (file-order bytes
    /// read little-endian); null when the font has none.
    const sfntdirectory::Table* tableEntry(std::uint32_t tag) const noexcept;

    static inline std::atomic<int> live_{0};
    ParsedFont font_;
    sfntdirectory::Error directoryError_ = sfntdirectory::Error::none;
    std::atomic<std::int32_t> caching_{1};
    std::set<std::uint16_t> failing_;
    Calls calls_;
    LastRender lastRender_;
    std::int32_t lastQueryValue_ = 0;
    std::int16_t lastQueryHeight_ = 0;
};

/// The pool: platform font handles name font files; every handle on the
/// same file shares one reader, created on first use with an id from
/// nextId and one platform entry.
class StandInFontFilePool : public GFontFilePool {
public:
    StandInFontFilePool() = default;
    ~StandInFontFilePool() override = default;

    /// Lets `fontHandle` name the font file `bytes`, parsed here unless
    /// another handle names the same bytes already.
    void registerFont(std::uint32_t fontHandle, FontBytes bytes);
    /// Lets `fontHandle` name a font parsed before.
    void registerFont(std::uint32_t fontHandle, ParsedFont font);
    /// Rises with every registerFont: what was learnt of a handle's file
    /// before holds while it stays the same.
    std::uint64_t generation() const noexcept override { return generation_.load(); }
    GTTFontFile* fontFileFor(std::uint32_t fontHandle) override;
    /// The bytes of the font file `fontHandle` names; null for an unknown handle.
    FontBytes fontBytes(std::uint32_t fontHandle);
    /// The parsed font `fontHandle` names; null for an unknown handle.
    ParsedFont parsedFont(std::uint32_t fontHandle);
    /// The live reader of the file `fontHandle` names, or null (no holder
    /// is counted: for tests only).
    SfntMemoryReader* readerFor(std::uint32_t fontHandle);

protected:
    /// The reader made for a file no live reader holds yet.
    virtual SfntMemoryReader* makeReader(std::uint32_t id, const ParsedFont& font);

private:
    class ReaderEntry;
    std::map<std::uint32_t, ParsedFont> fonts_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::uint32_t> created_{0};
};

/// Registers SfntMemoryReader with the class factory for its lifetime, so
/// that saved readers can be restored.
class TrueTypeRegistration {
public:
    TrueTypeRegistration();
    ~TrueTypeRegistration();
    TrueTypeRegistration(const TrueTypeRegistration&) = delete;
    TrueTypeRegistration& operator=(const TrueTypeRegistration&) = delete;
};

} // namespace renderer
