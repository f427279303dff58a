#pragma once
// The PCL XL back-end's download record: the common record with a user
// value that marks vertical TrueType downloads. Not persistable.

#include "GDownloadedFont.h"

#include <cstdint>

class GZephrinDownloadedFont : public GDownloadedFont {
public:
    /// User value of a vertical TrueType download whose characters carry
    /// vertical metrics.
    static constexpr std::uint32_t verticalMetrics = 1;

    explicit GZephrinDownloadedFont(GPrinterLanguage* backEnd) noexcept : GDownloadedFont(backEnd) {}
    std::uint32_t userValue() const noexcept { return userValue_; }
    void setUserValue(std::uint32_t value) noexcept { userValue_ = value; }

private:
    std::uint32_t userValue_ = 0;
};
