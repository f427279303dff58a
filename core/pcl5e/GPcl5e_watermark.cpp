// The watermark placed on each page. PCL 5e saves and restores the
// printer's state only around a macro call ("&f3X": the cursor is the one
// thing the call leaves where the macro put it), so the drawing, once two
// recordings of it agree, is defined as a macro and each later page calls
// it. The drawing is recorded with everything it rests on sent, so that it
// prints alike wherever it is called. A printer without the memory for the
// macro, or a drawing that leaves something in the printer (a font or
// pattern sent with it), has the watermark drawn on each page instead.
#include "GPcl5e.h"

#include "GCommand.h"
#include "GCommandRef.h"
#include "GSettingKeys.h"
#include "RWByteOrder.h"

#include <cctype>
#include <vector>

namespace {

/// Room a printer must have free before a drawing is recorded for a macro.
constexpr std::uint32_t leastMacroRoom = 1024;

bool isDigitOrSign(std::uint8_t c) noexcept
{
    return std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.';
}

/// False when one parameter of a PCL escape (group `a`, `b`, letter
/// `letter` in either case) leaves something in the printer past a macro
/// call or is not to be run from one.
bool allowedInMacro(std::uint8_t a, std::uint8_t b, std::uint8_t letter) noexcept
{
    const auto l = static_cast<std::uint8_t>(std::toupper(letter));
    if (a == '&' && b == 'f') // macros, cursor stack
        return false;
    if ((a == '(' || a == ')') && b == 's' && l == 'W') // font header, character
        return false;
    if (a == '*' && b == 'c') // font id, character code, font control, pattern
        return l != 'D' && l != 'E' && l != 'F' && l != 'W' && l != 'Q';
    if (a == '&' && b == 'n' && l == 'W') // names of fonts and macros
        return false;
    return true;
}

/// Bytes that print alike wherever they are run as a macro: PCL escapes that
/// define nothing the printer keeps, text, and the vector language between
/// its entry and exit. Data a parameter announces is skipped by its count.
bool standsAlone(const std::vector<std::uint8_t>& bytes) noexcept
{
    const std::size_t n = bytes.size();
    bool vector = false;
    for (std::size_t i = 0; i < n;) {
        if (bytes[i] != 0x1B) {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return false;
        const std::uint8_t a = bytes[i + 1];
        if (a == '%') { // language switch: to the vector language and back only
            std::size_t j = i + 2;
            while (j < n && isDigitOrSign(bytes[j]))
                ++j;
            if (j >= n || (bytes[j] != 'A' && bytes[j] != 'B'))
                return false;
            vector = bytes[j] == 'B';
            i = j + 1;
            continue;
        }
        if (vector) {
            i += 2;
            continue;
        }
        if (a >= 0x30 && a <= 0x7E) { // two-character escape; a reset ends the job
            if (a == 'E')
                return false;
            i += 2;
            continue;
        }
        if (a < 0x21 || a > 0x2F)
            return false;
        std::size_t j = i + 2;
        std::uint8_t b = 0;
        if (j < n && bytes[j] >= 0x60 && bytes[j] <= 0x7E)
            b = bytes[j++];
        for (;;) {
            std::uint64_t value = 0;
            while (j < n && isDigitOrSign(bytes[j])) {
                if (std::isdigit(bytes[j]) && value < (1u << 30))
                    value = value * 10 + (bytes[j] - '0');
                ++j;
            }
            if (j >= n || bytes[j] < 0x40 || bytes[j] > 0x7E)
                return false;
            const std::uint8_t letter = bytes[j++];
            if (!allowedInMacro(a, b, letter))
                return false;
            const auto l = static_cast<std::uint8_t>(std::toupper(letter));
            if (l == 'W' || (a == '&' && b == 'p' && l == 'X')) { // data follows
                if (value > n - j)
                    return false;
                j += static_cast<std::size_t>(value);
            }
            if (letter < 0x60)
                break;
        }
        i = j;
    }
    return !vector;
}

} // namespace

bool GPcl5e::placeWatermark(GCommandRef& command)
{
    const GCommandRef held(command);
    GCommand* leaf = held.get();
    if (!leaf || !buffer_ || !isInPage() || isInPath() || isInScanLines() || figureFlags_ != 0)
        return false;
    const std::uint64_t generation = watermarkGeneration();
    if (const std::vector<std::uint8_t>* bytes = watermarks_.bytesFor(*leaf, generation))
        return callWatermarkMacro(*bytes);
    if (memoryBudget().available() < leastMacroRoom)
        return false;

    enterPclMode(0, 0);
    flushTextRun();
    flush();
    watermarks_.record(
        command, capture_, generation,
        [&] {
            forgetForWatermark();
            drawLeaf(command);
            flushTextRun();
            // The macro leaves the printer's pattern transparency as it
            // found it, whatever the macro call keeps.
            enterPclMode(pendingPatternTransparency, 0);
            flush();
        },
        [&](const std::vector<std::uint8_t>& bytes) {
            return sink_.usable() != 0 && bufferError_ == 0 && standsAlone(bytes);
        });
    return true;
}

std::uint64_t GPcl5e::watermarkGeneration() const noexcept
{
    // The bytes hold the page's frame: its medium and orientation count
    // with the fonts the printer holds.
    std::uint64_t h = fontGeneration_ * 0x9E3779B97F4A7C15u;
    const auto mix = [&h](std::int64_t v) { h = (h ^ static_cast<std::uint64_t>(v)) * 0x100000001B3u; };
    mix(orientation_);
    mix(paperSizeCode_);
    if (const GMedia* m = pageMedium_) {
        mix(m->size().x());
        mix(m->size().y());
        mix(m->printableOrigin().x());
        mix(m->printableOrigin().y());
        mix(m->printableSize().x());
        mix(m->printableSize().y());
        mix(m->xResolution());
        mix(m->yResolution());
    }
    return h;
}

void GPcl5e::forgetForWatermark()
{
    // The logical transparencies and operation, sent as they are.
    pendingPcl_ |= allPclUpdates;
    enterPclMode(allPclUpdates, 1);
    // Cursor, colours, patterns, pen: unknown, as at a page's start.
    resetPageCaches();
    text_.currentFontName.clear();
    text_.currentFontId = 0;
    text_.currentHeight = 0.0f;
    text_.currentSymbolSet = 0;
    text_.selectedFontId = -1;
    send(Tpl::textPath, {text_.textPath});
    keptPalette_.clear();
    // Every member of the graphic state goes out again, the transform's
    // picture frame and print direction among them.
    markAllChanged(stateFor(SettingKey::graphicState));
}

bool GPcl5e::callWatermarkMacro(const std::vector<std::uint8_t>& bytes)
{
    std::int32_t id = watermarkMacros_.find(bytes);
    if (id == 0) {
        const GPcl5eWatermarkMacros::Slot slot = watermarkMacros_.next();
        const std::uint32_t need = GPcl5eWatermarkMacros::memoryFor(bytes);
        if (std::uint64_t{memoryBudget().available()} + slot.released < need)
            return false;
        (void)memoryBudget().release(slot.released);
        (void)memoryBudget().reserve(need);
        enterPclMode(0, 0);
        flushTextRun();
        // A definition under an id in use replaces the macro held under it.
        sendText("#1B&f%fA%A0Y#1B&f0X", {slot.id});
        writeBytes(bytes.data(), rwbytes::clampTo<std::int32_t>(bytes.size()));
        sendText("#1B&f1X");
        watermarkMacros_.define(slot.id, bytes);
        id = slot.id;
    }
    enterPclMode(0, 0);
    flushTextRun();
    sendText("#1B&f%fA%A0Y#1B&f3X", {id});
    // The call gives the printer back its state, but for the cursor.
    cursorXUnknown_ = 1;
    cursorYUnknown_ = 1;
    return true;
}

void GPcl5e::startWatermarkMacros()
{
    // The job's reset took the last job's macros with it.
    watermarkMacros_.clear();
    watermarks_.clear();
}

void GPcl5e::deleteWatermarkMacros()
{
    const std::vector<std::int32_t> ids = watermarkMacros_.ids();
    if (!ids.empty()) {
        enterPclMode(0, 0);
        for (const std::int32_t id : ids)
            sendText("#1B&f%fA%A0Y#1B&f8X", {id});
        (void)memoryBudget().release(watermarkMacros_.memory());
    }
    watermarkMacros_.clear();
    watermarks_.clear();
}

std::uint32_t GPcl5e::releasePrinterMemory(std::uint32_t bytes)
{
    ++fontGeneration_;
    return GPrinterLanguage::releasePrinterMemory(bytes);
}
