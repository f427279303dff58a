// The reverse-order filter and the page spooling under it: page orders,
// names, the page lock and that no temporary file outlives a job.

#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GCriticalSection.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GNoCommand.h"
#include "GPageLock.h"
#include "GReverseFilter.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "RWFile.h"
#include "SpoolTestSupport.h"
#include "TempDir.h"
#include "GObjectIterator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using spooltest::Bench;
using Log = std::vector<std::string>;

GState* reverseOn()
{
    return spooltest::documentState({{SettingKey::reverseOrder, 1}});
}

Log pageLog(std::initializer_list<int> pages)
{
    Log log;
    for (int n : pages)
        for (const char* op : {"PageStart ", "PassThroughCommand ", "PageEnd "})
            log.push_back(op + std::to_string(n));
    return log;
}

Log documentLog(std::initializer_list<int> pages)
{
    Log log{"DocumentStart"};
    for (const auto& line : pageLog(pages))
        log.push_back(line);
    log.push_back("DocumentEnd");
    return log;
}

// Consumes the pass-through commands, as a back-end consumes what it sends,
// and notes every command it plays.
struct Consumer : drvtest::RecordingPeripheral {
    std::vector<const GObject*> played;
    GCommandRef dispatch(GCommandRef& command) override
    {
        played.push_back(command.get());
        if (command->isA() == GClassId::GPassThroughCommand)
            command = GCommandRef(new GNoCommand);
        return command;
    }
    void play(GCommand* page, bool lastPlayer)
    {
        GCommandRef held(page);
        (void)playComposite(held, lastPlayer);
    }
    bool writesBack(GCommand* page, bool lastPlayer)
    {
        play(page, lastPlayer);
        return static_cast<bool>(page->fetchByClassId(GClassId::GNoCommand));
    }
};

TEST(ReverseFilter, EmitsThePagesLastToFirstInOneComposite)
{
    struct Case {
        const char* name;
        std::uint32_t pages;
        Log expected;
    };
    const Case cases[] = {
        {"three pages", 3, documentLog({3, 2, 1})},
        {"no page", 0, documentLog({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({new GReverseFilter()});
        GCommandRef end = bench.document(c.pages, reverseOn());
        // Nothing reached the printer before the document end.
        EXPECT_EQ(spooltest::commandLog(bench.recorder()), c.expected);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->isA(), GClassId::GCommandComposite);
        EXPECT_EQ(end->entries(), static_cast<int>(c.pages) + 2);
        end.release();
        EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    }
}

TEST(ReverseFilter, AfterAManualDuplexFirstHalfReversesTheRestWithTheDocumentEnd)
{
    struct Case {
        const char* name;
        std::uint32_t pagesAfter;
        Log expected;
    };
    auto halves = [](std::initializer_list<int> first, std::initializer_list<int> second) {
        Log log{"DocumentStart"};
        for (const auto& line : pageLog(first))
            log.push_back(line);
        log.push_back("ManualDuplexFirstHalf");
        for (const auto& line : pageLog(second))
            log.push_back(line);
        log.push_back("DocumentEnd");
        return log;
    };
    const Case cases[] = {
        {"pages after the first half", 2, halves({2, 1}, {4, 3})},
        {"nothing after it", 0, halves({2, 1}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({new GReverseFilter()});
        bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
        for (std::uint32_t n = 1; n <= 2 + c.pagesAfter; ++n) {
            for (GCommand* command : spooltest::pageCommands(n))
                bench.play(command);
            if (n == 2)
                bench.play(new GManualDuplexFirstHalf());
        }
        GCommandRef end = bench.play(new GDocumentEnd());
        EXPECT_EQ(spooltest::commandLog(bench.recorder()), c.expected);
        end.release();
        EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    }
}

TEST(ReverseFilter, HoldsEveryPageOnDiskWithItsFontStateAndSessionHandle)
{
    Bench bench({new GReverseFilter()}, 0x3A5);
    auto* filter = bench.filter<GReverseFilter>();
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    for (std::uint32_t n = 1; n <= 2; ++n)
        for (GCommand* c : spooltest::pageCommands(n))
            bench.play(c);
    EXPECT_EQ(spooltest::commandLog(bench.recorder()), Log{});

    const std::string pid = GSpoolContext::hex(static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(bench.tempFiles(), (std::vector<std::string>{pid + "-3a5-1.rft", pid + "-3a5-1.rpg",
                                                           pid + "-3a5-2.rft", pid + "-3a5-2.rpg"}));
    ASSERT_EQ(filter->spool().pages().size(), 2u);
    for (const GCommandRef& page : filter->spool().pages()) {
        auto* disk = dynamic_cast<GCommandCompositeOnDisk*>(page.get());
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(disk->attachState(), 2);
        EXPECT_EQ(disk->entries(), 4); // start, null, pass-through, end
        auto* font = dynamic_cast<GStringAttribute*>(disk->state()->findByKey(407));
        auto* handle = dynamic_cast<GStringAttribute*>(disk->state()->findByKey(408));
        ASSERT_TRUE(font && handle);
        EXPECT_EQ(handle->value().str(), "3a5");
        EXPECT_EQ(font->value().str(), disk->companionFile());
        EXPECT_NE(font->value().str().find(".rft"), std::string::npos);
    }
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
    bench.play(new GDocumentEnd()).release();
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

// A back-end's answers for a page it plays last are written back into the
// page file only when someone may play the page again: pages the filter
// spooled and handed on, played by the last player, stay as spooled; pages
// it took from an incoming composite, pages still listed, copies and earlier
// players keep the write-back that the players after them read.
TEST(ReverseFilter, OnlyItsOwnHandedOnPagesPlayedLastSkipTheWriteBack)
{
    Bench bench({new GReverseFilter()});
    auto* filter = bench.filter<GReverseFilter>();
    auto* document = new GCommandComposite();
    document->append(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    // A page spooled by an earlier filter, arriving inside the document.
    drvtest::TempDir dir("reverse-write-back");
    const std::string path = dir / "incoming.rpg";
    auto* incoming =
        new GCommandCompositeOnDisk(RWWString(std::u16string(path.begin(), path.end()).c_str()), 1, 0u);
    for (GCommand* c : spooltest::pageCommands(1))
        incoming->appendRef(GCountedPtr(c));
    document->append(incoming);
    document->append(new GDocumentEnd());
    GCommandRef taken = bench.play(document);
    ASSERT_EQ(taken->entries(), 3);
    {
        Consumer last;
        EXPECT_TRUE(last.writesBack(incoming, true)) << "a page the filter did not spool";
    }

    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    for (std::uint32_t n = 1; n <= 3; ++n)
        for (GCommand* c : spooltest::pageCommands(n))
            bench.play(c);
    ASSERT_EQ(filter->spool().pages().size(), 3u);
    GCommandRef listed = filter->spool().pages()[0];
    auto* still = static_cast<GCommandCompositeOnDisk*>(listed.get());
    EXPECT_FALSE(still->playedOnce()) << "a page still listed";
    GCommandRef out = bench.play(new GDocumentEnd());
    ASSERT_EQ(out->entries(), 5);
    std::vector<GCommandCompositeOnDisk*> pages;
    std::unique_ptr<GObjectIterator> it(out->newIterator());
    while ((*it)())
        if (auto* page = dynamic_cast<GCommandCompositeOnDisk*>(it->key()))
            pages.push_back(page);
    ASSERT_EQ(pages.size(), 3u);
    GCommandRef copy(dynamic_cast<GCommand*>(pages[2]->copy()));
    Consumer earlier, last;
    EXPECT_TRUE(earlier.writesBack(pages[0], false)) << "a player others follow";
    EXPECT_FALSE(last.writesBack(pages[1], true)) << "its own page played last";
    EXPECT_TRUE(last.writesBack(copy.get(), true)) << "a copy of its page";
    listed.release();
    copy.release();
    it.reset();
    out.release();
    taken.release();
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

// A player that passes a page played once on (the reducing filter before
// the back-end) leaves what it made of the records with the page, and the
// last player takes them from there: the records it read and passed are
// the same objects, its answers are played, and the page file is neither
// rewritten nor read again for them. Whoever else reads the file (a copy, a
// search, a second passing player) finds the answers written back.
TEST(ReverseFilter, APagePlayedOnceHandsAPassingPlayersResultsToTheLastInMemory)
{
    auto stored = [](const GCommandCompositeOnDisk* page, RWClassID id) {
        return static_cast<bool>(page->handle().fetchByClassId(id));
    };
    struct Case {
        const char* name;
        // What happens between the passing player and the last one; true when
        // the answers then are in the file.
        bool (*between)(GCommandCompositeOnDisk* page, GCommandRef& copy);
    };
    const Case cases[] = {
        {"nothing", [](GCommandCompositeOnDisk*, GCommandRef&) { return false; }},
        {"a search of the page",
         [](GCommandCompositeOnDisk* page, GCommandRef&) {
             return static_cast<bool>(page->fetchByClassId(GClassId::GNoCommand));
         }},
        {"a copy made after", [](GCommandCompositeOnDisk* page, GCommandRef& copy) {
             copy = GCommandRef(static_cast<GCommand*>(page->copy()));
             return true;
         }},
        {"a second passing player", [](GCommandCompositeOnDisk* page, GCommandRef&) {
             Consumer second;
             second.play(page, false);
             // The first one's answer passed it unplayed: start, null command, end.
             return second.played.size() == 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench({new GReverseFilter()});
        GCommandRef out = bench.document(1, reverseOn());
        ASSERT_TRUE(out);
        std::unique_ptr<GObjectIterator> it(out->newIterator());
        GCommandCompositeOnDisk* page = nullptr;
        while ((*it)())
            if (!page)
                page = dynamic_cast<GCommandCompositeOnDisk*>(it->key());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->playedOnce());

        Consumer passing, last;
        passing.play(page, false);
        ASSERT_EQ(passing.played.size(), 4u); // start, null command, pass-through, end
        EXPECT_FALSE(stored(page, GClassId::GNoCommand)) << "written back before anyone reads it";
        GCommandRef copy;
        const bool written = c.between(page, copy);
        EXPECT_EQ(stored(page, GClassId::GNoCommand), written);
        last.play(page, true);
        // The pass-through's answer passes unplayed.
        ASSERT_EQ(last.played.size(), 3u);
        EXPECT_EQ(last.played[0] == passing.played[0], !written) << "the page start read again";
        EXPECT_EQ(stored(page, GClassId::GPassThroughCommand), !written);
        EXPECT_FALSE(page->holdsResults()) << "the results kept past the last player";
        copy.release();
        it.reset();
        out.release();
        EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    }
}

// A page of very many records is not held in memory whole: once the
// passing player has answered a few thousand, its answers go into the file,
// and the last player still meets every one of them.
TEST(ReverseFilter, APagePlayedOnceOfVeryManyRecordsKeepsItsAnswersInTheFile)
{
    constexpr std::uint32_t records = 5000;
    Bench bench({new GReverseFilter()});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    bench.play(new GPageStart(1u));
    for (std::uint32_t i = 0; i < records; ++i)
        bench.play(new GPassThroughCommand(spooltest::pageBytes, 2, 767, i));
    bench.play(new GPageEnd(1u));
    GCommandRef out = bench.play(new GDocumentEnd());
    ASSERT_TRUE(out);
    GCountedPtr found(out->findByClassId(GClassId::GCommandCompositeOnDisk));
    auto* page = dynamic_cast<GCommandCompositeOnDisk*>(found.get());
    ASSERT_TRUE(page && page->playedOnce());

    Consumer passing, last;
    passing.play(page, false);
    ASSERT_EQ(passing.played.size(), records + 3); // start, null command, the records, end
    EXPECT_TRUE(page->handle().fetchByClassId(GClassId::GNoCommand)) << "every answer held in memory";
    last.play(page, true);
    // Every answer passes unplayed, from memory or from the file alike.
    EXPECT_EQ(last.played.size(), 3u);
    found = GCountedPtr();
    out.release();
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

// A walk of a page played once that steps back, or reads a record again,
// after answering one, first has the answer written into the file, so it
// goes on over the records as they would stand after a write-back.
TEST(ReverseFilter, APassingWalkThatStepsBackFindsItsAnswersInTheFile)
{
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "a step back" : "a second read");
        Bench bench({new GReverseFilter()});
        GCommandRef out = bench.document(1, reverseOn());
        ASSERT_TRUE(out);
        GCountedPtr found(out->findByClassId(GClassId::GCommandCompositeOnDisk));
        auto* page = dynamic_cast<GCommandCompositeOnDisk*>(found.get());
        ASSERT_TRUE(page && page->playedOnce());
        const auto stored = [page] {
            return static_cast<bool>(page->handle().fetchByClassId(GClassId::GNoCommand));
        };
        std::unique_ptr<GObjectIterator> it(
            page->newPlayingIterator(GCommandCompositeOnDisk::Playing::passedOn));
        while ((*it)() && it->currentClassId() != GClassId::GPassThroughCommand) {
        }
        ASSERT_TRUE(it->current());
        it->replaceCurrent(GCountedPtr(new GNoCommand));
        EXPECT_EQ(it->currentClassId(), GClassId::GNoCommand);
        EXPECT_FALSE(stored());
        if (back) {
            ASSERT_TRUE(it->previous());
            ASSERT_TRUE((*it)());
        }
        GCountedPtr again = it->current();
        EXPECT_TRUE(stored());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->isA(), GClassId::GNoCommand);
        it.reset();
        found = GCountedPtr();
        out.release();
        EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    }
}

TEST(ReverseFilter, NeverDeletesAFileThatHoldsItsName)
{
    Bench bench({new GReverseFilter()}, 0x51);
    const std::string pid = GSpoolContext::hex(static_cast<std::uint32_t>(::getpid()));
    const std::string stale = bench.platform().tempHostDirectory() + "/" + pid + "-51-1.rpg";
    std::ofstream(stale) << "another job's page";
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    for (GCommand* c : spooltest::pageCommands(1))
        bench.play(c);
    EXPECT_EQ(bench.tempFiles(),
              (std::vector<std::string>{pid + "-51-1-1.rft", pid + "-51-1-1.rpg", pid + "-51-1.rpg"}));
    bench.play(new GDocumentEnd()).release();
    EXPECT_EQ(spooltest::pageOrder(bench.recorder()), std::vector<std::uint32_t>{1});
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{pid + "-51-1.rpg"});
    std::filesystem::remove(stale);
}

TEST(ReverseFilter, PassesTheJobUnchangedWhenNotAskedFor)
{
    for (std::int16_t value : {0, 2}) {
        Bench bench({new GReverseFilter()});
        GState* state = value ? spooltest::documentState({{SettingKey::reverseOrder, value}})
                              : spooltest::documentState({});
        GCommandRef end = bench.document(2, state);
        EXPECT_EQ(spooltest::commandLog(bench.recorder()), documentLog({1, 2}));
        EXPECT_EQ(end->isA(), GClassId::GDocumentEnd);
        auto* filter = bench.filter<GReverseFilter>();
        EXPECT_EQ(filter->effectFlags(), 0u);
    }
}

TEST(ReverseFilter, ReversesAWholeDocumentArrivingAsOneComposite)
{
    Bench bench({new GReverseFilter()});
    auto* document = new GCommandComposite();
    document->append(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    auto* whole = new GCommandComposite();
    for (GCommand* c : spooltest::pageCommands(1))
        whole->append(c);
    document->append(whole);
    // Page 2 split in two: its start, then the rest with its end.
    auto* first = new GCommandComposite();
    auto* rest = new GCommandComposite();
    auto page2 = spooltest::pageCommands(2);
    first->append(page2[0]);
    rest->append(page2[1]);
    rest->append(page2[2]);
    document->append(first);
    document->append(rest);
    document->append(new GDocumentEnd());

    GCommandRef out = bench.play(document);
    EXPECT_EQ(spooltest::commandLog(bench.recorder()), documentLog({2, 1}));
    EXPECT_EQ(out->isA(), GClassId::GCommandComposite);
}

TEST(ReverseFilter, AbortMidPageLeavesNoFileAndAFreeLock)
{
    Bench bench({new GReverseFilter()});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    for (GCommand* c : spooltest::pageCommands(1))
        bench.play(c);
    bench.play(new GPageStart(2u));
    bench.play(new GPassThroughCommand(spooltest::pageBytes, 2, 767, 2u));
    EXPECT_EQ(GPageLock::section().isHeld(), 1);
    EXPECT_EQ(bench.tempFiles().size(), 3u); // page 1 and its font state, page 2
    bench.play(new GJobAbort());
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    EXPECT_EQ(spooltest::commandLog(bench.recorder()), Log{"JobAbort"});
}

TEST(ReverseFilter, AFailingBackEndEndsTheJobWithItsCodeAndLeavesNoFile)
{
    Bench bench({new GReverseFilter()});
    bench.recorder().answerOperation("visitPageStart", 7);
    GCommandRef end = bench.document(3, reverseOn());
    auto* error = dynamic_cast<GErrorCommand*>(end.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 7);
    end.release();
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
}

TEST(ReverseFilter, AnUnwritableDirectoryFailsThePageAndLeavesNothing)
{
    Bench bench({new GReverseFilter()});
    bench.platform().setTempHostDirectory(bench.platform().rootHostDirectory() + "/missing");
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    GCommandRef start = bench.play(new GPageStart(1u));
    auto* error = dynamic_cast<GErrorCommand*>(start.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 2);
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
    EXPECT_FALSE(std::filesystem::exists(bench.platform().rootHostDirectory() + "/missing"));
    auto* filter = bench.filter<GReverseFilter>();
    EXPECT_EQ(filter->isActive(), 0);
    EXPECT_EQ(bench.session().failure(), "a spooled page could not be written: no file could be made in the "
                                         "temporary folder " +
                                             bench.platform().rootHostDirectory() + "/missing");
}

TEST(ReverseFilter, AFullDiskFailsThePageWithTheSystemsReason)
{
    // Pages held in memory (the job tool's) reach the disk only when their
    // page ends; others at once.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pages" : "pages written through");
        Bench bench({new GReverseFilter()});
        const std::string folder = bench.platform().tempHostDirectory();
        if (held)
            RWFile::addPrivateDirectory(folder);
        bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
        bench.platform().fillDisk();
        std::uint16_t code = 0;
        for (GCommand* c : spooltest::pageCommands(1)) {
            GCommandRef out = bench.play(c);
            if (auto* error = dynamic_cast<GErrorCommand*>(out.get()); error && code == 0)
                code = error->errorCode();
        }
        if (held)
            RWFile::removePrivateDirectory(folder);
        EXPECT_EQ(code, 2);
        EXPECT_EQ(bench.session().failure(), "a spooled page could not be written: no space left on device");
        EXPECT_EQ(GPageLock::section().isHeld(), 0);
        EXPECT_EQ(bench.filter()->isActive(), 0);
        EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
    }
}

TEST(ReverseFilter, AFailedFontStateSaveFailsThePageEndButKeepsThePage)
{
    Bench bench({new GReverseFilter()});
    bench.play(new GDocumentStart(u"doc", u"out", &bench.session(), reverseOn(), 0u));
    bench.play(new GPageStart(1u));
    GFontFilePool::destroy(); // no pool: the font state cannot be saved
    GCommandRef end = bench.play(new GPageEnd(1u));
    GFontFilePool::create();
    auto* error = dynamic_cast<GErrorCommand*>(end.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 2);
    EXPECT_EQ(bench.session().failure().rfind("a spooled page's font state could not be written", 0), 0u)
        << bench.session().failure();
    EXPECT_EQ(bench.filter<GReverseFilter>()->spool().pages().size(), 1u);
    EXPECT_EQ(bench.filter()->isActive(), 1);
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
    end.release();
    bench.play(new GJobAbort());
    EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
}

TEST(ReverseFilter, SessionsOnTwoThreadsNeitherCollideNorDeadlock)
{
    drvtest::TestPlatformFactory platform;
    spooltest::PoolGuard pool;
    struct Job {
        explicit Job(std::uint32_t handle) : session(handle)
        {
            chain.append(new GReverseFilter());
            recorder = new drvtest::RecordingPeripheral();
            chain.append(recorder);
        }
        GCommandRef play(GCommand* c)
        {
            GCommandRef in(c);
            return GCommandRef(chain.process(in.get()));
        }
        spooltest::SpoolSession session;
        GPeripheralComposite chain;
        drvtest::RecordingPeripheral* recorder;
    };
    // Handles 2 and 3 meet on one name under XOR naming (2^2 == 3^3).
    Job a(2), b(3);
    auto run = [](Job& job) {
        for (int document = 0; document < 3; ++document) {
            job.play(new GDocumentStart(u"doc", u"out", &job.session, reverseOn(), 0u));
            for (std::uint32_t n = 1; n <= 6; ++n)
                for (GCommand* c : spooltest::pageCommands(n))
                    job.play(c);
            job.play(new GDocumentEnd()).release();
        }
    };
    std::thread ta([&] { run(a); });
    std::thread tb([&] { run(b); });
    ta.join();
    tb.join();
    const std::vector<std::uint32_t> reversed{6, 5, 4, 3, 2, 1};
    std::vector<std::uint32_t> expected;
    for (int document = 0; document < 3; ++document)
        expected.insert(expected.end(), reversed.begin(), reversed.end());
    EXPECT_EQ(spooltest::pageOrder(*a.recorder), expected);
    EXPECT_EQ(spooltest::pageOrder(*b.recorder), expected);
    EXPECT_EQ(GPageLock::section().isHeld(), 0);
    EXPECT_EQ(platform.tempHostFiles(), std::vector<std::string>{});
}

// A peripheral that notes each page start it plays in a log shared with
// others, fails page `failing` with code 7 and answers page `swallowed`
// with a GNoCommand, as a filter that holds a page back does.
struct Tap : drvtest::RecordingPeripheral {
    Tap(std::string name, Log& log, std::uint32_t failing = 0, std::uint32_t swallowed = 0, bool last = false)
        : name(std::move(name)), log(log), failing(failing), swallowed(swallowed), last(last)
    {
    }
    // The last one plays pages as a back-end does.
    GCommandRef processComposite(GCommandRef& command) override
    {
        return last ? playComposite(command, true) : drvtest::RecordingPeripheral::processComposite(command);
    }
    std::int16_t visitPageStart(GPageStart* start) override
    {
        log.push_back(name + " " + std::to_string(start->key()));
        return start->key() == failing ? 7 : 0;
    }
    GCommand* process(GCommand* command) override
    {
        if (command && command->isA() == GClassId::GCommandCompositeOnDisk) {
            GCountedPtr start = command->fetchByClassId(GClassId::GPageStart);
            if (start && start->key() == swallowed) {
                GCommandRef held(command);
                return new GNoCommand(0u);
            }
        }
        return drvtest::RecordingPeripheral::process(command);
    }
    std::string name;
    Log& log;
    std::uint32_t failing;
    std::uint32_t swallowed;
    bool last;
};

// Reversed pages go through the rest of the chain one at a time: each page
// reaches the last peripheral before the one after the filter reads the
// next, a page answered with no command stops there alone, and a failed
// page stops the pages after it and fails the document. No page file stays
// open once its page has been played.
TEST(ReverseFilter, PlaysEachPageThroughTheRestOfTheChainBeforeTheNext)
{
    struct Case {
        const char* name;
        std::uint32_t failing;
        std::uint32_t swallowed;
        Log expected;
        Log printed;
    };
    const Case cases[] = {
        {"every page", 0, 0, {"a 3", "b 3", "a 2", "b 2", "a 1", "b 1"}, documentLog({3, 2, 1})},
        {"page 2 held back", 0, 2, {"a 3", "b 3", "a 1", "b 1"}, documentLog({3, 1})},
        {"page 2 failing",
         2,
         0,
         {"a 3", "b 3", "a 2"},
         {"DocumentStart", "PageStart 3", "PassThroughCommand 3", "PageEnd 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        Bench bench({new GReverseFilter(), new Tap("a", log, c.failing, c.swallowed), new Tap("b", log, 0, 0, true)});
        GCommandRef end = bench.document(3, reverseOn());
        EXPECT_EQ(log, c.expected);
        GCommand* out = end && end->isA() == GClassId::GErrorCommand
                            ? static_cast<GErrorCommand*>(end.get())->failedCommand()
                            : end.get();
        ASSERT_TRUE(out);
        std::unique_ptr<GObjectIterator> it(out->newIterator());
        while ((*it)()) {
            if (auto* page = dynamic_cast<GCommandCompositeOnDisk*>(it->key())) {
                EXPECT_EQ(page->handle().state(), MPersistentCompositeOnDisk::detached);
            }
        }
        it.reset();
        EXPECT_EQ(spooltest::commandLog(bench.recorder()), c.printed);
        ASSERT_TRUE(end);
        auto* error = dynamic_cast<GErrorCommand*>(end.get());
        EXPECT_EQ(error ? error->errorCode() : 0, c.failing ? 7 : 0);
        if (error) {
            EXPECT_EQ(error->failedCommand()->isA(), GClassId::GCommandComposite);
        }
        end.release();
        EXPECT_EQ(bench.tempFiles(), std::vector<std::string>{});
        EXPECT_EQ(GPageLock::section().isHeld(), 0);
    }
}

} // namespace
