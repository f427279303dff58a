/*
 * Connects dialog controls to their setting bindings: whole-number and two-decimal spin edits, a
 * pair of check boxes in which one depends on the other, and a button that queries the printer.
 * The load() methods copy a binding's value to the window and do nothing when it is unchanged,
 * unless forced; store() and the message handlers carry input back. Limits are fixed in the
 * constructors, so init() can pass them to the up-down control. The decimal control builds on the
 * whole-number one but keeps its values as hundredths and takes its limits from its own binding.
 */
#include "GDeviceControls.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "winshim/kernel.h"
#include "winshim/user.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// ---- GSpinEditControl -----------------------------------------------------------------------

GSpinEditControl::GSpinEditControl(GValueBinding* binding, const GControlTableEntry* table,
                                   std::span<const std::int16_t> rangeWords)
    : GOptionControl(binding, table), ranged_(true), mode_(RangeMode::fallback)
{
    // These limits stand when the words match neither form below, for example when the span is
    // empty.
    minimum_ = 16;
    maximum_ = 384;
    step_ = 1;
    // Word 0 picks the form. With 0, the next three words are minimum, maximum and step: {0, 16,
    // 384, 8} gives 16 to 384 in steps of 8. With 1, word 1 is a count and the values follow it.
    if (rangeWords.size() >= 4 && rangeWords[0] == 0) {
        mode_ = RangeMode::stepped;
        // Negative limits become 0, and the swap below accepts limits given in either order, since
        // std::clamp needs the lower one first.
        minimum_ = std::max<std::int16_t>(rangeWords[1], 0);
        maximum_ = std::max<std::int16_t>(rangeWords[2], 0);
        if (maximum_ < minimum_)
            std::swap(minimum_, maximum_);
        // A step below 1 would divide by zero when rounding.
        step_ = std::max<std::int16_t>(rangeWords[3], 1);
    } else if (rangeWords.size() >= 3 && rangeWords[0] == 1 && rangeWords[1] >= 1) {
        // Never more values than the words hold.
        const std::size_t count =
            std::min({static_cast<std::size_t>(rangeWords[1]), maxListed, rangeWords.size() - 2});
        // {1, 3, 128, 64, 256} becomes the list 64, 128, 256 with limits 64 and 256. The ascending
        // order is a precondition of adjusted() and step(), which scan for the nearest neighbour,
        // and of taking the limits from the two ends.
        listed_.assign(rangeWords.begin() + 2, rangeWords.begin() + 2 + static_cast<std::ptrdiff_t>(count));
        std::sort(listed_.begin(), listed_.end());
        mode_ = RangeMode::listed;
        minimum_ = listed_.front();
        maximum_ = listed_.back();
    }
}

void GSpinEditControl::updateState()
{
    setState(valueBinding().state());
}

void GSpinEditControl::init()
{
    // UDM_SETRANGE expects the upper limit in the low word and the lower limit in the high word.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETRANGE, 0,
                        static_cast<LPARAM>(MAKELONG(static_cast<WORD>(maximum_), static_cast<WORD>(minimum_))));
    SendDlgItemMessageW(window(), controlId(0), EM_LIMITTEXT, textLimit, 0);
}

void GSpinEditControl::load(bool force)
{
    if (!force && !valueBinding().isChanged())
        return;
    // Decimal digits and a minus sign are plain ASCII, so widening char by char gives correct
    // UTF-16.
    const std::string digits = std::to_string(valueBinding().value());
    setItemTextIfChanged(window(), controlId(0), RWWString(std::u16string(digits.begin(), digits.end())));
}

// Reads a leading number and ignores what follows it, so "12abc" gives 12. Text with no number
// gives 0, which adjusted() then raises to a positive minimum.
long GSpinEditControl::parseNumber(const RWCString& text)
{
    const std::string s(text.data(), text.length());
    errno = 0;
    char* end = nullptr;
    const long read = std::strtol(s.c_str(), &end, 10);
    // A number too large reads as the largest; the range takes it in.
    return end == s.c_str() ? 0 : read;
}

// Fits a typed number to the control's mode. Stepped mode rounds down to a multiple of the step,
// counted from zero and not from the minimum: with step 8, 30 becomes 24. Listed mode takes the
// largest entry not above the number: with 64, 128, 256, typing 200 gives 128.
std::int16_t GSpinEditControl::adjusted(long typed) const
{
    long v = std::clamp<long>(typed, minimum_, maximum_);
    if (mode_ == RangeMode::stepped) {
        v -= v % step_;
    } else if (mode_ == RangeMode::listed) {
        // The clamp above keeps v at or above the first entry, so this starting value is a valid
        // answer even if no later entry fits.
        long snapped = listed_.front();
        for (const std::int16_t listed : listed_)
            if (listed <= v)
                snapped = listed;
        v = snapped;
    }
    return static_cast<std::int16_t>(v);
}

void GSpinEditControl::store()
{
    std::array<char16_t, textLimit + 1> buffer{};
    const UINT length = GetDlgItemTextW(window(), controlId(0), buffer.data(), static_cast<INT>(buffer.size()));
    // An emptied edit leaves the setting alone; on loss of focus, the forced load() then puts the
    // old number back.
    if (length == 0)
        return;
    const RWCString text = RWWString(buffer.data()).toMultiByte();
    valueBinding().setValue(adjusted(parseNumber(text)));
}

// Moves the bound value by one place; just the sign of delta counts, not its size. Listed mode
// goes to the next entry in that direction, so 128 in 64, 128, 256 goes to 256 or 64. At either
// end the value stays put instead of wrapping.
void GSpinEditControl::step(int delta)
{
    const int direction = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    int v = valueBinding().value();
    if (mode_ == RangeMode::listed) {
        v = std::clamp<int>(v, minimum_, maximum_);
        if (direction > 0) {
            for (const std::int16_t listed : listed_)
                if (listed > v) {
                    v = listed;
                    break;
                }
        } else if (direction < 0) {
            // Searched from the top, so the first smaller entry found is the nearest one below.
            for (auto it = listed_.rbegin(); it != listed_.rend(); ++it)
                if (*it < v) {
                    v = *it;
                    break;
                }
        }
    } else {
        v = std::clamp<int>(v + direction * step_, minimum_, maximum_);
    }
    valueBinding().setValue(static_cast<std::int16_t>(v));
}

int GSpinEditControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->idFrom != controlId(1))
            return 0;
        if (header->code == UDN_DELTAPOS) {
            step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
            return 1;
        }
        return ranged_ ? 1 : 0;
    }
    // Typed text is committed when the edit loses focus. The load is forced so that the edit shows
    // the adjusted number even if the binding reports no change.
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0) && HIWORD(wParam) == EN_KILLFOCUS) {
        store();
        load(true);
        return 1;
    }
    if (message == WM_VSCROLL)
        SendDlgItemMessageW(window(), controlId(0), EM_SETSEL, 0, 0);
    return 0;
}

// ---- GDecimalSpinControl ---------------------------------------------------------------------

GDecimalSpinControl::GDecimalSpinControl(GSettingsSession& session, const GControlTableEntry* table)
    : GSpinEditControl(new GValue307RangeBinding(session), table)
{
    // Replaces the limits set by the base constructor, which has already run at this point.
    maximum_ = rangeBinding().rangeMax();
    minimum_ = rangeBinding().rangeMin();
    step_ = rangeBinding().rangeStep();
}

char GDecimalSpinControl::decimalSeparator()
{
    // Just the first character of the setting is used; an empty setting falls back to a point.
    std::array<char, 8> buffer{};
    GetProfileStringA("intl", "sDecimal", ".", buffer.data(), static_cast<DWORD>(buffer.size()));
    return buffer[0] != 0 ? buffer[0] : '.';
}

// Writes hundredths with two decimals: 150 gives "1.50". Dividing a negative value directly would
// lose the sign of small ones, since -5 / 100 is 0; with the sign taken out first, -5 gives
// "-0.05".
RWCString GDecimalSpinControl::format(std::int16_t value, char separator)
{
    // The sign once, for the whole value.
    const int magnitude = value < 0 ? -static_cast<int>(value) : value;
    char text[16];
    std::snprintf(text, sizeof text, "%s%d%c%02d", value < 0 ? "-" : "", magnitude / 100, separator,
                  magnitude % 100);
    return RWCString(text);
}

// Turns text into hundredths without floating point, ignoring blanks at both ends. "1.256" gives
// 100 + 25 + 1 = 126, and ".5" gives 50. Refused text, such as a lone sign, a second separator or
// a letter, returns `current`, so the caller can store the result either way.
GNumberField::Result GDecimalSpinControl::parse(const RWCString& text, char separator, std::int16_t minimum,
                                                std::int16_t maximum, std::int16_t current)
{
    using Reading = GNumberField::Reading;
    const std::string s(text.data(), text.length());
    std::size_t at = s.find_first_not_of(" \t"), end = s.find_last_not_of(" \t");
    if (at == std::string::npos)
        return {Reading::refused, current};
    ++end;
    bool negative = false;
    if (s[at] == '+' || s[at] == '-')
        negative = s[at++] == '-';
    // Whole part, then hundredths; a third decimal rounds, more only push
    // nothing. A huge whole part is still outside the range, on its side.
    std::int64_t whole = 0;
    int hundredths = 0, decimals = 0, digits = 0;
    bool fraction = false, roundUp = false;
    for (; at < end; ++at) {
        const char c = s[at];
        if (c == separator && !fraction) {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9')
            return {Reading::refused, current};
        ++digits;
        // The cap keeps long digit runs from overflowing: 2^40 times 10 here, or times 100 below,
        // still fits in 64 bits.
        if (!fraction)
            whole = std::min<std::int64_t>(whole * 10 + (c - '0'), std::int64_t{1} << 40);
        else if (decimals < 2)
            hundredths += (c - '0') * (decimals++ == 0 ? 10 : 1);
        else if (decimals++ == 2)
            roundUp = c >= '5';
    }
    if (digits == 0)
        return {Reading::refused, current};
    // The rounding is added to the whole magnitude, so it carries: "2.999" gives 200 + 99 + 1 =
    // 300. The sign comes afterwards, so negative values round away from zero.
    const std::int64_t magnitude = whole * 100 + hundredths + (roundUp ? 1 : 0);
    return GNumberField::held(negative ? -magnitude : magnitude, minimum, maximum);
}

void GDecimalSpinControl::init()
{
    SendDlgItemMessageW(window(), controlId(1), UDM_SETRANGE, 0,
                        static_cast<LPARAM>(MAKELONG(static_cast<WORD>(maximum_), static_cast<WORD>(minimum_))));
    SendDlgItemMessageW(window(), controlId(0), EM_LIMITTEXT, textLimit, 0);
}

void GDecimalSpinControl::load(bool force)
{
    if (!force && !rangeBinding().isChanged())
        return;
    const RWCString text = format(rangeBinding().value(), decimalSeparator());
    setItemTextIfChanged(window(), controlId(0), RWWString(text.data(), RWWString::multiByte));
    // The arrows stand where the edit does, not at a count of their own.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETPOS, 0, rangeBinding().value());
}

// Unlike the whole-number control, empty text is not skipped here: parse() refuses it and hands
// back the present value.
void GDecimalSpinControl::store()
{
    // As the whole-number fields: a value outside the range is held to it,
    // anything else keeps the memory there was, and either is said.
    std::array<char16_t, textLimit + 1> buffer{};
    GetDlgItemTextW(window(), controlId(0), buffer.data(), static_cast<INT>(buffer.size()));
    const RWCString text = RWWString(buffer.data()).toMultiByte();
    const char separator = decimalSeparator();
    const GNumberField::Result read = parse(text, separator, minimum_, maximum_, rangeBinding().value());
    rangeBinding().setValue(static_cast<std::int16_t>(read.value));
    const auto shown = [separator](std::int32_t hundredths) {
        const RWCString t = format(static_cast<std::int16_t>(hundredths), separator);
        return std::u16string(t.data(), t.data() + t.length());
    };
    GNumberField::tell(window(), read.reading, GNumberField::memoryNameId, shown(minimum_), shown(maximum_),
                       shown(read.value), GNumberField::decimalRefusedTextId);
}

// Moves by one step and wraps at the ends: with limits 100 to 250 and step 100, 200 goes up to
// 100. A delta of 0 counts as down.
void GDecimalSpinControl::step(int delta)
{
    // Typed text is taken in first, so the step starts from what the edit shows and not from an
    // older value.
    store();
    // Worked out as int, so that passing a limit near the 16-bit edge is seen before the value is
    // narrowed.
    int next = rangeBinding().value() + (delta < 1 ? -step_ : step_);
    if (next < minimum_)
        next = maximum_;
    else if (next > maximum_)
        next = minimum_;
    rangeBinding().setValue(static_cast<std::int16_t>(next));
}

// ---- GDependentCheckPair --------------------------------------------------------------------

GDependentCheckPair::GDependentCheckPair(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GValue239Binding(session), table)
{
}

bool GDependentCheckPair::isChecked(int n)
{
    return IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED;
}

void GDependentCheckPair::check(int n, bool on)
{
    CheckDlgButton(window(), controlId(n), on ? BST_CHECKED : BST_UNCHECKED);
}

// Shows both boxes and decides whether the second may be used. It is hidden when defaults441() is
// 0. With defaults519() set and value925() below 32 it is enabled only while the main box is on;
// otherwise it can be used on its own.
void GDependentCheckPair::load(bool force)
{
    GValue239Binding& b = mainBinding();
    if (!force && !b.isChanged())
        return;
    const bool main = b.value() == 1;
    check(0, main);
    if (b.defaults441() == 0) {
        showItem(1, false);
        return;
    }
    showItem(1, true);
    std::int16_t d = b.dependentValue();
    const bool low925 = b.value925() < 32;
    // This writes to the binding, not just the window: a dependent value left from when the main
    // box was on is cleared in the setting too.
    if (!main && low925) {
        b.setDependentValue(0);
        d = 0;
    }
    if (b.defaults519() != 0 && low925) {
        enableItem(1, main);
        check(1, main && d != 0);
    } else {
        enableItem(1, true);
        check(1, d != 0);
    }
}

void GDependentCheckPair::updateState()
{
    setState(mainBinding().state());
}

int GDependentCheckPair::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return 0;
    GValue239Binding& b = mainBinding();
    if (LOWORD(wParam) == controlId(0)) {
        const bool main = isChecked(0);
        b.setValue(main ? 1 : 0);
        // Turning the main box on can switch the dependent value on with it. Otherwise, with
        // defaults519() at 0, the second box's present tick is stored; with it set, the dependent
        // value is left as it is here.
        if (main && b.value928())
            b.setDependentValue(1);
        else if (b.defaults519() == 0)
            b.setDependentValue(isChecked(1) ? 1 : 0);
        return 1;
    }
    if (LOWORD(wParam) == controlId(1)) {
        // False just when defaults519() is set, the main value is not 1 and value925() is 31 or
        // less. That is the case in which load() disables the second box, so a tick is then stored
        // as 0.
        const bool follow = (b.defaults519() != 0 && b.value() == 1) || b.value925() > 31 || b.defaults519() == 0;
        b.setDependentValue(follow && isChecked(1) ? 1 : 0);
        return 1;
    }
    return 0;
}

// ---- GUpdateFromPrinterButton ---------------------------------------------------------------

GUpdateFromPrinterButton::GUpdateFromPrinterButton(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GPrinterQueryBinding(session), table)
{
}

void GUpdateFromPrinterButton::updateState()
{
    const std::int16_t state = queryBinding().state();
    // The general state goes first; value313() then narrows it, and just for state 0, so it does
    // not override another state.
    setState(state);
    if (state == 0)
        enableItem(0, queryBinding().value313() != 0);
}

int GUpdateFromPrinterButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED)
        return 0;
    // An answer of 0 ends without a message. Any other is reported in a message box, with a text
    // of its own for 8 and a shared one for the rest.
    const std::uint16_t answer = queryBinding().query();
    if (answer == 0)
        return 1;
    RWWString text;
    RWWString caption;
    loadResourceString(answer == 8 ? 11059 : 11058, text);
    loadResourceString(11909, caption);
    showMessageBox(window(), text.data(), caption.data(), MB_ICONHAND);
    return 0;
}
