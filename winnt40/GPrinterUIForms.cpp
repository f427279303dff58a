// The spooler's forms as the UI object's paper sizes: codes, the custom-size
// limits, form-to-tray assignments and the forms the driver installs.
#include "GPrinterUI.h"

#include "GAttributeComposite.h"
#include "GChildWalk.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GCustomMedium.h"
#include "GDevMode.h"
#include "GFormToTrayDatabase.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GObjectIterator.h"
#include "GPaperSizeCode.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GSettingKeys.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"

#include "winshim/control.h"
#include "winshim/kernel.h"
#include "winshim/spooler.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A tenth of a millimetre per side. One dot at 600 dpi is about 42 of these units, so a size
// rounded to whole dots still matches its form.
constexpr std::int32_t matchTolerance = 100; // thousandths of a millimetre
constexpr std::uint16_t defaultResolution = 600;
// A copy: lookups take keys by reference.
constexpr std::uint32_t sizeEntryKey = GCustomMediaSize::listEntryKey;

// A null object, a missing key and an entry of another type all give the fallback, so callers need
// no checks of their own.
std::int16_t numberIn(const GObject* in, std::uint32_t key, std::int16_t fallback)
{
    const auto* v = in ? dynamic_cast<const GValueAttribute*>(in->findByKey(key)) : nullptr;
    return v ? v->value() : fallback;
}

// Dots to thousandths of a millimetre; -1 when it cannot be converted.
std::int32_t micrometres(std::int32_t dots, std::int32_t dpi)
{
    // MulDiv keeps a 64-bit product and rounds to nearest: 4960 dots at 600 dpi give 209973. It
    // also answers -1 when the result overflows, so one test for a negative value covers both
    // failures.
    return dpi > 0 ? MulDiv(dots, 25400, dpi) : -1;
}

// A limit medium's size in thousandths of a millimetre; -1 where none.
struct LimitSize {
    std::int32_t width = -1;
    std::int32_t height = -1;
};

// The media list holds the limit media at 0 and 90 degrees and at the
// printer's resolutions only. A half turn has the sides of no turn; at a
// resolution the list lacks (or none), the limit medium of any resolution
// at that angle counts, with its own resolutions.
LimitSize limitSize(const GMediaPool* pool, std::int16_t code, std::int32_t angle, std::uint16_t xres,
                    std::uint16_t yres)
{
    LimitSize size;
    if (!pool)
        return size;
    // Brings the angle into 0 to 359, negative ones included: -90 % 360 is -90, plus 360 is 270.
    const std::int32_t turn = ((angle % 360) + 360) % 360;
    // The exact angle is tried first, then the angle without its half turn: 270 falls back to 90
    // and 180 to 0.
    for (const std::int32_t at : {turn, turn % 180}) {
        if (const GMedia* m = xres > 0 && yres > 0 ? pool->findBySizeCode(code, at, xres) : nullptr) {
            size.width = micrometres(m->size().x(), xres);
            size.height = micrometres(m->size().y(), yres);
            return size;
        }
    }
    // The angle is the outer loop, so a medium at the exact angle wins over a half-turn one
    // whatever their resolutions. The dots are converted with the medium's own resolutions, since
    // the requested ones do not describe it.
    for (const std::int32_t at : {turn, turn % 180}) {
        for (int i = 0, n = pool->entries(); i < n; ++i) {
            const auto* m = dynamic_cast<const GMedia*>(pool->at(static_cast<std::uint32_t>(i)));
            if (m && m->sizeCode() == code && m->orientation() == at) {
                size.width = micrometres(m->size().x(), m->xResolution());
                size.height = micrometres(m->size().y(), m->yResolution());
                return size;
            }
        }
    }
    return size;
}

bool near(std::int32_t a, std::int32_t b)
{
    // Negative values mean "not convertible" and must be refused first, or two unknown sides of -1
    // would count as equal. 209973 matches 210000, being 27 apart; 215900 does not.
    return a >= 0 && b >= 0 && std::abs(a - b) <= matchTolerance;
}

// Forms are compared with the medium's sides in either order: the
// orientation a media list stores its upright papers in is its own.
bool formMatchesMedium(const GPrinterUI::SpoolerForm& form, const GMedia& medium)
{
    const std::int32_t w = micrometres(medium.size().x(), medium.xResolution());
    const std::int32_t h = micrometres(medium.size().y(), medium.yResolution());
    return (near(form.width, w) && near(form.height, h)) || (near(form.width, h) && near(form.height, w));
}

// Unlike formMatchesMedium, the order of the sides counts here: a form of 100000 by 200000 does
// not match a size of 200000 by 100000. The cap at 0x7FFFFFFF keeps a huge unsigned side from
// turning negative in the cast.
bool formMatchesSize(const GPrinterUI::SpoolerForm& form, const GCustomMediaSize& size)
{
    const GCustomMediaSize::Size s = size.sizeIn(GCustomMediaSize::micrometre);
    const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(s.width, 0x7FFFFFFF));
    const auto h = static_cast<std::int32_t>(std::min<std::uint32_t>(s.height, 0x7FFFFFFF));
    return near(form.width, w) && near(form.height, h);
}

RWCString narrow(const std::u16string& text)
{
    RWCString out;
    static_cast<void>(toNarrowString(RWWString(text), out));
    return out;
}

std::u16string wide(const RWCString& text)
{
    RWWString out;
    static_cast<void>(toWideString(text, out));
    return out.str();
}

} // namespace

// Gives the caller a copy of its own. The methods here take keptSpoolerForms() instead, which
// shares the list.
std::vector<GPrinterUI::SpoolerForm> GPrinterUI::spoolerForms()
{
    return *keptSpoolerForms();
}

namespace {

// Whether the records name exactly the kept forms.
bool sameForms(const std::vector<GPrinterUI::SpoolerForm>& kept, const FORM_INFO_1W* records, std::size_t n)
{
    if (kept.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const GPrinterUI::SpoolerForm& f = kept[i];
        if (f.flags != records[i].Flags || f.width != records[i].Size.cx || f.height != records[i].Size.cy)
            return false;
        const LPCWSTR name = records[i].pName;
        // A record without a name was kept with an empty one, so it equals only an empty kept
        // name.
        if (!name) {
            if (!f.name.empty())
                return false;
            continue;
        }
        // The record's length is unknown, so it is read only as far as it agrees with the kept
        // name. A shorter record stops at its terminator, which differs from the kept character.
        std::size_t k = 0;
        for (; k < f.name.size(); ++k)
            if (name[k] != f.name[k])
                return false;
        // The record must end where the kept name does: a kept "A4" agrees with "A4 Small" for two
        // characters and is refused here.
        if (name[k] != 0)
            return false;
    }
    return true;
}

} // namespace

// Gives the form list as a shared snapshot that is replaced, not changed, when the spooler's list
// differs. Callers must keep the returned pointer in a local for as long as they use references
// into the list, because a later read may put another list in keptForms_. Failure gives an empty
// list and leaves keptForms_ as it was.
GPrinterUI::SpoolerFormList GPrinterUI::keptSpoolerForms()
{
    // Every DEVMODE merge and capability query reads the form list, some
    // twice; a list read again is compared with the kept one rather than
    // copied, form name by form name.
    static const SpoolerFormList none = std::make_shared<const std::vector<SpoolerForm>>();
    // While the forms are held, the spooler is not asked at all. Code that changes a form must
    // therefore clear formsHeld_ or later reads will show the old list.
    if (formsHeld_ && keptForms_)
        return keptForms_;
    HANDLE printer = printerHandle();
    DWORD needed = 0;
    DWORD count = 0;
    // Into the room the last list took, asked again only when it grew.
    // Pointer-aligned, since the records hold pointers.
    std::vector<std::uintptr_t>& block = formBlock_;
    auto room = [&block] { return static_cast<DWORD>(block.size() * sizeof(std::uintptr_t)); };
    // On first use the block is empty, so this call fails with ERROR_INSUFFICIENT_BUFFER and only
    // reports the room needed. Any other error ends the read.
    if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(block.data()), room(), &needed, &count)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
            return none;
        // Rounds the bytes up to whole pointer-sized elements: with 8-byte pointers, 1001 bytes
        // take (1001 + 7) / 8 = 126 elements, which is 1008 bytes.
        block.assign((needed + sizeof(std::uintptr_t) - 1) / sizeof(std::uintptr_t), 0);
        if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(block.data()), room(), &needed, &count))
            return none;
    }
    if (needed == 0)
        return none;
    auto* bytes = reinterpret_cast<LPBYTE>(block.data());
    // The names share the block with the records, so this is an upper bound on the records. It
    // keeps a larger count from taking the loop past the data.
    const std::size_t fit = needed / sizeof(FORM_INFO_1W);
    const auto* records = reinterpret_cast<const FORM_INFO_1W*>(bytes);
    const std::size_t n = std::min<std::size_t>(count, fit);
    // Set only after a successful read and only while a hold is open; outside one it stays false
    // and the next call asks the spooler again.
    formsHeld_ = formHolds_ > 0;
    if (keptForms_ && sameForms(*keptForms_, records, n))
        return keptForms_;
    auto forms = std::make_shared<std::vector<SpoolerForm>>();
    forms->reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        SpoolerForm f;
        f.flags = records[i].Flags;
        if (records[i].pName)
            f.name = records[i].pName;
        f.width = records[i].Size.cx;
        f.height = records[i].Size.cy;
        forms->push_back(std::move(f));
    }
    // Only the pointer is replaced, so a caller still walking the previous list keeps it intact.
    keptForms_ = std::move(forms);
    return keptForms_;
}

// Compares the form's sides, as they lie at this angle, with the smallest and largest custom
// media. A zero check accepts any form. While holdFormLimits_ is set, the limits found for one
// form serve the next ones.
std::int32_t GPrinterUI::formFitsLimits(const SpoolerForm& form, std::uint16_t xres, std::uint16_t yres,
                                        std::int32_t angle, std::int32_t check)
{
    if (!check)
        return 1;
    // A walk holding the limits holds the media list too: finding it reads
    // two settings, and it does not change during the walk.
    const FormLimits* held = formLimits_ ? &*formLimits_ : nullptr;
    const GMediaPool* pool = holdFormLimits_ && held ? static_cast<const GMediaPool*>(held->pool) : mediaList();
    // The limits are looked up at the given angle, so the form's sides are swapped to match:
    // 210000 by 297000 at 90 degrees is tested as 297000 wide and 210000 high.
    const bool turned = angle == 90 || angle == 270;
    const std::int32_t w = turned ? form.height : form.width;
    const std::int32_t h = turned ? form.width : form.height;
    LimitSize lo;
    LimitSize hi;
    // Held limits count only for the same pool, angle and both resolutions. Any other combination
    // is looked up afresh and takes their place.
    if (holdFormLimits_ && held && held->pool == pool && held->angle == angle && held->xres == xres &&
        held->yres == yres) {
        lo = {held->low[0], held->low[1]};
        hi = {held->high[0], held->high[1]};
    } else {
        lo = limitSize(pool, GPaperSizeCode::minimumCustom, angle, xres, yres);
        hi = limitSize(pool, GPaperSizeCode::maximumCustom, angle, xres, yres);
        if (holdFormLimits_)
            formLimits_ = FormLimits{pool, angle, xres, yres, {lo.width, lo.height}, {hi.width, hi.height}};
    }
    // The limits themselves are allowed sizes. A side of -1 is unknown and sets no limit, so
    // without limit media every form passes.
    if ((lo.width >= 0 && w < lo.width) || (lo.height >= 0 && h < lo.height))
        return 0;
    if ((hi.width >= 0 && w > hi.width) || (hi.height >= 0 && h > hi.height))
        return 0;
    return 1;
}

// For a single question: the device group is restored afresh on each call. A loop over forms
// should use the other overload and pass the same optional each time, so the group is restored
// once.
std::int32_t GPrinterUI::isFormUsable(const std::vector<SpoolerForm>& forms, std::size_t i, std::uint16_t xres,
                                      std::uint16_t yres, std::int32_t angle, std::int32_t checkLimits)
{
    std::optional<std::shared_ptr<const GAttributeComposite>> device;
    return isFormUsable(forms, i, xres, yres, angle, checkLimits, device);
}

// A form is usable when it fits the limits, has a driver code and, if the form-to-tray table holds
// assignments, is assigned to a tray. The index i is zero-based.
std::int32_t GPrinterUI::isFormUsable(const std::vector<SpoolerForm>& forms, std::size_t i, std::uint16_t xres,
                                      std::uint16_t yres, std::int32_t angle, std::int32_t checkLimits,
                                      std::optional<std::shared_ptr<const GAttributeComposite>>& restored)
{
    if (i >= forms.size() || i >= maxFormIndex)
        return 0;
    if (!formFitsLimits(forms[i], xres, yres, angle, checkLimits))
        return 0;
    // An empty optional means not read yet; one holding a null pointer means read and not found.
    // Keeping the two apart stops a missing group from being read again for each form.
    if (!restored)
        restored.emplace(storedGroup(SettingKey::deviceGroup));
    const std::shared_ptr<const GAttributeComposite>& device = *restored;
    const auto* db = device
                         ? dynamic_cast<const GFormToTrayDatabase*>(device->findByKey(SettingKey::formToTray))
                         : nullptr;
    // An empty table restricts nothing; only once it holds an assignment must a form appear in it.
    const bool assigned = db && db->hasAssignments();
    if (forms[i].flags == FORM_BUILTIN) {
        // A built-in form's 1-based place in the list serves as its system paper code, hence i +
        // 1. One the driver has no mapping for is not usable.
        const GResourceMapping* m =
            paperSizeMappings() ? paperSizeMappings()->findBySystemId(static_cast<std::uint16_t>(i + 1)) : nullptr;
        return m && (!assigned || db->isFormAssigned(m->driverId())) ? 1 : 0;
    }
    return !assigned || db->isFormAssigned(static_cast<std::int16_t>(0x4000 + i)) ? 1 : 0;
}

// The code is the form's 1-based place in the spooler's list, and the one resolution stands for
// both axes. Only the size limits are tested here, not the tray assignments that isFormUsable
// looks at.
std::int32_t GPrinterUI::isPaperAvailable(std::int32_t orientation, std::uint16_t resolution,
                                          std::int32_t checkLimits, std::uint16_t code)
{
    // Zero must be refused before the list is indexed with code - 1.
    if (code == 0 || code > maxFormIndex)
        return 0;
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    if (code > forms.size())
        return 0;
    return formFitsLimits(forms[code - 1u], resolution, resolution, orientation, checkLimits);
}

std::int32_t GPrinterUI::driverPaperCode(std::uint16_t code, std::int16_t& codeOut)
{
    if (code == 0 || code > maxFormIndex)
        return 0;
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    if (code > forms.size())
        return 0;
    // Built-in forms have mapped driver codes; other forms have none, so theirs is made from their
    // place: form 120 gets formCodeBase + 120.
    if (forms[code - 1u].flags == FORM_BUILTIN)
        return GDriverInstance::driverPaperCode(code, codeOut);
    codeOut = static_cast<std::int16_t>(code + formCodeBase);
    return 1;
}

// The way back from driverPaperCode, in three steps: a custom code gives its place by subtraction,
// then the base class's mapping is asked, and last a form of the same measurements is looked for.
// codeOut is written only on success.
std::int32_t GPrinterUI::systemPaperCode(std::int16_t code, std::uint16_t& codeOut)
{
    if (code >= GPaperSizeCode::firstCustom) {
        // The place is not compared with the current number of forms, so it may name a form that
        // is gone. mediumForFormIndex makes that test itself.
        const auto index = static_cast<std::uint16_t>(code - formCodeBase);
        if (index > maxFormIndex)
            return 0;
        codeOut = index;
        return 1;
    }
    // A mapping to 0 names no system form, so it is treated like no mapping and the search by size
    // follows.
    if (std::uint16_t mapped = 0; GDriverInstance::systemPaperCode(code, mapped) && mapped != 0) {
        codeOut = mapped;
        return 1;
    }
    std::int32_t angle = 0;
    std::uint16_t x = defaultResolution;
    // The medium is looked up as the DEVMODE has it: orientation 1 is portrait and gives 0
    // degrees, any other value 90. Without a DEVMODE, 0 degrees and the default resolution are
    // used.
    if (GNT40DevMode* dm = devModeObject()) {
        angle = dm->field16(GDevModeView::offOrientation) == 1 ? 0 : 90;
        if (dm->xResolution() > 0)
            x = static_cast<std::uint16_t>(dm->xResolution());
    }
    const GMediaPool* pool = mediaList();
    const GMedia* medium = pool ? pool->findBySizeCode(code, angle, x) : nullptr;
    if (!medium)
        return 0;
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    // Built-in forms are passed over, and the first of the others that fits in the spooler's order
    // is taken.
    for (std::size_t i = 0; i < forms.size() && i < maxFormIndex; ++i)
        if (forms[i].flags != FORM_BUILTIN && formMatchesMedium(forms[i], *medium)) {
            codeOut = static_cast<std::uint16_t>(i + 1);
            return 1;
        }
    return 0;
}

// Appends to the list without emptying it, so callers clear it first or the forms would appear
// twice.
std::int32_t GPrinterUI::collectUserForms(GObject* list)
{
    if (!list)
        return 0;
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < forms.size() && i < maxFormIndex; ++i) {
        const SpoolerForm& f = forms[i];
        if (f.flags == FORM_BUILTIN)
            continue;
        // The shorter side becomes the width: a form of 297000 by 210000 is listed as 210000 by
        // 297000. Negative sides become 0 before the unsigned cast, which would otherwise make
        // them huge.
        const auto w = static_cast<std::uint32_t>(std::max<LONG>(0, std::min(f.width, f.height)));
        const auto h = static_cast<std::uint32_t>(std::max<LONG>(0, std::max(f.width, f.height)));
        // The code counts the built-in forms too, as it is the place in the whole list. A form
        // that moves in that list gets another code, so entries collected earlier may carry
        // outdated ones.
        list->append(new GCustomMediaSize(static_cast<std::int16_t>(formCodeBase + i + 1), narrow(f.name),
                                          GCustomMediaSize::micrometre, w, h,
                                          sizeEntryKey));
        ++count;
    }
    return count;
}

std::int32_t GPrinterUI::syncUserForms(GAttributeComposite* settings)
{
    // Settings without a composite list are left as they are; the list is not created here.
    GObject* list = settings ? settings->findByKey(SettingKey::customPaperSizes) : nullptr;
    if (!list || !list->isComposite())
        return 0;
    list->clear();
    return collectUserForms(list);
}

// Adds the form, or overwrites one of the same name if update is 1. Returns 1 only when the
// spooler took the form and the change was committed; an existing name with update 0, or a
// built-in form's name, gives 0.
std::int32_t GPrinterUI::addOrUpdateForm(HANDLE printer, const GCustomMediaSize& size, DWORD flags,
                                         std::int32_t update)
{
    std::u16string name = wide(size.name());
    const GCustomMediaSize::Size s = size.sizeIn(GCustomMediaSize::micrometre);
    FORM_INFO_1W form{};
    form.Flags = flags;
    form.pName = name.data();
    form.Size.cx = static_cast<LONG>(std::min<std::uint32_t>(s.width, 0x7FFFFFFF));
    form.Size.cy = static_cast<LONG>(std::min<std::uint32_t>(s.height, 0x7FFFFFFF));
    // The printable area is the whole sheet; the form carries no margins.
    form.ImageableArea = RECTL{0, 0, form.Size.cx, form.Size.cy};
    // The form list is every printer's: it is read, decided on and written
    // under the state lock, as one change, so a run on another printer
    // saving the same form meanwhile neither fails this one nor is undone.
    winshim::StateHold hold;
    if (!hold.held())
        return 0;
    // A list held from before the lock could be out of date, so the decision below needs a fresh
    // read.
    formsHeld_ = false;
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    const auto existing = std::find_if(forms.begin(), forms.end(),
                                       [&name](const SpoolerForm& f) { return f.name == name; });
    BOOL stored = FALSE;
    if (existing != forms.end()) {
        if (update != 1 || existing->flags == FORM_BUILTIN)
            return 0;
        // An update changes the size, not the kind: a FORM_PRINTER form stays one even when the
        // caller passes FORM_USER.
        form.Flags = existing->flags;
        stored = SetFormW(printer, name.data(), 1, reinterpret_cast<LPBYTE>(&form));
    } else {
        stored = AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
    }
    // The read above may have set the hold again, with the list as it was before the write.
    formsHeld_ = false;
    if (!stored) {
        hold.discard();
        return 0;
    }
    return hold.commit() ? 1 : 0;
}

std::int32_t GPrinterUI::addOrUpdateFormForMedium(HANDLE printer, const GMedia& medium, const std::u16string& name,
                                                  std::int32_t update)
{
    const std::int32_t w = micrometres(medium.size().x(), medium.xResolution());
    const std::int32_t h = micrometres(medium.size().y(), medium.yResolution());
    // micrometres gives -1 for a medium without a resolution, which the unsigned casts below would
    // turn into an enormous size.
    if (w < 0 || h < 0)
        return 0;
    // The id is 0 because addOrUpdateForm reads only the name and the measurements.
    const GCustomMediaSize size(0, narrow(name), GCustomMediaSize::micrometre, static_cast<std::uint32_t>(w),
                                static_cast<std::uint32_t>(h), sizeEntryKey);
    return addOrUpdateForm(printer, size, FORM_PRINTER, update);
}

// Saves the size as a user form, gives it the code of its place in the spooler's list and puts it
// in the given list instead of an entry of the same name. A result of 1 says the form was stored;
// the size joins the list only if a usable place was found.
std::int32_t GPrinterUI::addCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t)
{
    if (!size || !list)
        return 0;
    // The form's place in the list is read under the same lock as it is saved.
    winshim::StateHold hold;
    const std::int32_t result = addOrUpdateForm(printerHandle(), *size, FORM_USER, 1);
    if (!result || !hold.commit())
        return 0;
    const std::u16string name = wide(size->name());
    // addOrUpdateForm cleared formsHeld_, so this read includes the form just saved.
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    std::size_t match = 0; // 1-based; 0 none
    // Searched from the end, so of several forms with this name the last one counts.
    for (std::size_t i = forms.size(); i > 0; --i)
        if (forms[i - 1].name == name) {
            match = i;
            break;
        }
    // A match at the first form is not taken: built-in forms come first.
    if (match > 1 && match <= maxFormIndex) {
        // match is 1-based already, so there is no + 1 here as there is in collectUserForms.
        size->setId(static_cast<std::int16_t>(formCodeBase + match));
        GObject* same = nullptr;
        // Returning false ends the walk. The entry is only noted here and removed afterwards, so
        // the list does not change while it is being walked.
        forEachCompositeChild(list, [&](GObject* child) {
            const auto* entry = dynamic_cast<const GCustomMediaSize*>(child);
            if (entry && entry != size && entry->name() == size->name()) {
                same = child;
                return false;
            }
            return true;
        });
        if (same)
            delete list->remove(same);
        list->append(size);
    }
    return result;
}

// The list is touched only after the spooler has deleted the form, so a refusal leaves it
// unchanged. It is then rebuilt whole, because the forms behind the deleted one have moved up and
// their codes with them.
std::int32_t GPrinterUI::removeCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t)
{
    if (!size || !list)
        return 0;
    // The name is taken before the list is cleared, since size may be one of its entries; size is
    // not used after that.
    std::u16string name = wide(size->name());
    formsHeld_ = false;
    if (!DeleteFormW(printerHandle(), name.data()))
        return 0;
    list->clear();
    collectUserForms(list);
    return 1;
}

// The new size is used after the list has been cleared and refilled, so it must not be an entry of
// that list; the same object for old and new is refused.
std::int32_t GPrinterUI::replaceCustomPaperSize(GCustomMediaSize* old, GCustomMediaSize* size, GObject* list)
{
    if (!old || !size || !list || old == size)
        return 0;
    // The form list is every printer's: the old form's delete and the new
    // one's add are written as one change, so no run on another printer
    // reads the list without the size, and a refused add keeps the old form.
    winshim::StateHold hold;
    if (!hold.held() || !removeCustomPaperSize(old, list, 0))
        return 0;
    if (addCustomPaperSize(size, list, 0) && hold.commit())
        return 1;
    // By now the list has been rebuilt without the old form. Once the change is discarded, the
    // forms are read again, not taken from a held list, and the old entry returns.
    hold.discard();
    formsHeld_ = false;
    list->clear();
    collectUserForms(list);
    return 0;
}

// Reports the forms that fit the limits and the tray assignments in the given settings.
// checkLimits is a number carried in a pointer, not an address; callback must be a FormCallback or
// null.
std::int32_t GPrinterUI::enumerateSupportedForms(void* callback, void* user, void* checkLimits, void* settings)
{
    auto report = reinterpret_cast<FormCallback>(callback);
    const auto* s = static_cast<const GAttributeComposite*>(settings);
    const GObject* resolution = s ? s->findByKey(SettingKey::resolution) : nullptr;
    // A missing resolution becomes 0, for which limitSize takes a limit medium of any resolution.
    const auto x = static_cast<std::uint16_t>(numberIn(resolution, 323, 0));
    const auto y = static_cast<std::uint16_t>(numberIn(resolution, 324, 0));
    const std::int32_t angle = numberIn(s, SettingKey::orientation, 0);
    const GObject* device = s ? s->findByKey(SettingKey::deviceGroup) : nullptr;
    const auto* db = device
                         ? dynamic_cast<const GFormToTrayDatabase*>(device->findByKey(SettingKey::formToTray))
                         : nullptr;
    const bool assigned = db && db->hasAssignments();
    const auto limits = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(checkLimits));
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < forms.size() && i < maxFormIndex; ++i) {
        if (!formFitsLimits(forms[i], x, y, angle, limits))
            continue;
        std::int16_t code = 0;
        if (forms[i].flags == FORM_BUILTIN) {
            const GResourceMapping* m = paperSizeMappings()
                                            ? paperSizeMappings()->findBySystemId(static_cast<std::uint16_t>(i + 1))
                                            : nullptr;
            if (!m || m->systemId() == 0 || (assigned && !db->isFormAssigned(m->driverId())))
                continue;
            code = m->driverId();
        } else {
            code = static_cast<std::int16_t>(formCodeBase + i + 1);
            if (assigned && !db->isFormAssigned(code))
                continue;
        }
        // Counted before the report, so the callback sees numbers from 1, and a form at which it
        // stops is still in the result. With no callback the forms are just counted.
        ++count;
        if (report && report(count, code, forms[i].name, user) != 1)
            break;
    }
    return count;
}

// Like enumerateSupportedForms, but with no limits and no tray assignments: a built-in form needs
// only a mapping with a system code.
std::int32_t GPrinterUI::enumerateForms(void* callback, void* user, void*)
{
    auto report = reinterpret_cast<FormCallback>(callback);
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < forms.size() && i < maxFormIndex; ++i) {
        std::int16_t code = 0;
        if (forms[i].flags == FORM_BUILTIN) {
            const GResourceMapping* m = paperSizeMappings()
                                            ? paperSizeMappings()->findBySystemId(static_cast<std::uint16_t>(i + 1))
                                            : nullptr;
            if (!m || m->systemId() == 0)
                continue;
            code = m->driverId();
        } else {
            code = static_cast<std::int16_t>(formCodeBase + i + 1);
        }
        ++count;
        if (report && report(count, code, forms[i].name, user) != 1)
            break;
    }
    return count;
}

// Finds the driver's medium for the form at this 1-based place, or makes a custom one of the
// form's size. The result is a new object that the caller must delete; a place outside the list
// gives null.
GMedia* GPrinterUI::mediumForFormIndex(std::int32_t index, std::int32_t orientation, std::uint16_t x,
                                       std::uint16_t y)
{
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    if (index < 1 || static_cast<std::size_t>(index) > forms.size() || static_cast<std::size_t>(index) > maxFormIndex)
        return nullptr;
    const SpoolerForm& form = forms[static_cast<std::size_t>(index) - 1];
    struct Search {
        const SpoolerForm* form;
        GMedia* found;
    } search{&form, nullptr};
    // Captures nothing, so that it converts to a plain function pointer; the form and the result
    // travel through user. It returns 1 to go on and 0 once a medium has matched.
    const auto visit = [](GMedia* medium, GResourceMapping*, std::int32_t, void* user, std::int32_t* hit) -> int {
        auto* s = static_cast<Search*>(user);
        if (medium && formMatchesMedium(*s->form, *medium)) {
            s->found = medium;
            *hit = 1;
            return 0;
        }
        return 1;
    };
    std::int32_t count = 0;
    enumeratePaperSizes(visit, &search, orientation, x, 1, 0, count);
    if (search.found)
        return new GMedia(*search.found);
    // The sides are passed with the shorter one as width, since the orientation is given to
    // makeCustomMedium separately.
    const auto w = static_cast<std::uint32_t>(std::max<LONG>(0, std::min(form.width, form.height)));
    const auto h = static_cast<std::uint32_t>(std::max<LONG>(0, std::max(form.width, form.height)));
    const GCustomMediaSize size(GPaperSizeCode::firstCustom, narrow(form.name), GCustomMediaSize::micrometre, w, h,
                                sizeEntryKey);
    return makeCustomMedium(&size, configuration(), x, y, orientation);
}

// A code that leads to a form is answered for the medium of that form, whose size code may differ
// from the one asked about. A code without a form goes to the base class unchanged.
std::int32_t GPrinterUI::mediaSupportStatus(GAttributeComposite* settings, std::int16_t code,
                                            std::int32_t orientation, std::int16_t x, std::int16_t y)
{
    std::uint16_t form = 0;
    if (!systemPaperCode(code, form))
        return GDriverInstance::mediaSupportStatus(settings, code, orientation, x, y);
    std::unique_ptr<GMedia> medium(mediumForFormIndex(form, orientation, static_cast<std::uint16_t>(x),
                                                      static_cast<std::uint16_t>(y)));
    if (!medium)
        return 0;
    return GDriverInstance::mediaSupportStatus(settings, medium->sizeCode(), orientation, x, y);
}

// Adds forms for the driver's papers that have no system form, then for the custom sizes among the
// configuration's defaults. Both passes compare sizes with the list read here at the start, which
// does not show forms added meanwhile; addOrUpdateForm reads again and refuses a name already
// taken. Returns 1 if at least one form was added.
std::int32_t GPrinterUI::installForms()
{
    const SpoolerFormList kept = keptSpoolerForms();
    const std::vector<SpoolerForm>& forms = *kept;
    std::int32_t angle = 0;
    std::uint16_t x = defaultResolution;
    if (GNT40DevMode* dm = devModeObject()) {
        angle = dm->field16(GDevModeView::offOrientation) == 1 ? 0 : 90;
        if (dm->xResolution() > 0)
            x = static_cast<std::uint16_t>(dm->xResolution());
    }
    // Built-in forms do not count as a match, so a paper of a built-in form's size can still get a
    // form of its own.
    const auto matched = [&forms](const auto& test) {
        return std::any_of(forms.begin(), forms.end(),
                           [&test](const SpoolerForm& f) { return f.flags != FORM_BUILTIN && test(f); });
    };

    struct Install {
        GPrinterUI* ui;
        HMODULE library;
        const decltype(matched)* isMatched;
        std::int32_t added;
    } install{this, nullptr, &matched, 0};
    const std::u16string libraryName = resourceLibraryName().str();
    // Without the library there are no names for the papers, so the first pass adds nothing; the
    // second still runs, as custom sizes carry their own names.
    install.library = libraryName.empty() ? nullptr : LoadLibraryW(libraryName.c_str());
    const auto visit = [](GMedia* medium, GResourceMapping* mapping, std::int32_t, void* user,
                          std::int32_t*) -> int {
        auto* in = static_cast<Install*>(user);
        // A mapping with a system code already has a form. Returning 1 goes on to the next paper.
        if (!medium || !mapping || mapping->systemId() != 0 || !in->library)
            return 1;
        if ((*in->isMatched)([medium](const SpoolerForm& f) { return formMatchesMedium(f, *medium); }))
            return 1;
        WCHAR text[256] = {};
        const INT n = LoadStringW(in->library, static_cast<UINT>(mapping->resourceId()), text, 256);
        if (n <= 0)
            return 1;
        // With update 0 a form of this name is left as it is and not counted.
        if (in->ui->addOrUpdateFormForMedium(in->ui->printerHandle(), *medium, std::u16string(text, static_cast<std::size_t>(n)), 0))
            ++in->added;
        return 1;
    };
    std::int32_t count = 0;
    enumeratePaperSizes(visit, &install, angle, x, 1, 0, count);
    // Freed only after the enumeration, since visit loads the form names from it.
    if (install.library)
        FreeLibrary(install.library);

    const GObject* sizeList = nullptr;
    if (const GObject* config = configuration())
        if (const GObject* group = config->findByKey(SettingKey::defaultSettings))
            sizeList = group->findByKey(SettingKey::customPaperSizes);
    forEachCompositeChild(sizeList, [&](GObject* child) {
        const auto* size = dynamic_cast<const GCustomMediaSize*>(child);
        if (size && !matched([size](const SpoolerForm& f) { return formMatchesSize(f, *size); }) &&
            addOrUpdateForm(printerHandle(), *size, FORM_PRINTER, 0))
            ++install.added;
        return true;
    });
    return install.added > 0 ? 1 : 0;
}
