#pragma once
// What GStartScanLine and GEndScanLine share: a graphic command that carries
// only its graphic state and marks where a scan-line run opens or closes.
// Each subclass keeps its own class id and visit entry.
//
// Stored form: the graphic-command part, then u32 version (1), which restore
// reads and does not check.

#include "GGraphic.h"

#include <cstdint>

class GScanLineBoundary : public GGraphic {
public:
    /// The version word of the subclass's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~GScanLineBoundary() override;

    /// The graphic part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the same class and equal graphic parts.
    int equalTo(const GObject* other) const override;

protected:
    GScanLineBoundary() noexcept;
    GScanLineBoundary(GObject* state, const std::uint32_t& key) noexcept;
    GScanLineBoundary(const GScanLineBoundary& other) noexcept;
    GScanLineBoundary& operator=(const GScanLineBoundary& other) noexcept;
};
