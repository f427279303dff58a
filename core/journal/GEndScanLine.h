#pragma once
// Closes a scan-line run opened by a GStartScanLine; a back-end leaves its
// scan-line mode here. Carries only its graphic state.
//
// Stored form: the graphic-command part, then u32 version (1), which restore
// reads and does not check.

#include "GClassRegistration.h"
#include "GGraphic.h"

#include <cstdint>

class GEndScanLine : public GGraphic {
    GOBJECT_DECLARE(GEndScanLine)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0.
    GEndScanLine() noexcept;
    /// A counted reference to `state` (null allowed; its key becomes 244).
    GEndScanLine(GObject* state, const std::uint32_t& key) noexcept;
    /// The command base's copy: key 0, the state shared.
    GEndScanLine(const GEndScanLine& other) noexcept;
    GEndScanLine& operator=(const GEndScanLine& other) noexcept;
    ~GEndScanLine() override;

    /// The graphic part's + 4.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; else the same class and equal graphic parts.
    int equalTo(const GObject* other) const override;
    /// visitEndScanLine.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    template <typename In> void restoreParts(In& in);
};
