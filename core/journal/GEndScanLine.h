#pragma once
// Closes a scan-line run opened by a GStartScanLine; a back-end leaves its
// scan-line mode here. Carries only its graphic state; its stored form is
// GScanLineBoundary's.

#include "GClassRegistration.h"
#include "GScanLineBoundary.h"

#include <cstdint>

class GEndScanLine : public GScanLineBoundary {
    GOBJECT_DECLARE(GEndScanLine)
public:
    /// No state, key 0.
    GEndScanLine() noexcept;
    /// A counted reference to `state` (null allowed; its key becomes 244).
    GEndScanLine(GObject* state, const std::uint32_t& key) noexcept;
    /// The command base's copy: key 0, the state shared.
    GEndScanLine(const GEndScanLine& other) noexcept;
    GEndScanLine& operator=(const GEndScanLine& other) noexcept;
    ~GEndScanLine() override;

    /// visitEndScanLine.
    std::int16_t accept(GPeripheral* peripheral) override;
};
