// Text output of the PCL 5e back-end: the font record of a text run, font
// selection with the cached text state, PCL text at the cursor for
// characters inside the clip box, vector labels for cut or rotated ones,
// and the per-bank bitmap fonts of the label path.

#include "GPcl5e.h"

#include "GArrayBuffer.h"
#include "GBitmap.h"
#include "GBitmapDescription.h"
#include "GBitmapFont.h"
#include "GBitmapFontImp.h"
#include "GClip.h"
#include "GDataBuffer.h"
#include "GDeviceFontDescription.h"
#include "GFont.h"
#include "GFontImp.h"
#include "GGlyphMetrics.h"
#include "GPcl5eCodeMap.h"
#include "GPcl5eDownloadedFont.h"
#include "GPcl5eDownloadedFontList.h"
#include "GPcl5eDownloadedFontRef.h"
#include "GPcl5eTrigonometry.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GScaledFont.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GTTFont.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "PclDecimal.h"
#include "TplInterpreter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Ends each label written after "LB". A character code equal to it would end its label early, so
// writeText skips such codes in turned one-byte text and writeLabelCode leaves them out of wide
// text.
constexpr std::uint8_t etx = 3;

// Toward zero, saturated; 0 for NaN and the infinities. Every character's
// position goes through here: the common case is a plain conversion.
std::int32_t truncated(double v)
{
    // The cast drops the fraction, so the open bounds reach one past each end: -2147483648.5 still
    // becomes -2147483648. NaN fails both comparisons and falls through to the checks below.
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<std::int32_t>(v);
    // An infinity gives 0 and not a limit; only finite values out of range saturate below.
    if (!std::isfinite(v))
        return 0;
    return v < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

// The device dot of page position (x, y) under `t`, `top` the printable
// area's; here rather than through the member so the text loop inlines it.
GPoint onDevice(const GPcl5e::Transform& t, double top, std::int32_t x, std::int32_t y) noexcept
{
    // The fraction is cut once, after the sum, so rounding does not add up: y 101 at scale 0.5
    // with t.y 10 and top 50 is 110.5, dot 110. Only y takes the top offset.
    return GPoint(static_cast<std::int16_t>(truncated(x * double(t.scale.x()) + t.x)),
                  static_cast<std::int16_t>(truncated(y * double(t.scale.y()) + t.y + top)));
}

// Zero degrees means upright. The selection code takes the PCL route for zero and the vector route
// for any other angle.
float orientationOf(const GFont& font)
{
    GAngle angle;
    font.orientationAngle(angle);
    return angle.degrees();
}

// Changes the first occurrence only, and leaves the text as it is when the marker is absent.
void replaceFirst(std::string& text, const char* marker, const char* replacement)
{
    if (const std::size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, std::char_traits<char>::length(marker), replacement);
}

// A printer font's PCL selection ("ESC(s1p12.00v0s0b4148T") as the vector
// language's font definition: the vector language never reads PCL escapes,
// and would label in its default font at its default size. Empty when the
// text holds no such escape.
std::string labelFontDefinition(const std::string& selection, std::uint16_t symbolSet)
{
    // Collects ",kind,value" pairs. With symbol set 277, "ESC(s1p12.00v0s0b4148T" gives
    // ",2,1,4,12.00,5,0,6,0,7,4148", and the result is "SD1,277,2,1,4,12.00,5,0,6,0,7,4148;SS;".
    std::string pairs;
    // A selection may hold several escapes. The search resumes where the last one ended, and their
    // pairs go into one definition in the order found.
    for (std::size_t at = selection.find("\033(s"); at != std::string::npos;
         at = selection.find("\033(s", at)) {
        at += 3;
        while (at < selection.size()) {
            const std::size_t start = at;
            while (at < selection.size() && (std::isdigit(static_cast<unsigned char>(selection[at])) ||
                                              selection[at] == '.' || selection[at] == '-' || selection[at] == '+'))
                ++at;
            // A number at the very end has no letter to say what it sets, so it is dropped.
            if (at >= selection.size())
                break;
            const char letter = selection[at];
            const std::string value = selection.substr(start, at - start);
            ++at;
            const char* kind = nullptr;
            switch (std::tolower(static_cast<unsigned char>(letter))) {
            case 'p': kind = "2"; break;
            case 'h': kind = "3"; break;
            case 'v': kind = "4"; break;
            case 's': kind = "5"; break;
            case 'b': kind = "6"; break;
            case 't': kind = "7"; break;
            default: break;
            }
            // Letters without a counterpart in the vector language, and letters without a number,
            // add nothing but are still passed over.
            if (kind && !value.empty())
                pairs += std::string(",") + kind + "," + value;
            // A lower-case letter means that more parameters follow in the same escape; any other
            // character closes it. The closing letter's own value has already been taken above,
            // which is how the typeface before "T" gets in.
            if (!std::islower(static_cast<unsigned char>(letter)))
                break;
        }
    }
    if (pairs.empty())
        return {};
    return "SD1," + std::to_string(symbolSet) + pairs + ";SS;";
}

// The text in a soft font's encoding. Codes of the download encoding all
// go through the code map, 8-bit ones too: an 8-bit run keeping its own
// codes would share the soft font with a 16-bit run's mapped ones, and the
// two would claim each other's glyphs. The result stays 8-bit where its
// codes allow, as the printer then takes the run whole.
std::unique_ptr<GTextString> inEncoding(const GTextString& text, std::int32_t encoding, GCharCodeMap* map)
{
    // The loop below serves only one-byte text going into the download encoding. Other cases take
    // the general conversion, as do texts over 65535 characters, whose length would not fit the
    // 16-bit count used below.
    const std::uint32_t n = text.length();
    if (encoding != GTextString::downloadedFontEncoding || text.encoding() == encoding || text.codeSize() != 1 ||
        n > UINT16_MAX)
        return std::make_unique<GTextString>(text, encoding, map);
    // What the text widened and converted gives: each code through the map, in order.
    std::vector<std::uint16_t> codes(n);
    bool narrow = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint16_t c = text.codeAt(i);
        // Without a map the codes pass through unchanged.
        codes[i] = map ? map->mapCode(c) : c;
        narrow = narrow && codes[i] <= 0xFF;
    }
    const auto length = static_cast<std::uint16_t>(n);
    // One mapped code above 0xFF makes the whole run 16-bit, since a string has a single code
    // size.
    if (!narrow)
        return std::make_unique<GTextString>(GArrayBuffer<std::uint16_t>::copyOf(codes.data(), n), length,
                                             encoding);
    // Every code is at most 0xFF here, so narrowing to bytes loses nothing.
    const std::vector<std::uint8_t> bytes(codes.begin(), codes.end());
    return std::make_unique<GTextString>(GArrayBuffer<std::uint8_t>::copyOf(bytes.data(), n), length,
                                         encoding);
}

// Null when there is no graphic, when it holds no clip, or when what it holds under that kind is
// not a GClip.
GClip* clipOf(GAttribute* graphic)
{
    return graphic ? dynamic_cast<GClip*>(graphic->findByKind(GClassId::GClip)) : nullptr;
}

} // namespace

// ---- Small writers --------------------------------------------------------------

void GPcl5e::writeRaw(const void* bytes, std::int32_t length)
{
    // Nothing goes out for a null pointer or a length of zero or less, so callers may pass an
    // empty run without a check of their own.
    if (length > 0 && bytes)
        writeBytes(static_cast<const std::uint8_t*>(bytes), length);
}

// The run holds PCL bytes not yet written. Whatever writes to the printer directly in the middle
// of a run must flush first, or its commands would overtake the characters before them.
void GPcl5e::flushTextRun()
{
    writeRaw(text_.run, text_.runLength);
    text_.runLength = 0;
}

void GPcl5e::setTextPath(std::int32_t value)
{
    // The value is compared after narrowing to the type it is kept in, so that the same value
    // asked for twice is sent once.
    if (static_cast<std::int8_t>(value) != text_.textPath) {
        send(Tpl::textPath, {value});
        text_.textPath = static_cast<std::int8_t>(value);
    }
}

void GPcl5e::selectFontId(std::int32_t id)
{
    // A negative cached ID means that the printer's current soft font is not known, so any ID is
    // then sent. selectResidentFont puts the cache in that state.
    if (id != text_.selectedFontId || text_.selectedFontId < 0) {
        send(Tpl::selectFontId, {id});
        text_.selectedFontId = static_cast<std::int16_t>(id);
    }
}

void GPcl5e::setVectorRotation(std::int32_t angle)
{
    // The vector language keeps its rotation between labels; the command goes out only when the
    // angle differs from the last one sent.
    if (angle != vectorRotation_) {
        send(Tpl::rotation, {angle});
        vectorRotation_ = static_cast<std::int16_t>(angle);
    }
}

void GPcl5e::setLabelDirection(float angle)
{
    // The cached angle must match what the printer holds. Code that resets the direction with its
    // own bytes, as writeCutLabel does, has to set labelAngle as well.
    if (angle == text_.labelAngle)
        return;
    if (angle != 0.0f) {
        enterVectorMode(0);
        sendText("SB0");
        // The trigonometry works in tenths of a degree: 22.5 degrees becomes 225.
        const std::int32_t tenths = truncated(double(angle) * 10.0);
        send(Tpl::labelDirection,
             {GPcl5eTrigonometry::cosine(tenths) / 4, GPcl5eTrigonometry::sine(tenths) / 4});
    } else {
        // Going back to upright ends in PCL mode, while a turned direction ends in vector mode.
        // Callers that go on with vector commands must enter that mode again.
        enterVectorMode(0);
        send(Tpl::labelDirectionDefault);
        enterPclMode(0, 0);
    }
    text_.labelAngle = angle;
}

// ---- Font selection -------------------------------------------------------------

std::int32_t GPcl5e::heightIn7200ths(const GFont& font)
{
    // Without a resolution 600 dots per inch is assumed, which also avoids a division by zero. A
    // height of 100 at scale 1 and 600 dpi gives 100 * 7200 / 600 = 1200, or 12 points in
    // hundredths.
    const double yres = yResolution_ ? yResolution_ : 600;
    return truncated(double(font.height()) * currentScale().y() * 7200.0 / yres);
}

std::string GPcl5e::residentSelection(const GDeviceFontDescription& d) const
{
    const std::string selection(d.selectionString().data(), d.selectionString().length());
    // Location 2 is a font in the printer's mass storage. Its selection is put into the fixed
    // template pieces three times as it stands, without the marker replacement done below for
    // other fonts.
    if (d.location() == 2)
        return std::string(tplText(Tpl::massStorageFont)) + tplText(Tpl::massStorageSelect0) + selection +
               tplText(Tpl::massStorageSelect1) + selection + tplText(Tpl::massStorageSelect2) + selection;
    std::string text = selection;
    // The description's own placeholders become the markers that the template expansion fills in
    // with height and pitch. "#WIDTH" and "#PITCH" are two spellings of the same value.
    replaceFirst(text, "#HEIGHT", tplText(Tpl::heightMarker));
    replaceFirst(text, "#WIDTH", tplText(Tpl::pitchMarker));
    replaceFirst(text, "#PITCH", tplText(Tpl::pitchMarker));
    return text;
}

void GPcl5e::selectResidentFont(const GFont& font, const GDeviceFontDescription& d, std::int32_t symbolSet)
{
    // A resident selection displaces the soft font in the printer. Forgetting its ID, even when
    // the cached selection turns out to match, makes the next soft font send its ID again.
    text_.selectedFontId = -1;
    const std::string selection = residentSelection(d);
    // Symbol set 16 is asked for as set 4; other sets go in unchanged.
    const std::uint16_t v = symbolSetValue(symbolSet == 16 ? 4 : symbolSet);
    // Only a scalable font can be turned or set vertically; for others angle and vertical flag
    // stay zero whatever the font asks for.
    const bool scalable = d.scalability() == 1;
    const float angle = scalable ? orientationOf(font) : 0.0f;
    const std::int16_t vertical = scalable && font.isVertical() ? -1 : 0;
    const float height = font.height();
    // The selection is skipped only if name, height, symbol set and vertical flag all match and
    // the angles agree in whole degrees. The direction is still brought up to date, as 30.2 and
    // 30.7 degrees pass this test but are different directions.
    if (selection == text_.currentFontName && height == text_.currentHeight && v == text_.currentSymbolSet &&
        vertical == text_.currentVertical && truncated(angle) == truncated(text_.labelAngle)) {
        setLabelDirection(angle);
        return;
    }
    text_.currentFontName = selection;
    text_.currentFontId = 0;
    text_.currentHeight = height;
    text_.currentSymbolSet = v;
    text_.currentVertical = vertical;
    const bool massStorage = d.location() == 2;
    // Upright text takes its symbol set in PCL here. A turned mass storage font gets its font ID
    // first, and a turned font of another kind has the symbol set written into its vector
    // definition further down.
    if (angle == 0.0f) {
        enterPclMode(0, 0);
        char bytes[16];
        // The value holds the number times 32 plus the letter's place in the alphabet: 277 is 8 *
        // 32 + 21, so 277 >> 5 is 8, 21 + 64 is 'U', and "ESC(8U" goes out.
        const int n = std::snprintf(bytes, sizeof bytes, "\033(%d%c", v >> 5, (v & 31) + 64);
        // snprintf returns the length it wanted, or a negative value on failure. The clamp keeps
        // the write inside the buffer in both cases.
        writeRaw(bytes, std::clamp(n, 0, static_cast<int>(sizeof bytes) - 1));
    } else if (massStorage) {
        selectLabelSymbolSet(v, massStorage);
    }
    // An average width of zero would divide by zero in the pitch below, so 50 stands in.
    const std::int32_t average = font.averageCharWidth() ? font.averageCharWidth() : 50;
    // Characters per inch: 600 dpi with an average width of 50 and scale 1 gives 12.
    const std::int32_t b = truncated(double(yResolution_) / average / currentScale().y());
    const std::int32_t length = rwbytes::clampTo<std::int32_t>(d.selectionString().length());
    if (angle != 0.0f && !massStorage) {
        // The template variables are, in order, height, pitch, a flag for turned text and the
        // length of the description's selection string. A turned font outside mass storage is the
        // one case that goes out in the vector language.
        sendLabelSelection(selection, v, {heightIn7200ths(font), b, 1, length});
    } else {
        // A font from mass storage is selected in PCL, where "\033*c6F"
        // below gives it to the vector language.
        enterPclMode(0, 0);
        sendText(selection.c_str(), {heightIn7200ths(font), b, angle != 0.0f ? 1 : 0, length});
    }
    // The order matters: font ID 999 was set before the selection, "*c6F" then acts on the font
    // just selected, and only after that can vector mode ask for 999 by "FI".
    if (angle != 0.0f && massStorage) {
        enterPclMode(0, 0);
        writeRaw("\033*c6F", 5);
        enterVectorMode(0);
        writeRaw("FI999;", 6);
    }
    setLabelDirection(angle);
}

// A font from mass storage gets font ID 999, by which vector mode selects
// it; any other font takes the symbol set in vector mode.
void GPcl5e::selectLabelSymbolSet(std::uint16_t v, bool massStorage)
{
    if (massStorage) {
        enterPclMode(0, 0);
        writeRaw("\033*c999D", 7);
        return;
    }
    enterVectorMode(0);
    char bytes[16];
    const int n = std::snprintf(bytes, sizeof bytes, "SD1,%d", v);
    writeRaw(bytes, std::clamp(n, 0, static_cast<int>(sizeof bytes) - 1));
}

// Expands the selection template into plain PCL in memory first, because labelFontDefinition reads
// finished numbers and not template markers. Only then is the result turned into vector commands.
void GPcl5e::sendLabelSelection(const std::string& selection, std::uint16_t v,
                                std::initializer_list<std::int32_t> variables)
{
    TplInterpreter expander{};
    tplInit(&expander);
    int i = 0;
    for (std::int32_t value : variables)
        if (i < 8)
            expander.variables[i++] = value;
    expander.templateText = selection.c_str();
    std::uint8_t bytes[512];
    const std::int32_t n = tplRunToBuffer(&expander, bytes, sizeof bytes);
    // The count is held between 0 and the buffer size, so a failed or overlong expansion cannot
    // make the string read outside the buffer.
    const std::string expanded(reinterpret_cast<const char*>(bytes),
                               static_cast<std::size_t>(std::clamp(n, 0, static_cast<std::int32_t>(sizeof bytes))));
    enterVectorMode(0);
    const std::string definition = labelFontDefinition(expanded, v);
    if (!definition.empty()) {
        writeRaw(definition.data(), rwbytes::clampTo<std::int32_t>(definition.size()));
        return;
    }
    // A selection already in the vector language goes as it stands.
    char bytesSd[16];
    const int m = std::snprintf(bytesSd, sizeof bytesSd, "SD1,%d", v);
    writeRaw(bytesSd, std::clamp(m, 0, static_cast<int>(sizeof bytesSd) - 1));
    sendText(selection.c_str(), variables);
}

// Selects a printer font for a single label, with no look at the cached state, so every call sends
// the full selection. It fills in the same cache fields as selectResidentFont, which compares
// against them next time.
void GPcl5e::selectLabelFont(const GFont& font, const GDeviceFontDescription& d, std::int32_t symbolSet)
{
    const std::string selection = residentSelection(d);
    const std::uint16_t v = symbolSetValue(symbolSet == 16 ? 4 : symbolSet);
    const bool scalable = d.scalability() == 1;
    const float angle = scalable ? orientationOf(font) : 0.0f;
    text_.currentFontName = selection;
    text_.currentFontId = 0;
    text_.currentHeight = font.height();
    text_.currentSymbolSet = v;
    text_.currentVertical = scalable && font.isVertical() ? -1 : 0;
    const bool massStorage = d.location() == 2;
    const std::int32_t average = font.averageCharWidth() ? font.averageCharWidth() : 50;
    const std::int32_t b = truncated(double(yResolution_) / average / currentScale().y());
    const std::int32_t length = rwbytes::clampTo<std::int32_t>(d.selectionString().length());
    if (massStorage) {
        selectLabelSymbolSet(v, massStorage);
        enterPclMode(0, 0);
        // The third variable is 1 even for upright text, unlike in selectResidentFont, because the
        // font is wanted for a label here and not for PCL text.
        sendText(selection.c_str(), {heightIn7200ths(font), b, 1, length});
    } else {
        sendLabelSelection(selection, v, {heightIn7200ths(font), b, 1, length});
    }
    // The label needs the font upright too.
    if (massStorage) {
        enterPclMode(0, 0);
        writeRaw("\033*c6F", 5);
        enterVectorMode(0);
        writeRaw("FI999;", 6);
    }
    // This may leave the printer in PCL mode when it turns a slanted direction back to upright.
    // writeCutLabel therefore enters vector mode again after the call.
    setLabelDirection(angle);
}

void GPcl5e::selectTrueTypeFont(const GFont& font, std::int32_t encoding, GPcl5eDownloadedFont& record)
{
    const std::int32_t id = record.pclFontId();
    const std::uint16_t v = symbolSetValue(encoding);
    const std::int16_t vertical = font.isVertical() ? -1 : 0;
    const float height = font.height();
    // Only the record of the current font changes here. The height commands below go out on every
    // call, while text path, font ID, italic and bold each have a cached value that holds back
    // repeats.
    if (text_.currentFontName != GPcl5eTextState::noFont || text_.currentFontId != id ||
        text_.currentHeight != height || text_.currentSymbolSet != v || text_.currentVertical != vertical) {
        text_.currentFontName = GPcl5eTextState::noFont;
        text_.currentFontId = id;
        text_.currentHeight = height;
        text_.currentSymbolSet = v;
        text_.currentVertical = vertical;
    }
    // The glyphs come from the font as it is, so a weight or slant that was requested but that the
    // font lacks has to be added by the printer.
    const bool bold = font.weight() < font.requestedWeight();
    const bool italic = !font.isItalic() && font.requestedItalic() != 0;
    const float angle = orientationOf(font);
    // Turned text needs only height and font ID in vector mode. Text path and simulated styles are
    // set on the upright route alone, so their cached values keep describing the PCL side.
    if (angle != 0.0f) {
        enterVectorMode(0);
        send(Tpl::labelHeight, {heightIn7200ths(font)});
        send(Tpl::labelFont, {id});
    } else {
        enterPclMode(0, 0);
        writeRaw("\033(16A", 5);
        // With this value the font gets a pitch as well as a height. At 600 dpi and an average
        // width of 50 the pitch is 12 characters per inch.
        if (font.extraValue1() == 1) {
            const std::int32_t average = font.averageCharWidth() ? font.averageCharWidth() : 50;
            send(Tpl::trueTypePitchHeight,
                 {truncated(double(yResolution_) / average), heightIn7200ths(font)});
        } else {
            send(Tpl::trueTypeHeight, {heightIn7200ths(font)});
        }
        setTextPath(vertical);
        selectFontId(id);
        // The style command goes out only on a change. Without the reset in the second branch, an
        // upright font after a simulated italic one would come out slanted.
        if (italic && text_.italicSimulated != 1) {
            writeRaw("\033(s1S", 5);
            text_.italicSimulated = 1;
        } else if (!italic && text_.italicSimulated == 1) {
            writeRaw("\033(s0S", 5);
            text_.italicSimulated = 0;
        }
        // Requested weights above 700 use the heavier of two simulated weights. The cache holds 0,
        // 1 or 2, so going from one simulated weight to the other also sends a command.
        const std::int32_t weightSimulated = font.requestedWeight() > 700 ? 2 : 1;
        if (bold && text_.boldSimulated != weightSimulated) {
            writeRaw(weightSimulated == 2 ? "\033(s4B" : "\033(s3B", 5);
            text_.boldSimulated = weightSimulated;
        } else if (!bold && text_.boldSimulated != 0) {
            writeRaw("\033(s0B", 5);
            text_.boldSimulated = 0;
        }
    }
    setLabelDirection(angle);
}

// Records the font unconditionally, so that a printer font selected afterwards does not match the
// values of an earlier one and skip its selection. Only the font ID command is held back when
// unchanged.
void GPcl5e::selectBitmapFont(const GScaledFont& font, std::int32_t encoding, GPcl5eDownloadedFont& record)
{
    const std::int32_t id = record.pclFontId();
    text_.currentFontName = GPcl5eTextState::noFont;
    text_.currentFontId = id;
    text_.currentHeight = font.height();
    text_.currentSymbolSet = symbolSetValue(encoding);
    enterPclMode(0, 0);
    selectFontId(id);
}

// ---- Geometry ---------------------------------------------------------------------

GPcl5e::TextBox GPcl5e::textClipBox()
{
    TextBox box;
    const Transform t = currentTransform();
    // A scale of zero counts as 1, since the edges below are divided by it.
    const double sx = t.scale.x() != 0.0f ? t.scale.x() : 1.0f;
    const double sy = t.scale.y() != 0.0f ? t.scale.y() : 1.0f;
    // Without a medium the printer's page is all we know of: it cuts the
    // text itself, so nothing is dropped here.
    std::int32_t x0 = -32768, x1 = 32767, y0 = -32768, y1 = 32767;
    // The printable area is given in device dots and the box is wanted in page units, the units in
    // which characters are placed and classified.
    if (const GMedia* m = pageMedium()) {
        GRect r;
        m->printableRect(r);
        const double pl = r.left(), pt = r.top(), pr = r.right(), pb = r.bottom();
        const double L = m->printableOrigin().x(), T = m->printableOrigin().y();
        const double W = m->size().x(), H = m->size().y();
        const auto px = [&](double v) { return truncated(v / sx - t.x); };
        const auto py = [&](double v) { return truncated(v / sy - t.y); };
        // The medium's edges are mapped by page angle. At 90 and 270 degrees the box's x edges
        // come from the medium's top and bottom and its y edges from left and right, which is why
        // the px and py helpers change places.
        switch (t.angle) {
        case 0:
            x0 = px(pl - L), x1 = px(pr - L), y0 = py(pt - T), y1 = py(pb - T);
            break;
        case 90:
            x0 = py(H - pb - T), x1 = py(H - pt - T), y0 = px(pl - L), y1 = px(pr - L);
            break;
        case 180:
            x0 = px(W - pl - L), x1 = px(W - pr - L), y0 = py(H - pt - T), y1 = py(H - pb - T);
            break;
        case 270:
            x0 = py(pt - T), x1 = py(pb - T), y0 = px(W - pr - L), y1 = px(W - pl - L);
            break;
        default:
            // A turned page clips nothing: text under it goes out as turned
            // glyph images, cut to the page by the printer.
            x0 = y0 = -32768;
            x1 = y1 = 32767;
            break;
        }
    }
    // Negative edges stay: under a transform that moves the origin, page
    // positions left of or above it are on the page.
    box.left = std::min(x0, x1);
    // The smaller value has to be the left or top edge, and the mapping does not ensure it: at 180
    // degrees x0 comes from the printable left edge and is the larger one.
    box.right = std::max(x0, x1);
    box.top = std::min(y0, y1);
    box.bottom = std::max(y0, y1);
    GClip* clip = clipOf(stateFor(SettingKey::graphicState));
    GRect bounds;
    // Only a clip with region() 0 and known bounds narrows the box here. Other regions are left to
    // the ClipRegion test in the classifier.
    if (clip && clip->region() == 0 && clip->bounds(bounds)) {
        // Clamping each clip edge into the page box means the result can shrink but not grow. With
        // a page box from 0 to 1000, a clip from -50 to 400 becomes 0 to 400.
        const auto into = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
            return std::max(lo, std::min(v, hi));
        };
        TextBox clipped;
        clipped.left = into(bounds.left(), box.left, box.right);
        clipped.right = into(bounds.right(), box.left, box.right);
        clipped.top = into(bounds.top(), box.top, box.bottom);
        clipped.bottom = into(bounds.bottom(), box.top, box.bottom);
        box = clipped;
    }
    return box;
}

// The one-off form of the calculation that writeText does per character with a transform fetched
// once. Without a medium the top offset is zero.
GPoint GPcl5e::textPosition(std::int32_t x, std::int32_t y)
{
    // The picture frame's anchor, where the shapes' origin lies too.
    return devicePosition(currentTransform(), pageMedium() ? pageMedium()->printableOrigin().y() : 0, x, y);
}

GPoint GPcl5e::devicePosition(const Transform& t, double top, std::int32_t x, std::int32_t y) noexcept
{
    return onDevice(t, top, x, y);
}

GPcl5e::CharacterClassifier::CharacterClassifier(const GFont& font, const TextBox& box, std::int32_t kind,
                                                 const ClipRegion* region)
    : region_(region && !region->isWhole() ? region : nullptr), bitmap_(nullptr), box_(box),
      width_(font.maxCharWidth()), ascent_(font.ascent()), height_(font.height())
{
    // Glyph boxes are used for soft fonts only. For a resident font, or a font that is no
    // GBitmapFont, the pointer stays null and the font-wide box is used for every character.
    if (kind != GDownloadedFont::residentFont)
        if (const auto* bitmapFont = dynamic_cast<const GBitmapFont*>(&font))
            bitmap_ = bitmapFont->bitmapImplementation();
}

std::int32_t GPcl5e::CharacterClassifier::classify(std::uint16_t code, std::int32_t x, std::int32_t y)
{
    // The fallback box spans the widest character and the full font height. With y 100, ascent 80
    // and height 100 it runs from 20 to 120.
    std::int32_t left = x, right = x + width_;
    std::int32_t top = y - ascent_, bottom = y + height_ - ascent_;
    if (bitmap_) {
        GGlyphMetrics own;
        const GGlyphMetrics* m = nullptr;
        // Codes inside the table are looked up once: asked_ is 0 before the first request, 1 when
        // there is no usable box and 2 when boxes_ holds one. Codes beyond it are asked for on
        // each call.
        if (code < boxes_.size()) {
            if (asked_[code] == 0) {
                // A box with neither width nor height counts as not found, so such a character is
                // judged by the font-wide box.
                const bool found = bitmap_->glyphBox(code, boxes_[code]) != 0;
                asked_[code] = found && (boxes_[code].width != 0 || boxes_[code].height != 0) ? 2 : 1;
            }
            if (asked_[code] == 2)
                m = &boxes_[code];
        } else if (bitmap_->glyphBox(code, own) && (own.width != 0 || own.height != 0)) {
            m = &own;
        }
        if (m) {
            left = x + m->left;
            right = x + m->left + m->width;
            // The glyph's top is measured upward from the baseline: with y 100, top 70 and height
            // 90 the box runs from 30 to 120.
            top = y - m->top;
            bottom = y + m->height - m->top;
        }
    }
    // Stored before the first return, since callers use lastBox for the windows they draw a cut
    // character under.
    lastLeft_ = left, lastTop_ = top, lastRight_ = right, lastBottom_ = bottom;
    // The glyph's right and bottom edges are exclusive, the box's are not. With a box from 0 to
    // 100, a glyph ending at 0 is outside, one starting at 100 is not, and one starting at 101 is.
    if (box_.left >= right || box_.right < left || box_.top >= bottom || box_.bottom < top)
        return characterOutside;
    std::int32_t placed = characterInside;
    // Reached only for characters that touch the box. The region may reject a character or mark it
    // as cut, but one wholly inside the region still has to pass the edge test below.
    if (region_)
        switch (region_->place(lastBox())) {
        case ClipRegion::Placement::outside:
            return characterOutside;
        case ClipRegion::Placement::across:
            placed = characterPartlyInside;
            break;
        default:
            break;
        }
    // Touching the right or bottom edge already counts as cut, in keeping with the exclusive right
    // and bottom of the glyph.
    if (left < box_.left || right >= box_.right || top < box_.top || bottom >= box_.bottom)
        return characterPartlyInside;
    return placed;
}

GRect GPcl5e::CharacterClassifier::lastBox() const noexcept
{
    // Clamped before narrowing, so that an edge at 40000 becomes 32767 instead of wrapping to a
    // negative position.
    const auto s16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    return GRect(s16(lastLeft_), s16(lastTop_), s16(lastRight_), s16(lastBottom_));
}

// ---- Writing ------------------------------------------------------------------------

std::int32_t GPcl5e::symbolSetFor(const GPcl5eDownloadedFont& record, const GFont& font, std::int32_t e,
                                  std::int32_t& unconverted) const
{
    const GDeviceFontDescription* d = record.description();
    const GSymbolSetVector* sets = d ? d->symbolSets() : nullptr;
    // The printer font knows the text's symbol set, so the codes can go out as they are. Set 16
    // also passes when it is the font's default, even if the list does not name it.
    if (d && ((sets && sets->contains(e)) || (e == 16 && d->defaultSymbolSet() == 16))) {
        unconverted = 1;
        const std::int32_t def = d->defaultSymbolSet();
        // For text in set 3 a default of 53, 54 or 55 is selected instead, and the codes still go
        // out unconverted.
        return e == 3 && (def == 53 || def == 55 || def == 54) ? def : e;
    }
    // Otherwise the font's own character set decides, and the caller has to convert the text
    // unless that set is already the text's.
    const std::int32_t s = font.characterSet();
    unconverted = s == e ? 1 : 0;
    return s;
}

void GPcl5e::writeLabelCode(std::uint16_t c, bool wide)
{
    // Codes below 256 fit a one-byte label even in wide text. There the codes 0 to 3 give an empty
    // label, because the label would end at a byte equal to its terminator.
    if (!wide || c < 256) {
        writeRaw("LB", 2);
        const auto low = static_cast<std::uint8_t>(c);
        if (!wide || low > 3)
            writeRaw(&low, 1);
        writeRaw(&etx, 1);
    } else {
        // Two-byte labels need a mode of their own, in which the terminator is two bytes too: code
        // 0x1234 goes out as 'L', 'B', 0x12, 0x34, 0, 3. The caller switches the mode back, under
        // the same condition of wide text and a code of 256 or more.
        sendText("LM1");
        const std::uint8_t bytes[6] = {
            'L', 'B', static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 0, etx};
        writeRaw(bytes, 6);
    }
}

void GPcl5e::writeCutLabel(GPcl5eDownloadedFont& record, const GFont& font, std::int32_t encoding,
                           std::uint16_t c, std::int32_t px, std::int32_t py, bool wide, bool& firstCut,
                           std::int32_t labelFontId)
{
    const std::int32_t k = record.kind();
    // The characters gathered so far are PCL and must reach the printer before the switch to the
    // vector language.
    flushTextRun();
    enterVectorMode(labelVectorUpdates);
    // Bitmap glyphs are not turned by the label direction, so a direction left over from earlier
    // text is reset. The flag belongs to the writeText call, which limits the check to the first
    // cut character of a text.
    if (text_.labelAngle != 0.0f && k == GDownloadedFont::bitmapFont && firstCut) {
        writeRaw("DI1,0", 5);
        text_.labelAngle = 0.0f;
    }
    firstCut = false;
    selectColor(brushColorKind_, 2);
    writeRaw("LO21", 4);
    if (k == GDownloadedFont::residentFont && record.description()) {
        std::int32_t flag = 0;
        const std::int32_t s = symbolSetFor(record, font, encoding, flag);
        selectLabelFont(font, *record.description(), s);
        enterVectorMode(0);
    } else {
        // A negative ID means the text is not split into banks, and the soft font selected last is
        // used.
        send(Tpl::labelFont, {labelFontId >= 0 ? labelFontId : text_.selectedFontId});
        if (k == GDownloadedFont::trueTypeFont)
            send(Tpl::labelHeight, {heightIn7200ths(font)});
        writeRaw("SS", 2);
    }
    send(Tpl::penUpPoint, {px, py});
    writeLabelCode(c, wide);
    if (wide && c >= 256)
        sendText("LM0");
}

// Adds one character to the run with the cursor move in front of it. Nothing reaches the printer
// until the run is flushed.
void GPcl5e::appendCharacter(std::uint16_t c, const GPoint& device, std::int32_t forceX, std::int32_t forceY)
{
    formatCursorMove(text_.run, GPcl5eTextState::runCapacity, text_.runLength, device.x(), device.y(), forceX,
                     forceY);
    // "&p1X" announces one byte of transparent data, so that a code such as 13 prints its glyph
    // instead of acting as a carriage return.
    if (c < 32)
        appendToRun("\033&p1X", 5);
    if (c < 256) {
        const char byte = static_cast<char>(c);
        appendToRun(&byte, 1);
    } else {
        const char bytes[2] = {static_cast<char>(c >> 8), static_cast<char>(c)};
        appendToRun(bytes, 2);
    }
    // Flushing after the character, and not before the next one, keeps the rule that a new
    // character finds the room between the flushing limit and the capacity.
    if (text_.runLength > GPcl5eTextState::runFlushLimit)
        flushTextRun();
}

void GPcl5e::beginPclText(bool opaqueColour)
{
    // The mode comes first, as the transparency and colour commands after it are meant for PCL.
    // writeText calls this again after each cut label, which leaves PCL and sets its own state.
    enterPclMode(pendingLogicalOperation, 0);
    applySourceTransparency(1);
    // An opaque line leaves the printer opaque for the next line, which
    // mostly is one too: a line of another kind takes the logical value back.
    applyPatternTransparency(opaqueColour ? 0 : patternTransparent_);
    selectColor(brushColorKind_, 2);
}

void GPcl5e::writeLabelCharacter(std::uint16_t c, std::int32_t x, std::int32_t y, bool wide, bool newFont,
                                 std::int32_t fontId)
{
    enterVectorMode(labelVectorUpdates);
    selectColor(brushColorKind_, 2);
    send(Tpl::penUpPoint, {x, y});
    // Labels keep the font chosen last, so the font command goes out only when the caller sees the
    // bank change.
    if (newFont)
        send(Tpl::labelFont, {fontId});
    writeLabelCode(c, wide);
    if (wide && c >= 256)
        send(Tpl::labelModeDefault);
}

void GPcl5e::selectTextParsing(const char* method)
{
    // Printers without this capability get no parsing command at all. The method must be exactly
    // six bytes long.
    if (!fontFormatCapability_)
        return;
    enterPclMode(0, 0);
    writeRaw(method, 6);
}

void GPcl5e::writeText(GPcl5eDownloadedFont& record, std::int32_t x, std::int32_t y, const GTextString& sent,
                       const GTextString& unconverted, const GTextEscapements* escapements, const GFont& font,
                       SentCodes codes)
{
    const RunTransform kept(*this);
    const std::int32_t k = record.kind();
    const bool wide = sent.codeSize() != 1;
    CharacterClassifier classify(font, textClipBox(), k, cutsHere() ? &clipRegion_ : nullptr);
    // A solid colour other than black paints with white in it (white
    // itself, a grey's halftone): opaque, that white covers what lies under
    // the glyph, as it does in the other languages.
    std::uint8_t red = 0, green = 0, blue = 0;
    brushColour(red, green, blue);
    // Applies to a solid brush only; black keeps the pattern transparency of the current state.
    const bool opaqueColour = brushColorKind_ == 0 && (red != 0 || green != 0 || blue != 0);
    // The first method reads one byte per character, the second reads two. Two-byte reading is
    // used only when a soft font gets wide codes that were converted for it.
    selectTextParsing(!wide || k == GDownloadedFont::residentFont || codes == SentCodes::unconverted
                          ? "\033&t00P"
                          : "\033&t38P");
    // Turned text goes as labels, whole where the clip box cuts it; an
    // 8-bit soft font takes each code from 256 up as a byte of its bank's font.
    const bool rotated = text_.labelAngle != 0.0f && k != GDownloadedFont::bitmapFont;
    const bool banked = wide && bankedCodes(record);
    const Transform transform = currentTransform();
    const double top = pageMedium() ? pageMedium()->printableOrigin().y() : 0;
    // ax and ay add up the escapements from the start point. Both axes are forced at first, since
    // the first character needs a full cursor position.
    std::int32_t ax = 0, ay = 0, forceX = 1, forceY = 1, labelFont = text_.selectedFontId;
    bool pclPending = true, firstCut = true;
    text_.runLength = 0;
    // Along a line only X moves, and a run below its flushing limit has room
    // for the move and a character: the bytes appendCharacter writes, here
    // without its general case, as nearly every character goes this way.
    static_assert(GPcl5eTextState::runCapacity - GPcl5eTextState::runFlushLimit > 3 + PclDecimal::widest + 2);
    // The cursor fields must be updated here just as for a general move, because later moves and
    // the test for this short way rely on them.
    const auto appendAlongLine = [this](std::uint16_t c, const GPoint& device) {
        char* end = text_.run + text_.runLength;
        std::memcpy(end, "\033*p", 3);
        end = PclDecimal::write(end + 3, device.x());
        end[0] = 'X';
        end[1] = static_cast<char>(c);
        text_.runLength = static_cast<std::int32_t>(end + 2 - text_.run);
        cursorXUnknown_ = 0;
        cursorX_ = device.x();
        if (text_.runLength > GPcl5eTextState::runFlushLimit)
            flushTextRun();
    };
    for (std::uint32_t i = 0; i < sent.length(); ++i) {
        std::uint16_t c = sent.codeAt(i);
        const std::int32_t id = banked ? record.fontIdFor(c) : -1;
        // Masked only after the bank's font ID was taken from the full code: 0x0141 selects the
        // font for 0x0141 and then prints byte 0x41.
        if (banked)
            c &= 0xFF;
        const std::int32_t px = x + ax, py = y + ay;
        // Classified by the code before conversion, since the glyph boxes belong to the font's own
        // encoding and not to the one sent.
        const std::int32_t cls = classify(unconverted.codeAt(i), px, py);
        // Added before any character is skipped, so that those outside the clip or without a
        // printable code still move the ones after them.
        if (escapements) {
            ax += escapements->xAt(i);
            ay += escapements->yAt(i);
        }
        // In a turned one-byte text a code up to 3 is dropped here, because writeLabelCode would
        // put it into the label, where 3 is the terminator.
        if (cls == characterOutside || (rotated && !wide && c <= 3))
            continue;
        if (rotated) {
            writeLabelCharacter(c, px, py, wide, banked && id != labelFont, id);
            if (banked)
                labelFont = id;
            continue;
        }
        if (cls == characterPartlyInside) {
            // The label leaves PCL with other settings, so the next whole character has to set
            // mode, transparency and colour again.
            pclPending = true;
            flushTextRun(); // before the windows leave the language the run is in
            // The loop's own values by copy, so that they can stay in registers.
            underRegionWindows(
                classify.lastBox(), [this, &record, &font, &sent, &firstCut, c, px, py, wide, id] {
                    writeCutLabel(record, font, sent.encoding(), c, px, py, wide, firstCut, id);
                });
            continue;
        }
        const GPoint device = onDevice(transform, top, px, py);
        // A cursor position cannot be negative, as a sign in the move command means a relative
        // move.
        if (device.x() < 0 || device.y() < 0)
            continue;
        if (pclPending) {
            beginPclText(opaqueColour);
            pclPending = false;
        }
        if (banked) {
            // Each character of a banked text may need another font. The run is flushed first
            // because selectFontId writes at once, past the run buffer.
            flushTextRun();
            selectFontId(id);
        }
        // The short way needs the vertical position to be right already, a code of one byte that
        // is no control code, PCL mode, and a run with room left. If one of these fails, the
        // general case handles the character.
        if (forceX && !forceY && c >= 32 && c < 256 && languageMode_ == pclMode && !cursorYUnknown_ &&
            cursorY_ == device.y() && text_.runLength >= 0 &&
            text_.runLength <= GPcl5eTextState::runFlushLimit)
            appendAlongLine(c, device);
        else
            appendCharacter(c, device, forceX, forceY);
        // After the first character only the axis the text path runs along moves.
        forceX = text_.textPath != 0 ? 0 : 1;
        forceY = 1 - forceX;
    }
    // Writes out what is left below the flushing limit; without it the end of the text would be
    // lost or land after later commands.
    flushTextRun();
}

// ---- The text visit -------------------------------------------------------------------

std::int16_t GPcl5e::visitTextStringGraphic(GTextStringGraphic* graphic)
{
    GFont* fontPtr = graphic ? graphic->font() : nullptr;
    GTextString* textPtr = graphic ? graphic->text() : nullptr;
    // Text is painted with the brush: a null one paints none.
    if (!fontPtr || !textPtr || !fontPtr->implementation() || textPtr->length() == 0 ||
        brushColorKind_ == nullSourceKind)
        return takeWriteError();
    // Brings the angle into 0 to 359, so that -45 becomes 315. Only quarter turns go on from here;
    // other angles are drawn as images.
    if (const std::int32_t turn = ((currentTransform().angle % 360) + 360) % 360; turn % 90 != 0)
        return drawTurnedText(graphic, turn);
    GFont& font = *fontPtr;
    const GTextString& text = *textPtr;
    const std::int32_t e = text.encoding();
    // Without the font format capability, codes above 255 or a bold or italic look the font lacks
    // cannot go out as PCL text. Such text goes through the bank fonts of the label path.
    if (!fontFormatCapability_ &&
        ((font.lastChar() > 255 && !(font.requestFlags() & GFontRequest::noGlyphPreparation)) ||
         font.requestedWeight() > font.weight() || (font.requestedItalic() != 0 && !font.isItalic())))
        return drawTextAsLabels(graphic);

    GPcl5eDownloadedFontRef* ref = nullptr;
    // The search runs from cheapest to dearest: the download attached to the font, one in the
    // list, a printer font, and last a new soft font.
    if (GDownloadedFontRef* attached = font.downloadedFont()) {
        ref = dynamic_cast<GPcl5eDownloadedFontRef*>(attached);
        // A download made for text of another encoding holds other glyphs
        // under the same codes: the list may hold one for this encoding.
        if (!attached->isValid() || !ref || ref->record()->pcl5e() != this ||
            !GDownloadedFontList::holdsGlyphsFor(*attached, font.info(), 0, e)) {
            // Taking the download out of the font passes its ownership here, so it can be deleted
            // without the font keeping a pointer to it.
            delete font.takeDownloadedFont();
            ref = nullptr;
        }
    }
    if (!ref)
        ref = dynamic_cast<GPcl5eDownloadedFontRef*>(fontList().findFor(font, e));
    // Codes of encoding 1 are a printer font's own codes in its own symbol
    // set; only a TrueType font's are glyph indexes, which no printer font has.
    if (!ref && (e != 1 || !(font.downloadKinds() & GFontImp::trueTypeData)))
        ref = findResidentFont(font);
    if (!ref)
        ref = createSoftFont(font, downloadEncoding(e), e);
    if (!ref)
        return takeWriteError();
    GPcl5eDownloadedFont& record = *ref->record();
    // Set before any conversion below, since the maps produce the codes that are both downloaded
    // and written.
    codeMap().setWideCodes(fontFormatCapability_);
    record.codeMap().setWideCodes(fontFormatCapability_);
    const GPoint& at = graphic->startPoint();
    const GTextEscapements* escapements = graphic->escapements();

    switch (record.kind()) {
    case GDownloadedFont::residentFont: {
        std::int32_t unconverted = 0;
        std::int32_t s = symbolSetFor(record, font, e, unconverted);
        // Text of encoding 1 already holds the font's own codes, so the font's set is selected and
        // the codes go out as they are, whatever symbolSetFor found.
        if (e == 1) {
            s = font.characterSet();
            unconverted = 1;
        }
        if (record.description())
            selectResidentFont(font, *record.description(), s);
        if (unconverted) {
            // Both texts are passed even when they are the same: the first is what the printer
            // gets, the second is what characters are classified by.
            writeText(record, at.x(), at.y(), text, text, escapements, font, SentCodes::unconverted);
        } else {
            const GTextString converted(text, s, &codeMap());
            writeText(record, at.x(), at.y(), converted, text, escapements, font, SentCodes::converted);
        }
        break;
    }
    case GDownloadedFont::trueTypeFont: {
        const std::int32_t r = record.encoding();
        const auto* trueType = dynamic_cast<const GTTFont*>(&font);
        // The order is the same in both branches: the glyphs are downloaded, the font is selected,
        // then the text is written. Writing first would name glyphs the printer does not have yet.
        if (r == e) {
            if (trueType)
                downloadTrueTypeGlyphs(*trueType, record, text, text);
            selectTrueTypeFont(font, r, record);
            writeText(record, at.x(), at.y(), text, text, escapements, font, SentCodes::unconverted);
        } else {
            const std::unique_ptr<GTextString> converted = inEncoding(text, r, &record.codeMap());
            if (trueType)
                downloadTrueTypeGlyphs(*trueType, record, text, *converted);
            selectTrueTypeFont(font, r, record);
            writeText(record, at.x(), at.y(), *converted, text, escapements, font, SentCodes::converted);
        }
        // Marks the font as the one used last, in the order that nextUseSequence counts.
        record.setSequence(nextUseSequence());
        break;
    }
    case GDownloadedFont::bitmapFont: {
        const std::int32_t r = record.encoding();
        const GScaleFactors scale = currentScale();
        // Bitmap glyphs are made at device size, so download and selection use the scaled font.
        // writeText gets the unscaled one, because it classifies in page units.
        const GScaledFont scaled(font, scale.x(), scale.y());
        if (r == e) {
            downloadBitmapGlyphs(scaled, record, text, text);
            selectBitmapFont(scaled, r, record);
            writeText(record, at.x(), at.y(), text, text, escapements, font, SentCodes::unconverted);
        } else {
            const std::unique_ptr<GTextString> converted = inEncoding(text, r, &record.codeMap());
            downloadBitmapGlyphs(scaled, record, text, *converted);
            selectBitmapFont(scaled, r, record);
            writeText(record, at.x(), at.y(), *converted, text, escapements, font, SentCodes::converted);
        }
        record.setSequence(nextUseSequence());
        break;
    }
    default:
        break;
    }
    return takeWriteError();
}

// ---- The label path with bank fonts -----------------------------------------------------

std::int16_t GPcl5e::drawTextAsLabels(GTextStringGraphic* graphic)
{
    GFont* fontPtr = graphic ? graphic->font() : nullptr;
    GTextString* textPtr = graphic ? graphic->text() : nullptr;
    if (!fontPtr || !textPtr || !fontPtr->implementation())
        return takeWriteError();
    GFont& font = *fontPtr;
    const GTextString& text = *textPtr;
    GPcl5eDownloadedFontRef* ref = nullptr;
    if (GDownloadedFontRef* attached = font.downloadedFont()) {
        ref = dynamic_cast<GPcl5eDownloadedFontRef*>(attached);
        if (!attached->isValid() || !ref || ref->record()->pcl5e() != this ||
            !GDownloadedFontList::holdsGlyphsFor(*attached, font.info(), 0, text.encoding())) {
            delete font.takeDownloadedFont();
            ref = nullptr;
        }
    }
    if (!ref) {
        // The new record is attached to the font, which gives it back through downloadedFont()
        // next time, and a clone goes into the list, where a later font can find it.
        ref = new GPcl5eDownloadedFontRef(this);
        ref->setKind(GDownloadedFont::bitmapFont);
        ref->setEncoding(2);
        ref->record()->setGlyphKey(GDownloadedFontList::fontSourceOf(font), text.encoding());
        font.setDownloadedFont(ref);
        fontList().append(font.info(), font.request(), ref->clone());
    }
    GPcl5eDownloadedFont& record = *ref->record();
    record.codeMap().setWideCodes(1);
    // The codes to send are in encoding 2, mapped by the record's own map. The original text stays
    // in use for glyph metrics and downloads.
    const GTextString sent(text, 2, &record.codeMap());
    const GScaleFactors scale = currentScale();
    const GScaledFont scaled(font, scale.x(), scale.y());

    // Counts characters and not distinct codes: a new "A" that appears three times counts three
    // times. The number is an upper limit for the glyphs needed.
    std::uint32_t m = 0;
    for (std::uint32_t i = 0; i < sent.length(); ++i)
        if (!record.hasCode(sent.codeAt(i)))
            ++m;
    // If the new glyphs might not fit, the whole record is unloaded to start again, and every
    // character then counts as missing. With 200 glyphs held, 60 missing and a capacity of 250,
    // that is the case.
    if (record.glyphCount() + m > record.capacity()) {
        record.unload();
        m = sent.length();
    }
    const auto textColour = [this] { selectColor(brushColorKind_, 2); };
    enterPclMode(pendingLogicalOperation | pendingPatternTransparency, 0);
    applySourceTransparency(1);
    textColour();
    // Estimates each glyph as a square bitmap of one bit per dot: height 64 gives 64 * 8 = 512
    // bytes. The 64-bit type keeps the product from overflowing, and a negative height counts as
    // zero.
    const std::uint64_t h = scaled.height() > 0 ? static_cast<std::uint64_t>(scaled.height()) : 0;
    makeRoom(h * (h / 8) * m, &record);

    CharacterClassifier classify(font, textClipBox(), GDownloadedFont::bitmapFont,
                                 cutsHere() ? &clipRegion_ : nullptr);
    const GPoint& at = graphic->startPoint();
    const GTextEscapements* escapements = graphic->escapements();
    std::int32_t ax = 0, ay = 0;
    for (std::uint32_t i = 0; i < sent.length(); ++i) {
        const std::uint16_t c = sent.codeAt(i), o = text.codeAt(i);
        const std::int32_t id = record.bankFontId(c);
        const std::int32_t px = at.x() + ax, py = at.y() + ay;
        // The position moves on before the clip test, so skipped characters keep their space.
        if (escapements) {
            ax += escapements->xAt(i);
            ay += escapements->yAt(i);
        }
        const std::int32_t cls = classify(o, px, py);
        if (cls == characterOutside)
            continue;
        // Glyphs are sent only for characters that are drawn. The bank's font has to exist before
        // its first glyph, and marking it as sent keeps it from being created again for the next
        // one.
        if (!record.hasCode(c)) {
            if (!record.isBankSent(c)) {
                downloadBankFont(font, record, id);
                record.markBankSent(c);
            }
            downloadBankGlyph(scaled, record, o, c, id);
        }
        const auto byte = static_cast<std::uint8_t>(c & 0xFF);
        if (cls == characterPartlyInside) {
            // Sets everything it needs and ends in PCL mode with source transparency and colour
            // restored, so that a whole character after it can be printed without further setup.
            const auto drawLabel = [&] {
                enterVectorMode(labelVectorUpdates);
                textColour();
                send(Tpl::labelDirectionDefaultEnd);
                text_.labelAngle = 0.0f;
                char move[32];
                const int n =
                    std::snprintf(move, sizeof move, "PU%d,%d;", static_cast<int>(px), static_cast<int>(py));
                writeRaw(move, std::clamp(n, 0, static_cast<int>(sizeof move) - 1));
                // The bank label: its own font, no rotation, then the rotation in force again.
                const std::int16_t rotation = vectorRotation_;
                std::string label = "LO21;";
                if (vectorRotation_ != 0) {
                    label += "RO;";
                    // The field follows the "RO;" just added, which puts the rotation back to
                    // zero. Without this, setVectorRotation would see no change below and would
                    // not send the old rotation again.
                    vectorRotation_ = 0;
                }
                char select[32];
                const int s = std::snprintf(select, sizeof select, "SB1FI%d;LB", static_cast<int>(id));
                label.append(select,
                             static_cast<std::size_t>(std::clamp(s, 0, static_cast<int>(sizeof select) - 1)));
                label.push_back(static_cast<char>(byte));
                label.push_back(static_cast<char>(etx));
                label.push_back(';');
                writeRaw(label.data(), rwbytes::clampTo<std::int32_t>(label.size()));
                if (rotation >= 0)
                    setVectorRotation(rotation);
                send(Tpl::afterBankLabel);
                enterPclMode(pendingLogicalOperation, 0);
                applySourceTransparency(1);
                textColour();
            };
            underRegionWindows(classify.lastBox(), drawLabel);
        } else {
            // A whole character is printed in PCL with a full cursor move of its own; no run is
            // gathered on this path.
            const GPoint device = textPosition(px, py);
            moveCursor(device.x(), device.y(), 1, 1);
            // Each bank is a font of its own, so the record of the current font changes with the
            // character, and text drawn later compares against the right one.
            text_.currentFontName = GPcl5eTextState::noFont;
            text_.currentFontId = id;
            text_.currentHeight = scaled.height();
            text_.currentSymbolSet = 2;
            selectFontId(id);
            // The low byte of a mapped code can fall among the control codes. As transparent data
            // it prints its glyph.
            if (byte < 32)
                writeRaw("\033&p1X", 5);
            writeRaw(&byte, 1);
        }
    }
    record.setSequence(nextUseSequence());
    return takeWriteError();
}
