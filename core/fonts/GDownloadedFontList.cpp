#include "GDownloadedFontList.h"

GDownloadedFontList::GDownloadedFontList() noexcept = default;

GDownloadedFontList::~GDownloadedFontList() = default;

std::uint32_t GDownloadedFontList::entries() const
{
    return 0;
}

void GDownloadedFontList::clear() {}
