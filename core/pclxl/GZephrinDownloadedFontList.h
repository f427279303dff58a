#pragma once
// The PCL XL back-end's downloaded-font list: finds an earlier download or
// resident match for an equal font. Not persistable.

#include "GDownloadedFontList.h"
#include "RWCString.h"

#include <cstdint>

class GFont;

class GZephrinDownloadedFontList : public GDownloadedFontList {
public:
    /// The first entry that serves `font` for text in `textEncoding` (-1
    /// any; see the .cpp), whose clone is attached to the font and returned
    /// (owned by the font); null when none does.
    GDownloadedFontRef* findFor(GFont& font, std::int32_t textEncoding = -1);
    /// The same matching without the font's download kinds (taken as
    /// both); the list's own handle, not attached.
    GDownloadedFontRef* findFor(const GFontInfo& info, const GFontRequest& request) override;
    /// Unloads every download whose text arrives in `encoding`.
    void unloadEncoding(std::int32_t encoding);
    /// As unloadOldest, among the downloads last used before `sequence`
    /// and not named `keep`; the memory freed, 0 when there is none.
    std::uint32_t unloadOldestBefore(std::uint32_t sequence, const RWCString& keep);

private:
    const Entry* match(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds,
                       std::uint32_t fontSource = 0, std::int32_t textEncoding = -1) const;
};
