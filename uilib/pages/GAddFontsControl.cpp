/*
 * Runs the dialog that adds fonts to a free DIMM location of the printer, and fills the lists that
 * tell what failed. init() looks up the location and proposes a title, browse() turns the
 * file-open dialog's answer into names, a directory and a pattern, and OK hands these to the
 * store, which does the work. Both controls read one GAddFontsStore: the first puts the choice in
 * it, the second shows the result lists the add left there. The second has to be given that store
 * before the result dialog runs, or its lists stay empty.
 */
#include "GAddFontsControl.h"

#include "GDialogPage.h"
#include "GUiHelpers.h"

#include "winshim/comdlg.h"
#include "winshim/user.h"

#include <array>
#include <string>

namespace {

// The rows follow the order of Item, which indexes them: browseButton is 2 and names control 7201,
// okButton is 3 and names control 1, which is IDOK. A row moved here needs the same move in Item.
const GControlTableEntry kAddFontsTable[] = {{7204, 626}, {7205, 624}, {7201, 625}, {1, 0xFFFFFFFFu}, {0, 0}};
const GControlTableEntry kResultTable[] = {{7303, 0}, {7306, 0}, {7309, 0}, {1, 0xFFFFFFFFu}, {0, 0}};

enum Item { titleEdit = 0, directoryText = 1, browseButton = 2, okButton = 3 };

// Room for the directory and the names of a multiple choice together. When they do not fit,
// GetOpenFileNameW fails and browse() leaves the earlier choice as it was.
constexpr std::size_t fileBufferSize = 512;
constexpr int titleLimit = 255;
// One past the last DIMM location, 9. It has to stay equal to the constant of the same name in the
// store.
constexpr std::int32_t noLocation = 10;
constexpr const char16_t* allPatterns = u"*.pfm;*.pcm;*.qvd";

RWWString stringOr(std::uint16_t id, const char16_t* fallback)
{
    RWWString text;
    return loadResourceString(id, text) > 0 ? text : RWWString(fallback);
}

} // namespace

// ---- GAddFontsControl -----------------------------------------------------------------

GAddFontsControl::GAddFontsControl(GSettingsSession& session)
    : GOptionControl(new GAddFontsStore(session), kAddFontsTable),
      resultDialog_(std::make_unique<GSubDialog>(7300, session, 0, GDialogPage::noPageHelp))
{
    // This control's own binding is a plain one. The lists reach it through the pointer to the
    // store, so it shows what the add collected without a copy.
    auto* results = new GAddFontsResultControl(session);
    results->setStore(&fontsStore());
    resultDialog_->addControl(results);
}

// Defined here because the header merely declares GSubDialog, and unique_ptr needs the full type
// to delete it.
GAddFontsControl::~GAddFontsControl() = default;

void GAddFontsControl::init()
{
    GAddFontsStore& s = fontsStore();
    // The printer may have changed since the last run: a location taken
    // meanwhile must not receive the new image.
    s.refreshFreeLocation();
    const std::int32_t location = s.nextFreeLocation();
    if (location == noLocation) {
        enableItem(titleEdit, false);
        enableItem(okButton, false);
    } else {
        // Locations 6 to 9 become the digits 1 to 4: for location 6 the digit is '1', and the
        // string looked up first is 13200.
        const std::u16string fallback = u"New Font Dimm " + std::u16string(1, static_cast<char16_t>(u'0' + location - 5));
        s.setTitle(stringOr(static_cast<std::uint16_t>(13194 + location), fallback.c_str()));
    }
    setItemTextIfChanged(window(), controlId(titleEdit), s.title());
}

void GAddFontsControl::browse()
{
    struct Filter {
        std::uint16_t id;
        const char16_t* name;
        const char16_t* pattern;
    };
    const std::array<Filter, 4> filters{{{13105, u"Font files", allPatterns},
                                         {13106, u"PFM files", u"*.pfm"},
                                         {13109, u"PCM files", u"*.pcm"},
                                         {13107, u"Font images", u"*.qvd"}}};
    // The filter is a run of name and pattern pairs, each part ended by a null, with one more null
    // closing the list.
    std::u16string filterText;
    for (const Filter& f : filters) {
        filterText += stringOr(f.id, f.name).str();
        filterText += u'\0';
        filterText += f.pattern;
        filterText += u'\0';
    }
    filterText += u'\0';
    const RWWString title = stringOr(13104, u"Add Fonts");

    std::array<char16_t, fileBufferSize> file{};
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window();
    request.lpstrFilter = filterText.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrInitialDir = directory_.isNull() ? nullptr : directory_.data();
    request.lpstrTitle = title.data();
    request.lpstrDefExt = allPatterns;
    request.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    EnableWindow(window(), FALSE);
    const BOOL chosen = GetOpenFileNameW(&request);
    EnableWindow(window(), TRUE);
    // A cancel or a failure leaves before clearAll(), so the earlier choice survives. The index is
    // checked too because it later picks a row of filters, counted from 1.
    if (chosen != 1 || request.nFilterIndex < 1 || request.nFilterIndex > filters.size())
        return;

    GAddFontsStore& s = fontsStore();
    s.clearAll();
    file.back() = u'\0'; // every scan below ends inside the buffer
    // Where the first file name starts. For the directory C:\fonts it is 9 in both forms: file[8]
    // is a null when several names follow and a backslash when there is a single one.
    const std::size_t offset = request.nFileOffset;
    if (offset == 0 || offset >= file.size())
        return;
    std::vector<RWWString> names;
    if (file[offset - 1] == u'\0') {
        // Several names: the directory, then each name, then an empty one.
        directory_ = RWWString(file.data());
        // Each step passes a name and its null, so a.pfm at 9 leads on to 15.
        for (std::size_t at = offset; at < file.size() && file[at] != u'\0';) {
            RWWString name(file.data() + at);
            at += name.length() + 1;
            names.push_back(name);
        }
    } else {
        directory_ = RWWString(file.data(), offset);
        names.emplace_back(file.data() + offset);
    }
    for (const RWWString& name : names)
        s.addSelectedName(name);

    bool addAtOnce = false;
    if (request.nFilterIndex > 1) {
        pattern_ = RWWString(filters[request.nFilterIndex - 1].pattern);
    } else {
        // Under the mixed filter the first name settles the pattern for the whole choice. Chosen
        // files of another kind do not match it and are passed over by addFiles().
        RWWString first = names.empty() ? RWWString() : names.front();
        first.toLower();
        if (first.contains(u".qvd"))
            pattern_ = RWWString(u"*.qvd");
        else if (first.contains(u".pcm"))
            pattern_ = RWWString(u"*.pcm");
        else
            pattern_ = RWWString(u"*.pfm");
        // A choice of *.pfm waits for the user's own OK, and so does one made under a single-kind
        // filter, where addAtOnce stays false.
        addAtOnce = pattern_ != u"*.pfm";
    }
    setItemTextIfChanged(window(), controlId(directoryText), directory_);
    enableItem(okButton, s.selectedCount() > 0);
    // Queued after the dialog shows the choice, as OK pressed by the user.
    if (addAtOnce)
        PostMessageW(window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window(), IDOK)));
}

void GAddFontsControl::addChosenFiles()
{
    GAddFontsStore& s = fontsStore();
    std::array<char16_t, titleLimit + 1> title{};
    const UINT read = GetDlgItemTextW(window(), controlId(titleEdit), title.data(), static_cast<INT>(title.size()));
    s.setTitle(RWWString(title.data(), read < title.size() ? read : title.size() - 1));
    // The title is set first because converted files take it into their image. The result is 1 or
    // 0, not a count, so the lists are checked too: one bad file among three gives 1 and still
    // opens the result dialog.
    const std::int32_t added = s.addFiles(directory_, pattern_);
    if (added == 0 || !s.resultsEmpty())
        resultDialog_->run(window(), 0);
}

int GAddFontsControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return 0;
    const std::uint16_t id = LOWORD(wParam);
    if (id == controlId(browseButton))
        browse();
    else if (id == controlId(okButton))
        addChosenFiles();
    return 0;
}

// ---- GAddFontsResultControl -------------------------------------------------------------

GAddFontsResultControl::GAddFontsResultControl(GSettingsSession& session)
    : GOptionControl(new GOptionBinding(session), kResultTable)
{
}

void GAddFontsResultControl::init()
{
    for (int n = 0; n < 3; ++n) {
        GListBox& list = lists_[n];
        list.attach(window(), controlId(n));
        list.resetContent();
        std::size_t count = 0;
        if (store_)
            count = n == 0 ? store_->unreadableCount() : n == 1 ? store_->unusableCount() : store_->withoutScreenFontCount();
        // Adds from the last entry to the first: a count of 3 gives 2, 1, 0, and a count of 0 does
        // not enter the loop.
        for (std::size_t i = count; i-- > 0;) {
            list.addString(n == 0   ? store_->unreadableAt(i)
                           : n == 1 ? store_->unusableAt(i)
                                    : store_->withoutScreenFontAt(i));
        }
        enableItem(n, count > 0);
    }
}
