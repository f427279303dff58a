/*
 * Reads and writes the chosen paper size, keeps the user's saved custom sizes, and drives the
 * combo box and size text that show them. State lives in the session rather than in the bindings:
 * the paper id and unit in the settings, the custom size being edited in the UI state under its
 * own key. A combo choice goes from onMessage through store to setValue, which may first ask to
 * reset layout settings that an oversized or undersized sheet rules out. A custom size is edited
 * by taking it out of the UI state, altering it and putting it back, and reaches the saved list
 * through saveEdited or renameEdited. Ids in that list can change with it, so papers in use are
 * remembered by name around a deletion or rename.
 */
#include "GPaperSize.h"

#include "GResourceModule.h"
#include "GSavedCustomSizes.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GAttributeComposite.h"
#include "GCapabilities.h"
#include "GDriverInstance.h"
#include "GEnumAttribute.h"
#include "GInterfaceSession.h"
#include "GMedia.h"

#include "winshim/user.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Stands in when the settings give no positive resolution, so dots can still be divided into
// inches.
constexpr std::uint16_t kDefaultDpi = 600;

// Gives the fallback when the read fails, whatever the accessor may have left in the local value.
std::int16_t readValue(GSettingsSession& session, std::uint32_t key, std::int16_t fallback)
{
    std::int16_t value = fallback;
    if (!session.settingsAccessor().getValue(key, value))
        return fallback;
    return value;
}

/// The settings' resolutions; 0 or absent reads as 600 so no division is by 0.
void resolutions(GSettingsSession& session, std::uint16_t& x, std::uint16_t& y)
{
    x = kDefaultDpi;
    y = kDefaultDpi;
    GSettingsAccessor group = session.settingsAccessor();
    // Both results already hold 600 here, so a missing group still leaves usable numbers.
    if (!group.enterGroup(SettingKey::resolution))
        return;
    std::int16_t value = 0;
    if (group.getValue(SettingKey::resolutionX, value) && value > 0)
        x = static_cast<std::uint16_t>(value);
    if (group.getValue(SettingKey::resolutionY, value) && value > 0)
        y = static_cast<std::uint16_t>(value);
}

// Looks the paper up at the smaller of the two resolutions: with 600 by 1200 the medium is asked
// for at 600. Callers must handle a null result.
GMedia* mediumAt(GSettingsSession& session, std::int16_t paperId, std::int32_t angle)
{
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    resolutions(session, x, y);
    return session.capabilitiesAccessor().findMediaAt(paperId, angle, std::min(x, y));
}

RWWString resourceText(std::uint16_t id)
{
    RWWString text;
    loadResourceString(id, text);
    return text;
}

// Shows a message box over the session's owner window and returns the id of the button pressed,
// such as IDCANCEL. The two strings are named locals so that their text outlives the call.
std::int32_t askUser(GSettingsSession& session, std::uint16_t textId, std::uint16_t captionId, std::uint32_t style)
{
    const RWWString text = resourceText(textId);
    const RWWString caption = resourceText(captionId);
    return GOptionControl::messageBox(session.ownerWindow(), text.data(), caption.data(), style);
}

/// "%1.2lf" or "%1.0lf" with the locale's decimal separator.
RWWString formatNumber(double value, bool inches)
{
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, inches ? "%1.2lf" : "%1.0lf", value);
    const char separator = localeDecimalSeparator();
    for (char* c = buffer; *c != '\0'; ++c)
        if (*c == '.')
            *c = separator;
    return RWWString(buffer, RWWString::multiByte);
}

} // namespace

// Takes the first character of the user's "sDecimal" setting; a missing or empty entry gives a
// full stop.
char localeDecimalSeparator()
{
    char buffer[8] = {};
    GetProfileStringA("intl", "sDecimal", ".", buffer, sizeof buffer);
    return buffer[0] != '\0' ? buffer[0] : '.';
}

// The Windows "iMeasure" setting: 0 is metric, 1 is U.S. units, and 1 is also assumed when the
// entry is absent. Callers compare with 1 to choose inches.
int localeMeasure()
{
    return static_cast<int>(GetProfileIntA("intl", "iMeasure", 1));
}

// ---- GPaperSizeBinding ----------------------------------------------------------------------

GPaperSizeBinding::GPaperSizeBinding(GSettingsSession& session)
    : GValueBinding(session, SettingKey::paperSize)
{
}

// Reports 2 as soon as the paper section's state is anything but 0; a state that can't be read
// counts as 0.
std::int16_t GPaperSizeBinding::state()
{
    std::int16_t section = 0;
    session().uiStateAccessor().getValue(SettingKey::paperSectionState, section);
    return section != 0 ? 2 : 0;
}

// Covers more than the paper id, because the text from describe also depends on the orientation
// and the unit. A click that toggles the unit therefore makes the next load rewrite the text.
bool GPaperSizeBinding::isChanged()
{
    for (std::uint32_t key : {SettingKey::paperSize, SettingKey::orientation,
                              SettingKey::paperSizeUnit, SettingKey::useLaterPaperSource})
        if (session().wasChanged(key, nullptr))
            return true;
    return false;
}

// Tests bit 0 of the capability set at key 135 inside group 112. A missing object on the way, or
// one of another type, counts as not capable.
bool GPaperSizeBinding::layoutCapability()
{
    GObject* capabilities = session().capabilities();
    GObject* group = capabilities != nullptr ? capabilities->findByKey(112) : nullptr;
    const auto* bits = group != nullptr ? dynamic_cast<const GCapabilities*>(group->findByKey(135)) : nullptr;
    return bits != nullptr && bits->test(0) != 0;
}

// Picks the paper to print on when the chosen one is outside the limits. Ids 22 and 39 share the
// answer 23, and ids without a case of their own get the session's default paper.
std::int16_t GPaperSizeBinding::outputPaperFor(std::int16_t paperId)
{
    customFormToPaperId(paperId, session());
    switch (paperId) {
    case 21:
        return 1;
    case 22:
    case 39:
        return 23;
    case 44: {
        GCustomPaperSizeBinding custom(session());
        // A saved custom size named "16K" is preferred for id 44; without one the answer is 43.
        const GCustomMediaSize* size = custom.findByName(RWCString("16K"));
        return size != nullptr ? size->id() : std::int16_t{43};
    }
    default:
        return session().defaultPaperSize();
    }
}

// Choosing the current paper again changes nothing and returns true, so the booklet setting
// survives that case. False can also mean that the user cancelled.
bool GPaperSizeBinding::setValue(std::int16_t paperId)
{
    if (paperId == value())
        return true;
    GSettingsAccessor settings = session().settingsAccessor();
    if (isOutsideLimits(paperId)) {
        const std::int16_t pages = readValue(session(), SettingKey::pagesPerSheet, 1);
        const std::int16_t scale = readValue(session(), SettingKey::scalePercent, 100);
        const std::int16_t layout = readValue(session(), SettingKey::layoutOption, 0);
        const std::int16_t booklet = readValue(session(), SettingKey::booklet, 0);
        // A layout option is kept for an out-of-limits paper if the capability bit is set;
        // otherwise it counts as a conflict like the others.
        const bool capable = layout != 0 && layoutCapability();
        // One question covers all the conflicts. With 4 pages per sheet and 80 percent scale, OK
        // sets them to 1 and 100 and leaves a booklet value of 0 alone. The question comes before
        // the first write, so Cancel leaves the settings as they were.
        if (pages != 1 || scale != 100 || (layout != 0 && !capable) || booklet != 0) {
            if (askUser(session(), 11014, 11909, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
                return false;
            if (pages != 1)
                settings.setValue(SettingKey::pagesPerSheet, 1);
            if (scale != 100)
                settings.setValue(SettingKey::scalePercent, 100);
            if (layout != 0 && !capable)
                settings.setValue(SettingKey::layoutOption, 0);
            if (booklet != 0)
                settings.setValue(SettingKey::booklet, 0);
        }
        // The job is sent to another paper that the device can take; describe shows that paper
        // when asked for the output size.
        settings.setValue(SettingKey::outputPaperSwitch, 1);
        settings.setValue(SettingKey::outputPaperSize, outputPaperFor(paperId));
    }
    const bool written = GValueBinding::setValue(paperId);
    // The booklet choice is dropped on a real change of paper, also when the new one is within the
    // limits and no question was asked.
    settings.setValue(SettingKey::booklet, 0);
    return written;
}

// A setting of 0 means the user hasn't chosen yet, so the locale's unit is settled first and then
// flipped. Under a U.S. locale 0 becomes 1 and 2 is written, which makes the first click change
// what is shown.
void GPaperSizeBinding::toggleUnit()
{
    std::int16_t unit = readValue(session(), SettingKey::paperSizeUnit, 0);
    if (unit == 0)
        unit = localeMeasure() == 1 ? 1 : 2;
    session().settingsAccessor().setValue(SettingKey::paperSizeUnit, unit == 1 ? 2 : 1);
}

// Builds text such as "8.50", the separator string, "11.00" and the unit string. The text stays
// empty if no medium is found for the paper.
void GPaperSizeBinding::describe(RWWString& text, bool useOutputPaper)
{
    text = RWWString();
    std::int16_t pages = 1;
    {
        GSettingsAccessor layout = session().settingsAccessor();
        // If the group exists but holds no pages value, 1 stands; the plain setting is read when
        // the group can't be entered.
        if (layout.enterGroup(329))
            layout.getValue(SettingKey::pagesPerSheet, pages);
        else
            pages = readValue(session(), SettingKey::pagesPerSheet, 1);
    }
    // With 2 or 6 pages per sheet the two numbers trade places at the end, but just for the output
    // paper.
    const bool rotated = pages == 2 || pages == 6;
    std::int16_t paperId = value();
    std::int16_t angle = readValue(session(), SettingKey::orientation, 0);
    // The output paper switch wins over the booklet. Without either, the chosen paper is described
    // even when the output paper was asked for.
    if (useOutputPaper && readValue(session(), SettingKey::outputPaperSwitch, 0) == 1) {
        paperId = readValue(session(), SettingKey::outputPaperSize, paperId);
    } else if (useOutputPaper && readValue(session(), SettingKey::booklet, 0) != 0) {
        paperId = readValue(session(), SettingKey::bookletPaper, paperId);
        // A booklet lies across its sheet, so the angle turns by a quarter: 0 or 180 becomes 90,
        // and other angles become 0.
        angle = (angle == 0 || angle == 180) ? 90 : 0;
    }
    const GMedia* medium = mediumAt(session(), paperId, angle);
    if (medium == nullptr)
        return;
    // The medium is taken at the smaller resolution on both axes: its dots
    // count at that resolution, not at 323 and 324 each.
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    resolutions(session(), x, y);
    const double dpiX = medium->xResolution() > 0 ? medium->xResolution() : std::min(x, y);
    const double dpiY = medium->yResolution() > 0 ? medium->yResolution() : std::min(x, y);
    const double w = static_cast<double>(medium->size().x()) / dpiX;
    const double h = static_cast<double>(medium->size().y()) / dpiY;
    // Sorting the sides first makes the result independent of how the medium is stored. At 0 or
    // 180 degrees the short side then comes first: 5100 by 6600 dots at 600 dpi reads 8.5 by 11,
    // and at 90 degrees 11 by 8.5.
    double first = std::max(w, h);
    double second = std::min(w, h);
    if (angle == 0 || angle == 180)
        std::swap(first, second);

    std::int16_t unit = readValue(session(), SettingKey::paperSizeUnit, 0);
    if (unit == 0)
        unit = localeMeasure() == 1 ? 1 : 2;
    const bool inches = unit == 1;
    // Sizes are in inches up to here; 25.4 turns them into millimetres, which are shown without
    // decimals, so 8.5 inches reads 216.
    const double factor = inches ? 1.0 : 25.4;
    RWWString a = formatNumber(first * factor, inches);
    RWWString b = formatNumber(second * factor, inches);
    if (useOutputPaper && rotated)
        std::swap(a, b);
    text = a;
    text += resourceText(11020);
    text += b;
    text += resourceText(inches ? 11022 : 11021);
}

std::int32_t GPaperSizeBinding::enumeratePaperSizes(PaperCallback callback, void* user)
{
    // The session is told to keep to sizes within the limits unless the unchecked setting is
    // nonzero or its absence is overruled; an absent setting reads as 0, which keeps the limits
    // on. The flag travels as a pointer-sized value, not as an address.
    const std::intptr_t withinLimits = readValue(session(), SettingKey::uncheckedPaperSizes, 0) == 0 ? 1 : 0;
    return session().enumeratePaperSizes(reinterpret_cast<void*>(callback), user,
                                         reinterpret_cast<void*>(withinLimits));
}

// Paper id 0 stands for the current paper. One side beyond a limit is enough to be outside, while
// a side equal to the limit is inside. If the paper or either limit medium can't be found, the
// answer is false and setValue asks nothing.
bool GPaperSizeBinding::isOutsideLimits(std::int16_t paperId)
{
    if (paperId == 0)
        paperId = value();
    // The limit media are listed at 0 and 90 degrees only; 180 and 270
    // turn the sheet as 0 and 90 do.
    std::int32_t angle = readValue(session(), SettingKey::orientation, 0);
    if (angle == 180 || angle == 270)
        angle -= 180;
    const GMedia* medium = mediumAt(session(), paperId, angle);
    const GMedia* largest = mediumAt(session(), GSettingsAccessor::customSizeMaximumCode, angle);
    const GMedia* smallest = mediumAt(session(), GSettingsAccessor::customSizeMinimumCode, angle);
    if (medium == nullptr || largest == nullptr || smallest == nullptr)
        return false;
    const GPoint& size = medium->size();
    return size.x() > largest->size().x() || size.y() > largest->size().y() || size.x() < smallest->size().x() ||
           size.y() < smallest->size().y();
}

// ---- GCustomPaperSizeBinding ----------------------------------------------------------------

namespace {

// Compares both in micrometres, so a size held in hundredths of an inch can be matched against one
// held in metric units.
bool sameSize(const GCustomMediaSize& a, const GCustomMediaSize& b)
{
    return a.sizeIn(GCustomMediaSize::micrometre) == b.sizeIn(GCustomMediaSize::micrometre);
}

} // namespace

GCustomPaperSizeBinding::GCustomPaperSizeBinding(GSettingsSession& session)
    : GValueBinding(session, SettingKey::paperSize)
{
    // The limits are read here, at construction, and held in hundredths of an inch; the minimum
    // and maximum getters convert them to the unit in use at the time of the call.
    minSize_ = limitSize(GSettingsAccessor::customSizeMinimumCode);
    minSize_.setName(RWCString("MinSize"));
    minSize_.setId(GSettingsAccessor::customSizeMinimumCode);
    maxSize_ = limitSize(GSettingsAccessor::customSizeMaximumCode);
    maxSize_.setName(RWCString("MaxSize"));
    maxSize_.setId(GSettingsAccessor::customSizeMaximumCode);
}

GCustomPaperSizeBinding::~GCustomPaperSizeBinding() = default;

// Turns a medium at angle 0 into a size in hundredths of an inch. Despite the name it serves
// ordinary papers too: selectSize uses it to start from a standard one. An unknown paper gives a
// default-constructed size.
GCustomMediaSize GCustomPaperSizeBinding::limitSize(std::int16_t paperId)
{
    GCustomMediaSize size;
    std::int16_t x = 0;
    GSettingsAccessor group = session().settingsAccessor();
    // The lookup and the division below must use the same resolution, hence one x for both axes,
    // with 600 when none is set.
    if (!group.enterGroup(SettingKey::resolution) ||
        !group.getValue(SettingKey::resolutionX, x) || x <= 0)
        x = static_cast<std::int16_t>(kDefaultDpi);
    const GMedia* medium =
        session().capabilitiesAccessor().findMediaAt(paperId, 0, static_cast<std::uint16_t>(x));
    if (medium == nullptr)
        return size;
    // Adding 0.5 before the cast rounds to the nearest unit: 4961 dots at 600 dpi is 826.83 and
    // becomes 827. Zero or negative dots give 0, since the result is unsigned.
    const auto hundredths = [x](std::int16_t dots) {
        return dots <= 0 ? 0u : static_cast<std::uint32_t>(static_cast<double>(dots) / x * 100 + 0.5);
    };
    size.setSizeInUnit(GCustomMediaSize::hundredthInch, hundredths(medium->size().x()),
                       hundredths(medium->size().y()));
    return size;
}

// Unlike the paper size binding, which reports 2 for a nonzero section state, this one does so for
// 1 and 2 alone.
std::int16_t GCustomPaperSizeBinding::state()
{
    std::int16_t section = 0;
    session().uiStateAccessor().getValue(SettingKey::paperSectionState, section);
    return section == 1 || section == 2 ? 2 : 0;
}

bool GCustomPaperSizeBinding::isChanged()
{
    return session().wasChanged(SettingKey::paperSize, nullptr) ||
           session().wasChanged(SettingKey::customPaperSizes, nullptr) ||
           session().wasChanged(SettingKey::useLaterPaperSource, nullptr) ||
           session().wasChanged(SettingKey::editedSizeState, nullptr);
}

GAttributeComposite* GCustomPaperSizeBinding::customSizeList()
{
    return session().customSizeList();
}

void GCustomPaperSizeBinding::resetIterator()
{
    iterator_ = 0;
}

// Steps through the saved sizes, one for each call, and returns false at the end, leaving name and
// id untouched. Call resetIterator to start again. The position is a plain index, so entries added
// or removed between calls shift what comes next.
bool GCustomPaperSizeBinding::nextSize(RWCString& name, std::int16_t& id)
{
    GAttributeComposite* list = customSizeList();
    if (list == nullptr)
        return false;
    if (iterator_ < 0)
        iterator_ = 0;
    while (iterator_ < list->entries()) {
        // The index moves on before the type test, so an entry of another type is passed over
        // instead of being met again.
        const auto* size = dynamic_cast<const GCustomMediaSize*>(list->at(static_cast<std::uint32_t>(iterator_++)));
        if (size != nullptr) {
            name = size->name();
            id = size->id();
            return true;
        }
    }
    return false;
}

GCustomMediaSize* GCustomPaperSizeBinding::findByName(const RWCString& name)
{
    return savedCustomSizeByName(session(), name);
}

GCustomMediaSize* GCustomPaperSizeBinding::findById(std::int16_t id)
{
    return savedCustomSizeById(session(), id);
}

// Null when nothing is being edited. The UI state still holds the size, so alter it through
// takeEdited and putEdited.
GCustomMediaSize* GCustomPaperSizeBinding::editedSize()
{
    return dynamic_cast<GCustomMediaSize*>(session().findUIState(SettingKey::editedSizeState));
}

// Removes the edited size from the UI state and hands it to the caller, who must give it back with
// putEdited or pass it on to the list. Checking its type first makes the static_cast below valid.
// The change is recorded before the caller alters anything.
GCustomMediaSize* GCustomPaperSizeBinding::takeEdited()
{
    if (editedSize() == nullptr)
        return nullptr;
    auto* size = static_cast<GCustomMediaSize*>(session().removeUIState(SettingKey::editedSizeState));
    session().recordChange(size, nullptr);
    return size;
}

void GCustomPaperSizeBinding::putEdited(GCustomMediaSize* size)
{
    if (size == nullptr)
        return;
    // A size coming back from a refused save carries the list's key; without this line editedSize
    // couldn't find it again.
    size->setKey(SettingKey::editedSizeState);
    session().addUIState(size);
}

std::int16_t GCustomPaperSizeBinding::editedId()
{
    const GCustomMediaSize* size = editedSize();
    return size != nullptr ? size->id() : std::int16_t{0};
}

RWCString GCustomPaperSizeBinding::editedName()
{
    const GCustomMediaSize* size = editedSize();
    return size != nullptr ? size->name() : RWCString();
}

std::uint32_t GCustomPaperSizeBinding::editedWidth()
{
    const GCustomMediaSize* size = editedSize();
    return size != nullptr ? size->sizeIn(currentUnit()).width : 0u;
}

std::uint32_t GCustomPaperSizeBinding::editedHeight()
{
    const GCustomMediaSize* size = editedSize();
    return size != nullptr ? size->sizeIn(currentUnit()).height : 0u;
}

void GCustomPaperSizeBinding::setEditedId(std::int16_t id)
{
    if (GCustomMediaSize* size = takeEdited()) {
        size->setId(id);
        putEdited(size);
    }
}

// Nothing is taken out when the name is the same, so no change is recorded for it.
void GCustomPaperSizeBinding::setEditedName(const RWCString& name)
{
    if (editedSize() == nullptr || editedSize()->name() == name)
        return;
    GCustomMediaSize* size = takeEdited();
    size->setName(name);
    putEdited(size);
}

void GCustomPaperSizeBinding::setEditedWidth(std::uint32_t width)
{
    // The unit is compared as well as the number, because 850 in hundredths of an inch and 850
    // micrometres are different widths.
    if (editedSize() == nullptr || (editedSize()->unit() == currentUnit() && editedSize()->size().width == width))
        return;
    GCustomMediaSize* size = takeEdited();
    // Converting before the new width is set brings the height into the same unit; otherwise one
    // size would mix two units.
    size->convertTo(currentUnit());
    size->setSize(width, size->size().height);
    putEdited(size);
}

// Mirrors setEditedWidth: the width is converted to the current unit and kept while the height is
// replaced.
void GCustomPaperSizeBinding::setEditedHeight(std::uint32_t height)
{
    if (editedSize() == nullptr ||
        (editedSize()->unit() == currentUnit() && editedSize()->size().height == height))
        return;
    GCustomMediaSize* size = takeEdited();
    size->convertTo(currentUnit());
    size->setSize(size->size().width, height);
    putEdited(size);
}

std::uint32_t GCustomPaperSizeBinding::minWidth()
{
    return minSize_.sizeIn(currentUnit()).width;
}

std::uint32_t GCustomPaperSizeBinding::maxWidth()
{
    return maxSize_.sizeIn(currentUnit()).width;
}

std::uint32_t GCustomPaperSizeBinding::minHeight()
{
    return minSize_.sizeIn(currentUnit()).height;
}

std::uint32_t GCustomPaperSizeBinding::maxHeight()
{
    return maxSize_.sizeIn(currentUnit()).height;
}

// Setting 1 means hundredths of an inch and 2 micrometres. Other values, including the 0 read when
// none is stored, follow the locale without writing the choice back.
std::int32_t GCustomPaperSizeBinding::currentUnit()
{
    switch (readValue(session(), SettingKey::paperSizeUnit, 0)) {
    case 1:
        return GCustomMediaSize::hundredthInch;
    case 2:
        return GCustomMediaSize::micrometre;
    default:
        return localeMeasure() == 1 ? GCustomMediaSize::hundredthInch : GCustomMediaSize::micrometre;
    }
}

// Besides answering, this stores the unit and converts the edited size to it, so a choice left to
// the locale becomes a fixed setting. Use currentUnit for a read without side effects.
std::int32_t GCustomPaperSizeBinding::unit()
{
    const std::int32_t resolved = currentUnit();
    setUnit(resolved);
    return resolved;
}

// Anything but micrometres is taken as hundredths of an inch. The edited size is converted along
// with the setting, so its stored numbers and the unit shown stay in step.
void GCustomPaperSizeBinding::setUnit(std::int32_t unit)
{
    if (unit != GCustomMediaSize::micrometre)
        unit = GCustomMediaSize::hundredthInch;
    if (editedSize() != nullptr && editedSize()->unit() != unit) {
        GCustomMediaSize* size = takeEdited();
        size->convertTo(unit);
        putEdited(size);
    }
    session().settingsAccessor().setValue(SettingKey::paperSizeUnit,
                                          unit == GCustomMediaSize::micrometre ? 2 : 1);
}

// Starts a new edit from a copy, so the saved entry stays as it is until a save or rename. Unsaved
// edits are discarded.
void GCustomPaperSizeBinding::selectSize(std::int16_t paperId)
{
    delete session().removeUIState(SettingKey::editedSizeState);
    GCustomMediaSize* size = nullptr;
    if (!GSettingsAccessor::isCustomSizeId(paperId)) {
        size = new GCustomMediaSize(limitSize(paperId));
    } else if (const GCustomMediaSize* saved = findById(paperId)) {
        size = new GCustomMediaSize(*saved);
    } else {
        // A custom id with no saved entry starts from the dimensions of paper 1.
        size = new GCustomMediaSize(limitSize(1));
    }
    size->convertTo(currentUnit());
    putEdited(size);
}

// Moves the edited size into the saved list and leaves a size in the UI state for further editing.
// Returns 0 when there is no edited size, list or host, and otherwise the session's answer.
std::int32_t GCustomPaperSizeBinding::saveEdited()
{
    GCustomMediaSize* edited = editedSize();
    GAttributeComposite* list = customSizeList();
    if (edited == nullptr || list == nullptr || session().host() == nullptr)
        return 0;
    GCustomMediaSize* size = takeEdited();
    // Saved sizes stand upright: 1100 by 850 is stored as 850 by 1100.
    if (size->size().height < size->size().width)
        size->setSize(size->size().height, size->size().width);
    session().recordChange(list, nullptr);
    size->setKey(savedEntryKey);
    const std::int32_t answer = session().addCustomForm(size, list);
    bool adopted = false;
    // The list is searched for this very object, not for an equal one, to learn who owns it now.
    // That decides whether the editor needs a copy.
    for (int i = 0; i < list->entries(); ++i)
        if (list->at(static_cast<std::uint32_t>(i)) == size)
            adopted = true;
    if (answer != 0 && adopted) {
        // The list holds the original now, so the editor gets its own copy; sharing one object
        // would let later edits alter the saved entry.
        putEdited(new GCustomMediaSize(*size));
    } else {
        // Refused (or answered without adopting it): the size stays the one
        // being edited, so the user loses nothing typed.
        putEdited(size);
    }
    return answer;
}

// Notes which papers are in use before the list changes, since their ids may differ afterwards
// while names stay. The entry being changed gets no name here, because its callers deal with it by
// id. Standard papers get none either.
GCustomPaperSizeBinding::SizeUsers GCustomPaperSizeBinding::usersBefore(std::int16_t changedId)
{
    SizeUsers users;
    users.paper = value();
    users.output = readValue(session(), SettingKey::outputPaperSize, 0);
    const auto nameOf = [this, changedId](std::int16_t paperId, RWCString& name) {
        if (paperId == changedId || !GSettingsAccessor::isCustomSizeId(paperId))
            return;
        if (const GCustomMediaSize* size = findById(paperId))
            name = size->name();
    };
    nameOf(users.paper, users.paperName);
    nameOf(users.output, users.outputName);
    return users;
}

// Call this after the list has changed. An empty name means there is nothing to look up, and a
// name no longer found leaves its setting alone.
void GCustomPaperSizeBinding::findUsersAgain(const SizeUsers& users)
{
    GSettingsAccessor settings = session().settingsAccessor();
    if (!users.paperName.isNull())
        if (const GCustomMediaSize* size = findByName(users.paperName))
            settings.setValue(SettingKey::paperSize, size->id());
    if (!users.outputName.isNull())
        if (const GCustomMediaSize* size = findByName(users.outputName))
            settings.setValue(SettingKey::outputPaperSize, size->id());
}

// Deletes the saved size bearing the edited name; the size being edited stays in the UI state.
void GCustomPaperSizeBinding::deleteEdited()
{
    GCustomMediaSize* saved = findByName(editedName());
    GAttributeComposite* list = customSizeList();
    if (saved == nullptr || list == nullptr || session().host() == nullptr)
        return;
    // The id and the users are read while the entry still exists; after deleteCustomForm the
    // pointer must not be used.
    const std::int16_t id = saved->id();
    const SizeUsers users = usersBefore(id);
    std::int16_t fallback = 1;
    if (!session().defaultsAccessor().getValue(SettingKey::paperSize, fallback))
        fallback = 1;
    GSettingsAccessor settings = session().settingsAccessor();
    // Settings that point at the doomed entry move to the default paper first, or to 1 if no
    // default is stored.
    if (users.paper == id)
        settings.setValue(SettingKey::paperSize, fallback);
    if (users.output == id)
        settings.setValue(SettingKey::outputPaperSize, fallback);
    session().recordChange(list, nullptr);
    session().deleteCustomForm(saved, list);
    findUsersAgain(users);
}

// Replaces the saved size called from with the edited one, taking over its dimensions as well as
// its name. Returns 0 when something needed is absent or the session refuses; the paper settings
// are then left alone.
std::int32_t GCustomPaperSizeBinding::renameEdited(const RWCString& from)
{
    GCustomMediaSize* old = findByName(from);
    GAttributeComposite* list = customSizeList();
    if (old == nullptr || editedSize() == nullptr || list == nullptr || session().host() == nullptr)
        return 0;
    const std::int16_t oldId = old->id();
    const SizeUsers users = usersBefore(oldId);
    GCustomMediaSize* size = takeEdited();
    if (size->size().height < size->size().width)
        size->setSize(size->size().height, size->size().width);
    session().recordChange(list, nullptr);
    size->setKey(savedEntryKey);
    const std::int32_t answer = session().replaceCustomForm(old, size, list);
    bool adopted = false;
    for (int i = 0; i < list->entries(); ++i)
        if (list->at(static_cast<std::uint32_t>(i)) == size)
            adopted = true;
    // Refused (or not adopted): the size stays the one being edited.
    putEdited(answer != 0 && adopted ? new GCustomMediaSize(*size) : size);
    if (answer == 0)
        return 0;
    GSettingsAccessor settings = session().settingsAccessor();
    // The replacement may have a new id, so papers that used the old one are pointed at it;
    // findUsersAgain then settles the other custom sizes by name.
    if (const GCustomMediaSize* now = findByName(editedName())) {
        if (users.paper == oldId)
            settings.setValue(SettingKey::paperSize, now->id());
        if (users.output == oldId)
            settings.setValue(SettingKey::outputPaperSize, now->id());
    }
    findUsersAgain(users);
    return answer;
}

// True when a saved size has both the same name and the same dimensions; a match in name alone
// means there are unsaved edits.
bool GCustomPaperSizeBinding::isEditedSaved()
{
    const GCustomMediaSize* edited = editedSize();
    if (edited == nullptr)
        return false;
    const GCustomMediaSize* saved = findByName(edited->name());
    return saved != nullptr && sameSize(*saved, *edited);
}

bool GCustomPaperSizeBinding::isListChanged()
{
    return session().wasChanged(SettingKey::customPaperSizes, nullptr);
}

// Allowed when the access state is 0, which is also assumed if it can't be read.
bool GCustomPaperSizeBinding::customButtonAllowed()
{
    std::int16_t disabled = 0;
    session().uiStateAccessor().getValue(SettingKey::accessState, disabled);
    return disabled == 0;
}

// ---- GPaperSizeControl ----------------------------------------------------------------------

namespace {

// The user pointer must be the combo box given by fill. The paper id is stored as the item's data,
// which load selects by and store reads back.
std::int32_t addPaperItem(std::int32_t, std::int16_t paperId, const std::u16string& name, void* user)
{
    static_cast<GComboBox*>(user)->addItem(RWWString(name), paperId);
    return 1;
}

} // namespace

GPaperSizeControl::GPaperSizeControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GPaperSizeBinding(session), table),
      custom_(std::make_unique<GCustomPaperSizeBinding>(session))
{
}

GPaperSizeControl::~GPaperSizeControl() = default;

void GPaperSizeControl::init()
{
    // The combo box must be attached before fill can empty it and add items.
    combo_.attach(window(), controlId(0));
    fill();
    cursor_ = LoadCursorW(GResourceModule::instance(), MAKEINTRESOURCEW(cursorId));
    if (HWND text = GetDlgItem(window(), controlId(1)))
        SetClassLongPtrW(text, GCL_HCURSOR, 0);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GPaperSizeControl::fill()
{
    combo_.resetContent();
    paperBinding().enumeratePaperSizes(&addPaperItem, &combo_);
}

void GPaperSizeControl::load(bool force)
{
    if (!force && !paperBinding().isChanged() && !custom_->isChanged())
        return;
    // Refilling empties the combo box, so it happens just when forced or when the saved sizes
    // changed, and before the selection is made.
    if (force || custom_->isListChanged())
        fill();
    combo_.selectByData(paperBinding().value());
    RWWString text;
    paperBinding().describe(text, false);
    setItemTextIfChanged(window(), controlId(1), text);
}

void GPaperSizeControl::store()
{
    const std::intptr_t data = combo_.selectedData();
    // No selection, reported as -1, is stored as paper 1.
    paperBinding().setValue(data == -1 ? std::int16_t{1} : static_cast<std::int16_t>(data));
}

int GPaperSizeControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // With bit 0 of the access flags set, messages are dropped here, before the base class sees
    // them.
    if ((binding()->accessFlags() & 1u) != 0)
        return 0;
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == controlId(0) && HIWORD(wParam) == CBN_SELCHANGE) {
            store();
            return 1;
        }
        return 0;
    case WM_MOUSEMOVE:
        SetCursor(cursor_);
        return 0;
    case WM_LBUTTONDOWN:
        // The text isn't redrawn here; the changed unit makes isChanged true, and the next load
        // writes it.
        paperBinding().toggleUnit();
        SetCursor(cursor_);
        return 1;
    default:
        return GOptionControl::onMessage(message, wParam, lParam);
    }
}

void GPaperSizeControl::updateState()
{
    setState(paperBinding().state());
}
