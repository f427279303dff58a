// The watermark placed on each page: drawn once under PushGS and PopGS
// with everything it depends on sent, then the same bytes again.
#include "GZephrin.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GCommand.h"
#include "GCommandRef.h"
#include "GSettingKeys.h"
#include "RWByteOrder.h"
#include "XlOperators.h"
#include "XlStream.h"

#include <vector>

bool GZephrin::placeWatermark(GCommandRef& command)
{
    const GCommandRef held(command);
    GCommand* leaf = held.get();
    if (!leaf || !stream_ || !isInPage() || isInPath() || isInScanLines())
        return false;
    if (const std::vector<std::uint8_t>* bytes = watermarks_.bytesFor(*leaf, fontGeneration_)) {
        xlWriteRawBytes(stream_, bytes->data(), rwbytes::clampTo<std::uint32_t>(bytes->size()));
        return true;
    }
    // What the printer holds outside the PushGS/PopGS pair comes back after it.
    const FontSelection font = fontSelection_;
    const GPoint origin = sentOrigin_;
    const std::int32_t angle = sentAngle_;
    const float scaleX = sentScaleX_, scaleY = sentScaleY_;
    const bool transformSent = sentTransform_;
    const std::int32_t pen = penKind_, brush = brushKind_, transparent = transparentMode_;
    const std::int16_t x = currentX_, y = currentY_;

    flushStream();
    watermarks_.record(
        command, capture_, fontGeneration_,
        [&] {
            xlPushGS(stream_);
            // Everything the drawing depends on goes inside the pair, so
            // that the bytes stand on their own on any page.
            resetFontSelection();
            markAllChanged(stateFor(SettingKey::graphicState));
            drawLeaf(command);
            xlPopGS(stream_);
            flushStream();
        },
        [&](const std::vector<std::uint8_t>&) { return stream_->error == 0 && sink_.usable() != 0; });

    fontSelection_ = font;
    sentOrigin_ = origin;
    sentAngle_ = angle;
    sentScaleX_ = scaleX;
    sentScaleY_ = scaleY;
    sentTransform_ = transformSent;
    penKind_ = pen;
    brushKind_ = brush;
    transparentMode_ = transparent;
    currentX_ = x;
    currentY_ = y;
    // The tracked state took the watermark's in; the printer went back to
    // what it held before: all of it goes out again with the next drawing.
    markAllChanged(stateFor(SettingKey::graphicState));
    return true;
}
