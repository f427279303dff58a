// The watermark placed on each page: drawn once between gsave and grestore
// with everything it depends on sent, then the same bytes again.
#include "GPostScript.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GCommand.h"
#include "GCommandRef.h"
#include "GSettingKeys.h"
#include "PSLIB.h"

#include <vector>

bool GPostScript::placeWatermark(GCommandRef& command)
{
    const GCommandRef held(command);
    GCommand* leaf = held.get();
    if (!leaf || !writer_ || !isInPage() || isInPath() || isInScanLines() || appMode_ != 0)
        return false;
    // Both the bytes and what follows them are drawn in the page's frame.
    switchMode(drawingMode);
    if (outputMode_ != drawingMode)
        return false;
    PSLIB& w = *writer_;
    if (const std::vector<std::uint8_t>* bytes = watermarks_.bytesFor(*leaf, fontGeneration_)) {
        (void)w.psWriteBytes(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
        return true;
    }
    // What the printer holds outside the gsave/grestore pair comes back after it.
    const CurrentFont font = currentFont_;
    const std::int32_t encoding = currentEncoding_;
    const std::int16_t x = currentX_, y = currentY_;
    const bool plain = paintsPlain_;

    (void)w.psFlush();
    watermarks_.record(
        command, capture_, fontGeneration_,
        [&] {
            w.psWriteString("gsave\r");
            // Everything the drawing depends on goes inside the pair, so
            // that the bytes stand on their own on any page.
            clearCurrentFont();
            markAllChanged(stateFor(SettingKey::graphicState));
            drawLeaf(command);
            w.psWriteString("grestore\r");
            (void)w.psFlush();
        },
        [&](const std::vector<std::uint8_t>&) { return sink_.usable() != 0 && outputMode_ == drawingMode; });

    currentFont_ = font;
    currentEncoding_ = encoding;
    currentX_ = x;
    currentY_ = y;
    paintsPlain_ = plain;
    // The tracked state took the watermark's in; the printer went back to
    // what it held before: all of it goes out again with the next drawing.
    markAllChanged(stateFor(SettingKey::graphicState));
    return true;
}
