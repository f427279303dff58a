#pragma once
// Opens a scan-line run: an area given row by row as a GStartScanLine, one
// GScanLineGraphic per row and a GEndScanLine. A back-end enters its
// scan-line mode here. Carries only its graphic state; its stored form is
// GScanLineBoundary's.

#include "GClassRegistration.h"
#include "GScanLineBoundary.h"

#include <cstdint>

class GStartScanLine : public GScanLineBoundary {
    GOBJECT_DECLARE(GStartScanLine)
public:
    /// No state, key 0.
    GStartScanLine() noexcept;
    /// A counted reference to `state` (null allowed; its key becomes 244).
    GStartScanLine(GObject* state, const std::uint32_t& key) noexcept;
    /// The command base's copy: key 0, the state shared.
    GStartScanLine(const GStartScanLine& other) noexcept;
    GStartScanLine& operator=(const GStartScanLine& other) noexcept;
    ~GStartScanLine() override;

    /// visitStartScanLine.
    std::int16_t accept(GPeripheral* peripheral) override;
};
