/*
 * Runs the font installer dialog: a list of font images, the fonts of the selected images, and
 * buttons that enable or disable fonts, remove images or open a nested dialog to add fonts. The
 * store holds the data, and both list boxes are rebuilt from it after a change. A list line is
 * matched back to the store by its text: images by title, fonts by face name once the state suffix
 * is cut off. OK commits the store and Cancel reverts it, including files the nested dialog
 * created.
 */
#include "GFontInstallerControl.h"

#include "GAddFontsControl.h"
#include "GDialogPage.h"
#include "GUiHelpers.h"

#include "winshim/user.h"

namespace {

// Item numbers these entries in order: imageList 0 is control 7105 and okButton 5 is control 1,
// which is IDOK. Reordering one means reordering the other.
const GControlTableEntry kInstallerTable[] = {{7105, 620}, {7106, 623}, {7109, 621}, {7107, 622},
                                              {7110, 619}, {1, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu}, {0, 0}};

enum Item { imageList = 0, toggleButton = 1, fontList = 2, removeButton = 3, addButton = 4, okButton = 5 };

void loadOr(std::uint16_t id, RWWString& text)
{
    // When the resource cannot be loaded, text keeps what the caller put there, so callers that
    // need a fallback set it first.
    RWWString loaded;
    if (loadResourceString(id, loaded) > 0)
        text = loaded;
}

constexpr std::uint16_t writeFailedTextId = 13113;
constexpr std::uint16_t installerCaptionId = 13112;

} // namespace

void GFontInstallerControl::commitAndReport()
{
    GFontInstallerStore& store = fontStore();
    store.commit();
    if (store.failedWrites().empty())
        return;
    RWWString text(u"The font changes could not be written to these font images:");
    loadOr(writeFailedTextId, text);
    for (const RWWString& title : store.failedWrites()) {
        text += u"\n";
        text += title;
    }
    RWWString caption(u"Font Installer");
    loadOr(installerCaptionId, caption);
    showMessageBox(window(), text.data(), caption.data(), MB_ICONHAND);
}

GFontInstallerControl::GFontInstallerControl(GSettingsSession& session)
    : GOptionControl(new GFontInstallerStore(session), kInstallerTable),
      addFontsDialog_(std::make_unique<GSubDialog>(7200, session, 0, GDialogPage::noPageHelp)),
      addFonts_(new GAddFontsControl(session))
{
    addFontsDialog_->addControl(addFonts_);
}

GFontInstallerControl::~GFontInstallerControl() = default;

void GFontInstallerControl::init()
{
    // The texts and suffixes must be loaded before reload below, which builds the font lines and
    // the button label from them.
    loadOr(13100, enableText_);
    loadOr(13101, disableText_);
    loadOr(13102, enabledSuffix_);
    loadOr(13103, disabledSuffix_);
    // 10 stands for no free location, as locations run from 0 to 9; there is then nowhere to add a
    // font image.
    if (fontStore().freeLocation() == 10)
        enableItem(addButton, false);
    images_.attach(window(), controlId(imageList));
    fonts_.attach(window(), controlId(fontList));
    enableItem(removeButton, false);
    reload();
    fontStore().commit();
    if (images_.count() == 0)
        enableItem(okButton, false);
}

void GFontInstallerControl::reload()
{
    images_.resetContent();
    GFontInstallerStore& s = fontStore();
    s.load();
    for (std::size_t i = 0; i < s.entryCount(); ++i)
        images_.addString(s.entryAt(i).title());
    // Emptying the box also drops its selection, so the font list and the Remove button have to be
    // brought into line.
    imageSelectionChanged();
}

void GFontInstallerControl::imageSelectionChanged()
{
    enableItem(removeButton, images_.count() > 0 && images_.fetchSelection() > 0);
    fillFontList();
}

void GFontInstallerControl::fillFontList()
{
    fonts_.resetContent();
    GFontInstallerStore& s = fontStore();
    const int selected = images_.fetchSelection();
    // Each entry with a matching title adds its fonts, so two images sharing a title are both
    // shown, and a face present in both is added twice.
    for (int k = selected - 1; k >= 0; --k) {
        RWWString title;
        if (!images_.itemText(images_.selectedIndex(k), title))
            continue;
        // The index is unsigned: the test comes before the decrement, so e runs from entryCount()
        // - 1 down to 0, and an empty store gives no pass.
        for (std::size_t e = s.entryCount(); e-- > 0;) {
            const GFontLocationEntry& entry = s.entryAt(e);
            if (entry.title() != title)
                continue;
            for (std::size_t f = entry.fontCount(); f-- > 0;) {
                RWWString face;
                const std::int32_t enabled = entry.fontAt(f, face);
                fonts_.addString(face + (enabled == 1 ? enabledSuffix_ : disabledSuffix_));
            }
        }
    }
    updateToggle();
}

RWWString GFontInstallerControl::faceOfLine(const RWWString& line) const
{
    // Undoes what fillFontList appended, by length: with a 10-character suffix, a 15-character
    // line gives its first 5 characters. Both suffixes must still be the ones the list was filled
    // with.
    const RWWString& suffix = line.contains(disabledSuffix_) ? disabledSuffix_ : enabledSuffix_;
    if (line.length() < suffix.length())
        return RWWString();
    return line.subString(0, line.length() - suffix.length());
}

void GFontInstallerControl::updateToggle()
{
    RWWString line;
    if (fonts_.count() == 0 || fonts_.fetchSelection() == 0 || !fonts_.itemText(fonts_.selectedIndex(0), line)) {
        enableItem(toggleButton, false);
        return;
    }
    const RWWString face = faceOfLine(line);
    enableItem(toggleButton, true);
    // action_ is the value toggleSelectedFonts passes to setFontEnabled: 1 enables, 0 disables. It
    // falls to 0 as soon as one selected image holds the face enabled. Only the first selected
    // font line is looked at, even when several are selected.
    action_ = 1;
    GFontInstallerStore& s = fontStore();
    const int selected = images_.fetchSelection();
    for (int k = selected - 1; k >= 0 && action_ == 1; --k) {
        RWWString title;
        if (!images_.itemText(images_.selectedIndex(k), title))
            continue;
        for (std::size_t e = s.entryCount(); e-- > 0;) {
            const GFontLocationEntry& entry = s.entryAt(e);
            if (entry.title() == title && entry.containsFont(face) && entry.fontEnabled(face) == 1) {
                action_ = 0;
                break;
            }
        }
    }
    setItemTextIfChanged(window(), controlId(toggleButton), action_ == 1 ? enableText_ : disableText_);
}

void GFontInstallerControl::toggleSelectedFonts()
{
    GFontInstallerStore& s = fontStore();
    const int fontsSelected = fonts_.fetchSelection();
    const int imagesSelected = images_.fetchSelection();
    for (int j = fontsSelected - 1; j >= 0; --j) {
        RWWString line;
        if (!fonts_.itemText(fonts_.selectedIndex(j), line))
            continue;
        const RWWString face = faceOfLine(line);
        // done ends both inner loops at the first entry found to hold the face, searching from the
        // last selected image backwards.
        bool done = false;
        for (int k = imagesSelected - 1; k >= 0 && !done; --k) {
            RWWString title;
            if (!images_.itemText(images_.selectedIndex(k), title))
                continue;
            for (std::size_t e = s.entryCount(); e-- > 0 && !done;) {
                GFontLocationEntry& entry = s.entryAt(e);
                if (entry.title() == title && entry.containsFont(face)) {
                    // action_ was settled by updateToggle and matches the button's label; it is
                    // not worked out again for each font.
                    entry.setFontEnabled(face, action_);
                    done = true;
                }
            }
        }
    }
    // The state is part of the line text, so the lines must be rebuilt to show it. This also sets
    // the toggle button again.
    fillFontList();
}

void GFontInstallerControl::removeSelectedImages()
{
    GFontInstallerStore& s = fontStore();
    const int selected = images_.fetchSelection();
    // Titles first: removing changes nothing in the list box, but keep the
    // walk independent of it.
    std::vector<RWWString> titles;
    for (int k = selected - 1; k >= 0; --k) {
        RWWString title;
        if (images_.itemText(images_.selectedIndex(k), title))
            titles.push_back(title);
    }
    for (const RWWString& title : titles)
        s.removeLocation(title);
    // A removal can free a location, so Add may become available again. The OK button is left as
    // it is, even with an empty list, so the removal can still be committed.
    enableItem(addButton, s.freeLocation() != 10);
    enableItem(removeButton, false);
    reload();
}

void GFontInstallerControl::addFonts()
{
    GFontInstallerStore& s = fontStore();
    // Hiding lasts only while the nested dialog runs. The two calls belong together, so no return
    // may come between them.
    s.hideImageFiles(true);
    const std::intptr_t result = addFontsDialog_->run(window(), 0);
    s.hideImageFiles(false);
    // Whatever the add wrote belongs to this run: a Cancel deletes it.
    GAddFontsStore& added = addFonts_->fontsStore();
    for (const RWWString& path : added.createdFiles())
        s.noteCreatedFile(path);
    // Clearing the list keeps the next add from reporting the same files again. This happens
    // before the result is tested, so it holds for a cancelled add too.
    added.forgetCreatedFiles();
    if (result == IDOK) {
        reload();
        enableItem(okButton, images_.count() > 0);
        if (s.freeLocation() == 10)
            enableItem(addButton, false);
    }
}

int GFontInstallerControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND)
        return 0;
    // WM_COMMAND carries the control id in the low word of wParam and the notification code in the
    // high word. The list boxes are tested first because their codes have a different meaning from
    // a button's.
    const std::uint16_t id = LOWORD(wParam);
    const std::uint16_t code = HIWORD(wParam);
    if (id == controlId(imageList)) {
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
            imageSelectionChanged();
    } else if (id == controlId(fontList)) {
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
            updateToggle();
    } else if (code == BN_CLICKED) {
        if (id == controlId(toggleButton))
            toggleSelectedFonts();
        else if (id == controlId(removeButton))
            removeSelectedImages();
        else if (id == controlId(addButton))
            addFonts();
        else if (id == IDOK)
            commitAndReport();
        else if (id == IDCANCEL)
            fontStore().revert();
    }
    return 0;
}
