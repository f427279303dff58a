#pragma once
// The PCL XL back-end's font bookkeeping: its character-code map, its
// download record (with a user value that marks vertical TrueType
// downloads), the counted handle to it and its downloaded-font list, which
// finds an earlier download or resident match for an equal font. None of
// them is persistable.

#include "GCharCodeMap.h"
#include "GDownloadedFont.h"
#include "GDownloadedFontList.h"
#include "GDownloadedFontRef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GFont;
class GZephrin;

/// Mapped codes run 256 to 8191 and 8448 to 0xFEFF, past 0x2000-0x20FF
/// (which map to themselves). The identity range 0xFF00-0xFFFF is never
/// handed out: once 0xFEFF is gone every new character gets 0xFFFF, the
/// code under which glyph 0 is downloaded. The back-end restarts the map
/// (and the downloads in its codes) before a text that might not fit.
class GZephrinCodeMap : public GCharCodeMap {
public:
    static constexpr std::uint16_t lastMappedCode = 0xFEFF;
    /// Codes a cleared map can hand out: all but the three kept ranges.
    static constexpr std::uint32_t capacity = (8191 - 256 + 1) + (lastMappedCode - 8448 + 1);

    GZephrinCodeMap() noexcept = default;
    void clear() override;
    /// Codes still free.
    std::uint32_t remaining() const noexcept { return remaining_; }

protected:
    void nextCode() override;

private:
    std::uint32_t remaining_ = capacity;
};

class GZephrinDownloadedFont : public GDownloadedFont {
public:
    /// User value of a vertical TrueType download whose characters carry
    /// vertical metrics.
    static constexpr std::uint32_t verticalMetrics = 1;

    explicit GZephrinDownloadedFont(GPrinterLanguage* backEnd) noexcept : GDownloadedFont(backEnd) {}
    std::uint32_t userValue() const noexcept { return userValue_; }
    void setUserValue(std::uint32_t value) noexcept { userValue_ = value; }

private:
    std::uint32_t userValue_ = 0;
};

class GZephrinDownloadedFontRef : public GDownloadedFontRef {
public:
    /// A new record for `backEnd`, owned through the handles.
    explicit GZephrinDownloadedFontRef(GPrinterLanguage* backEnd);
    /// A further handle to `record`.
    explicit GZephrinDownloadedFontRef(GZephrinDownloadedFont* record) noexcept;
    GDownloadedFontRef* clone() const override;
    std::uint32_t userValue() const noexcept;
    void setUserValue(std::uint32_t value) noexcept;
    GZephrinDownloadedFont* record() const noexcept;
};

class GZephrinDownloadedFontList : public GDownloadedFontList {
public:
    /// The first entry that serves `font` (see the .cpp), whose clone is
    /// attached to the font and returned (owned by the font); null when
    /// none does.
    GDownloadedFontRef* findFor(GFont& font);
    /// The same matching without the font's download kinds (taken as
    /// both); the list's own handle, not attached.
    GDownloadedFontRef* findFor(const GFontInfo& info, const GFontRequest& request) override;
    /// Unloads every download whose text arrives in `encoding`.
    void unloadEncoding(std::int32_t encoding);

private:
    const Entry* match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds) const;
};

/// The PCL symbol-set value of an encoding id (set number x 32 + letter - 64);
/// 0 for an encoding without one.
std::uint16_t xlSymbolSetOf(std::int32_t encoding) noexcept;

/// The component glyph indexes of a TrueType glyph outline (`glyf` bytes),
/// appended to `out` in order; nothing for a simple glyph. False when the
/// component records run past the outline (the complete ones are kept).
bool xlCompositeComponents(const std::uint8_t* glyph, std::size_t length, std::vector<std::uint16_t>& out);
