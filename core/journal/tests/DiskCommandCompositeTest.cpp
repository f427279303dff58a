// The disk-backed command composite: its file's life, what it stores, its
// two states and how its iterator attaches and plays.

#include "GBrush.h"
#include "GCap.h"
#include "GColorPaint.h"
#include "GCommandCompositeOnDisk.h"
#include "GGraphicBundle.h"
#include "GNullCommand.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPathGraphic.h"
#include "GGrayColor.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRecord.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "JournalGraphics.h"
#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"
#include "RecordingPeripheral.h"
#include "SpoolTestSupport.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

RWWString wide(const std::string& s)
{
    return RWWString(std::u16string(s.begin(), s.end()).c_str());
}

// A pen and a cap every shape of a page shares, each shape with a brush of
// its own.
struct PenAndCap {
    GPen* pen = new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen);
    GCountedPtr keptPen{pen};
    GCountedPtr cap{new GCap(2, SettingKey::lineCap)};

    GGraphicBundle* bundle(GPaint* brushPaint) const
    {
        auto* bundle = new GGraphicBundle;
        bundle->setPen(pen);
        bundle->setCap(static_cast<GAttribute*>(cap.get()));
        bundle->setBrush(new GBrush(brushPaint, SettingKey::brush));
        return bundle;
    }
};

// Every record of the page reads back to the bytes it was stored as, and,
// given `states`, to a state equal to the one it was made with.
void expectReadBackAsStored(GCommandCompositeOnDisk& page, const std::vector<std::string>& stored,
                            const std::vector<GCountedPtr>* states = nullptr)
{
    std::unique_ptr<GObjectIterator> it(page.newIterator());
    std::size_t i = 0;
    while ((*it)()) {
        SCOPED_TRACE(i);
        GCountedPtr command = it->current();
        ASSERT_TRUE(command);
        ASSERT_LT(i, stored.size());
        EXPECT_EQ(drvtest::storeRecord(command.get()), stored[i]);
        if (states) {
            const GObject* state = static_cast<GCommand*>(command.get())->state();
            ASSERT_NE(state, nullptr);
            EXPECT_TRUE(state->equalTo((*states)[i].get()));
        }
        ++i;
    }
    EXPECT_EQ(i, stored.size());
}

TEST(DiskCommandComposite, TemporaryFileLivesWithTheLastHandle)
{
    drvtest::TempDir dir("journal-disk");
    const std::string temp = dir / "page.rpg";
    const std::string kept = dir / "kept.rpg";
    {
        GCommandCompositeOnDisk page(wide(temp), 1, 0u);
        GCommandCompositeOnDisk keep(wide(kept), 0, 0u);
        EXPECT_EQ(page.attachState(), 1);
        EXPECT_TRUE(fs::exists(temp));
        {
            // A copy names the same file; its end must not take the file.
            std::unique_ptr<GCommandCompositeOnDisk> copy(static_cast<GCommandCompositeOnDisk*>(page.copy()));
            page.appendRef(GCountedPtr(new GPageStart(7u)));
        }
        page.detach();
        EXPECT_TRUE(fs::exists(temp));
        EXPECT_EQ(page.entries(), 1);
    }
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(kept));
}

// Commands spooled with the same state one after another: each reads back
// with a state of its own, equal to what was stored, also when an earlier
// one was changed after it was read, and a different state between them
// reads back as itself.
TEST(DiskCommandComposite, RepeatedStatesReadBackAsStatesOfTheirOwn)
{
    drvtest::TempDir dir("journal-disk");
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
    GCountedPtr capped(journaltest::bundleWithCap(2));
    GCountedPtr other(journaltest::bundleWithCap(3));
    // Copies share the members, serial and key: their stored bytes agree.
    const std::vector<const GObject*> states = {capped.get(), capped.get(), capped.get(), other.get(),
                                                capped.get()};
    for (std::size_t i = 0; i < states.size(); ++i) {
        auto* copy = new GGraphicBundle(*static_cast<const GGraphicBundle*>(states[i]));
        page.appendRef(GCountedPtr(new GRectangleGraphic(GRect(0, 0, 10, 10), copy, static_cast<std::uint32_t>(i))));
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    std::vector<GCountedPtr> read;
    {
        std::unique_ptr<GObjectIterator> it(page.newIterator());
        while ((*it)()) {
            GCountedPtr command = it->current();
            ASSERT_TRUE(command);
            read.push_back(command);
            auto* state = dynamic_cast<GGraphicBundle*>(static_cast<GCommand*>(command.get())->state());
            ASSERT_NE(state, nullptr);
            // Whatever a reader does to a state read back stays with it.
            if (read.size() == 2)
                state->setCap(new GCap(7, 0));
        }
    }
    ASSERT_EQ(read.size(), states.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const GObject* state = static_cast<GCommand*>(read[i].get())->state();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(read[i]->key(), i);
        if (i == 1) {
            EXPECT_FALSE(state->equalTo(states[i]));
            continue;
        }
        EXPECT_TRUE(state->equalTo(states[i]));
        EXPECT_EQ(state->serial(), states[i]->serial());
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(state, static_cast<GCommand*>(read[j].get())->state());
    }
}

// States that change one member from record to record (a brush of its own
// for each shape, a pen now and then), also when a member's record refers
// to an object of another member (pen and brush painting with one paint):
// each reads back equal to what was stored.
TEST(DiskCommandComposite, StatesChangingSomeMembersReadBackEqual)
{
    drvtest::TempDir dir("journal-disk");
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
    auto colour = [](std::uint8_t grey) { return new GColorPaint(new GRGBColor(grey, grey, grey, 0)); };
    GCountedPtr thin(new GPen(1, colour(0), SettingKey::pen));
    GCountedPtr wide2(new GPen(2, colour(9), SettingKey::pen));
    GCountedPtr cap(new GCap(2, SettingKey::lineCap));
    std::vector<GCountedPtr> states;
    for (std::uint8_t i = 0; i < 12; ++i) {
        auto* bundle = new GGraphicBundle;
        states.emplace_back(bundle);
        const bool second = i >= 4 && i < 7;
        bundle->setPen(static_cast<GAttribute*>((second ? wide2 : thin).get()));
        bundle->setCap(static_cast<GAttribute*>(cap.get()));
        if (i == 8 || i == 9) {
            // The brush shares the pen's paint: its record names an object of the pen's.
            auto* pen = static_cast<GPen*>(thin.get());
            bundle->setBrush(new GBrush(pen->paint(), SettingKey::brush));
        } else {
            bundle->setBrush(new GBrush(colour(static_cast<std::uint8_t>(20 + i % 5)), SettingKey::brush));
        }
        page.appendRef(GCountedPtr(new GRectangleGraphic(GRect(0, 0, 10 + i, 10), new GGraphicBundle(*bundle), i)));
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    std::unique_ptr<GObjectIterator> it(page.newIterator());
    std::size_t i = 0;
    while ((*it)()) {
        SCOPED_TRACE(i);
        GCountedPtr command = it->current();
        ASSERT_TRUE(command);
        ASSERT_LT(i, states.size());
        const GObject* state = static_cast<GCommand*>(command.get())->state();
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->equalTo(states[i].get()));
        EXPECT_TRUE(states[i]->equalTo(state));
        EXPECT_EQ(state->entries(), states[i]->entries());
        ++i;
    }
    EXPECT_EQ(i, states.size());
}

// A pen shared by every state of a page is stored record after record; what
// changes of it in place between two records (its changed flag, its paint's
// key) is stored as it is when each record is written, and each record
// reads back with the bytes of its command as it was stored, also where a
// brush paints with the pen's own paint.
TEST(DiskCommandComposite, SharedMembersAreStoredAsTheyAreAtEachRecord)
{
    drvtest::TempDir dir("journal-disk");
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
    auto* sharedPen = new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen);
    GCountedPtr pen(sharedPen);
    GCountedPtr cap(new GCap(2, SettingKey::lineCap));
    std::vector<std::string> stored;
    for (std::uint8_t i = 0; i < 14; ++i) {
        if (i == 5)
            sharedPen->setChanged(0);
        if (i == 9)
            sharedPen->paint()->setKey(77);
        auto* bundle = new GGraphicBundle;
        bundle->setPen(sharedPen);
        bundle->setCap(static_cast<GAttribute*>(cap.get()));
        GPaint* paint = i == 11 ? sharedPen->paint() : new GColorPaint(new GRGBColor(i, i, i, 0));
        bundle->setBrush(new GBrush(paint, SettingKey::brush));
        GCountedPtr command(new GRectangleGraphic(GRect(0, 0, 10 + i, 10), bundle, i));
        stored.push_back(drvtest::storeRecord(command.get()));
        page.appendRef(command);
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    expectReadBackAsStored(page, stored);
}

// A brush shared by every state, whose paint a record's pen paints with now
// and then (so that record stores the brush with a reference): the records
// around it store and read back the brush as they are.
TEST(DiskCommandComposite, ASharedMemberStoredWithAReferenceStaysSharedAfterIt)
{
    drvtest::TempDir dir("journal-disk");
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
    auto* sharedBrush = new GBrush(new GColorPaint(new GRGBColor(40, 40, 40, 0)), SettingKey::brush);
    GCountedPtr brush(sharedBrush);
    GCountedPtr pen(new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen));
    std::vector<std::string> stored;
    std::vector<GCountedPtr> states;
    for (std::uint8_t i = 0; i < 10; ++i) {
        auto* bundle = new GGraphicBundle;
        states.emplace_back(bundle);
        if (i == 4 || i == 7)
            bundle->setPen(new GPen(2, sharedBrush->paint(), SettingKey::pen));
        else
            bundle->setPen(static_cast<GAttribute*>(pen.get()));
        bundle->setBrush(sharedBrush);
        GCountedPtr command(new GRectangleGraphic(GRect(0, 0, 10 + i, 10), new GGraphicBundle(*bundle), i));
        stored.push_back(drvtest::storeRecord(command.get()));
        page.appendRef(command);
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    expectReadBackAsStored(page, stored, &states);
}

// Each record of a kept file holds the bytes of its command stored object by
// object, whatever its brush: of a solid colour (written in one go), of
// another colour or none, painting with the pen's paint (stored already in
// the record), or the brush of the record before. (A temporary page file
// names the members it shares instead; see below.)
TEST(DiskCommandComposite, RecordsHoldTheirCommandsBytesWhateverTheBrush)
{
    drvtest::TempDir dir("journal-disk");
    const std::string path = dir / "p.rpg";
    GCommandCompositeOnDisk page(wide(path), 0, 0u);
    auto* pen = new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen);
    GCountedPtr keptPen(pen);
    auto solid = [](std::uint8_t v) {
        return new GBrush(new GColorPaint(new GRGBColor(v, 20, 30, 40)), SettingKey::brush);
    };
    GCountedPtr again(solid(9));
    const std::vector<std::pair<const char*, std::function<GAttribute*()>>> brushes = {
        {"solid colour", [&] { return solid(1); }},
        {"solid colour, unchanged",
         [&] {
             GBrush* brush = solid(2);
             brush->setChanged(0);
             return brush;
         }},
        {"grey colour", [] { return new GBrush(new GColorPaint(new GGrayColor(9, 1)), SettingKey::brush); }},
        {"no colour", [] { return new GBrush(new GColorPaint(nullptr), SettingKey::brush); }},
        {"no paint", [] { return new GBrush(nullptr, SettingKey::brush); }},
        {"the pen's paint", [&] { return new GBrush(pen->paint(), SettingKey::brush); }},
        {"a brush met before", [&] { return static_cast<GAttribute*>(again.get()); }},
        {"the same brush again", [&] { return static_cast<GAttribute*>(again.get()); }},
        {"solid colour after", [&] { return solid(3); }}};
    std::vector<std::string> stored;
    std::vector<std::uint32_t> serials;
    for (std::size_t i = 0; i < brushes.size(); ++i) {
        auto* bundle = new GGraphicBundle;
        bundle->setPen(pen);
        bundle->setBrush(brushes[i].second());
        GCountedPtr command(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, static_cast<std::uint32_t>(i)));
        stored.push_back(drvtest::storeRecord(command.get()));
        serials.push_back(command->serial());
        page.appendRef(command);
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    RWFileManager file(path.c_str(), "rb");
    RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16, 0, RWNIL, 0, 10, 10);
    tree.setComparison(static_cast<RWdiskTreeCompareFunction>(&std::strncmp));
    for (std::size_t i = 0; i < brushes.size(); ++i) {
        SCOPED_TRACE(brushes[i].first);
        RWoffset at = RWNIL;
        ASSERT_TRUE(tree.findKeyAndValue(GRecord::keyTextOf(serials[i]).data(), nullptr, at));
        std::vector<std::uint8_t> bytes(stored[i].size());
        ASSERT_TRUE(file.readBlock(at, bytes));
        EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(stored[i]), bytes));
    }
    expectReadBackAsStored(page, stored);
}

// Shapes of a page sharing a pen and a cap, each with a brush of its own,
// one painting with the pen's paint: a temporary page file writes each
// shared member once and every record reads back as stored; a kept file of
// the same shapes holds them whole in every record.
TEST(DiskCommandComposite, ATemporaryPageWritesEachSharedMemberOnce)
{
    drvtest::TempDir dir("journal-disk");
    const PenAndCap shared;
    GPen* pen = shared.pen;
    std::vector<GCountedPtr> commands;
    std::vector<std::string> stored;
    for (std::uint8_t i = 0; i < 40; ++i) {
        GPaint* paint = i == 30 ? pen->paint() : new GColorPaint(new GRGBColor(i, 2, 3, 0));
        GGraphicBundle* bundle = shared.bundle(paint);
        commands.emplace_back(new GRectangleGraphic(GRect(0, 0, 10 + i, 10), bundle, i));
        stored.push_back(drvtest::storeRecord(commands.back().get()));
    }
    std::uintmax_t sizes[2] = {};
    for (int temporary : {1, 0}) {
        SCOPED_TRACE(temporary);
        const std::string path = dir / (temporary ? "t.rpg" : "k.rpg");
        GCommandCompositeOnDisk page(wide(path), temporary, 0u);
        for (const GCountedPtr& command : commands)
            page.appendRef(command);
        ASSERT_EQ(page.errorState(), 0);
        page.detach();
        sizes[temporary] = fs::file_size(path);
        {
            RWFileManager file(path.c_str(), "rb");
            RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16, 0, RWNIL, 0, 10, 10);
            tree.setComparison(static_cast<RWdiskTreeCompareFunction>(&std::strncmp));
            RWoffset at = RWNIL;
            EXPECT_EQ(tree.findKeyAndValue("m1", nullptr, at), temporary == 1);
            EXPECT_EQ(tree.findKeyAndValue("m2", nullptr, at), temporary == 1);
            EXPECT_FALSE(tree.findKeyAndValue("m3", nullptr, at)) << "one block for each member shared";
        }
        expectReadBackAsStored(page, stored);
    }
    EXPECT_LT(sizes[1] * 5, sizes[0] * 4);
}

// Paths drawn among shapes, each path's figure with a copy of the path's
// state (the members stored again in one record, as references), and the
// pen's changed flag turned just after a path: on a temporary and on a kept
// page every record reads back as stored.
TEST(DiskCommandComposite, PathsWhoseFiguresShareThePathsMembersReadBackAsStored)
{
    drvtest::TempDir dir("journal-disk");
    const PenAndCap shared;
    GPen* pen = shared.pen;
    const std::int32_t flag = pen->changed();
    std::vector<GCountedPtr> commands;
    std::vector<std::string> stored;
    for (std::uint8_t i = 0; i < 12; ++i) {
        GGraphicBundle* bundle = shared.bundle(new GColorPaint(new GRGBColor(i, 2, 3, 0)));
        GCommand* command = nullptr;
        if (i % 3 == 2) {
            auto* path = new GPathGraphic(bundle, i);
            path->append(new GRectangleGraphic(GRect(0, 0, 5 + i, 5), new GGraphicBundle(*bundle), 1));
            path->close();
            command = path;
        } else {
            command = new GRectangleGraphic(GRect(0, 0, 10 + i, 10), bundle, i);
        }
        commands.emplace_back(command);
        pen->setChanged(i < 3 ? flag : 1 - flag); // each record stores the flag
        stored.push_back(drvtest::storeRecord(command));
    }
    for (int temporary : {1, 0}) {
        SCOPED_TRACE(temporary);
        GCommandCompositeOnDisk page(wide(dir / (temporary ? "t.rpg" : "k.rpg")), temporary, 0u);
        for (std::size_t i = 0; i < commands.size(); ++i) {
            pen->setChanged(i < 3 ? flag : 1 - flag);
            page.appendRef(commands[i]);
        }
        ASSERT_EQ(page.errorState(), 0);
        page.detach();
        expectReadBackAsStored(page, stored);
    }
}

void pageSharingMembersSurvivesChanges(const std::string& path)
{
    GCommandCompositeOnDisk page(wide(path), 1, 0u);
    auto* pen = new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen);
    GCountedPtr keptPen(pen);
    auto shape = [pen](std::uint32_t i, GPen* other = nullptr) {
        auto* bundle = new GGraphicBundle;
        bundle->setPen(other ? other : pen);
        bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(1, 2, static_cast<std::uint8_t>(i), 0)),
                                    SettingKey::brush));
        return GCountedPtr(new GRectangleGraphic(GRect(0, 0, 10 + static_cast<int>(i), 10), bundle, i));
    };
    std::vector<std::string> stored;
    for (std::uint32_t i = 0; i < 8; ++i) {
        GCountedPtr command = shape(i);
        stored.push_back(drvtest::storeRecord(command.get()));
        page.appendRef(command);
    }
    page.detach();
    auto* otherPen = new GPen(3, new GColorPaint(new GRGBColor(9, 9, 9, 0)), SettingKey::pen);
    GCountedPtr keptOther(otherPen);
    {
        std::unique_ptr<GObjectIterator> it(page.newIterator());
        for (int i = 0; (*it)(); ++i) {
            if (i == 3) {
                it->removeCurrent();
            } else if (i == 5) {
                GCountedPtr replacement = shape(50, otherPen);
                stored[5] = drvtest::storeRecord(replacement.get());
                it->replaceCurrent(replacement);
            }
        }
    }
    stored.erase(stored.begin() + 3);
    page.attach();
    for (std::uint32_t i = 8; i < 12; ++i) {
        GCountedPtr command = shape(i);
        stored.push_back(drvtest::storeRecord(command.get()));
        page.appendRef(command);
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();
    expectReadBackAsStored(page, stored);
    EXPECT_EQ(page.errorState(), 0);
}

// Records of a temporary page that name shared members: one removed, one
// replaced, and more appended after the file was closed and opened again
// (a second writer, whose members take numbers the file does not hold yet):
// every record left reads back as stored, and the page stays sound. A page
// held in memory writes each record in place and its shared members after
// it, and puts an appended record into a block freed before.
TEST(DiskCommandComposite, RecordsSharingMembersSurviveRemovalReplacementAndReopening)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held in memory" : "written through");
        drvtest::TempDir dir("journal-disk");
        if (held)
            RWFile::addPrivateDirectory(dir.path());
        pageSharingMembersSurvivesChanges(dir / "p.rpg");
        if (held)
            RWFile::removePrivateDirectory(dir.path());
    }
}

TEST(DiskCommandComposite, StoresCommandsOnlyAndKeepsTwoStates)
{
    drvtest::TempDir dir("journal-disk");
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);

    page.appendRef(GCountedPtr(new GState(5)));
    page.appendRef(GCountedPtr());
    EXPECT_EQ(page.entries(), 0);
    page.appendRef(GCountedPtr(new GPageStart(1u)));
    EXPECT_EQ(page.entries(), 1);

    // The tree operations of in-memory composites change nothing here.
    GCountedPtr null(new GNullCommand()); // append leaves it with its holder
    page.append(null.get());
    page.clear();
    EXPECT_EQ(page.remove(nullptr), nullptr);
    EXPECT_EQ(page.entries(), 1);

    // The in-memory state stays in memory, untouched.
    auto* bundle = new GGraphicBundle();
    bundle->setKey(12);
    page.setState(bundle);
    EXPECT_EQ(page.state(), bundle);
    EXPECT_EQ(bundle->key(), 12u);
    EXPECT_EQ(page.entries(), 1);

    // The stored state is a record with key 406.
    GCountedPtr stored(new GState(9));
    page.assignState(stored);
    EXPECT_EQ(page.fetchState()->key(), 406u);
    EXPECT_EQ(page.fetchState()->key(), 406u);
    GCountedPtr taken = page.getState();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->key(), 406u);
    EXPECT_FALSE(page.getState());
    EXPECT_FALSE(page.fetchState());
}

TEST(DiskCommandComposite, IteratorAttachesWhileItLivesAndPlaysTheRecords)
{
    drvtest::TempDir dir("journal-disk");
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
    page.appendRef(GCountedPtr(new GPageStart(4u)));
    page.appendRef(GCountedPtr(new GPassThroughCommand(spooltest::pageBytes, 2, 767, 4u)));
    page.appendRef(GCountedPtr(new GPageEnd(4u)));

    for (bool attachedBefore : {false, true}) {
        SCOPED_TRACE(attachedBefore);
        if (attachedBefore)
            page.attach();
        else
            page.detach();
        {
            std::unique_ptr<GObjectIterator> it(page.newIterator());
            EXPECT_EQ(page.attachState(), 1);
            int records = 0;
            while ((*it)()) {
                EXPECT_EQ(it->key(), nullptr);
                EXPECT_TRUE(it->current());
                ++records;
            }
            EXPECT_EQ(records, 3);
        }
        EXPECT_EQ(page.attachState(), 2);
    }

    // A peripheral plays the records one by one.
    drvtest::RecordingPeripheral recorder;
    GCommandRef held(&page);
    GCommandRef out(recorder.process(held.get()));
    (void)held.exchange(nullptr); // the page is a local
    EXPECT_EQ(out.get(), &page);
    (void)out.exchange(nullptr);
    EXPECT_EQ(spooltest::commandLog(recorder),
              (std::vector<std::string>{"PageStart 4", "PassThroughCommand 4", "PageEnd 4"}));
}

} // namespace
