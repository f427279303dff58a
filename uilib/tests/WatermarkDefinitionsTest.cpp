// Watermark definitions: the default list and its font by code page, the
// shared edit state and its life, names made from the text, the selection
// against the mode, the limit, the display tables, lists from outside, and
// a definition made here printed through the core's watermark filter.
#include "GWatermark.h"

#include "FilterTestSupport.h"
#include "GAttributeComposite.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "GWatermarkDescription.h"
#include "GWatermarkFilter.h"
#include "PrinterFixture.h"
#include "TempDir.h"
#include "TestRenderSession.h"
#include "UiTestHost.h"

#include "GPrinter.h"

#include "winshim/control.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <filesystem>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Declared with no size, so it can only be used by address or element. SetUp reads its first
// element to make this program refer to the symbol.
extern "C" const char winshim_resource_source[];

namespace {

using W = GWatermarkBinding;

// Copies by length and not up to a terminator, so a zero byte inside the string would show up in a
// comparison.
std::string str(const RWCString& s)
{
    return std::string(s.data(), s.length());
}

// Converts a whole list of names so that it can be compared with a literal vector, order included.
std::vector<std::string> strs(const std::vector<RWCString>& v)
{
    std::vector<std::string> out;
    for (const RWCString& s : v)
        out.push_back(str(s));
    return out;
}

/// A definition with the given name and text and every child but the ones in `skip`.
GAttributeComposite* definition(const char* name, const char* text, std::vector<std::uint32_t> skip = {})
{
    // 380 is the key by which a list entry counts as a definition. The caller owns the result
    // until it is put into a list, which putList does.
    auto* d = new GAttributeComposite(380);
    // True when the key is not in `skip`. A skipped child is left out altogether, not written as
    // zero, which is how the tests get definitions with gaps.
    const auto keep = [&](std::uint32_t key) { return std::find(skip.begin(), skip.end(), key) == skip.end(); };
    if (keep(384))
        d->append(new GStringAttribute(name, 384));
    if (keep(385))
        d->append(new GStringAttribute(text, 385));
    if (keep(386))
        d->append(new GStringAttribute("Arial", 386));
    // The children come in the same key order as in the built-in defaults, with size 48 in 390 and
    // 224 in the shade 403 and the three colour channels 398 to 400.
    for (const auto& [key, value] : std::vector<std::pair<std::uint32_t, std::int16_t>>{
             {387, 0}, {388, 1}, {389, 0}, {390, 48}, {392, 0}, {393, 1}, {394, 0}, {396, 0}, {397, 0},
             {403, 224}, {398, 224}, {399, 224}, {400, 224}})
        if (keep(key))
            d->append(new GValueAttribute(value, key));
    return d;
}

// Gives each test its own state directory, the loaded resource module and, after open(), a
// settings session on a test host. The helpers read the session's trees directly, so a test can
// compare what a binding reports with what is really stored.
class WatermarkTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs, so TearDown has to
    // cope with a setup that stopped half way.
    void SetUp() override
    {
        // The state directory is set before the module is loaded and before its Windows path is
        // mapped to a host path, so that both steps see this test's directory.
        winshim::setStateDir(state_.path());
        winshim::ui::reset();
        (void)winshim_resource_source[0];
        resources_ = GResourceModule::load(u"drvuires.dll");
        ASSERT_TRUE(resources_);
        // The version block is read from the module's file: the linked
        // library is put where the module's Windows path leads.
        char16_t name[260] = {};
        // One element less than the buffer holds is offered, so the zero-filled array keeps a
        // terminator. The string below is built from the returned length.
        const DWORD length = GetModuleFileNameW(GResourceModule::instance(), name, 259);
        std::u16string windowsPath(name, length);
        // Keeps the directory and its backslash and swaps only the file name.
        windowsPath.replace(windowsPath.rfind(u'\\') + 1, std::u16string::npos, u"libdrvuires.so");
        const std::optional<std::string> host = winshim::mapPath(windowsPath);
        // With RTLD_NOLOAD nothing is loaded: the call gives a handle only if the library is
        // already in the process, and null otherwise. The assertion below then fails instead of
        // testing another copy.
        void* loaded = dlopen("libdrvuires.so", RTLD_NOW | RTLD_NOLOAD);
        link_map* map = nullptr;
        ASSERT_TRUE(host && loaded != nullptr && dlinfo(loaded, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr);
        // Copied into a string before dlclose, because the link map belongs to the loader.
        const std::string library = map->l_name;
        // Gives back only the reference that dlopen added above.
        dlclose(loaded);
        std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
        // A hard link: the same file as the one loaded, which a symbolic link is not taken for.
        std::error_code error;
        // The loader may report a relative name, hence the absolute path. A hard link cannot cross
        // file systems, so the temporary directory and the library must be on the same one;
        // otherwise the assertion below reports the error.
        std::filesystem::create_hard_link(std::filesystem::absolute(library), *host, error);
        ASSERT_FALSE(error) << error.message();
    }
    void TearDown() override
    {
        // The session was built on the host's context, so it has to go first.
        session.reset();
        host.reset();
        // Releases the module only if the load succeeded, which keeps loads and releases paired
        // when SetUp stopped early.
        if (resources_)
            GResourceModule::release();
        winshim::setStateDir("");
    }

    /// A session over the mono printer; `selected` non-empty adds the
    /// selection group (mode `mode`, 381 = 0).
    GSettingsSession& open(const std::string& selected = "", std::int16_t mode = 0)
    {
        // The old session goes before the old host it was built on. Tests call open() repeatedly,
        // and a binding refers to the session it was made with, so any binding must be destroyed
        // before the next call.
        session.reset();
        host.reset();
        drvtest::JobSettingsDescription job;
        job.selectedEntry = selected;
        job.selectionMode = mode;
        // An empty `selected` leaves the selection group out, so `mode` has an effect only
        // together with a name.
        host = std::make_unique<drvtest::UiTestHost>(drvtest::PrinterFixture::monochromePclXl(), job);
        session = std::make_unique<GSettingsSession>(host->context());
        return *session;
    }

    /// Replaces the list by `entries` (adopted), in group 366.
    void putList(std::vector<GAttribute*> entries)
    {
        GAttributeComposite* settings = session->documentSettings();
        // The removed group is handed back to the caller and deleted here. Without the removal the
        // settings could hold two groups 366. Deleting null is harmless when there was none.
        delete settings->removeByKey(366);
        auto* group = new GAttributeComposite(366);
        auto* list = new GAttributeComposite(378);
        for (GAttribute* e : entries)
            list->append(e);
        group->append(list);
        settings->append(group);
    }

    // Null when there is no list and also when the attribute found is not a composite; stored()
    // relies on this.
    GAttributeComposite* list() const { return dynamic_cast<GAttributeComposite*>(session->watermarkList()); }

    /// The stored definition named `name` (null when none).
    GAttributeComposite* stored(const std::string& name) const
    {
        GAttributeComposite* l = list();
        for (int i = 0; l != nullptr && i < l->entries(); ++i) {
            auto* d = dynamic_cast<GAttributeComposite*>(l->at(static_cast<std::uint32_t>(i)));
            const auto* n = d ? dynamic_cast<const GStringAttribute*>(d->findByKey(384)) : nullptr;
            if (n != nullptr && str(n->value()) == name)
                return d;
        }
        return nullptr;
    }

    // Starts from -999, so a key that yields no value shows as -999 in a failed comparison and
    // cannot pass for a real 0.
    std::int16_t value(std::uint32_t key) const
    {
        std::int16_t v = -999;
        session->settingsAccessor().getValue(key, v);
        return v;
    }
    std::string text(std::uint32_t key) const
    {
        // Same idea as the -999 in value(): an absent string can be told from an empty one, which
        // matters because an empty selection is a valid result.
        RWCString s("<absent>");
        session->settingsAccessor().getString(key, s);
        return str(s);
    }
    // Reads the session's UI state, a different tree from the settings that value() reads.
    std::int16_t uiValue(std::uint32_t key) const
    {
        std::int16_t v = -999;
        session->uiStateAccessor().getValue(key, v);
        return v;
    }

    // Members are destroyed in reverse order, so the directory outlives the host and the session
    // even if TearDown did not reset them.
    drvtest::TempDir state_{"watermarks"};
    std::unique_ptr<drvtest::UiTestHost> host;
    std::unique_ptr<GSettingsSession> session;
    bool resources_ = false;
};

// Gives -999 for a null definition, a missing child and a child of another kind alike, so a test
// can pass the result of stored() without checking it first.
std::int16_t childValue(const GAttributeComposite* d, std::uint32_t key)
{
    const auto* v = d ? dynamic_cast<const GValueAttribute*>(d->findByKey(key)) : nullptr;
    return v ? v->value() : -999;
}

// The string counterpart of childValue, with "<absent>" for the same three cases.
std::string childText(const GAttributeComposite* d, std::uint32_t key)
{
    const auto* s = d ? dynamic_cast<const GStringAttribute*>(d->findByKey(key)) : nullptr;
    return s ? str(s->value()) : "<absent>";
}

// ---- Defaults and faces ---------------------------------------------------------------------

TEST_F(WatermarkTest, TheFirstEditFillsAnEmptyListWithTheFourDefaults)
{
    // The first pass leaves key 924 out and expects shade 224; the second sets it to 96 and
    // expects 96 in the shade and in all three colour channels.
    for (const std::optional<std::int16_t> level : {std::optional<std::int16_t>{}, std::optional<std::int16_t>{96}}) {
        SCOPED_TRACE(level ? "level 96" : "no key 924");
        open();
        // Has to be in place before beginEdit, which is the call that fills the list.
        if (level)
            session->documentSettings()->append(new GValueAttribute(*level, 924));
        W binding(*session);
        binding.beginEdit();
        EXPECT_EQ(strs(binding.definitionNames()), (std::vector<std::string>{"", "Confidential", "Draft", "Top Secret"}));
        EXPECT_EQ(binding.editState(), W::templateShown);
        EXPECT_EQ(text(383), "");
        EXPECT_EQ(str(binding.text()), "<none>");

        const struct {
            const char* name;
            const char* text;
            std::int16_t style, size;
        } rows[] = {{"", "<none>", 0, 72}, {"Confidential", "Confidential", 1, 48}, {"Draft", "Draft", 1, 80},
                    {"Top Secret", "Top Secret", 1, 48}};
        const std::int16_t shade = level ? *level : 224;
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            const GAttributeComposite* d = stored(r.name);
            ASSERT_NE(d, nullptr);
            // Collects the keys in stored order, so the check below catches a missing, an extra
            // and a reordered child.
            std::vector<std::uint32_t> keys;
            for (int i = 0; i < d->entries(); ++i)
                keys.push_back(d->at(static_cast<std::uint32_t>(i))->key());
            EXPECT_EQ(keys, (std::vector<std::uint32_t>{384, 385, 386, 387, 388, 389, 390, 392, 393, 394, 396, 397,
                                                        403, 398, 399, 400}));
            EXPECT_EQ(childText(d, 385), r.text);
            // The resource library's translation is code page 1252.
            EXPECT_EQ(childText(d, 386), "Arial");
            EXPECT_EQ(childValue(d, 387), 0);
            EXPECT_EQ(childValue(d, 388), r.style);
            EXPECT_EQ(childValue(d, 390), r.size);
            EXPECT_EQ(childValue(d, 393), 1);
            for (std::uint32_t key : {389u, 392u, 394u, 396u, 397u})
                EXPECT_EQ(childValue(d, key), 0) << key;
            for (std::uint32_t key : {403u, 398u, 399u, 400u})
                EXPECT_EQ(childValue(d, key), shade) << key;
        }
    }
}

// The family matters only for some code pages: 1250 gives "Arial CE" for family 2 but "Arial" for
// family 4, and 949 gives a longer name for family 2 than for family 1. An unlisted code page such
// as 437 gets charset 255 and "Arial".
TEST(WatermarkFaces, FaceAndCharsetByCodePageAndPlatformFamily)
{
    const struct {
        std::uint16_t codePage;
        int family;
        std::int16_t charset;
        // The face name as bytes in the row's own code page, not in UTF-8.
        std::string bytes;
        std::u16string wide; ///< empty: not checked
    } rows[] = {
        {932, 2, 128, "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", u"\uFF2D\uFF33 \u660E\u671D"},
        {932, 4, 128, "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9", u"\uFF2D\uFF33 \uFF30\u660E\u671D"},
        {936, 2, 134, "\xCB\xCE\xCC\xE5", u"\u5B8B\u4F53"},
        {949, 2, 129, "\xB9\xD9\xC5\xC1\xC3\xBC", u"\uBC14\uD0D5\uCCB4"},
        {949, 1, 129, "\xB9\xD9\xC5\xC1", u"\uBC14\uD0D5"},
        {950, 2, 136, "\xB2\xD3\xA9\xFA\xC5\xE9", u"\u7D30\u660E\u9AD4"},
        {950, 3, 136, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", u"\u65B0\u7D30\u660E\u9AD4"},
        {1250, 2, 238, "Arial CE", u""},
        {1250, 4, 238, "Arial", u""},
        {1251, 2, 204, "Arial Cyr", u""},
        {1251, 0, 204, "Arial", u""},
        {874, 2, 222, "Arial", u""},
        {1252, 2, 0, "Arial", u"Arial"},
        {1253, 4, 161, "Arial", u""},
        {1254, 4, 162, "Arial", u""},
        {1255, 4, 177, "Arial", u""},
        {1256, 4, 178, "Arial", u""},
        {1257, 4, 186, "Arial", u""},
        {1361, 4, 130, "Arial", u""},
        {437, 2, 255, "Arial", u"Arial"}, // any other code page
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.codePage) + " family " + std::to_string(r.family));
        const GWatermarkFace f = W::defaultFace(r.codePage, r.family);
        EXPECT_EQ(f.charset, r.charset);
        EXPECT_EQ(str(f.face), r.bytes);
        // Where a wide form is given, the name must survive both directions: bytes to wide and
        // wide back to the same bytes, with the charset choosing the code page.
        if (!r.wide.empty()) {
            EXPECT_EQ(W::widenFace(f.face, f.charset).str(), r.wide);
            EXPECT_EQ(str(W::narrowFace(RWWString(r.wide), f.charset)), r.bytes);
        }
    }
}

// ---- Display tables ---------------------------------------------------------------------------

// Conversions are kept open between calls: one that failed half way
// through a character must leave the next starting afresh, on this thread
// and on another.
TEST(WatermarkFaces, ConversionsAfterAFailedOneStartAfresh)
{
    const struct {
        std::int16_t charset;
        std::string bytes;
        std::u16string wide;
        // Empty for charset 0, where a character is a single byte and cannot be cut in two.
        std::string cutBytes;        ///< ends inside a character
        std::u16string unconvertible; ///< has no bytes in the code page
    } rows[] = {
        {128, "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", u"\uFF2D\uFF33 \u660E\u671D", "\x96\xBE\x92", u"\uBC14"},
        {136, "\xB2\xD3\xA9\xFA\xC5\xE9", u"\u7D30\u660E\u9AD4", "\xB2\xD3\xA9", u"\uBC14"},
        {129, "\xB9\xD9\xC5\xC1", u"\uBC14\uD0D5", "\xB9", u"\u0E01"},
        {0, "Arial", u"Arial", "", u"\u660E"},
    };
    // Captures the rows by reference, so the thread started below must be joined before this
    // function returns.
    const auto check = [&rows] {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.charset);
            // The results of the two failing conversions are taken as a baseline. The test does
            // not prescribe what they are, only that repeating them gives the same.
            const RWWString cutOnce = W::widenFace(RWCString(r.cutBytes), r.charset);
            const RWCString refusedOnce = W::narrowFace(RWWString(r.unconvertible), r.charset);
            // Each good conversion directly follows a failing one in the same direction. The
            // second round also runs the failing ones after a good one, so state left over from
            // either kind would show.
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(W::widenFace(RWCString(r.cutBytes), r.charset).str(), cutOnce.str());
                EXPECT_EQ(W::widenFace(RWCString(r.bytes), r.charset).str(), r.wide);
                EXPECT_EQ(str(W::narrowFace(RWWString(r.unconvertible), r.charset)), str(refusedOnce));
                EXPECT_EQ(str(W::narrowFace(RWWString(r.wide), r.charset)), r.bytes);
            }
        }
    };
    check();
    // The second thread runs after the first has used every conversion, so it would also notice
    // state carried over from the first.
    std::thread other(check);
    other.join();
}

TEST(WatermarkTables, ShadesColoursAndStylesBothWays)
{
    // The way back gives the id's own shade, not the original: 1 maps to 11090 and returns as 224.
    // Values between the listed steps, and negative ones, fall to 11090 too, while 0 and 255 have
    // ids of their own.
    const struct {
        std::int16_t shade;
        std::uint16_t id;
        std::int16_t back;
    } shades[] = {{0, 11097, 0},       {1, 11090, 224},    {31, 11090, 224},   {32, 11096, 32},
                  {64, 11095, 64},     {96, 11094, 96},    {128, 11093, 128},  {160, 11092, 160},
                  {192, 11091, 192},   {224, 11090, 224},  {254, 11090, 224},  {255, 11089, 255},
                  {-5, 11090, 224}};
    for (const auto& s : shades) {
        SCOPED_TRACE(s.shade);
        EXPECT_EQ(W::shadeIdOf(s.shade), s.id);
        EXPECT_EQ(W::shadeOfId(s.id), s.back);
    }
    // An unknown id gives 224, the same shade that out-of-step values end in.
    EXPECT_EQ(W::shadeOfId(12345), 224);

    // The value that comes back has red in the lowest byte: 255, 0, 0 gives id 11083 and returns
    // as 0x0000FF. Grey and black share 11067, which returns as white, so this table cannot be
    // reversed for them.
    const struct {
        std::int16_t r, g, b;
        std::uint16_t id;
        std::uint32_t back;
    } colours[] = {{255, 0, 0, 11083, 0x0000FF},   {255, 255, 0, 11084, 0x00FFFF}, {0, 255, 0, 11085, 0x00FF00},
                   {0, 255, 255, 11086, 0xFFFF00}, {0, 0, 255, 11087, 0xFF0000},   {255, 0, 255, 11088, 0xFF00FF},
                   {224, 224, 224, 11067, 0xFFFFFF}, {0, 0, 0, 11067, 0xFFFFFF}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(W::colorIdOf(c.r, c.g, c.b), c.id);
        EXPECT_EQ(W::colorOfId(c.id), c.back);
    }

    for (std::int16_t style = 0; style <= 3; ++style) {
        // Style ids are consecutive, so style 3 is 11061 + 3 = 11064.
        EXPECT_EQ(W::styleIdOf(style), 11061 + style);
        EXPECT_EQ(W::styleOfId(static_cast<std::uint16_t>(11061 + style)), style);
    }
    // Both directions fall back to style 0: an unknown style gets its id, and an id from another
    // table reads as 0.
    EXPECT_EQ(W::styleIdOf(9), 11061);
    EXPECT_EQ(W::styleOfId(11067), 0);
}

// ---- Edit states --------------------------------------------------------------------------------

TEST_F(WatermarkTest, EditStatesThroughNewChangeCommitAndDelete)
{
    open();
    W binding(*session);
    binding.beginEdit();
    ASSERT_EQ(binding.editState(), W::templateShown);

    // A new definition: nothing is committed while its name is empty.
    binding.setEditState(W::newUntyped);
    binding.setText("");
    binding.setNameFromText();
    // A commit that stores nothing returns 0. Otherwise it returns the state it committed from, as
    // the later checks show, and leaves the binding in existingUnchanged.
    EXPECT_EQ(binding.commitEdit(), 0);
    EXPECT_EQ(binding.editState(), W::newUntyped);
    EXPECT_EQ(binding.definitionNames().size(), 4u);

    binding.setText("Proof");
    binding.setNameFromText();
    // Naming comes first; the state is then moved on explicitly, since setText and setNameFromText
    // do not turn newUntyped into newTyped here.
    binding.setEditState(W::newTyped);
    EXPECT_EQ(binding.commitEdit(), W::newTyped);
    EXPECT_EQ(binding.editState(), W::existingUnchanged);
    EXPECT_EQ(text(383), "Proof");
    EXPECT_EQ(value(382), 0); // a named selection turns mode 2 into 0
    EXPECT_TRUE(binding.listChanged());
    ASSERT_NE(stored("Proof"), nullptr);

    // Setters that record turn 3 into 4; text and charset do not.
    binding.setCharset(2);
    binding.setText("Proof copy");
    EXPECT_EQ(binding.editState(), W::existingUnchanged);
    // Starts a fresh set of change records, so dialogStateChanged below can only be answering for
    // setSize.
    session->beginChange(nullptr);
    binding.setSize(99);
    EXPECT_EQ(binding.editState(), W::existingChanged);
    EXPECT_TRUE(binding.dialogStateChanged());
    session->endChange();

    // Committing a changed definition under a new name replaces the old one.
    binding.setNameFromText();
    EXPECT_EQ(str(binding.editedName()), "Proof copy");
    EXPECT_EQ(binding.commitEdit(), W::existingChanged);
    EXPECT_EQ(stored("Proof"), nullptr);
    ASSERT_NE(stored("Proof copy"), nullptr);
    EXPECT_EQ(childValue(stored("Proof copy"), 390), 99);
    EXPECT_EQ(text(383), "Proof copy");
    // Four defaults plus one: the renamed definition took the place of "Proof" and was not added
    // beside it.
    EXPECT_EQ(binding.definitionNames().size(), 5u);

    // The buffer is a copy: changing it leaves the stored definition alone.
    binding.setSize(12);
    EXPECT_EQ(childValue(stored("Proof copy"), 390), 99);

    // Removes the stored definition, empties the selection and sets the mode to 2. The unsaved
    // size 12 is lost with it.
    binding.deleteSelected();
    EXPECT_EQ(stored("Proof copy"), nullptr);
    EXPECT_EQ(text(383), "");
    EXPECT_EQ(value(382), 2);
    binding.beginEdit();
    EXPECT_EQ(binding.editState(), W::templateShown);

    // Out-of-range states are ignored; delete in state 0 only clears the selection.
    binding.setEditState(5);
    binding.setEditState(-1);
    EXPECT_EQ(binding.editState(), W::templateShown);
    // select() changes the selection only. Without another beginEdit the edit state stays
    // templateShown, which is why the delete below leaves "Draft" in the list.
    binding.select("Draft");
    binding.deleteSelected();
    EXPECT_NE(stored("Draft"), nullptr);
}

TEST_F(WatermarkTest, BeginEditFallsBackToTheTemplateForAnUnknownSelection)
{
    open("Gone", 1);
    W binding(*session);
    // Fills the empty list with the defaults, finds no "Gone" among them, and so clears the stored
    // selection and changes the mode from 1 to 2.
    binding.beginEdit();
    EXPECT_EQ(binding.editState(), W::templateShown);
    EXPECT_EQ(text(383), "");
    EXPECT_EQ(value(382), 2);

    binding.select("Draft");
    // Selecting does not load anything; this call copies the selected definition into the buffer
    // that text() and size() read.
    binding.beginEdit();
    EXPECT_EQ(binding.editState(), W::existingUnchanged);
    EXPECT_EQ(str(binding.text()), "Draft");
    EXPECT_EQ(binding.size(), 80);
}

TEST_F(WatermarkTest, NamesFromTextAreMadeUnique)
{
    open();
    W binding(*session);
    binding.beginEdit();
    // "Draft" is taken by a default, so the first pass gets "Draft 2". The second finds both taken
    // and gets "Draft 3".
    for (const char* expected : {"Draft 2", "Draft 3"}) {
        // Needed in each pass, because the commit at the end of the last one left the state at
        // existingUnchanged.
        binding.setEditState(W::newTyped);
        binding.setText("Draft");
        binding.setNameFromText();
        EXPECT_EQ(str(binding.editedName()), expected);
        binding.commitEdit();
    }
    // A changed definition whose text is still the stored one keeps its name.
    binding.select("Draft 3");
    binding.beginEdit();
    // Only here to reach existingChanged, the state in which an unchanged text keeps the stored
    // name.
    binding.setSize(20);
    ASSERT_EQ(binding.editState(), W::existingChanged);
    // The text is still "Draft", as stored under "Draft 3", so no new number is looked for;
    // otherwise the name would become "Draft 4".
    binding.setNameFromText();
    EXPECT_EQ(str(binding.editedName()), "Draft 3");
    // An empty text gives an empty name.
    binding.setText("");
    binding.setNameFromText();
    EXPECT_EQ(str(binding.editedName()), "");
}

TEST_F(WatermarkTest, ChangeTestsSeeTheCurrentChangeOnly)
{
    open("x", 0);
    W binding(*session);
    binding.beginEdit();
    // Opened after beginEdit, so that filling the list and clearing the unknown "x" do not count
    // as changes.
    session->beginChange(nullptr);
    EXPECT_FALSE(binding.selectionChanged() || binding.definitionChanged() || binding.listChanged() ||
                 binding.dialogStateChanged());
    binding.select("Draft");
    EXPECT_TRUE(binding.selectionChanged());
    EXPECT_TRUE(binding.dialogStateChanged()); // 383 is part of the dialog's state
    // The records belong to the session, not to one binding: another binding sees the selection
    // made through the first.
    EXPECT_TRUE(GWatermarkSelectionBinding(*session).selectionChanged());
    session->endChange();

    session->beginChange(nullptr); // the outermost change forgets the earlier records
    EXPECT_FALSE(binding.selectionChanged());
    binding.beginEdit();
    binding.setText("Other");
    EXPECT_FALSE(binding.dialogStateChanged()); // the text is not recorded
    // Unlike setText, this records a change, which also moves the state from existingUnchanged to
    // existingChanged.
    binding.setNameFromText();
    EXPECT_TRUE(binding.definitionChanged());
    EXPECT_EQ(binding.editState(), W::existingChanged);
    session->endChange();

    EXPECT_TRUE(binding.noConflict());
    session->uiStateAccessor().setValue(SettingKey::accessState, 1);
    EXPECT_FALSE(binding.noConflict());
}

// ---- Selection against mode ---------------------------------------------------------------------

TEST_F(WatermarkTest, SelectionAgainstMode)
{
    enum Kind { edit, comboBox };
    const struct {
        const char* name;
        Kind kind;
        std::int16_t mode;
        const char* selected;
        std::int16_t expectedMode;
        const char* expectedName;
    } rows[] = {
        {"edit: no-watermark text", edit, 0, "<none>", 2, "<none>"},
        {"edit: empty name", edit, 1, "", 2, ""},
        {"edit: named while 2", edit, 2, "Draft", 0, "Draft"},
        {"edit: named while 1", edit, 1, "Draft", 1, "Draft"},
        {"combo: no-watermark text", comboBox, 0, "<none>", 2, ""},
        {"combo: named while 2", comboBox, 2, "Draft", 0, "Draft"},
        {"combo: named while 1", comboBox, 1, "Draft", 1, "Draft"},
        {"combo: empty while 2", comboBox, 2, "", 0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts from a selection group that already holds "x", so an expected empty name proves
        // that it was overwritten.
        open("x", r.mode);
        if (r.kind == edit)
            W(*session).select(r.selected);
        else
            GWatermarkSelectionBinding(*session).select(r.selected);
        EXPECT_EQ(value(382), r.expectedMode);
        EXPECT_EQ(text(383), r.expectedName);
        EXPECT_EQ(value(381), 0); // never written here
    }

    // Without a selection group one is made for the selection.
    open();
    // open() without a name made no group 381 to 383, so this call has to create it.
    W(*session).select("Draft");
    EXPECT_EQ(text(383), "Draft");
    EXPECT_EQ(value(382), 0);

    // The combo's existence test clears an unknown name.
    open("Gone", 1);
    {
        W(*session).beginEdit(); // the defaults
    }
    GWatermarkSelectionBinding combo(*session);
    // Selected again, because beginEdit above has already cleared the unknown name. select()
    // accepts it; it is selectedName() that tests it against the list.
    combo.select("Gone");
    // Filled beforehand, so that the empty result below proves the call wrote to it.
    RWCString name("x");
    EXPECT_FALSE(combo.selectedName(name));
    EXPECT_EQ(str(name), "");
    EXPECT_EQ(text(383), "");
    EXPECT_FALSE(GWatermarkModeBinding(*session).hasWatermark());
    combo.select("Draft");
    EXPECT_TRUE(combo.selectedName(name));
    EXPECT_EQ(str(name), "Draft");
    EXPECT_TRUE(GWatermarkModeBinding(*session).hasWatermark());
    std::vector<std::string> names;
    combo.resetIteration();
    while (combo.nextName(name))
        names.push_back(str(name));
    EXPECT_EQ(names, (std::vector<std::string>{"", "Confidential", "Draft", "Top Secret"}));
}

// ---- The limit and lists from outside -------------------------------------------------------------

TEST_F(WatermarkTest, TheLimitIsThirtyOneDefinitionsAndLongerListsAreShownWhole)
{
    // A definition being made counts as one more: 30 stored ones are below the limit while an
    // existing one is edited, but reach it in both new states. The list of 40 checks that nothing
    // is cut off.
    const struct {
        int definitions;
        std::int16_t state;
        bool reached;
    } rows[] = {{30, W::existingUnchanged, false}, {30, W::newUntyped, true}, {30, W::newTyped, true},
                {31, W::existingChanged, true},    {40, W::templateShown, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.definitions) + " in state " + std::to_string(r.state));
        open();
        // The template counts as a definition, so 30 means the template and W1 to W29.
        std::vector<GAttribute*> entries{definition("", "<none>")};
        for (int i = 1; i < r.definitions; ++i)
            entries.push_back(definition(("W" + std::to_string(i)).c_str(), "t"));
        // A list that is already there keeps beginEdit from adding the defaults, so the counts
        // stay exact.
        putList(entries);
        W binding(*session);
        binding.beginEdit();
        binding.setEditState(r.state);
        EXPECT_EQ(binding.checkLimit(), r.reached);
        // The check also leaves its answer in the UI state: 1 when the limit is reached, 2 when
        // not. The message id is expected only in the first case.
        EXPECT_EQ(uiValue(SettingKey::watermarkLimitState), r.reached ? 1 : 2);
        if (r.reached) {
            EXPECT_EQ(uiValue(SettingKey::watermarkLimitMessage), 11081);
        }
        EXPECT_EQ(binding.definitionNames().size(), static_cast<std::size_t>(r.definitions));
    }
}

TEST_F(WatermarkTest, ListsFromOutsideAreReadSafely)
{
    open("Bare", 0);
    // Has a name child like a definition but the wrong key, so a search by name alone would
    // wrongly find "Hidden".
    auto* notADefinition = new GAttributeComposite(999);
    notADefinition->append(new GStringAttribute("Hidden", 384));
    // The strays cover both halves of the test for a definition: a string with the right key 380,
    // a composite with the wrong key, and a plain value that is neither.
    putList({new GStringAttribute("Stray", 380), definition("", "<none>"), notADefinition,
             new GValueAttribute(3, 378), definition("Bare", "Bare", {386, 387, 390, 393, 394, 403, 398, 399, 400})});
    W binding(*session);
    // Only composites 380 are definitions.
    EXPECT_EQ(strs(binding.definitionNames()), (std::vector<std::string>{"", "Bare"}));
    EXPECT_FALSE(binding.definitionExists("Hidden"));
    // The name iterations step over the same strays, to the same end.
    {
        GWatermarkSelectionBinding combo(*session);
        // The second pass shows that resetIteration really starts over after the end was reached.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<RWCString> listed, combined;
            RWCString name;
            binding.resetIteration();
            while (binding.nextName(name))
                listed.push_back(name);
            combo.resetIteration();
            while (combo.nextName(name))
                combined.push_back(name);
            EXPECT_EQ(strs(listed), (std::vector<std::string>{"", "Bare"}));
            EXPECT_EQ(strs(combined), (std::vector<std::string>{"", "Bare"}));
            EXPECT_FALSE(binding.nextName(name)) << "stays at the end";
        }
    }

    binding.beginEdit();
    ASSERT_EQ(binding.editState(), W::existingUnchanged);
    // The getters default what is missing.
    EXPECT_EQ(binding.charset(), 1);
    // 11090 is the id of shade 224, so a missing shade reads like the default one.
    EXPECT_EQ(binding.shadeId(), 11090);
    EXPECT_EQ(binding.angleMode(), 0);
    EXPECT_EQ(binding.angle(), 0);
    EXPECT_EQ(binding.size(), 0);
    // The setters add the missing children.
    binding.setAngleMode(4);
    binding.setAngle(30);
    binding.setColorFromId(11085);
    binding.setFace("Courier New");
    EXPECT_EQ(binding.commitEdit(), W::existingChanged);
    const GAttributeComposite* d = stored("Bare");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(childValue(d, 393), 4);
    EXPECT_EQ(childValue(d, 394), 30);
    EXPECT_EQ(childValue(d, 398), 0);
    EXPECT_EQ(childValue(d, 399), 255);
    EXPECT_EQ(childValue(d, 400), 0);
    EXPECT_EQ(childText(d, 386), "Courier New");

    // A child of the wrong kind is replaced by one of the right kind.
    binding.beginEdit();
    // Bare was stored without 390, so there may be nothing to remove; delete accepts null.
    // Removing first makes sure the string below is the only child with that key.
    delete binding.shared().buffer->removeByKey(390);
    binding.shared().buffer->append(new GStringAttribute("big", 390));
    binding.setSize(36);
    EXPECT_EQ(binding.size(), 36);
}

TEST_F(WatermarkTest, AListWithoutTemplateOrOfTheWrongKind)
{
    open("Gone", 0);
    // A list with an entry but no template: beginEdit must neither fail nor fall on "Only", and
    // shows the template state with an empty name.
    putList({definition("Only", "Only")});
    {
        W binding(*session);
        binding.beginEdit();
        EXPECT_EQ(binding.editState(), W::templateShown);
        EXPECT_EQ(str(binding.editedName()), "");
    }

    // A stray 378 that is no list is replaced by one when a commit needs it.
    open();
    // Holds the list's key but is a string, placed directly in the document settings and not in
    // group 366. It must not be taken for a list, so the defaults still appear.
    session->documentSettings()->append(new GStringAttribute("junk", 378));
    W other(*session);
    other.beginEdit();
    EXPECT_EQ(strs(other.definitionNames()), (std::vector<std::string>{"", "Confidential", "Draft", "Top Secret"}));
}

// ---- The shared edit state ------------------------------------------------------------------------

TEST_F(WatermarkTest, TheLastBindingDeletesTheSharedStateAndItsHandle)
{
    open();
    auto first = std::make_unique<W>(*session);
    auto second = std::make_unique<W>(*session);
    // Bindings on one session share one state object and count themselves in `users`; an edit
    // state set through one is therefore seen through the other.
    EXPECT_EQ(&first->shared(), &second->shared());
    EXPECT_EQ(first->shared().users, 2);
    first->beginEdit();
    first->setEditState(W::newTyped);
    EXPECT_EQ(second->editState(), W::newTyped);
    // The way from one binding to the shared state is a handle kept in two UI state entries, a
    // high and a low half.
    EXPECT_NE(session->findUIState(SettingKey::watermarkHandleHigh), nullptr);
    EXPECT_NE(session->findUIState(SettingKey::watermarkHandleLow), nullptr);

    // One user is left, so the state and its entry in sharedObjects must survive, with the edit
    // state intact.
    first.reset();
    EXPECT_EQ(second->editState(), W::newTyped);
    EXPECT_EQ(session->sharedObjects().entries(), 1u);
    second.reset();
    EXPECT_EQ(session->sharedObjects().entries(), 0u);
    // No handle is left for a later binding or session to follow.
    EXPECT_EQ(session->findUIState(SettingKey::watermarkHandleHigh), nullptr);
    EXPECT_EQ(session->findUIState(SettingKey::watermarkHandleLow), nullptr);

    W later(*session);
    EXPECT_EQ(later.editState(), W::templateShown);
    // A fresh state has no buffer until beginEdit makes one, so a null here also shows that
    // nothing of the deleted state was picked up.
    EXPECT_EQ(later.shared().buffer, nullptr);
    EXPECT_EQ(later.shared().users, 1);
}

TEST_F(WatermarkTest, TheLogFontFaceIsCutToThirtyOneCharacters)
{
    open();
    W binding(*session);
    binding.beginEdit();
    const std::string longFace(40, 'F');
    binding.setFace(longFace.c_str());
    char16_t face[32];
    // Filled with 'x' so that a terminator left out by the call would be noticed, not hidden by an
    // array of zeros.
    std::fill(std::begin(face), std::end(face), u'x');
    binding.logFontFace(face);
    // 40 characters are cut to 31, which with the terminator fill the 32 elements exactly.
    EXPECT_EQ(std::u16string(face), std::u16string(31, u'F'));
    EXPECT_EQ(face[31], u'\0');

    // A CJK face is widened through its own code page.
    binding.setFace(W::defaultFace(932, 2).face);
    // Must match the face just set: its bytes are widened by the buffer's charset, and another
    // charset would read them as different characters.
    binding.setCharset(128);
    binding.logFontFace(face);
    EXPECT_EQ(std::u16string(face), u"\uFF2D\uFF33 \u660E\u671D");
}

// ---- Printed ---------------------------------------------------------------------------------------

/// A render session that keeps the description the watermark filter hands it.
class DescriptionSession : public drvtest::TestRenderSession {
public:
    // Stays empty if the filter never calls beginWatermark, so the test can tell that from a
    // description full of defaults.
    std::optional<GWatermarkDescription> seen;
    std::uint32_t beginWatermark(GWatermarkDescription* d, std::int16_t*, std::uint32_t*) override
    {
        // Copied, because the pointer is only known to be good during the call.
        seen = *d;
        return 0;
    }
};

TEST_F(WatermarkTest, ADefinitionMadeHereIsPrintedWithItsValues)
{
    // Starts in mode 2, so the check for mode 0 after the commit shows that the new selection
    // switched it.
    open("x", 2);
    W binding(*session);
    binding.beginEdit();
    binding.setEditState(W::newUntyped);
    binding.setText("Secret");
    binding.setNameFromText();
    binding.setEditState(W::newTyped);
    binding.setFace("Courier New");
    binding.setCharset(0);
    binding.setSize(60);
    // Style 3, which must arrive as both weight 700 and italic 1.
    binding.setStyleFromId(11064);
    binding.setAngleMode(4);
    binding.setAngle(30);
    binding.setColorFromId(11087);
    binding.setShadeFromId(11093);
    ASSERT_EQ(binding.commitEdit(), W::newTyped);
    ASSERT_EQ(text(383), "Secret");
    ASSERT_EQ(value(382), 0);

    const drvtest::PrinterDescription printer = drvtest::PrinterFixture::monochromePclXl();
    DescriptionSession render;
    render.setPrinter(drvtest::PrinterFixture::buildPrinter(printer));
    // The render session gets a deep copy, so that it and the settings session do not hold the
    // same tree.
    render.setPrinterSettings(static_cast<GAttributeComposite*>(session->documentSettings()->deepCopy()));
    auto* filter = new GWatermarkFilter("wm", nullptr, nullptr, 7);
    filtertest::Chain chain(filter);
    // The events go through in document order: start, page start, page end, document end. The
    // description is captured on the way and checked afterwards.
    chain.play(render.createDocumentStart(u"doc", u"out"));
    auto* page = new GState(256);
    page->append(filtertest::letter());
    chain.play(new GPageStart(page, 0));
    chain.play(new GPageEnd(0u));
    chain.play(new GDocumentEnd(0u));

    // Stops here if no watermark was begun, since the next line dereferences the optional.
    ASSERT_TRUE(render.seen);
    const GWatermarkDescription& d = *render.seen;
    EXPECT_EQ(d.text, RWWString(u"Secret"));
    EXPECT_EQ(d.faceName, RWWString(u"Courier New"));
    EXPECT_EQ(d.characterSet, 0);
    EXPECT_EQ(d.pointSize, 60);
    // 60 * 300 / 72 = 250. A negative height in a Windows font means the character height without
    // internal leading.
    EXPECT_EQ(d.height, -250); // 60 points at 300 dpi
    EXPECT_EQ(d.weight, 700);
    EXPECT_EQ(d.italic, 1);
    EXPECT_EQ(d.angleMode, 4);
    EXPECT_EQ(d.angle, 30);
    EXPECT_EQ(d.shade, 128);
    // Blue at shade 128: the two zero channels are raised to 128 and the full blue channel stays
    // at 255.
    const GRGBColor lightBlue(128, 128, 255, 255);
    EXPECT_TRUE(d.color.equalTo(&lightBlue));
}

} // namespace
