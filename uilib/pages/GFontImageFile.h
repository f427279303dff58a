#pragma once
// The font-image file of one DIMM location, as the font installer edits
// it: the core's mass-storage font device reads it, this class keeps the
// fonts in memory (newest first) and writes the whole file back.

#include "GMassStorage.h"
#include "RWWString.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class GDriverInstance;

namespace gfontimage {

/// The header and offset table of a file with 0 or 1 entries.
inline constexpr std::uint32_t minimumHeaderSize = 36;
/// A stored string length counts its zero byte in a 16-bit field.
inline constexpr std::size_t maxStringBytes = 65534;
inline constexpr std::uint32_t newFormatWord = 0x00010000;
inline constexpr const char* trailer = "QVD";
/// The name template of each location's file.
const char16_t* nameTemplate(std::int32_t location) noexcept;

/// Narrow form of a wide string (one byte per unit; units past 0xFF become "?").
std::string narrow(const RWWString& text);
RWWString widen(const std::string& text);

} // namespace gfontimage

class GFontImageFile : public GMassStorageFontDevice {
public:
    GFontImageFile(std::int32_t location, GDriverInstance* printer);
    ~GFontImageFile() override;

    /// Chooses a fresh path for a disabled location or one without a
    /// usable path, opens the file and loads its header; without one the
    /// default header, vendor and title. The header block in use.
    const std::uint8_t* readHeader(std::uint32_t& key) override;

    /// Writes and closes the file when something changed; the dirty flag
    /// is cleared either way (writeFailed tells whether the write failed).
    virtual std::int32_t saveIfDirty();
    virtual bool contains(const RWWString& faceName);
    virtual bool setFontEnabled(const RWWString& faceName, std::int32_t enabled);
    /// Adds a font at the front from the first 26 + 2n bytes of `record`
    /// (n at offset 24, 1 to 16; `recordSize` bytes are readable); false for
    /// a duplicate (outside loading), a bad record or overlong strings.
    virtual bool addFont(const RWWString& faceName, const RWWString& selectionString, const std::uint8_t* record,
                         std::size_t recordSize);
    virtual bool removeFont(const RWWString& faceName);
    /// Rewrites the whole file at the current path and stores the path as
    /// the location's value; false when nothing could be written.
    virtual bool write();
    /// A fresh file name in the driver directory.
    virtual void choosePath();

    void setTitle(const RWWString& title);
    void setVendor(const RWWString& vendor);
    const RWWString& title() const noexcept { return title_; }
    const RWWString& vendor() const noexcept { return vendor_; }

    /// The image's own path (the core device keeps the one it was made with).
    const RWWString& imagePath() const noexcept { return imagePath_; }
    bool dirty() const noexcept { return dirty_; }
    /// Whether the header in use was read from the image's file.
    bool headerFromFile() const noexcept { return headerFromFile_; }
    bool writeFailed() const noexcept { return writeFailed_; }
    std::uint32_t fontCount() const noexcept { return count_; }
    /// The header block the next write starts from.
    const std::vector<std::uint8_t>& imageHeader() const noexcept { return imageHeader_; }

    struct Font {
        RWWString faceName;
        RWWString selectionString;
        std::vector<std::uint8_t> record; ///< 26 + 2n bytes
        bool enabled() const noexcept { return record.size() > 21 && (record[21] & 0x80) == 0; }
    };
    /// Loads the list on first use; newest first.
    const std::list<Font>& fonts();

private:
    void loadList();
    void ensureHeader();
    Font* find(const RWWString& faceName);
    bool pathUsable() const;
    void useDefaultHeader();
    static std::int32_t collect(const char* faceName, const char* selectionString, const std::uint8_t* entry,
                                std::uint32_t userValue);

    GDriverInstance* printer_;
    std::int32_t location_;
    RWWString imagePath_;
    bool pathChosen_ = false;
    std::vector<std::uint8_t> imageHeader_; ///< as read, as last written, or the default
    RWWString vendor_;
    RWWString title_;
    bool listLoaded_ = false;
    bool loading_ = false;
    bool headerRead_ = false;
    bool headerFromFile_ = false;
    std::uint32_t count_ = 0;
    bool dirty_ = false;
    bool writeFailed_ = false;
    std::list<Font> fonts_;
};
