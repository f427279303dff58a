#pragma once
// The base of a printer-language back-end's bookkeeping of the fonts it
// has downloaded into printer memory. Each back-end has its own subclass
// (finding a download for a font, unloading the oldest when memory runs
// short); the printer-language base owns the back-end's list and deletes
// it through this base. The entries arrive with the font download
// bookkeeping; until then a list is always empty.
//
// Not persistable: downloads live for one job.

#include <cstdint>

class GDownloadedFontList {
public:
    GDownloadedFontList() noexcept;
    virtual ~GDownloadedFontList();
    GDownloadedFontList(const GDownloadedFontList&) = delete;
    GDownloadedFontList& operator=(const GDownloadedFontList&) = delete;

    /// The number of downloads the list keeps.
    virtual std::uint32_t entries() const;
    /// Forgets every download.
    virtual void clear();
};
