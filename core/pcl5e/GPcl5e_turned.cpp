// Text of the PCL 5e back-end under a transform turned off the quarter
// turns. PCL turns a font only by quarter turns, so each glyph is turned by
// the back-end, once a job for its font, angle and scale
// (GPcl5eTurnedFont), and sent once as a character of a bitmap soft font;
// every later run only places those characters along the turned baseline.
// A glyph whose pen falls off the page's positive quarter, where the cursor
// cannot go, is placed as a raster image cut to that quarter.

#include "GPcl5e.h"

#include "GArrayBuffer.h"
#include "GBitmap.h"
#include "GBitmapDescription.h"
#include "GFont.h"
#include "GGlyphMetrics.h"
#include "GPaletteTable.h"
#include "GPcl5eDownloadedFont.h"
#include "GPcl5eDownloadedFontList.h"
#include "GPcl5eDownloadedFontRef.h"
#include "GPcl5eTurnedFont.h"
#include "GRGBColor.h"
#include "GScaledFont.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "RWByteOrder.h"
#include "TplInterpreter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace {

using Glyph = GPcl5eTurnedFont::Glyph;

// A turned glyph's character descriptor: the reference point is the pen,
// the pattern's top left corner `left` dots right of it and `-top` above
// it; the cursor does not advance (every character is placed).
std::vector<std::uint8_t> turnedDescriptor(const Glyph& g)
{
    std::vector<std::uint8_t> d{4, 0, 14, 1, 0, 0};
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(g.left));
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(-g.top));
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(g.width));
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(g.height));
    rwbytes::appendBe16(d, 0);
    return d;
}

std::int32_t rounded(double v)
{
    if (!std::isfinite(v))
        return -1;
    return static_cast<std::int32_t>(std::clamp(std::lround(v), -2147483647L, 2147483647L));
}

// What decides where a turned run's characters fall besides its codes:
// its start, the transform's scales and origin, the page's top and the turn.
struct RunPlacement {
    GPoint start;
    double scaleX = 1, scaleY = 1;
    std::int32_t originX = 0, originY = 0;
    double top = 0;
    std::int32_t angle = 0;
};

bool placedFor(const GPcl5eTurnedFont::PlacedRun& run, const GTextString& text,
               const GTextEscapements* escapements, const RunPlacement& w)
{
    const std::uint32_t n = text.length();
    if (!run.valid || run.codes.size() != n || run.startX != w.start.x() || run.startY != w.start.y() ||
        run.scaleX != w.scaleX || run.scaleY != w.scaleY || run.originX != w.originX ||
        run.originY != w.originY || run.top != w.top ||
        run.escapements.size() != (escapements ? 2 * std::size_t{n} : 0))
        return false;
    for (std::uint32_t i = 0; i < n; ++i)
        if (run.codes[i] != text.codeAt(i))
            return false;
    for (std::uint32_t i = 0; escapements && i < n; ++i)
        if (run.escapements[2 * i] != escapements->xAt(i) ||
            run.escapements[2 * i + 1] != escapements->yAt(i))
            return false;
    return true;
}

// Lays `text` out along the turned baseline: each inked character's glyph
// (turned at its first asking), its pen on the device and, where the cursor
// can go, the cursor move to it.
void layOut(GPcl5eTurnedFont::PlacedRun& run, GPcl5eTurnedFont& turned, const GScaledFont& scaled,
            GFont& font, const GTextString& text, const GTextEscapements* escapements, const RunPlacement& w)
{
    const std::uint32_t n = text.length();
    run = GPcl5eTurnedFont::PlacedRun{};
    run.startX = w.start.x();
    run.startY = w.start.y();
    run.scaleX = w.scaleX;
    run.scaleY = w.scaleY;
    run.originX = w.originX;
    run.originY = w.originY;
    run.top = w.top;
    std::unique_ptr<GArrayBuffer<std::int16_t>> widths;
    if (!escapements) {
        widths.reset(GArrayBuffer<std::int16_t>::zeros(n));
        if (widths && !font.widthsForText(text, *widths))
            widths.reset();
    }
    const double radians = w.angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    double ax = 0, ay = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint16_t code = text.codeAt(i);
        run.codes.push_back(code);
        const double px = (w.start.x() + ax) * w.scaleX, py = (w.start.y() + ay) * w.scaleY;
        if (widths) {
            ax += widths->at(i);
        } else if (escapements) {
            run.escapements.push_back(escapements->xAt(i));
            run.escapements.push_back(escapements->yAt(i));
            ax += escapements->xAt(i);
            ay += escapements->yAt(i);
        }
        const Glyph& glyph = turned.glyph(code, scaled);
        if (glyph.blank())
            continue;
        // The pen's position on the device: page positions relative to the
        // origin turn counter-clockwise on the page (y grows downward).
        GPcl5eTurnedFont::Placed placed;
        placed.glyph = &glyph;
        placed.x = rounded(px * c + py * s + w.originX);
        placed.y = rounded(-px * s + py * c + w.originY + w.top);
        if (placed.x >= 0 && placed.y >= 0 && placed.x <= 32767 && placed.y <= 32767) {
            char* const end = placed.move + sizeof placed.move;
            char* p = std::copy_n("\x1b*p", 3, placed.move);
            p = std::to_chars(p, end, placed.x).ptr;
            *p++ = 'x';
            p = std::to_chars(p, end, placed.y).ptr;
            *p++ = 'Y';
            placed.moveLength = static_cast<std::uint8_t>(p - placed.move);
        }
        run.characters.push_back(placed);
    }
    run.valid = true;
}

} // namespace

GPcl5eTurnedFont& GPcl5e::turnedFont(const GFont& font, std::int32_t encoding, std::int32_t angle,
                                     const GScaleFactors& scale)
{
    GPcl5eTurnedFont::Key key = GPcl5eTurnedFont::keyOf(font, encoding, angle, scale.x(), scale.y());
    for (const auto& known : turnedFonts_)
        if (known->key() == key)
            return *known;
    turnedFonts_.push_back(std::make_unique<GPcl5eTurnedFont>(std::move(key)));
    return *turnedFonts_.back();
}

std::int32_t GPcl5e::sendTurnedGlyph(GPcl5eTurnedFont& turned, const GPcl5eTurnedFont::Glyph& glyph,
                                     const GScaledFont& scaled)
{
    const std::uint32_t index = glyph.slot / GPcl5eTurnedFont::codesPerFont;
    const auto code =
        static_cast<std::uint16_t>(GPcl5eTurnedFont::firstCode + glyph.slot % GPcl5eTurnedFont::codesPerFont);
    GPcl5eDownloadedFontRef* ref = turned.record(index);
    // A list made anew (a new document) lets go of the fonts it held.
    if (!ref || !ref->isValid() || ref->record()->pcl5e() != this) {
        auto made = std::make_unique<GPcl5eDownloadedFontRef>(this);
        made->setKind(GDownloadedFont::bitmapFont);
        made->setEncoding(GTextString::downloadedFontEncoding);
        // Listed, so it is unloaded as the other downloads are, under a
        // face name no font has, so no font's text is sent to it.
        GFontInfo info = scaled.font().info();
        info.faceName = RWCString("\x01turned ") + info.faceName;
        fontList().append(info, scaled.font().request(), made->clone());
        ref = made.get();
        turned.setRecord(index, std::move(made));
    }
    GPcl5eDownloadedFont& record = *ref->record();
    record.setSequence(nextUseSequence());
    // A run of placed characters may be pending: it goes before what is sent.
    if (record.memory() == 0) {
        flushTextRun();
        downloadBitmapFont(scaled, record);
        record.setCapacity(static_cast<std::uint16_t>(GPcl5eTurnedFont::codesPerFont));
        text_.selectedFontId = -1;
    }
    if (!record.hasCode(code)) {
        flushTextRun();
        makeRoom(16 + glyph.rows.size(), &record);
        enterPclMode(0, 0);
        send(Tpl::fontId, {record.pclFontId()});
        record.addGlyphs(1);
        record.addMemory(sendBitmapCharacter(code, turnedDescriptor(glyph), glyph.rows));
        record.markCode(code);
    }
    return record.pclFontId();
}

void GPcl5e::placeTurnedImage(const GPcl5eTurnedFont::Glyph& glyph, std::int32_t x, std::int32_t y)
{
    // Only what lies on the page's positive quarter can be placed.
    const std::int32_t left = x + glyph.left, top = y + glyph.top;
    const std::int32_t skipX = std::max(0, -left), skipY = std::max(0, -top);
    const std::int32_t w = std::min(glyph.width, 32767 - std::max(left, 0)) - skipX;
    const std::int32_t h = std::min(glyph.height, 32767 - std::max(top, 0)) - skipY;
    if (w <= 0 || h <= 0)
        return;
    const std::size_t from = (static_cast<std::size_t>(glyph.width) + 7) / 8;
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) + 7) / 8;
    const std::size_t size = std::size_t{rowBytes} * static_cast<std::uint32_t>(h);
    auto* bits = new (std::nothrow) std::uint8_t[size]();
    if (!bits)
        return;
    for (std::int32_t row = 0; row < h; ++row)
        for (std::int32_t col = 0; col < w; ++col) {
            const std::size_t c = static_cast<std::size_t>(col + skipX);
            if (glyph.rows[from * static_cast<std::size_t>(row + skipY) + c / 8] & (0x80 >> (c % 8)))
                bits[std::size_t{rowBytes} * static_cast<std::uint32_t>(row) +
                     static_cast<std::uint32_t>(col) / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
        }
    // Ink is palette entry 1, black, which the printer paints with the
    // text colour selected below (its colour or its pattern). An entry in
    // the text's own colour would print nothing where a light colour's
    // grey falls under the printer's threshold for a 1-bit source.
    RWTPtrOrderedVector<GColor> colours;
    colours.append(new GRGBColor(255, 255, 255, 0));
    colours.append(new GRGBColor(0, 0, 0, 0));
    auto* palette = new GPaletteTable(colours);
    colours.clearAndDestroy();
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = bits;
    d.byteSize = rwbytes::clampTo<std::uint32_t>(size);
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
    d.bitsPerPixel = 1;
    d.planes = 1;
    d.palette = palette;
    const GBitmap image(d);
    const std::int32_t T = pageMedium() ? pageMedium()->printableOrigin().y() : 0;
    const std::int32_t l = std::max(left, 0), t = std::max(top, 0);
    enterPclMode(pendingLogicalOperation, 0);
    applySourceTransparency(1);
    selectColor(brushColorKind_, 2);
    writeRaster(image, nullptr, d.bounds,
                GRect(static_cast<std::int16_t>(l), static_cast<std::int16_t>(t - T),
                      static_cast<std::int16_t>(l + w), static_cast<std::int16_t>(t + h - T)),
                0, 0, 0);
}

std::int16_t GPcl5e::drawTurnedText(GTextStringGraphic* graphic, std::int32_t angle)
{
    GFont* fontPtr = graphic ? graphic->font() : nullptr;
    GTextString* textPtr = graphic ? graphic->text() : nullptr;
    if (!fontPtr || !textPtr || !fontPtr->implementation() || textPtr->length() == 0)
        return takeWriteError();
    GFont& font = *fontPtr;
    const GTextString& text = *textPtr;
    const Transform t = currentTransform();
    const GScaledFont scaled(font, t.scale.x(), t.scale.y());
    GPcl5eTurnedFont& turned = turnedFont(font, text.encoding(), angle, t.scale);
    const double T = pageMedium() ? pageMedium()->printableOrigin().y() : 0;
    // Without escapements the characters advance by their own widths, as
    // the printer would advance them.
    const GTextEscapements* escapements = graphic->escapements();
    if (escapements && !escapements->xArray() && !escapements->yArray())
        escapements = nullptr;
    GPcl5eTurnedFont::PlacedRun& run = turned.placedRun();
    const RunPlacement where{graphic->startPoint(), t.scale.x(), t.scale.y(), t.x, t.y, T, angle};
    if (!placedFor(run, text, escapements, where))
        layOut(run, turned, scaled, font, text, escapements, where);

    // The characters paint as text does: a solid colour other than black
    // opaque, its halftone's white covering what lies under the glyph as in
    // the other languages; the logical transparency comes back after.
    std::uint8_t red = 0, green = 0, blue = 0;
    brushColour(red, green, blue);
    const bool opaqueColour = brushColorKind_ == 0 && (red != 0 || green != 0 || blue != 0);
    bool pclPending = true;
    text_.runLength = 0;
    // Images of glyphs paint with the logical transparency, which a line
    // of text before may have left opaque.
    if (!run.characters.empty())
        enterPclMode(pendingPatternTransparency, 0);
    for (const GPcl5eTurnedFont::Placed& placed : run.characters) {
        const Glyph& glyph = *placed.glyph;
        const std::int32_t id = placed.moveLength != 0 ? sendTurnedGlyph(turned, glyph, scaled) : 0;
        if (id == 0) {
            flushTextRun();
            pclPending = true;
            placeTurnedImage(glyph, placed.x, placed.y);
            continue;
        }
        if (pclPending || id != text_.selectedFontId) {
            flushTextRun();
            if (pclPending) {
                enterPclMode(pendingLogicalOperation, 0);
                applySourceTransparency(1);
                if (opaqueColour)
                    applyPatternTransparency(0);
                selectColor(brushColorKind_, 2);
                pclPending = false;
            }
            text_.currentFontName = GPcl5eTextState::noFont;
            text_.currentFontId = id;
            text_.currentHeight = scaled.height();
            text_.currentSymbolSet = symbolSetValue(GTextString::downloadedFontEncoding);
            selectFontId(id);
        }
        // Consecutive characters share one buffered run of cursor moves and
        // codes; the move was formatted when the run was laid out.
        if (languageMode_ != pclMode)
            enterPclMode(0, 0);
        appendReadyMove(text_.run, GPcl5eTextState::runCapacity, text_.runLength, placed.move,
                        placed.moveLength, placed.x, placed.y);
        const auto byte =
            static_cast<char>(GPcl5eTurnedFont::firstCode + glyph.slot % GPcl5eTurnedFont::codesPerFont);
        appendToRun(&byte, 1);
        if (text_.runLength > GPcl5eTextState::runFlushLimit)
            flushTextRun();
    }
    flushTextRun();
    if (opaqueColour && languageMode_ == pclMode)
        applyPatternTransparency(patternTransparent_);
    return takeWriteError();
}
