#pragma once
// The raster operation drawing combines source, pattern and page with.
// Code form 0: the low byte of the code is a ternary raster operation.
// Code form 1: the same, and a code from 0xA000 to 0xAFFF also asks for
// transparent mode. Code form 2: not set; back-ends send nothing.
//
// Stored form: the GGraphicAttribute part, u32 version (1), u16 code,
// i32 code form.

#include "GClassRegistration.h"
#include "GGraphicAttribute.h"

#include <cstdint>

class GRasterOperation : public GGraphicAttribute {
    GOBJECT_DECLARE(GRasterOperation)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Code 0, code form 2, key 0.
    GRasterOperation() noexcept = default;
    GRasterOperation(std::uint16_t code, std::int32_t codeForm, const std::uint32_t& key) noexcept;
    GRasterOperation(const GRasterOperation& other) noexcept = default;
    GRasterOperation& operator=(const GRasterOperation& other) noexcept = default;
    ~GRasterOperation() override;

    std::uint16_t code() const noexcept { return code_; }
    std::int32_t codeForm() const noexcept { return codeForm_; }

    /// Same class, code and code form; the key is not compared.
    int equalTo(const GObject* other) const override;
    /// visitRasterOperation.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::uint16_t code_ = 0;
    std::int32_t codeForm_ = 2;
};
