/*
 * Creates a record or shares an existing one through handles, so a user value set through one
 * handle is seen through its clones.
 */
#include "GZephrinDownloadedFontRef.h"

GZephrinDownloadedFontRef::GZephrinDownloadedFontRef(GPrinterLanguage* backEnd)
    : GDownloadedFontRef(new GZephrinDownloadedFont(backEnd))
{
}

GZephrinDownloadedFontRef::GZephrinDownloadedFontRef(GZephrinDownloadedFont* record) noexcept
    : GDownloadedFontRef(record)
{
}

GDownloadedFontRef* GZephrinDownloadedFontRef::clone() const
{
    return new GZephrinDownloadedFontRef(record());
}

GZephrinDownloadedFont* GZephrinDownloadedFontRef::record() const noexcept
{
    // The cast is unchecked and relies on both constructors passing a GZephrinDownloadedFont.
    return static_cast<GZephrinDownloadedFont*>(font());
}

std::uint32_t GZephrinDownloadedFontRef::userValue() const noexcept
{
    return record()->userValue();
}

void GZephrinDownloadedFontRef::setUserValue(std::uint32_t value) noexcept
{
    record()->setUserValue(value);
}
