// The back-cover filter's extra pages and the colour-treatment filter's
// halftones and colour maps.

#include "FilterTestSupport.h"
#include "GAttributeComposite.h"
#include "GBackCoverFilter.h"
#include "GBitmap.h"
#include "GColorMap.h"
#include "GCommandComposite.h"
#include "GEndScanLine.h"
#include "GGraphicBundle.h"
#include "GHalftone.h"
#include "GJobAbort.h"
#include "GPathGraphic.h"
#include "GPreScaledRasterGraphic.h"
#include "GRasterGraphic.h"
#include "GTextStringGraphic.h"
#include "GTintavoAttribute.h"
#include "GTintavoFilter.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <memory>

using filtertest::childrenOf;
using filtertest::play;
using filtertest::stateWith;

namespace {

// Gives -999 for a null state, a missing key or an attribute of another type, so a failed lookup
// shows up as a mismatch instead of a crash.
std::int16_t valueOf(const GObject* state, std::uint32_t key)
{
    const auto* v = state ? dynamic_cast<const GValueAttribute*>(state->findByKey(key)) : nullptr;
    return v ? v->value() : -999;
}

// There is no session here: the back-cover tests drive the filter by the document state and the
// page states alone.
GCommand* documentStart(GState* state)
{
    return new GDocumentStart(u"doc", u"out", nullptr, state, 0);
}

// Plays a job of `pages` pages, page n on paper source n (key 258) with
// value n under key 1, and returns what came out for the document end.
GCommandRef backCoverJob(GBackCoverFilter& filter, GState* docState, int pages)
{
    play(filter, documentStart(docState));
    for (int n = 1; n <= pages; ++n) {
        // Each page gets a different paper source, so the source found on an added page tells
        // which page it was taken from.
        play(filter, new GPageStart(stateWith(256, {{258, static_cast<std::int16_t>(n)}, {1, 100}}), 0));
        play(filter, new GPageEnd(0u));
    }
    // What the filter returns for the pages is dropped; the added pages are expected in its answer
    // to the document end.
    return play(filter, new GDocumentEnd(0u));
}

} // namespace

// Each row plays a whole job and compares what the document end turned into. A cover shows as 709,
// 710 (page start, page end) ahead of 706, the document end itself. In duplex, three pages leave
// the back of the second sheet open, so a blank page with source 3 fills it before the cover from
// source 5; four pages fill both sheets and need no blank.
TEST(BackCoverFilter, Sequences)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::int16_t>> settings;
        int pages;
        std::vector<RWClassID> classes;    // what the document end became
        std::vector<std::int16_t> sources; // paper source of each page start in it
    } cases[] = {
        {"mode 1, three pages, simplex: the first page's source", {{920, 1}}, 3, {709, 710, 706}, {1}},
        {"mode 2, source 5, three pages, duplex: blank page first",
         {{920, 2}, {921, 5}, {253, 1}},
         3,
         {709, 710, 709, 710, 706},
         {3, 5}},
        {"mode 2, four pages, duplex: no blank page",
         {{920, 2}, {921, 5}, {253, 1}},
         4,
         {709, 710, 706},
         {5}},
        {"mode 2 without key 921: nothing added", {{920, 2}}, 3, {706}, {}},
        {"mode 3 is off", {{920, 3}}, 3, {706}, {}},
        {"mode 1 without pages: nothing to follow", {{920, 1}}, 0, {706}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBackCoverFilter filter(9);
        GState* docState = new GState(246);
        // The settings must be in the document state before the job is played, because the
        // document start is what carries them to the filter.
        for (auto [k, v] : c.settings)
            docState->append(new GValueAttribute(v, k));
        GCommandRef out = backCoverJob(filter, docState, c.pages);
        // With nothing added, the filter may answer with the bare document end instead of a
        // composite; both forms become one list so that the comparison below is the same.
        std::vector<GCommand*> commands =
            out->isComposite() ? childrenOf(out.get()) : std::vector<GCommand*>{out.get()};
        std::vector<RWClassID> classes;
        std::vector<std::int16_t> sources;
        for (GCommand* command : commands) {
            classes.push_back(command->isA());
            if (command->isA() == GClassId::GPageStart) {
                sources.push_back(valueOf(command->state(), 258));
                EXPECT_EQ(valueOf(command->state(), 1), 100); // the last page's state
            }
        }
        EXPECT_EQ(classes, c.classes);
        EXPECT_EQ(sources, c.sources);
        // Holds for the rows that add nothing as well: after the document end the filter keeps no
        // page state, so nothing leaks into a next job.
        EXPECT_EQ(filter.lastPageState(), nullptr);
    }
}

// The cover's state is a copy: the last page keeps its own paper source.
TEST(BackCoverFilter, TheLastPageKeepsItsSourceAndAbortLetsGo)
{
    // Plays two documents through one filter, the first to its end and the second to an abort, so
    // the second also shows that a finished job leaves the filter usable.
    GBackCoverFilter filter;
    play(filter, documentStart(stateWith(246, {{920, 2}, {921, 5}})));
    // The test's own reference keeps the page start, and with it the state, available after the
    // filter has let go of it.
    GCommandRef last(new GPageStart(stateWith(256, {{258, 2}}), 0));
    play(filter, last.get());
    // Compares pointers: between the page and the document end the filter holds the page's own
    // state, not a copy. The copy is due when the cover is made.
    EXPECT_EQ(filter.lastPageState(), last->state());
    play(filter, new GDocumentEnd(0u));
    // The cover takes source 5 from key 921. Writing that into the shared state would turn this 2
    // into 5 on a page already handed on.
    EXPECT_EQ(valueOf(last->state(), 258), 2);

    play(filter, documentStart(stateWith(246, {{920, 2}, {921, 5}})));
    // No page end or document end follows, so the abort alone has to release the held state.
    play(filter, new GPageStart(stateWith(256, {{258, 2}}), 0));
    play(filter, new GJobAbort(0u));
    EXPECT_EQ(filter.lastPageState(), nullptr);

    GBackCoverFilter fresh(9);
    GBackCoverFilter copy(fresh);
    EXPECT_TRUE(copy.equalTo(&fresh));
    EXPECT_EQ(filter.effectFlags(), 0u);
    EXPECT_EQ(filter.pageScale(nullptr, nullptr, 1, nullptr), GScaleFactors(1.0f, 1.0f));
}

// ---- Colour treatment -----------------------------------------------------------------------

namespace {

// Lets a test choose the colour capability the filter is told; the default of 1 is a value with
// which the filter switches on.
class ColourSession : public drvtest::TestRenderSession {
public:
    std::int32_t capability = 1;
    std::int32_t colorCapability() override { return capability; }
};

// Without settings the state stays empty, which is how the -1 case further down is set up. The six
// values all differ, so a mix-up between object kinds or between halftone and colour map shows.
GCommand* tintavoStart(ColourSession* session, bool withSettings)
{
    GState* state = new GState(246);
    // Text: colour map 11, halftone 12; graphics 21, 22; raster 31, 32.
    if (withSettings)
        state->append(new GTintavoAttribute(295, 11, 12, 21, 22, 31, 32));
    return new GDocumentStart(u"doc", u"out", session, state, 0);
}

// A path whose bundle holds what `fill` puts in.
GCommand* path(bool withHalftone)
{
    auto* bundle = new GGraphicBundle;
    if (withHalftone)
        bundle->append(new GHalftone(99, 0));
    return new GPathGraphic(bundle, 0);
}

// Returns halftone first, then colour map, the reverse of the order in GTintavoAttribute. -999
// stands for an absent member and must stay apart from -1, which the filter really adds when the
// job has no settings.
std::pair<std::int32_t, std::int32_t> halftoneAndColorMap(const GCommand* command)
{
    const auto* h = dynamic_cast<const GHalftone*>(command->state()->findByClassId(GClassId::GHalftone));
    const auto* m = dynamic_cast<const GColorMap*>(command->state()->findByClassId(GClassId::GColorMap));
    return {h ? h->setting() : -999, m ? m->setting() : -999};
}

} // namespace

// Sends one command of each sort through a single job: an empty bundle receives both values of its
// kind, an existing halftone is kept, and sorts that the filter does not treat come out with
// neither.
TEST(TintavoFilter, AddsWhatTheStateLacks)
{
    ColourSession session;
    // The raw pointer is kept beside the chain so that the values read at the document start can
    // be queried directly.
    auto* filter = new GTintavoFilter("tintavo", nullptr, nullptr, 7, 0);
    filtertest::Chain c(filter);
    c.play(tintavoStart(&session, true));
    EXPECT_EQ(filter->enabled(), 1);
    EXPECT_EQ(filter->textHalftone(), 12);
    EXPECT_EQ(filter->textColorMap(), 11);
    EXPECT_EQ(filter->graphicsHalftone(), 22);
    EXPECT_EQ(filter->graphicsColorMap(), 21);
    EXPECT_EQ(filter->rasterHalftone(), 32);
    EXPECT_EQ(filter->rasterColorMap(), 31);

    GCommandRef plain = c.play(path(false));
    EXPECT_EQ(halftoneAndColorMap(plain.get()), std::make_pair(22, 21));
    // The application's halftone wins; a holder sharing the bundle keeps it unchanged.
    GCommandRef own(path(true));
    // This second reference makes the bundle truly shared while the command is played. Without it
    // a filter that changed the bundle in place would go unnoticed.
    GCountedPtr shared = own->getState();
    c.play(own.get());
    EXPECT_EQ(halftoneAndColorMap(own.get()), std::make_pair(99, 21));
    // The command now has colour map 21 while the shared bundle has none, so the addition went
    // into a copy.
    EXPECT_EQ(shared->findByClassId(GClassId::GColorMap), nullptr);

    // A text run whose bundle holds a halftone gets only the colour map.
    auto* textBundle = new GGraphicBundle;
    textBundle->append(new GHalftone(99, 0));
    const GPoint at(10, 10);
    GCommandRef text =
        c.play(new GTextStringGraphic(nullptr, new std::uint16_t[1]{65}, 1, 1, &at, 1, textBundle));
    EXPECT_EQ(halftoneAndColorMap(text.get()), std::make_pair(99, 11));

    // Images get the raster values; pre-scaled images, scan-line ends and
    // other commands pass with their state.
    const GRect box(0, 0, 4, 4);
    GCommandRef image = c.play(new GRasterGraphic(GBitmap(), new GGraphicBundle, box, box, GBitmap()));
    EXPECT_EQ(halftoneAndColorMap(image.get()), std::make_pair(32, 31));
    GCommandRef prescaled =
        c.play(new GPreScaledRasterGraphic(GBitmap(), new GGraphicBundle, box, box, GBitmap()));
    GCommandRef scanEnd = c.play(new GEndScanLine(new GGraphicBundle, 0));
    GCommandRef page = c.play(new GPageStart(stateWith(256, {}), 0));
    // None of these states held a halftone or colour map beforehand, so finding one now would mean
    // the filter had added it.
    for (const GCommandRef& passed : {prescaled, scanEnd, page}) {
        SCOPED_TRACE(passed->isA());
        EXPECT_EQ(passed->state()->findByClassId(GClassId::GHalftone), nullptr);
        EXPECT_EQ(passed->state()->findByClassId(GClassId::GColorMap), nullptr);
    }

    // Neighbouring ids can differ: 604 is a raster but 609 is none, 702 is graphics but 703 is
    // none, and 663 is graphics while 664 already falls outside. A range test that is too wide
    // would break these.
    EXPECT_EQ(GTintavoFilter::kindOf(609), GTintavoFilter::ObjectKind::none); // pre-scaled raster
    EXPECT_EQ(GTintavoFilter::kindOf(703), GTintavoFilter::ObjectKind::none); // scan-line end
    EXPECT_EQ(GTintavoFilter::kindOf(702), GTintavoFilter::ObjectKind::graphics);
    EXPECT_EQ(GTintavoFilter::kindOf(604), GTintavoFilter::ObjectKind::raster);
    EXPECT_EQ(GTintavoFilter::kindOf(804), GTintavoFilter::ObjectKind::text);
    EXPECT_EQ(GTintavoFilter::kindOf(801), GTintavoFilter::ObjectKind::text);
    EXPECT_EQ(GTintavoFilter::kindOf(651), GTintavoFilter::ObjectKind::graphics);
    EXPECT_EQ(GTintavoFilter::kindOf(663), GTintavoFilter::ObjectKind::graphics);
    EXPECT_EQ(GTintavoFilter::kindOf(664), GTintavoFilter::ObjectKind::none);
}

// The filter looks for both settings in one walk of the bundle: one held
// in a group inside the bundle counts as held, as a search of the tree says.
TEST(TintavoFilter, SettingsHeldAtAnyDepthAreKept)
{
    // `added` counts members at the top of the bundle, while `seen` comes from a search of the
    // whole tree. Both are needed: a duplicate added at the top might stay hidden from the search.
    struct Case {
        const char* name;
        bool halftone, colorMap; // put in a group inside the bundle
        std::size_t added;       // members the filter adds at the top
        std::pair<std::int32_t, std::int32_t> seen;
    };
    const Case cases[] = {
        {"both in the group: nothing added", true, true, 0, {99, 98}},
        {"halftone in the group: the colour map added", true, false, 1, {99, 21}},
        {"colour map in the group: the halftone added", false, true, 1, {22, 98}},
        {"an empty group: both added", false, false, 2, {22, 21}},
    };
    ColourSession session;
    auto* filter = new GTintavoFilter("tintavo", nullptr, nullptr, 7, 0);
    filtertest::Chain c(filter);
    c.play(tintavoStart(&session, true));
    // One document start serves all the rows, since the values read there stay in force for the
    // rest of the job.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto* group = new GAttributeComposite(500);
        if (k.halftone)
            group->append(new GHalftone(99, 0));
        if (k.colorMap)
            group->append(new GColorMap(98, 0));
        auto* bundle = new GGraphicBundle;
        // The group goes in even when empty, so the bundle begins with one member in every row.
        // That is the 1 in the count below: an empty group ends with 1 + 2 = 3 entries, a full one
        // stays at 1.
        bundle->append(group);
        GCommandRef played = c.play(new GPathGraphic(bundle, 0));
        const auto* state = dynamic_cast<const GAttributeComposite*>(played->state());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(state->entries()), 1 + k.added);
        // The numbers name the origin: 99 and 98 were in the group, 22 and 21 come from the
        // filter's graphics settings.
        EXPECT_EQ(halftoneAndColorMap(played.get()), k.seen);
    }
}

// Separates two questions asked at the document start: whether the filter is on, which follows the
// session's capability, and which values it adds, which follow the settings. Missing settings do
// not switch it off; it then adds -1 for both.
TEST(TintavoFilter, SettingsPerJobAndCapability)
{
    struct Case {
        const char* name;
        std::int32_t capability;
        bool withSettings;
        bool enabled;
        std::pair<std::int32_t, std::int32_t> pathGets;
    } cases[] = {
        {"capability 0", 0, true, true, {22, 21}},
        {"no settings: -1 everywhere", 1, false, true, {-1, -1}},
        {"capability 2 (colour): off", 2, true, false, {-999, -999}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ColourSession session;
        // Has to be set before the document start is played, because that is when the filter asks
        // for it.
        session.capability = k.capability;
        GTintavoFilter filter;
        play(filter, tintavoStart(&session, k.withSettings));
        EXPECT_EQ(filter.isActive(), k.enabled ? 1 : 0);
        // Is 1 even in the row where the filter is off: having read the settings and being active
        // are separate states.
        EXPECT_EQ(filter.settingsRead(), 1);
        GCommandRef drawn = play(filter, path(false));
        EXPECT_EQ(halftoneAndColorMap(drawn.get()), k.pathGets);
    }

    // Without a session the filter stays off; a document end lets the next
    // job read its settings again.
    GTintavoFilter filter;
    // Held in a reference because dispatch is called directly here, not through the play helper.
    GCommandRef start(new GDocumentStart(u"doc", u"out", nullptr, new GState(246), 0));
    filter.dispatch(start);
    EXPECT_FALSE(filter.isActive());
    filter.reset(); // as a chain is before its next job
    ColourSession session;
    play(filter, tintavoStart(&session, true));
    EXPECT_EQ(filter.settingsRead(), 1);
    // settingsRead drops from 1 to 0 at the document end; left at 1, the values of this job could
    // carry over into the next.
    play(filter, new GDocumentEnd(0u));
    EXPECT_EQ(filter.settingsRead(), 0);
}
