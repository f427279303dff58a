/*
 * Makes handles around a freshly allocated record or an existing one, which clone passes on so
 * both share it.
 */
#include "GPcl5eDownloadedFontRef.h"

GPcl5eDownloadedFontRef::GPcl5eDownloadedFontRef(GPcl5e* backEnd)
    : GDownloadedFontRef(new GPcl5eDownloadedFont(backEnd))
{
}

GPcl5eDownloadedFontRef::GPcl5eDownloadedFontRef(GPcl5eDownloadedFont* record) noexcept
    : GDownloadedFontRef(record)
{
}

GDownloadedFontRef* GPcl5eDownloadedFontRef::clone() const
{
    return new GPcl5eDownloadedFontRef(record());
}
