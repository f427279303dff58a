#pragma once
// A counted handle to a GZephrinDownloadedFont. Not persistable.

#include "GDownloadedFontRef.h"
#include "GZephrinDownloadedFont.h"

#include <cstdint>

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
