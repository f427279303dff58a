#pragma once
// A counted handle to a GPcl5eDownloadedFont: the base's forwarding
// operations plus the PCL font ids and bank flags of the record.

#include "GDownloadedFontRef.h"
#include "GPcl5eDownloadedFont.h"

#include <cstdint>

class GPcl5e;

class GPcl5eDownloadedFontRef : public GDownloadedFontRef {
public:
    /// A new record for `backEnd` (null allowed), held through the handles.
    explicit GPcl5eDownloadedFontRef(GPcl5e* backEnd);
    /// A further handle to `record` (not null).
    explicit GPcl5eDownloadedFontRef(GPcl5eDownloadedFont* record) noexcept;

    /// A new handle to the same record.
    GDownloadedFontRef* clone() const override;

    std::int32_t pclFontId() { return record()->pclFontId(); }
    void markBankSent(std::uint16_t code) { record()->markBankSent(code); }
    std::int32_t bankFontId(std::uint16_t code) { return record()->bankFontId(code); }
    std::int32_t isBankSent(std::uint16_t code) const { return record()->isBankSent(code); }

    GPcl5eDownloadedFont* record() const noexcept { return static_cast<GPcl5eDownloadedFont*>(font()); }
};
