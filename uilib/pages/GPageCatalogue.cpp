/*
 * Lists the property pages in one constant table and decides which of them apply to a set of page
 * kinds and a printer language. pageCount runs isBuilt over the same table that pages() hands out,
 * so a caller that walks pages() with isBuilt meets exactly the entries counted.
 */
#include "GPageCatalogue.h"

#include "GDialogPage.h"
#include "GPageContents.h"

namespace {

using Kind = GPageCatalogue::Kind;

void buildContents(GPropertyPage& page, GSettingsSession& session, GPageCatalogue::Language language)
{
    GPageContents::build(page, session, language);
}

constexpr GPageCatalogue::Entry kPages[] = {
    {3000, 300, Kind::document, buildContents},
    {6000, 500, Kind::document, buildContents},
    {2000, 200, Kind::document, buildContents},
    {4000, 400, Kind::document, buildContents},
    {6500, 800, Kind::documentPostScript, buildContents},
    {1000, 100, Kind::document, buildContents},
    {12000, 700, Kind::device, buildContents},
    {7000, 600, Kind::device, buildContents},
};

} // namespace

std::span<const GPageCatalogue::Entry> GPageCatalogue::pages() noexcept
{
    return kPages;
}

bool GPageCatalogue::isBuilt(const Entry& entry, std::uint32_t pageKinds, Language language) noexcept
{
    // Bits 0 and 1 both select document pages, bit 2 device pages: pageKinds 3 gives five pages,
    // or six with PostScript, and 4 gives two.
    switch (entry.kind) {
    case Kind::document:
        return (pageKinds & 3u) != 0;
    case Kind::documentPostScript:
        return (pageKinds & 3u) != 0 && language == Language::postScript;
    case Kind::device:
        return (pageKinds & 4u) != 0;
    }
    return false;
}

std::int16_t GPageCatalogue::pageCount(std::uint32_t pageKinds, Language language) noexcept
{
    std::int16_t count = 0;
    for (const Entry& entry : kPages)
        if (isBuilt(entry, pageKinds, language))
            ++count;
    return count;
}
