// Colour output of the PCL 5e back-end: the colour mode and render modes of
// a page, the pen and brush paints, and the selection of the pen or brush
// colour in either language with as few commands as the caches allow.

#include "GPcl5e.h"

#include "GColor.h"
#include "GColorPaint.h"
#include "GDirectMember.h"
#include "GDitherMatrix.h"
#include "GEnumAttribute.h"
#include "GPcl5ePatternTable.h"
#include "GRGBColor.h"
#include "GRasterPaint.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GTintavoAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"

#include <optional>

namespace {

// The default is black, and the defaulted comparison lets a colour be checked against the cached
// bytes in one step.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
    bool pureBlack() const { return r == 0 && g == 0 && b == 0; }
    bool pureWhite() const { return r == 255 && g == 255 && b == 255; }
    std::uint8_t grey() const { return greyLevel(r, g, b); }
};

Rgb rgbOf(const GColor& colour)
{
    const GRGBColor c = colour.rgb();
    return {c.red(), c.green(), c.blue()};
}

// A value member of the settings, or of an enumeration's current choice.
std::optional<std::int16_t> settingValue(const GObject* settings, std::uint32_t key)
{
    const GObject* member = directMember(settings, key);
    // The enumeration is replaced by its current choice before the value is read. An absent member
    // or choice ends in nullopt, because a cast of null gives null.
    if (auto* e = dynamic_cast<const GEnumAttribute*>(member))
        member = e->current();
    if (auto* v = dynamic_cast<const GValueAttribute*>(member))
        return v->value();
    return std::nullopt;
}

} // namespace

// ---- Colour mode and render modes ------------------------------------------------

std::int32_t GPcl5e::setupColourTreatments()
{
    // Without a session the capability keeps its earlier value.
    if (GRenderSession* s = session())
        colorCapability_ = s->colorCapability();
    const GObject* settings = documentSettings_.get();
    // Later code sends colours in mode 1, greys in mode 0, and shades or patterns of black in mode
    // 2. A missing or unlisted setting leaves the mode as it was.
    if (const auto mode = settingValue(settings, SettingKey::colourMode)) {
        switch (*mode) {
        case 0:
            colorMode_ = 1;
            break;
        case 1:
            // Capability 1 needs the monochrome command for grey output, capability 0 gets grey
            // without it, and any other falls back to mode 2.
            if (colorCapability_ == 1) {
                colorMode_ = 0;
                send(Tpl::monochromePrintMode);
            } else {
                colorMode_ = colorCapability_ == 0 ? 0 : 2;
            }
            break;
        case 3:
            colorMode_ = 2;
            break;
        default:
            break;
        }
    }
    // Mode 2 defines no render modes and selects none.
    if (colorMode_ == 2)
        return colorMode_;
    defineRenderModes(settings);
    // 10 lies outside the modes 1 to 9 just defined, so the remembered mode differs from the 1
    // asked for next. selectColor() also reads 10 as no mode to go back to.
    renderMode_ = 10;
    setRenderMode(1);
    keptPalette_.clear();
    return colorMode_;
}

void GPcl5e::defineRenderModes(const GObject* settings)
{
    const GTintavoAttribute* tintavo = nullptr;
    const auto source = settingValue(settings, SettingKey::colourChoice);
    // Choice 10 takes the alternate treatment while pageCounter_ is below 1, choice 9 from 1 on.
    // If the alternate is absent, the ordinary treatment below is used.
    if (source && ((pageCounter_ < 1 && *source == 10) || (pageCounter_ >= 1 && *source == 9)))
        tintavo = dynamic_cast<const GTintavoAttribute*>(
            directMember(settings, SettingKey::alternateColourOptimisation));
    if (!tintavo)
        tintavo =
            dynamic_cast<const GTintavoAttribute*>(directMember(settings, SettingKey::colourOptimisation));
    // Colour map and halftone of text, vector graphics and raster images,
    // translated through the configuration (0 without a translation).
    std::int32_t mapped[3][2] = {};
    for (std::int32_t kind = 0; kind < 3; ++kind)
        for (std::int32_t column = 0; column < 2; ++column) {
            std::uint8_t code = 0;
            // A missing treatment or setting leaves the 0 already in the table.
            if (!tintavo || !tintavo->setting(kind, column, code))
                continue;
            auto* list = dynamic_cast<MAssociationList*>(
                configured(column == 0 ? SettingKey::colourMapList : SettingKey::halftoneList));
            // The list is searched with a temporary attribute that holds the code; column 0 uses
            // the colour map list and column 1 the halftone list.
            const GValueAttribute probe(code, 0);
            if (auto* v = list ? dynamic_cast<GValueAttribute*>(list->findValue(&probe)) : nullptr)
                mapped[kind][column] = v->value();
        }
    // When text and vector graphics translate to the same pair, render modes 1 and 2 print alike.
    // The flag then lets the colour selection stay in mode 1 and save the switches; raster images
    // have no part in it.
    pageColorFlag_ = mapped[0][0] == mapped[1][0] && mapped[0][1] == mapped[1][1] ? 1 : 0;
    struct Definition {
        Tpl text;
        std::int32_t kind;
    };
    // The order is fixed, as a row's position is its render mode number: 1 to 3 are direct text,
    // vector and raster, 4 to 6 indexed raster, 7 to 9 indexed vector. The colour selection asks
    // for 1 and 2 by number.
    static constexpr Definition definitions[] = {
        {Tpl::renderModeDirect, 0},   {Tpl::renderModeDirect, 1},   {Tpl::renderModeDirect, 2},
        {Tpl::renderModeIndexed1, 2}, {Tpl::renderModeIndexed4, 2}, {Tpl::renderModeIndexed8, 2},
        {Tpl::renderModeIndexed1, 1}, {Tpl::renderModeIndexed4, 1}, {Tpl::renderModeIndexed8, 1},
    };
    std::int32_t value = 1;
    for (const Definition& d : definitions) {
        send(d.text, {value, 2, mapped[d.kind][0], mapped[d.kind][1]});
        ++value;
    }
}

// ---- Paints ---------------------------------------------------------------------

bool GPcl5e::hasDitherPattern() const noexcept
{
    // A matrix with an empty side counts as none, which sends callers to the language's own
    // shading.
    const GDitherMatrix* matrix = ditherMatrix();
    return matrix && matrix->width() > 0 && matrix->height() > 0;
}

std::int32_t GPcl5e::shadeOf(std::uint8_t grey) noexcept
{
    // Adding 127 rounds to the nearest percent. Grey 255 gives 0, grey 0 gives 100, and grey 128
    // gives 12827 / 255 = 50.
    return ((255 - grey) * 100 + 127) / 255;
}

void GPcl5e::setPenColor(GColorPaint* paint)
{
    // A paint without a colour sends nothing, yet still makes the kind plain and clears the
    // selection flags below.
    penColorKind_ = 0;
    if (paint && paint->color()) {
        Rgb c = rgbOf(*paint->color());
        if (colorMode_ == 2) {
            // Black and white are exact as shades of 100 and 0, so they need no pattern. Other
            // colours use a shade without a dither matrix and a pattern with one.
            if (c.pureBlack() || c.pureWhite()) {
                setLanguageMode(vectorMode);
                send(Tpl::screenedVectorsSolid, {c.pureBlack() ? 100 : 0});
            } else if (!hasDitherPattern()) {
                setLanguageMode(vectorMode);
                send(Tpl::screenedVectorsSolid, {shadeOf(c.grey())});
            } else {
                const std::int16_t p = patternTable_ ? patternTable_->patternForGrey(c.r, c.g, c.b) : 1;
                setLanguageMode(vectorMode);
                send(Tpl::screenedVectorsPattern, {p});
            }
        } else {
            // The vector set-up selects a render mode of its own: it goes
            // first, or the colour would be sent under the set-up's mode.
            if (!vectorReady_)
                setLanguageMode(vectorMode);
            // Mode 2 is the one for vector colours. Pure black and white stay in mode 1 when it is
            // already active, which saves a switch; red under mode 1 moves to 2 unless the page
            // flag is set.
            const std::uint8_t r =
                pageColorFlag_ || ((c.pureBlack() || c.pureWhite()) && renderMode_ == 1) ? 1 : 2;
            if (r != penColorCache_[3])
                penColorCache_[0] = static_cast<std::uint8_t>(~penColorCache_[0]);
            setRenderMode(r);
            setLanguageMode(vectorMode);
            selectPen(1);
            // Converted before the comparison, so the cache holds what was sent and two colours of
            // equal grey need one command.
            if (colorMode_ == 0)
                c = {c.grey(), c.grey(), c.grey()};
            if (c != Rgb{penColorCache_[0], penColorCache_[1], penColorCache_[2]}) {
                send(Tpl::penColour, {c.r, c.g, c.b, 1});
                penColorCache_[0] = c.r;
                penColorCache_[1] = c.g;
                penColorCache_[2] = c.b;
                penColorCache_[3] = r;
            }
        }
    }
    // Clearing both flags makes the next selectColor() send its fill again in either language.
    vectorFillSelected_ = 0;
    pclPatternSelected_ = 0;
}

void GPcl5e::setPenPattern(GRasterPaint* paint)
{
    // Both values lead selectColor() to a pattern. They are overwritten below when no pattern id
    // can be had.
    penColorKind_ = paint && paint->combinedFlags() != 0 ? 1 : 2;
    const std::int16_t p = patternTable_ && paint ? patternTable_->patternForPaint(paint) : 0;
    vectorFillSelected_ = 0;
    pclPatternSelected_ = 0;
    // A pattern that could not be defined is never selected: the pen draws nothing.
    if (p == 0) {
        penColorKind_ = nullSourceKind;
        return;
    }
    setLanguageMode(vectorMode);
    send(Tpl::screenedVectorsPattern, {p});
    // The pen keeps an id of its own besides the shared current one, because the brush may change
    // the latter before the pen is used.
    currentPatternId_ = p;
    penPatternId_ = p;
}

void GPcl5e::setBrushColor(GColorPaint* paint)
{
    // Unlike the pen, the brush sends nothing here; selectColor() sends its colour when something
    // is filled.
    brushColorKind_ = 0;
    // Only its colour is read later: no copy of the paint per brush.
    brushPaintHasColour_ = paint && paint->color();
    // When the paint has no colour, readers fall back to the brush colour last recorded as sent.
    if (brushPaintHasColour_) {
        const Rgb c = rgbOf(*paint->color());
        brushPaintRgb_ = {c.r, c.g, c.b};
    }
    vectorFillSelected_ = 0;
    pclPatternSelected_ = 0;
}

void GPcl5e::setBrushPattern(GRasterPaint* paint)
{
    brushColorKind_ = paint && paint->combinedFlags() != 0 ? 1 : 2;
    // Without a table or a paint the earlier brush pattern id stays in place.
    if (patternTable_ && paint) {
        const std::int16_t p = patternTable_->patternForPaint(paint);
        // A pattern that could not be defined is never selected: the brush draws nothing.
        if (p == 0)
            brushColorKind_ = nullSourceKind;
        else
            currentPatternId_ = brushPatternId_ = p;
    }
    vectorFillSelected_ = 0;
    pclPatternSelected_ = 0;
}

void GPcl5e::setLogicalOperationIgnoresPattern(std::int32_t value)
{
    // While this is set, black replaces the paint and pattern, so a change makes the earlier
    // selection stale. An unchanged value keeps it and saves the commands.
    if (value == logicalOperationIgnoresPattern_)
        return;
    logicalOperationIgnoresPattern_ = value;
    vectorFillSelected_ = 0;
    pclPatternSelected_ = 0;
}

void GPcl5e::selectPen(std::int32_t pen)
{
    // The pen is sent only on a change. selectColor() stores 0 here for a pattern not printed in
    // black, so that the next pen 1 or 2 is sent again.
    if (static_cast<std::uint8_t>(pen) == selectedPen_)
        return;
    setLanguageMode(vectorMode);
    selectedPen_ = static_cast<std::uint8_t>(pen);
    send(Tpl::selectPen, {0, 0, 0, 0, pen});
}

void GPcl5e::setFillType(std::int32_t type)
{
    // A caller that needs the command sent regardless sets fillType_ to 0 first, as selectColor()
    // does for pattern and shade fills.
    if (type == fillType_)
        return;
    setLanguageMode(vectorMode);
    fillType_ = static_cast<std::int16_t>(type);
    send(Tpl::fillType, {0, 0, 0, 0, type});
}

// ---- Selection ------------------------------------------------------------------

void GPcl5e::brushColour(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const
{
    // The order of choice must match the one in selectColor(), or callers would be told another
    // colour than the one printed.
    Rgb colour;
    if (logicalOperationIgnoresPattern_)
        colour = {};
    else if (brushPaintHasColour_)
        colour = {brushPaintRgb_[0], brushPaintRgb_[1], brushPaintRgb_[2]};
    else
        colour = {brushColorCache_[0], brushColorCache_[1], brushColorCache_[2]};
    red = colour.r;
    green = colour.g;
    blue = colour.b;
}

void GPcl5e::selectBlackForTile(std::int32_t type)
{
    std::uint8_t* cache = type == 1 ? penColorCache_ : brushColorCache_;
    // Black counts as in force only if it was recorded under the present render mode, so the
    // caller must set that mode first.
    const bool black = cache[0] == 0 && cache[1] == 0 && cache[2] == 0 && cache[3] == renderMode_;
    if (languageMode_ == vectorMode) {
        // A new pen or colour clears the fill flag, so the caller sends the pattern again after
        // it.
        if (selectedPen_ != type) {
            selectPen(type);
            vectorFillSelected_ = 0;
        }
        if (!black) {
            send(Tpl::penColour, {0, 0, 0, type});
            vectorFillSelected_ = 0;
        }
    } else if (!black || !pclPatternSelected_) {
        send(Tpl::pclPaletteColour, {0, 0, 0, type});
        pclPatternSelected_ = 0;
    }
    // Recorded whether or not a command went out, so a later plain colour is compared with black.
    cache[0] = cache[1] = cache[2] = 0;
    cache[3] = renderMode_;
}

void GPcl5e::selectColor(std::int32_t kind, std::int32_t type, std::int32_t restore)
{
    const bool vector = languageMode_ == vectorMode;
    if ((kind == 1 || kind == 2) && !logicalOperationIgnoresPattern_) {
        // No table means no ids to select, so the earlier selection stays in force.
        if (!patternTable_)
            return;
        // The pen's pattern for the pen and the brush's for the brush: with
        // one id for both, a brush followed by a pen pattern filled with the
        // pen's pattern.
        const std::int16_t id = type == 1 ? penPatternId_ : brushPatternId_;
        // Set before the black test below, which compares the cache with the render mode in force.
        setRenderMode(patternTable_->renderValue(id));
        // A black-and-white definition prints its 1 bits in the colour in
        // force, in colour and grey: black, as the tile has them.
        const bool inBlack =
            colorMode_ != 2 && patternTable_->kind(id) == GPcl5ePatternTable::blackAndWhitePaintPattern;
        // A black tile needs the pen of its type and other patterns record pen 0; a mismatch or a
        // new id makes the pattern due again. A brush tile after pen 1 finds 1 where it needs 2.
        if (selectedPen_ != (inBlack ? type : 0) || id != selectedPatternId_) {
            vectorFillSelected_ = 0;
            pclPatternSelected_ = 0;
            if (!inBlack)
                selectedPen_ = 0;
        }
        selectedPatternId_ = id;
        // Comes before the pattern command, because sending black clears the flag that decides
        // whether the pattern is sent.
        if (inBlack)
            selectBlackForTile(type);
        if (languageMode_ == vectorMode) {
            if (!vectorFillSelected_) {
                // Zeroed so that the call below sees a change and sends the type.
                fillType_ = 0;
                setFillType(22);
                send(Tpl::vectorFillPattern, {id});
                vectorFillSelected_ = 1;
            }
        } else if (!pclPatternSelected_) {
            send(Tpl::pclPatternSelect, {id});
            pclPatternSelected_ = 1;
        }
        return;
    }
    // These kinds draw nothing, so nothing is selected, unless the logical operation turns them
    // into black.
    if ((kind == 3 || kind == nullSourceKind) && !logicalOperationIgnoresPattern_)
        return;
    // Forgotten so that the same pattern, used after a plain colour, counts as new and is sent
    // again.
    selectedPatternId_ = 0;

    // This is the brush's colour even when the pen is asked for; a pen colour that must be sent
    // again is read from its own cache further down.
    Rgb colour;
    if (logicalOperationIgnoresPattern_)
        colour = {};
    else if (brushPaintHasColour_)
        colour = {brushPaintRgb_[0], brushPaintRgb_[1], brushPaintRgb_[2]};
    else
        colour = {brushColorCache_[0], brushColorCache_[1], brushColorCache_[2]};

    if (colorMode_ == 2) {
        if (colour.pureBlack() || colour.pureWhite()) {
            const std::int32_t a = colour.pureBlack() ? 100 : 0;
            if (vector) {
                if (!vectorFillSelected_) {
                    fillType_ = 0;
                    setFillType(10);
                    send(Tpl::vectorFillPattern, {a});
                    vectorFillSelected_ = 1;
                }
            } else if (!pclPatternSelected_) {
                send(colour.pureBlack() ? Tpl::pclColourSolid : Tpl::pclColourPattern);
                pclPatternSelected_ = 1;
            }
            return;
        }
        // The fill type and PCL command of the shading or of the user
        // pattern, with the shade or pattern id.
        const auto selectFill = [&](std::int32_t vectorFillType, Tpl pclSelect, std::int32_t value) {
            // The value is worked out before this is called, so the pattern table is asked even
            // when the fill is still selected and nothing is sent.
            if (vector) {
                if (!vectorFillSelected_) {
                    fillType_ = 0;
                    setFillType(vectorFillType);
                    send(Tpl::vectorFillPattern, {value});
                    vectorFillSelected_ = 1;
                }
            } else if (!pclPatternSelected_) {
                send(pclSelect, {value});
                pclPatternSelected_ = 1;
            }
        };
        if (!hasDitherPattern()) {
            // Without a dither matrix the language's own shading keeps the tone.
            selectFill(10, Tpl::pclShadeSelect, shadeOf(colour.grey()));
            return;
        }
        selectFill(22, Tpl::pclPatternSelect,
                   patternTable_ ? patternTable_->patternForGrey(colour.r, colour.g, colour.b) : 1);
        return;
    }

    std::uint8_t* cache = type == 1 ? penColorCache_ : brushColorCache_;
    // The rule of setPenColor(), except that outside vector mode it always gives mode 1.
    const std::uint8_t h =
        !vector || pageColorFlag_ || ((colour.pureBlack() || colour.pureWhite()) && renderMode_ == 1) ? 1 : 2;
    bool due = false;
    if (h != cache[3]) {
        // The pen's colour was sent by setPenColor(), so it goes out again only because the render
        // mode differs, and it comes from the pen's cache.
        if (type == 1) {
            colour = {penColorCache_[0], penColorCache_[1], penColorCache_[2]};
            due = true;
        } else {
            brushColorCache_[0] = static_cast<std::uint8_t>(~brushColorCache_[0]);
        }
        vectorFillSelected_ = 0;
        pclPatternSelected_ = 0;
    }
    if (colorMode_ == 0)
        colour = {colour.grey(), colour.grey(), colour.grey()};
    // The brush is sent when its colour changed or when the current language no longer has it
    // selected. The same red twice in a row sends nothing the second time.
    if (type != 1)
        due = due || colour != Rgb{cache[0], cache[1], cache[2]} || (vector && !vectorFillSelected_) ||
              (!vector && !pclPatternSelected_);
    const std::uint8_t before = renderMode_;
    // A caller that wants the old mode back gets a switch only when a colour is to be sent, which
    // avoids a pair of useless mode changes.
    if (!restore || due)
        setRenderMode(h);
    if (languageMode_ == vectorMode) {
        // Fill type 1 is solid, replacing a pattern or shade left by an earlier fill.
        setFillType(1);
        selectPen(type);
        if (!vectorFillSelected_) {
            if (due) {
                send(Tpl::penColour, {colour.r, colour.g, colour.b, type});
                if (type == 1 && penWidth_ >= 0) {
                    const std::int16_t width = penWidth_;
                    // The pen width is sent again after the pen's colour. Its complement is stored
                    // first so that setPenWidth() sees a change: 3 becomes -4, which no valid
                    // width equals.
                    penWidth_ = static_cast<std::int16_t>(~width);
                    setPenWidth(width);
                }
            }
            vectorFillSelected_ = 1;
        }
    } else if (!pclPatternSelected_) {
        if (due)
            send(Tpl::pclPaletteColour, {colour.r, colour.g, colour.b, type});
        pclPatternSelected_ = 1;
    }
    if (due) {
        // The cache changes only when a colour was due, and it records the mode with it, so the
        // next call can tell whether both still hold.
        cache[0] = colour.r;
        cache[1] = colour.g;
        cache[2] = colour.b;
        cache[3] = h;
        // 10 stands for no mode selected yet, so there is nothing to return to.
        if (restore && before != 10)
            setRenderMode(before);
    }
}
