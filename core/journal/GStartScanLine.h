#pragma once
// Opens a scan-line run: an area given row by row as a GStartScanLine, one
// GScanLineGraphic per row and a GEndScanLine. A back-end enters its
// scan-line mode here. Carries only its graphic state.
//
// Stored form: the graphic-command part, then u32 version (1), which restore
// reads and does not check.

#include "GClassRegistration.h"
#include "GGraphic.h"

#include <cstdint>

class GStartScanLine : public GGraphic {
    GOBJECT_DECLARE(GStartScanLine)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0.
    GStartScanLine() noexcept;
    /// A counted reference to `state` (null allowed; its key becomes 244).
    GStartScanLine(GObject* state, const std::uint32_t& key) noexcept;
    /// The command base's copy: key 0, the state shared.
    GStartScanLine(const GStartScanLine& other) noexcept;
    GStartScanLine& operator=(const GStartScanLine& other) noexcept;
    ~GStartScanLine() override;

    /// The graphic part's + 4.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; else the same class and equal graphic parts.
    int equalTo(const GObject* other) const override;
    /// visitStartScanLine.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    template <typename In> void restoreParts(In& in);
};
