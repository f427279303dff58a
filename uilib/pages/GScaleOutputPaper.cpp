/*
 * Moves print settings between dialog items and the session's attributes: a hideable check box, a
 * resolution radio pair, the scale percent with its scroll bar, and the group for printing on
 * another paper size. The controls follow one pattern, where load copies a binding's value into
 * the window, store copies the window back, and updateState shows, hides or enables items. The
 * scale and paper groups meet in attributes 270, 271 and 272: the paper control writes them, and
 * the scale binding reads them to work out the percent to show. The items' window must exist
 * before init, which prepares the scroll bar or the combo box that load then sets.
 */
#include "GScaleOutputPaper.h"

#include "GNumberField.h"

#include "GMedia.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "winshim/user.h"

#include <algorithm>

// ---- Check boxes ----------------------------------------------------------------------------

void GHideableCheckBox::updateState()
{
    // The cast below holds because the constructor accepts no binding other than a
    // GHideableValueBinding.
    GValueCheckBox::updateState();
    showItem(0, static_cast<GHideableValueBinding&>(valueBinding()).visible());
}

// ---- GRadioPairControl ----------------------------------------------------------------------

void GRadioPairControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    // Type 1 (1200 x 1200 dpi) has no choice of item 0.
    const bool first = resolutionBinding().value() == 4 && resolutionBinding().resolutionType() != 1;
    // With resolution type 1 a stored 4 still shows as item 1, and a later store then writes 0
    // over it.
    check(0, first);
    check(1, !first);
}

void GRadioPairControl::store()
{
    valueBinding().setValue(checked(0) ? 4 : 0);
}

// ---- GScaleBinding --------------------------------------------------------------------------

std::int16_t GScaleBinding::state()
{
    std::int16_t value = 0;
    session().uiStateAccessor().getValue(SettingKey::scalingRuleState, value);
    return value;
}

bool GScaleBinding::isChanged()
{
    // The percent shown by load also depends on these three attributes, so a change to one of them
    // must count although 269 itself stays the same.
    if (GRangeBinding::isChanged())
        return true;
    const GSettingsAccessor settings = session().settingsAccessor();
    return settings.isChanged(270) || settings.isChanged(271) || settings.isChanged(272);
}

bool GScaleBinding::scaleOntoOutput()
{
    return settingValue(270) == 1;
}

std::int16_t GScaleBinding::fitScale()
{
    // Without fitting, the document goes onto the other paper at its own size.
    if (settingValue(271) != 1)
        return 100;
    const std::int16_t resolution = session().deviceResolution();
    const std::int16_t orientation = settingValue(265);
    const GSettingsAccessor caps = session().capabilitiesAccessor();
    // Both media are looked up with the same orientation and resolution, so their widths and
    // heights can be compared directly.
    const GMedia* document = caps.findMediaAt(settingValue(260), orientation, static_cast<std::uint16_t>(resolution));
    const GMedia* output = caps.findMediaAt(settingValue(272), orientation, static_cast<std::uint16_t>(resolution));
    if (document == nullptr || output == nullptr)
        return 100;
    const std::int64_t dw = document->size().x();
    const std::int64_t dh = document->size().y();
    // A medium of no size cannot be scaled onto.
    if (dw <= 0 || dh <= 0)
        return 100;
    // The percents are worked out in 64 bits so that the product with 100 cannot overflow, and the
    // division drops fractions. A document of 200 by 300 on an output of 100 by 200 gives 50 and
    // 66; the smaller, 50, is taken because 66 would make the width 132 and run over the side.
    const std::int64_t rx = static_cast<std::int64_t>(output->size().x()) * 100 / dw;
    const std::int64_t ry = static_cast<std::int64_t>(output->size().y()) * 100 / dh;
    // Held to 16 bits before the cast, which would otherwise wrap a very large ratio into a wrong
    // percent.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(std::min(rx, ry), -0x8000, 0x7FFF));
}

// ---- GScrollNumberControl -------------------------------------------------------------------

GScrollNumberControl::GScrollNumberControl(GScaleBinding* binding, const GControlTableEntry* table)
    : GOptionControl(binding, table)
{
    // Without the range: 0 to 0x7fff in steps of 0.
    maximum_ = binding->rangeMax();
    minimum_ = binding->rangeMin();
    step_ = binding->rangeStep();
    page_ = static_cast<std::int16_t>(10 * step_);
}

std::int16_t GScrollNumberControl::clamp(std::int32_t value) const
{
    // std::clamp requires that its upper limit is not below the lower one, so a maximum under the
    // minimum is raised to it. The value comes in as 32 bits, so a step past the 16-bit range is
    // held here and does not wrap.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, minimum_, std::max(minimum_, maximum_)));
}

std::int32_t GScrollNumberControl::adjust(std::int32_t value)
{
    // Windows stops a thumb at the maximum less the page plus 1. Were the maximum 400 and the page
    // 10, that is 391, so dragging alone could not reach 400; here 391 becomes 400, as does a page
    // step from 385 to 395.
    return value > 390 ? maximum_ : value;
}

void GScrollNumberControl::init()
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL greys the bar when there is nothing to scroll, where Windows would
    // otherwise hide it.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = minimum_;
    info.nMax = maximum_;
    info.nPage = static_cast<UINT>(page_);
    info.nPos = scaleBinding().rangeValue();
    SetScrollInfo(GetDlgItem(window(), controlId(2)), SB_CTL, &info, TRUE);
}

void GScrollNumberControl::load(bool force)
{
    GScaleBinding& b = scaleBinding();
    if (!force && !b.isChanged())
        return;
    // While the document goes onto another paper the fitted percent is shown in place of the
    // stored one; the binding's value is left alone.
    const std::int16_t value = b.scaleOntoOutput() ? b.fitScale() : b.value();
    BOOL translated = FALSE;
    const UINT shown = GetDlgItemInt(window(), controlId(0), &translated, FALSE);
    // The edit is rewritten only when its number differs or cannot be read, since setting the text
    // again would lose the caret position.
    if (!translated || shown != static_cast<UINT>(static_cast<std::uint16_t>(value)))
        SetDlgItemInt(window(), controlId(0), static_cast<std::uint16_t>(value), FALSE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = value;
    SetScrollInfo(GetDlgItem(window(), controlId(2)), SB_CTL, &info, b.state() == 0);
}

void GScrollNumberControl::store()
{
    // A disabled edit may hold the fitted percent from load, which must not be stored as the
    // user's scale.
    if (!IsWindowEnabled(GetDlgItem(window(), controlId(0))))
        return;
    // Held to the printer's range, and said: a number outside it becomes
    // the nearer limit, anything else keeps the scale there was.
    const std::int32_t high = std::max(minimum_, maximum_);
    const GNumberField::Result read =
        GNumberField::readItem(window(), controlId(0), minimum_, high, scaleBinding().value());
    scaleBinding().setValue(static_cast<std::int16_t>(read.value));
    GNumberField::tell(window(), read, GNumberField::scaleNameId, minimum_, high);
}

void GScrollNumberControl::updateState()
{
    setState(scaleBinding().state());
}

int GScrollNumberControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == controlId(0) && HIWORD(wParam) == EN_KILLFOCUS) {
            // store may hold the typed number to a limit or reject it, so the forced load puts the
            // number really kept back into the edit.
            store();
            load(true);
            return 1;
        }
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->idFrom == controlId(0))
            return 0;
        // A notification from anything but the edit stores the number too, so one typed without
        // leaving the edit is not lost.
        store();
        return 1;
    }
    if (message != WM_VSCROLL)
        return 0;
    SendDlgItemMessageW(window(), controlId(0), EM_SETSEL, 0, 0);
    // Scrolling starts from the stored scale, not from the number shown in the edit. Up lowers the
    // percent and down raises it.
    std::int32_t value = scaleBinding().value();
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        value -= step_;
        break;
    case SB_LINEDOWN:
        // Line steps do not pass through adjust, so the values between 390 and the maximum can
        // still be reached one step at a time.
        value += step_;
        break;
    case SB_PAGEUP:
        value -= page_;
        break;
    case SB_PAGEDOWN:
        value = adjust(value + page_);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        value = adjust(static_cast<std::int16_t>(HIWORD(wParam)));
        break;
    default:
        break;
    }
    scaleBinding().setValue(clamp(value));
    load(true);
    return 1;
}

// ---- GOutputPaperSwitchBinding --------------------------------------------------------------

std::int16_t GOutputPaperSwitchBinding::outputPaper()
{
    return settingValue(272);
}

bool GOutputPaperSwitchBinding::setOutputPaper(std::int16_t paperId)
{
    return session().settingsAccessor().setValue(272, paperId);
}

bool GOutputPaperSwitchBinding::fit()
{
    return settingValue(271) == 1;
}

bool GOutputPaperSwitchBinding::setFit(bool on)
{
    return session().settingsAccessor().setValue(271, on ? 1 : 0);
}

std::int16_t GOutputPaperSwitchBinding::documentPaper()
{
    return settingValue(260);
}

std::int16_t GOutputPaperSwitchBinding::value915()
{
    return settingValue(915);
}

std::int32_t GOutputPaperSwitchBinding::enumeratePapers(PaperCallback callback, void* user)
{
    // The callback loses its type here, so the PaperCallback parameter is the last place where the
    // compiler checks its signature.
    return session().enumeratePaperSizes(reinterpret_cast<void*>(callback), user, reinterpret_cast<void*>(1));
}

// ---- GOutputPaperControl --------------------------------------------------------------------

namespace {

std::int32_t addOutputPaper(std::int32_t, std::int16_t paperId, const std::u16string& name, void* user)
{
    // The user pointer is the control that fillPapers passed. Going through the virtual addPaper
    // lets a derived class filter or rename the papers.
    static_cast<GOutputPaperControl*>(user)->addPaper(name, paperId);
    return 1;
}

} // namespace

// The second binding, custom_, serves to notice changed custom paper sizes, after which load lists
// the papers again.
GOutputPaperControl::GOutputPaperControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GOutputPaperSwitchBinding(session), table),
      custom_(std::make_unique<GCustomPaperSizeBinding>(session))
{
}

GOutputPaperControl::~GOutputPaperControl() = default;

bool GOutputPaperControl::checked(int n)
{
    return IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED;
}

void GOutputPaperControl::check(int n, bool on)
{
    CheckDlgButton(window(), controlId(n), on ? BST_CHECKED : BST_UNCHECKED);
}

void GOutputPaperControl::init()
{
    combo_.attach(window(), controlId(1));
    fillPapers();
}

void GOutputPaperControl::addPaper(const std::u16string& name, std::int16_t paperId)
{
    combo_.addItem(RWWString(name), paperId);
}

void GOutputPaperControl::fillPapers()
{
    combo_.resetContent();
    switchBinding().enumeratePapers(&addOutputPaper, this);
}

void GOutputPaperControl::load(bool force)
{
    GOutputPaperSwitchBinding& b = switchBinding();
    const bool customChanged = custom_->isChanged();
    if (!force && !b.isChanged() && !customChanged)
        return;
    RWWString label;
    if (loadResourceString(11617, label) > 0)
        setItemTextIfChanged(window(), controlId(0), label);
    const bool other = b.value() == 1;
    check(0, other);
    // Refilling empties the combo box and with it the selection, so this must come before
    // selectByData.
    if (force || customChanged)
        fillPapers();
    check(2, b.fit());
    // With the check box off the combo box shows the document's own paper, so a store at that
    // point writes the same paper to 272.
    combo_.selectByData(other ? b.outputPaper() : b.documentPaper());
}

void GOutputPaperControl::store()
{
    GOutputPaperSwitchBinding& b = switchBinding();
    const std::intptr_t selected = combo_.selectedData();
    // -1 means that nothing is selected; the document's paper then stands in, so that 272 does not
    // receive -1 as a paper.
    b.setOutputPaper(selected == -1 ? b.documentPaper() : static_cast<std::int16_t>(selected));
    b.setValue(checked(0) ? 1 : 0);
    // The fit box is left out while disabled, so the stored 271 survives.
    if (IsWindowEnabled(GetDlgItem(window(), controlId(2))))
        b.setFit(checked(2));
}

void GOutputPaperControl::updateState()
{
    GOutputPaperSwitchBinding& b = switchBinding();
    const std::int16_t state = b.state();
    if (state < 0 || state > 2)
        return;
    // State 2 hides the group, 1 shows it with the check box greyed and 0 lets the user change it.
    // Other states leave the items as they are.
    if (state == 2) {
        showAll(false);
        return;
    }
    showAll(true);
    const std::int16_t paper = b.documentPaper();
    const bool largePaper = paper == 21 || paper == 22 || paper == 39 || paper == 44;
    // Papers 21, 22, 39 and 44 also grey the check box when 915 is not 0: state 0 with 915 at 1
    // and paper 39 disables it, while paper 39 with 915 at 0 does not.
    enableItem(0, state == 0 && !(b.value915() != 0 && largePaper));
    const bool other = b.value() == 1;
    enableItem(1, other);
    enableItem(2, other);
}

int GOutputPaperControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(1) && HIWORD(wParam) == CBN_SELCHANGE) {
        // Only a new choice in the combo box is stored here; the check boxes are left to the base
        // class.
        store();
        return 1;
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}
