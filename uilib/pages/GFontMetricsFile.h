#pragma once
// Readers of printer font metrics: a PFM file (one font) and a PCM
// cartridge file (a title and a run of embedded PFM records). Each font
// becomes one entry of a font-image file. Both formats come from outside:
// every offset is checked against the bytes read.

#include "RWWString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GFontImageFile;
class GInterfaceSession;
class GAddFontsResults;

namespace gfontmetrics {

/// A PFM file must be shorter than this.
inline constexpr std::size_t maxPfmSize = 64535;
/// The fixed PFM header.
inline constexpr std::size_t pfmHeaderSize = 117;
inline constexpr std::size_t pcmHeaderSize = 16;
/// The title area read at the title offset.
inline constexpr std::size_t pcmTitleArea = 512;
/// The four bytes that put a PCL XL name behind a PCL 5e escape.
inline constexpr char xlMarker[4] = {'~', 'X', 'L', '~'};

/// Whether a string holds a character the printer's language reserves.
using ReservedTest = std::function<bool(const std::string&)>;

struct PfmFont {
    bool nameRead = false;
    bool escapeReached = false; ///< every offset held; the escape string itself was looked at
    bool parsed = false;        ///< the escape gave a selection string and the record is built
    std::string faceName;
    std::string selectionString;
    std::string rawSelection;
    std::int32_t selectionKind = 3; ///< 0 PCL 5e escape, 1 PCL XL name, 3 not read
    std::vector<std::uint8_t> record; ///< entry record, then both strings with their zero bytes
};

/// Parses PFM bytes. `parsed` is false on any refusal; `nameRead` tells
/// whether the face name was found before it.
PfmFont parsePfm(const std::uint8_t* data, std::size_t size, const ReservedTest& reserved);
/// The PCL symbol-set value named in a raw selection string (16 bits).
std::uint16_t symbolSetValue(const std::string& raw, std::int32_t kind);
/// The mass-storage code of a symbol-set value; 0 for none.
std::uint16_t codeOfSymbolSet(std::uint16_t value) noexcept;
/// The mass-storage code of a PFM character set.
std::uint16_t codeOfCharSet(std::uint8_t charSet) noexcept;

struct PcmLayout {
    std::uint32_t endOffset = 0;
    std::string title;
    /// Offset and length of each embedded record, in order, up to the
    /// first one that is too short or runs past the data.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records;
};
/// Parses a PCM file's header, title and record chain; false when the
/// header is not there.
bool parsePcm(const std::uint8_t* data, std::size_t size, PcmLayout& layout);

} // namespace gfontmetrics

/// One metrics file and the entry record made from it.
class GFontMetricsFile {
public:
    explicit GFontMetricsFile(const RWWString& path);
    GFontMetricsFile(const GFontMetricsFile&) = delete;
    GFontMetricsFile& operator=(const GFontMetricsFile&) = delete;
    virtual ~GFontMetricsFile();

    virtual bool read() = 0;
    virtual const std::uint8_t* record() const;
    virtual const RWWString& path() const;
    virtual const RWWString& faceName() const;
    virtual const RWWString& selectionString() const;
    virtual void freeRecord();
    virtual bool allocateRecord(std::size_t size);

    std::size_t recordSize() const noexcept { return record_.size(); }

protected:
    RWWString path_;
    RWWString faceName_;
    RWWString selectionString_;
    std::vector<std::uint8_t> record_;
};

class GPfmFile : public GFontMetricsFile {
public:
    GPfmFile(const RWWString& path, GInterfaceSession* session);
    bool read() override;

    const RWWString& displayText() const noexcept { return displayText_; }
    bool nameRead() const noexcept { return nameRead_; }
    bool hasScreenFont() const noexcept { return screenFont_; }
    std::int32_t selectionKind() const noexcept { return selectionKind_; }
    const std::string& rawSelection() const noexcept { return rawSelection_; }

private:
    std::int32_t selectionKind_ = 3;
    GInterfaceSession* session_;
    RWWString displayText_;
    bool nameRead_ = false;
    bool screenFont_ = false;
    std::string rawSelection_;
};

class GPcmFile : public GFontMetricsFile {
public:
    GPcmFile(const RWWString& path, GFontImageFile* image, GAddFontsResults* store, GInterfaceSession* session);
    /// Adds every font it can to the image; true when at least one was added.
    bool read() override;
    const RWWString& cartridgeTitle() const noexcept { return title_; }

private:
    /// 1 when the record's font was added, 0 when it was read but not
    /// added, -1 when the record failed (the loop stops there).
    std::int32_t readRecord(const std::uint8_t* bytes, std::size_t size);

    RWWString title_;
    GFontImageFile* image_;
    GInterfaceSession* session_;
    GAddFontsResults* store_;
};
