#pragma once
// What the rendering module draws as a watermark: the text, the font asked
// for, the colour and the angle. The watermark filter fills one from the
// selected watermark definition and hands its address to
// GRenderSession::beginWatermark.
//
// The fields keep the order of the record the rendering module has always
// been handed. The numeric fields are fixed-width; the two strings and the
// colour are the class library's and the core's own objects, so their
// sizes (and the byte offsets after them) are those of this platform, not
// the four and twenty bytes of a 32-bit build. Only modules built with the
// core read it.

#include "GRGBColor.h"
#include "RWWString.h"

#include <cstdint>

struct GWatermarkDescription {
    RWWString text;                ///< definition key 385, widened
    std::int32_t textLength = 0;   ///< characters of `text`
    RWWString faceName;            ///< definition key 386, widened
    std::int32_t height = 0;       ///< -(x resolution * point size) / 72, in dots
    std::int32_t width = 0;        ///< definition key 392
    std::int32_t characterSet = 0; ///< definition key 387
    std::int32_t outputPrecision = 0;
    std::int32_t clipPrecision = 0;
    std::int32_t quality = 0;
    std::int32_t pitchAndFamily = 0;
    std::int32_t weight = 0;    ///< 700 for style bit 1 (bold), else 0
    std::int32_t italic = 0;    ///< style bit 2
    std::int32_t underline = 0; ///< style bit 4
    std::int32_t strikeOut = 0; ///< style bit 8
    std::int32_t reserved1 = 0;
    std::int16_t pointSize = 0; ///< definition key 390
    std::int16_t reserved2 = 0;
    GRGBColor color;        ///< keys 398-400 lightened by the shade, alpha 255
    std::int16_t shade = 0; ///< definition key 403
    std::int16_t reserved3 = 0;
    std::int32_t value396 = 0; ///< definition key 396, passed on unchanged
    std::int32_t value397 = 0; ///< definition key 397, passed on unchanged
    std::int32_t reserved4[2] = {};
    std::int32_t angleMode = 0; ///< definition key 393
    std::int32_t angle = 0;     ///< definition key 394
};
