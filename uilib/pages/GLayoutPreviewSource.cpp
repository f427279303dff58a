/*
 * Supplies the values a layout preview is drawn from: paper sizes, orientation, simple flags,
 * booklet and duplex settings, and the look of the watermark. Settings are looked up by numeric
 * key, either directly or through binding objects that share one settings session. Between
 * beginReads and endReads the keys in kReadKeys are answered from pointers gathered in a single
 * walk of the settings tree, while other keys still go through the base class lookup. The settings
 * tree must therefore keep its objects alive until endReads. The watermark passes through small
 * tables that turn string ids into a style, a shade and a colour.
 */
#include "GLayoutPreview.h"

#include "GOptionFamilies.h"
#include "GOrientationCopies.h"
#include "GPageLayout.h"
#include "GPaperSize.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"
#include "GWatermark.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GMedia.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"
#include "RWCString.h"

#include "winshim/gdi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr std::uint32_t kDuplexUnitKeys[] = {245, 308};

// The values the drawing reads through settingValue: most printers lack
// several, and each absent one walked the whole settings tree.
constexpr std::uint32_t kReadKeys[] = {252, 576, 575, 278, 612, 382, 270, 271, SettingKey::paperSize,
                                       245, 308, 269, 279, 280, SettingKey::outputBin};

// The largest read key sets the size of the lookup array below, so adding a key to kReadKeys
// resizes it automatically.
constexpr std::uint32_t kLastReadKey = *std::max_element(std::begin(kReadKeys), std::end(kReadKeys));

// Each read key's place in kReadKeys; -1 for the other keys up to the last.
constexpr auto kReadIndex = [] {
    // Positions are shared: kReadKeys[1] is 576, so kReadIndex[576] is 1 and the object found for
    // it lands in slot 1 of the found list. The 8-bit entries limit kReadKeys to 128 keys.
    std::array<std::int8_t, kLastReadKey + 1> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kReadKeys); ++i)
        index[kReadKeys[i]] = static_cast<std::int8_t>(i);
    return index;
}();

// `object` for its key when that is a read key not found yet.
void take(GObject& object, std::vector<GObject*>& found, std::size_t& missing)
{
    const std::uint32_t key = object.key();
    // The range test must come first, since kReadIndex has no entry beyond kLastReadKey. The null
    // test keeps the first object met when a key occurs twice, and keeps `missing` equal to the
    // number of empty slots.
    if (key <= kLastReadKey && kReadIndex[key] >= 0 && found[kReadIndex[key]] == nullptr) {
        found[kReadIndex[key]] = &object;
        --missing;
    }
}

// findByKey of `node` for every key not found yet, in one walk: a key takes
// the first object with it in the same order. An attribute composite's
// children are walked here; any other object searches its own way, except
// a leaf, which answers only its own key (see GObject::isKeyLeaf).
void findEach(GObject& node, std::vector<GObject*>& found, std::size_t& missing)
{
    if (node.isA() != GClassId::GAttributeComposite) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (node.isKeyLeaf()) {
                take(node, found, missing);
                return;
            }
            // Only empty slots are searched, so an object found earlier in the walk is never
            // replaced. A failed search writes null back, which leaves the slot open for later
            // siblings.
            if (found[i] == nullptr && (found[i] = node.findByKey(kReadKeys[i])) != nullptr)
                --missing;
        }
        return;
    }
    const auto& group = static_cast<const GAttributeComposite&>(node);
    const int count = group.entries();
    // The walk stops as soon as no key is missing, so the rest of the tree is not visited.
    for (int c = 0; c < count && missing > 0; ++c) {
        GObject& child = *group.at(static_cast<std::uint32_t>(c));
        // The child itself is offered before its descendants, which gives an outer object
        // precedence over a nested one with the same key.
        take(child, found, missing);
        if (missing > 0 && !child.isKeyLeaf())
            findEach(child, found, missing);
    }
}

} // namespace

// Starts a run of cached reads. Each slot is reset to null first, so without a settings composite
// every listed key reads as 0 until endReads. The slots hold borrowed pointers, not values, so
// settingValue still reads the object's current value.
void GLayoutPreviewSource::beginReads()
{
    reads_.assign(std::size(kReadKeys), nullptr);
    std::size_t missing = reads_.size();
    if (GObject* settings = session().settingsAccessor().composite())
        findEach(*settings, reads_, missing);
}

// An empty list is what tells settingValue to go back to the base class lookup.
void GLayoutPreviewSource::endReads() noexcept
{
    reads_.clear();
}

// During cached reads a listed key is settled here even if it was not found: it gives 0 and does
// not fall through to the base class, which would repeat the search.
std::int16_t GLayoutPreviewSource::settingValue(std::uint32_t key) const
{
    if (!reads_.empty())
        for (std::size_t i = 0; i < reads_.size(); ++i)
            if (kReadKeys[i] == key) {
                // The kind is checked before the cast, so an object that has the key but is no
                // GValueAttribute also reads as 0.
                const auto* value = reads_[i] != nullptr && reads_[i]->isA() == GClassId::GValueAttribute
                                        ? kindCast<GValueAttribute>(reads_[i], GClassId::GValueAttribute)
                                        : nullptr;
                return value != nullptr ? value->value() : 0;
            }
    return GOptionBinding::settingValue(key);
}

// The four bindings work on the same session and belong to this object, which deletes them in its
// destructor.
GLayoutPreviewSource::GLayoutPreviewSource(GSettingsSession& session)
    : GOptionBinding(session), duplex_(new GDuplexBinding(session)), orientation_(new GOrientationBinding(session)),
      paperSize_(new GPaperSizeBinding(session)), watermark_(new GWatermarkBinding(session))
{
}

GLayoutPreviewSource::~GLayoutPreviewSource()
{
    delete duplex_;
    delete orientation_;
    delete paperSize_;
    delete watermark_;
}

// The bindings are asked first, then the single keys, then the watermark, stopping at the first
// change. A setting that should trigger a change report must be covered by one of these three
// groups.
bool GLayoutPreviewSource::isChanged()
{
    if (orientation_->isChanged() || duplex_->isChanged() || paperSize_->isChanged())
        return true;
    static constexpr std::uint32_t keys[] = {382, 266, 268, 296, 252, 278, 612, 269, 279, 280,
                                             267, 270, 272, 249, 323, 324, 248, 576, 575, 271};
    for (std::uint32_t key : keys)
        if (session().wasChanged(key, nullptr))
            return true;
    return watermark_->selectionChanged() || watermark_->definitionChanged() || watermark_->dialogStateChanged() ||
           watermark_->listChanged();
}

// ---- Sizes ---------------------------------------------------------------------------------

void GLayoutPreviewSource::refreshResolution()
{
    resolution_ = session().deviceResolution();
}

GPreviewSize GLayoutPreviewSource::paperSize(std::int16_t paperId)
{
    // The resolution is kept after the first request, so a later change of device resolution is
    // seen only after refreshResolution is called again. A stored 0 counts as not yet known.
    if (resolution_ == 0)
        refreshResolution();
    const GMedia* medium = session().capabilitiesAccessor().findMediaAt(
        paperId, orientation(), static_cast<std::uint16_t>(resolution_));
    if (medium == nullptr)
        return {};
    return {medium->size().x(), medium->size().y()};
}

GPreviewSize GLayoutPreviewSource::documentPaperSize()
{
    return paperSize(settingValue(SettingKey::paperSize));
}

GPreviewSize GLayoutPreviewSource::outputPaperSize()
{
    return paperSize(settingValue(272));
}

// Doubles the shorter side of paper 1 and keeps the direction of the sheet: 4 by 6 becomes 6 by 8,
// and 6 by 4 becomes 8 by 6.
GPreviewSize GLayoutPreviewSource::bookletReferenceSize()
{
    const GPreviewSize one = paperSize(1);
    if (one.width < one.height)
        return {one.height, 2 * one.width};
    return {2 * one.height, one.width};
}

std::int16_t GLayoutPreviewSource::smallerResolution()
{
    GSettingsAccessor group = session().settingsAccessor();
    if (!group.enterGroup(SettingKey::resolution))
        return 0;
    // Both start at 0, so a value that getValue does not fill in makes the result 0, provided the
    // other is not negative.
    std::int16_t x = 0;
    std::int16_t y = 0;
    group.getValue(SettingKey::resolutionX, x);
    group.getValue(SettingKey::resolutionY, y);
    return x < y ? x : y;
}

// ---- Settings --------------------------------------------------------------------------------

bool GLayoutPreviewSource::flag(std::uint32_t key)
{
    return settingValue(key) == 1;
}

std::int16_t GLayoutPreviewSource::orientation()
{
    return orientation_->value();
}

// Unlike the four bindings held as members, this one is built anew for each call.
std::int16_t GLayoutPreviewSource::pagesPerSheet()
{
    return GPagesPerSheetBinding(session()).value();
}

bool GLayoutPreviewSource::borders()
{
    return GPagesPerSheetBinding(session()).borders();
}

bool GLayoutPreviewSource::greyscale()
{
    // Settings without the mode print grey: where the printer has the
    // colour setting because colour must be asked for, and where it has
    // none because it prints no colour at all.
    if (session().settingsAccessor().findValueAttribute(SettingKey::colourMode) == nullptr)
        return true;
    const std::int16_t mode = settingValue(SettingKey::colourMode);
    return mode == 1 || mode == 3;
}

bool GLayoutPreviewSource::lighten()
{
    return flag(252);
}

bool GLayoutPreviewSource::negative()
{
    return flag(576);
}

bool GLayoutPreviewSource::mirror()
{
    return flag(575);
}

bool GLayoutPreviewSource::stapling()
{
    return flag(278);
}

bool GLayoutPreviewSource::binder()
{
    return flag(612);
}

bool GLayoutPreviewSource::watermarkFirstPageOnly()
{
    return flag(382);
}

bool GLayoutPreviewSource::scaleOntoOutputPaper()
{
    return flag(270);
}

bool GLayoutPreviewSource::fitToOutputPaper()
{
    return flag(271);
}

bool GLayoutPreviewSource::envelope()
{
    const std::int16_t paper = settingValue(SettingKey::paperSize);
    // Judges the document paper, not the output paper under key 272. Id 51 lies between two
    // accepted ids but is not one itself.
    return (paper >= 8 && paper <= 16) || paper == 50 || paper == 52;
}

// The duplex choice counts only if one of the unit keys is non-zero; otherwise the result is 0
// whatever the binding holds.
std::int16_t GLayoutPreviewSource::duplex()
{
    for (std::uint32_t key : kDuplexUnitKeys)
        if (settingValue(key) != 0)
            return duplex_->value();
    return 0;
}

std::int16_t GLayoutPreviewSource::scalePercent()
{
    return settingValue(269);
}

std::int16_t GLayoutPreviewSource::pageOrder()
{
    return GPagesPerSheetBinding(session()).pageOrder();
}

std::int16_t GLayoutPreviewSource::bookletMode()
{
    return settingValue(SettingKey::booklet);
}

// With booklet mode off the stored booklet paper is ignored and 0 is returned.
std::int16_t GLayoutPreviewSource::bookletPaperId()
{
    return bookletMode() != 0 ? settingValue(SettingKey::bookletPaper) : std::int16_t{0};
}

bool GLayoutPreviewSource::mailboxSeparator()
{
    RWCString accessory;
    session().settingsAccessor().getString(SettingKey::outputAccessory, accessory);
    return accessory == mailboxAccessory && settingValue(SettingKey::outputBin) == 4;
}

void GLayoutPreviewSource::caption(RWWString& text)
{
    paperSize_->describe(text, true);
}

// Fills `out` and returns true if there is a watermark to draw; otherwise `out` is left untouched.
bool GLayoutPreviewSource::watermark(GPreviewWatermark& out)
{
    GWatermarkBinding& w = *watermark_;
    std::int16_t state = w.editState();
    // Unless a definition is being edited, the buffer shows the selection.
    // Painting only reads: a selection without its definition shows nothing
    // and stays as it is.
    bool shown = false;
    if (state == GWatermarkBinding::templateShown || state == GWatermarkBinding::existingUnchanged) {
        shown = w.viewSelection();
        // The state is read again because viewSelection may have changed it, and the test on typed
        // text below depends on the current one.
        state = w.editState();
    } else {
        shown = w.selectedName().length() != 0;
    }
    const RWCString text = w.text();
    // Text being typed is shown even without a selected name, unless it equals the resource text
    // for no watermark. Both are compared as wide strings.
    if (!shown && (state == GWatermarkBinding::newTyped || state == GWatermarkBinding::existingChanged) &&
        text.length() != 0) {
        RWWString none;
        loadResourceString(GWatermarkBinding::noWatermarkText, none);
        RWWString typed;
        toWideString(text, typed);
        shown = typed.str() != none.str();
    }
    if (!shown)
        return false;
    toWideString(text, out.text);
    char16_t face[LF_FACESIZE] = {};
    w.logFontFace(face);
    out.face = RWWString(face);
    out.charset = static_cast<std::uint8_t>(w.charset());
    out.size = w.size();
    out.style = styleFromString(w.styleId());
    out.colour = shadedColour(shadeFromString(w.shadeId()), colourFromString(w.colorId()));
    // Angle mode 1 derives the angle from the document paper, so it follows paper size and
    // orientation; other modes use the stored angle.
    out.angle = w.angleMode() == 1 ? diagonalAngle(documentPaperSize()) : w.angle();
    return true;
}

// ---- Actions ---------------------------------------------------------------------------------

void GLayoutPreviewSource::toggleOrientation()
{
    const std::int16_t angle = orientation_->value();
    // 0 and 180 turn to 90, anything else to 0, so toggling twice from 180 ends at 0. The duplex
    // edge is flipped along with each turn.
    orientation_->setValue(angle == 0 || angle == 180 ? std::int16_t{90} : std::int16_t{0});
    orientation_->flipDuplexEdge();
}

void GLayoutPreviewSource::toggleUnits()
{
    paperSize_->toggleUnit();
}

// ---- Watermark tables ------------------------------------------------------------------------

std::int16_t GLayoutPreviewSource::styleFromString(std::uint16_t stringId) noexcept
{
    switch (stringId) {
    case 11062:
        return 1;
    case 11063:
        return 2;
    case 11064:
        return 3;
    default:
        return 0;
    }
}

// Larger results are lighter. Id 11090 has no case of its own and gets 224 like any unknown id.
std::int16_t GLayoutPreviewSource::shadeFromString(std::uint16_t stringId) noexcept
{
    switch (stringId) {
    case 11089:
        return 255;
    case 11091:
        return 192;
    case 11092:
        return 160;
    case 11093:
        return 128;
    case 11094:
        return 96;
    case 11095:
        return 64;
    case 11096:
        return 32;
    case 11097:
        return 0;
    default:
        return 224;
    }
}

std::uint32_t GLayoutPreviewSource::colourFromString(std::uint16_t stringId) noexcept
{
    switch (stringId) {
    case 11083:
        return RGB(255, 0, 0);
    case 11084:
        return RGB(255, 255, 0);
    case 11085:
        return RGB(0, 255, 0);
    case 11086:
        return RGB(0, 255, 255);
    case 11087:
        return RGB(0, 0, 255);
    case 11088:
        return RGB(255, 0, 255);
    // White is no tinted base in shadedColour, so unknown ids end up as a neutral grey.
    default:
        return RGB(255, 255, 255);
    }
}

std::uint32_t GLayoutPreviewSource::shadedColour(std::int16_t level, std::uint32_t base) noexcept
{
    const auto v = static_cast<std::uint8_t>(level);
    // Level 255 would turn every tint into plain white, so tints use 232 there: red gives 255,
    // 232, 232. At level 128 red gives 255, 128, 128, and at 0 pure red. The grey default keeps
    // the full level.
    const std::uint8_t c = level == 255 ? 232 : v;
    switch (base) {
    case RGB(255, 0, 0):
        return RGB(255, c, c);
    case RGB(0, 255, 0):
        return RGB(c, 255, c);
    case RGB(255, 255, 0):
        return RGB(255, 255, c);
    case RGB(0, 0, 255):
        return RGB(c, c, 255);
    case RGB(255, 0, 255):
        return RGB(255, c, 255);
    case RGB(0, 255, 255):
        return RGB(c, 255, 255);
    default:
        return RGB(v, v, v);
    }
}

std::int32_t GLayoutPreviewSource::diagonalAngle(const GPreviewSize& paper) noexcept
{
    // Guards the division, and covers a paper that was not found if its size is zero.
    if (paper.width <= 0)
        return 0;
    const double degrees = std::atan(static_cast<double>(paper.height) / paper.width) * 180.0 / M_PI;
    // The fraction is cut off, not rounded: 210 by 297 gives about 54.7 degrees and returns 54.
    return static_cast<std::int32_t>(degrees);
}
