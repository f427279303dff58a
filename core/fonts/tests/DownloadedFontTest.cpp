// Download bookkeeping: records, counted references, the list's unloading
// and its destruction, against a back-end that logs what reaches the
// printer.

#include "DownloadListDoubles.h"
#include "TestLanguage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Turns the calls that would reach the printer into lines of text in call order, so a test can
// compare what was sent and in which order.
class LoggingLanguage : public drvtest::TestLanguage {
public:
    std::vector<std::string> log;

    std::uint32_t reservePrinterMemory(std::uint32_t bytes) override
    {
        log.push_back("reserve " + std::to_string(bytes));
        return 0;
    }
    std::uint32_t releasePrinterMemory(std::uint32_t bytes) override
    {
        log.push_back("release " + std::to_string(bytes));
        return 0;
    }
    void removeFont(const RWCString& name) override { log.push_back("remove " + std::string(name.data())); }
};

using fonttest::TestFontList;
using fonttest::TestFontRef;

// A record of `kind` holding `memory` bytes and stamped `sequence`, with a
// first reference the caller owns.
TestFontRef* makeDownload(GPrinterLanguage* language, const char* name, std::int32_t kind,
                          std::uint32_t memory, std::uint32_t sequence)
{
    auto* ref = new TestFontRef(new GDownloadedFont(language));
    ref->setName(RWCString(name));
    ref->setKind(kind);
    ref->setSequence(sequence);
    // Memory is added through the reference, so a "reserve" line lands in the log; tests that look
    // at later calls clear the log first. With 0 nothing is logged.
    if (memory)
        ref->addMemory(memory);
    return ref;
}

// Glyph counts and memory add up over calls, 3 + 2 to 5 and 100 + 28 to 128, and each addition of
// memory is passed on to the back-end by itself.
TEST(DownloadedFontTest, NewRecordAndCounts)
{
    LoggingLanguage language;
    std::unique_ptr<TestFontRef> ref(makeDownload(&language, "7TTSerif", 3, 0, 0));
    GDownloadedFont* font = ref->font();
    EXPECT_EQ(ref->fontId(), -1);
    EXPECT_EQ(ref->isValid(), 1);
    EXPECT_EQ(ref->description(), nullptr);
    EXPECT_EQ(font->references(), 1);
    ref->addGlyphs(3);
    ref->addGlyphs(2);
    EXPECT_EQ(ref->glyphCount(), 5);
    ref->addMemory(100);
    ref->addMemory(28);
    EXPECT_EQ(ref->memory(), 128u);
    EXPECT_EQ(language.log, (std::vector<std::string>{"reserve 100", "reserve 28"}));
    // The 9 never comes back, because without codes the callback is not run and the result is 0.
    EXPECT_EQ(ref->forEachCode([](std::uint32_t, void*) { return 9; }, nullptr), 0) << "no codes";
}

// Codes are marked out of order and visited in ascending order without the unmarked 66. The result
// is what the last call returned, 1000 + 1; the nonzero results for 65 and 300 do not end the
// walk.
TEST(DownloadedFontTest, ForEachCodeAscending)
{
    std::unique_ptr<TestFontRef> ref(makeDownload(nullptr, "x", 2, 0, 0));
    for (std::uint32_t c : {300u, 65u, 66u, 1000u})
        ref->markCode(c);
    ref->unmarkCode(66);
    std::vector<std::uint32_t> seen;
    const int last = ref->forEachCode(
        [](std::uint32_t code, void* data) {
            static_cast<std::vector<std::uint32_t>*>(data)->push_back(code);
            return static_cast<int>(code) + 1;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{65, 300, 1000}));
    EXPECT_EQ(last, 1001);
    EXPECT_EQ(ref->hasCode(66), 0);
    EXPECT_EQ(ref->hasCode(300), 1);
}

// Unloading depends on memory and kind. With no memory it changes nothing and sends nothing; kind
// 1 just gives its memory back; other kinds used here are removed by name first. Codes and glyph
// count are reset only when there was memory to release.
TEST(DownloadedFontTest, Unload)
{
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint32_t memory;
        std::vector<std::string> log;
        bool codesKept;
    };
    const Case cases[] = {
        {"memory 0 sends nothing and keeps its codes", 3, 0, {}, true},
        {"a resident font releases without removal", 1, 4096, {"release 4096"}, false},
        {"a download is removed, then released", 2, 512, {"remove F1", "release 512"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingLanguage language;
        std::unique_ptr<TestFontRef> ref(makeDownload(&language, "F1", c.kind, c.memory, 4));
        ref->setFontId(12);
        ref->setEncoding(2);
        ref->addGlyphs(3);
        ref->markCode(65);
        // Drops the "reserve" line left by makeDownload, so the log holds what unload sends.
        language.log.clear();
        ref->unload();
        EXPECT_EQ(language.log, c.log);
        EXPECT_EQ(ref->memory(), 0u);
        EXPECT_EQ(ref->hasCode(65), c.codesKept ? 1 : 0);
        EXPECT_EQ(ref->glyphCount(), c.codesKept ? 3 : 0);
        // What identifies the download stays.
        EXPECT_EQ(ref->name(), RWCString("F1"));
        EXPECT_EQ(ref->fontId(), 12);
        EXPECT_EQ(ref->kind(), c.kind);
        EXPECT_EQ(ref->sequence(), 4u);
        EXPECT_EQ(ref->encoding(), 2);
        EXPECT_EQ(ref->isValid(), 1);
    }
}

// Five downloads add up to 500 + 200 + 700 + 0 + 50 = 1450 bytes, and are then unloaded one at a
// time, lowest sequence first.
TEST(DownloadedFontTest, ListUnloadsOldestAndSums)
{
    LoggingLanguage language;
    TestFontList list;
    EXPECT_EQ(list.memoryUsed(), 0u);
    EXPECT_EQ(list.unloadOldest(), 0u);

    GFontInfo info;
    GFontRequest request;
    const struct {
        const char* name;
        std::int32_t kind;
        std::uint32_t memory;
        std::uint32_t sequence;
    } downloads[] = {
        {"five", 3, 500, 5},    {"two", 1, 200, 2},       {"seven", 2, 700, 7},
        {"one-empty", 2, 0, 1}, {"five-again", 2, 50, 5},
    };
    for (const auto& d : downloads) {
        // The list double finds entries by face name alone, so each download needs its own.
        info.faceName = RWCString(d.name);
        list.append(info, request, makeDownload(&language, d.name, d.kind, d.memory, d.sequence));
    }
    EXPECT_EQ(list.entries(), 5u);
    EXPECT_EQ(list.memoryUsed(), 1450u);
    info.faceName = RWCString("seven");
    ASSERT_NE(list.findFor(info, request), nullptr);
    EXPECT_EQ(list.findFor(info, request)->memory(), 700u);

    // Sequence 5 (kind 3) beats 7; 2 is resident and 1 holds no memory; on
    // the tie with the later sequence-5 entry the first in list order wins.
    language.log.clear();
    EXPECT_EQ(list.unloadOldest(), 500u);
    EXPECT_EQ(language.log, (std::vector<std::string>{"remove five", "release 500"}));
    // "five" now holds no memory and is passed over, so the other entry with sequence 5 goes next
    // and "seven" after it.
    EXPECT_EQ(list.unloadOldest(), 50u);
    EXPECT_EQ(list.unloadOldest(), 700u);
    EXPECT_EQ(list.unloadOldest(), 0u) << "only the resident font holds memory now";
    EXPECT_EQ(list.memoryUsed(), 200u);

    language.log.clear();
    // Unlike unloadOldest, this also unloads the resident font. The other four hold no memory by
    // now and send nothing, and the entries themselves stay in the list.
    list.unloadAll();
    EXPECT_EQ(language.log, (std::vector<std::string>{"release 200"}));
    EXPECT_EQ(list.entries(), 5u);
}

TEST(DownloadedFontTest, RecordOutlivesListAndBackEnd)
{
    // The font implementation's reference survives the list and the
    // back-end: the record turns invalid and forgets the back-end, so later
    // calls reach nothing freed (ASan would report it).
    std::unique_ptr<GDownloadedFontRef> fontsReference;
    GDownloadedFont* record = nullptr;
    {
        auto language = std::make_unique<LoggingLanguage>();
        auto list = std::make_unique<TestFontList>();
        std::unique_ptr<TestFontRef> first(makeDownload(language.get(), "kept", 2, 64, 1));
        // A plain pointer that adds no reference; it stays usable as long as fontsReference holds
        // the record.
        record = first->font();
        fontsReference.reset(first->clone());
        // The list takes over the first reference, and the clone is the second, which makes two.
        list->append(GFontInfo{}, GFontRequest{}, first.release());
        EXPECT_EQ(record->references(), 2);
        // Destroyed while the back-end still exists, so that its log can show that the list's end
        // sends nothing to the printer.
        list.reset();
        EXPECT_EQ(language->log, (std::vector<std::string>{"reserve 64"})) << "nothing unloaded or removed";
    }
    EXPECT_EQ(fontsReference->isValid(), 0);
    EXPECT_EQ(record->references(), 1);
    EXPECT_EQ(record->backEnd(), nullptr);
    // The back-end is gone, so these calls may only change the record's own numbers; after unload
    // the memory is 0 again.
    fontsReference->addMemory(10);
    fontsReference->unload();
    EXPECT_EQ(fontsReference->memory(), 0u);
    fontsReference.reset(); // the last reference deletes the record
}

} // namespace
