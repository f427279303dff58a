// The command base and the document, page and control commands: ancestry,
// double dispatch, typed states, copies and stored forms.

#include "CaptureChannel.h"
#include "GArcGraphic.h"
#include "GBitmapFont.h"
#include "GChordGraphic.h"
#include "GCommandComposite.h"
#include "GCommandRef.h"
#include "GDocumentComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDownloadFace.h"
#include "GDownloadHeaderCommand.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GErrorCommand.h"
#include "GGraphicComposite.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GNoCommand.h"
#include "GNullCommand.h"
#include "GPageComposite.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GPathGraphic.h"
#include "GPieGraphic.h"
#include "GPolyBezierGraphic.h"
#include "GPolyBezierToGraphic.h"
#include "GPolyLineGraphic.h"
#include "GPolyLineToGraphic.h"
#include "GPolygonGraphic.h"
#include "GPreScaledRasterGraphic.h"
#include "GRasterGraphic.h"
#include "GRectangleGraphic.h"
#include "GRoundedRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GStartScanLine.h"
#include "GTextGraphic.h"
#include "GTextStringGraphic.h"
#include "JournalGraphics.h"
#include "JournalTestSupport.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using drvtest::LeBytes;
using drvtest::RecordingPeripheral;
using journaltest::stateWith;

namespace {

// The 0x00 before the last byte means the data cannot be measured by looking for a terminator. The
// length, sizeof = 4, has to travel with it into the command and into the stored record.
const std::uint8_t passThroughBytes[] = {0x1B, 'E', 0x00, 0xFF};

// Owned by the holder, so every shape built from it makes its own copy.
std::unique_ptr<journaltest::Points> shapePoints()
{
    // Callers write *shapePoints() inside a constructor call, so the holder is gone once that full
    // expression ends. A shape that kept a pointer into it would dangle by the time a test looks
    // at the command.
    return journaltest::owning({{1, 2}, {30, -4}, {7, 8}, {-5, 12}});
}

// A run that owns its codes and advances, with a font handle that has no
// implementation (so that a restored copy compares equal).
GTextStringGraphic* textRun()
{
    // The count 3 passed to the constructor covers both arrays, so codes and advances must be
    // changed together and stay the same length.
    static const std::uint8_t codes[] = {0x82, 0xA0, 'A'};
    static const std::int16_t advances[] = {5, 6, 7};
    auto* run = new GTextStringGraphic(new GBitmapFont, 17, codes, advances, 3, GPoint(-4, 9), nullptr,
                                       journaltest::bundleWithCap(1));
    run->ownData();
    return run;
}

// Returns a new command without an owner; the callers put it into a GCommandRef at once. The two
// branches also differ in their fifth argument, a bundle for the pre-scaled raster and null for
// the plain one, so both cases go through the table tests.
GCommand* rasterCommand(bool preScaled)
{
    // These arrays end with this function while the tests read and store the command later, so the
    // bits have to be copied before the return, either by oneBitBitmap or by the command.
    std::uint8_t imageBits[2] = {0xA0, 0x50};
    std::uint8_t secondBits[2] = {0xFF, 0x00};
    GBitmap image = journaltest::oneBitBitmap(4, imageBits, false);
    GBitmap second = journaltest::oneBitBitmap(8, secondBits, false);
    const GRect source(0, 0, 4, 2), destination(100, 100, 140, 120);
    if (preScaled)
        return new GPreScaledRasterGraphic(image, source, destination, second, journaltest::bundleWithCap(1),
                                           32);
    return new GRasterGraphic(image, source, destination, second, nullptr, 33);
}

// One expectation row per command class. Three tests run over the same rows (accept, ancestry and
// stored forms), so adding a row for a new class covers it in all of them.
struct CommandRow {
    // Besides labelling failures, this becomes the file name in the stored-form test, so it must
    // be usable in a path and differ from row to row.
    const char* name;
    // Builds a fresh command on every call and gives up ownership, so a test must hand the result
    // to a GCommandRef or another owner.
    std::function<GCommand*()> make;
    RWClassID id;
    std::vector<RWClassID> bases; // besides 601 and 751
    const char* visit;            // the visit accept calls, or "" for none
};

// Job structure, pass-through, downloads and the composites.
std::vector<CommandRow> structureRows()
{
    // The last constructor argument differs between most rows and is seldom 0, so a key lost on
    // the way through a stored record shows up in the comparison.
    return {
        {"GDocumentStart",
         [] { return new GDocumentStart(u"Report", u"LPT1:", nullptr, 3); },
         705,
         {704},
         "visitDocumentStart"},
        {"GDocumentEnd", [] { return new GDocumentEnd(4); }, 706, {704}, "visitDocumentEnd"},
        {"GManualDuplexFirstHalf",
         [] { return new GManualDuplexFirstHalf(u"a", u"b", 5); },
         718,
         {704},
         "visitManualDuplexFirstHalf"},
        {"GPageStart", [] { return new GPageStart(stateWith(0, 2, 259), 6); }, 709, {708}, "visitPageStart"},
        {"GPageEnd", [] { return new GPageEnd(7); }, 710, {708}, "visitPageEnd"},
        {"GNullCommand", [] { return new GNullCommand(new GValueAttribute(1, 500), 8); }, 712, {}, ""},
        {"GNoCommand", [] { return new GNoCommand(9); }, 715, {}, ""},
        {"GJobAbort", [] { return new GJobAbort(10); }, 713, {}, "visitJobAbort"},
        {"GErrorCommand", [] { return new GErrorCommand(601, nullptr, 11); }, 714, {}, "visitErrorCommand"},
        {"GPassThroughCommand",
         [] {
             auto* c = new GPassThroughCommand(passThroughBytes, sizeof passThroughBytes, 767, 12);
             c->ownData();
             return c;
         },
         608,
         {},
         "visitPassThroughCommand"},
        {"GDownloadFace", [] { return new GDownloadFace(nullptr, 3); }, 806, {}, "visitDownloadFace"},
        {"GDownloadHeaderCommand",
         [] { return new GDownloadHeaderCommand(19, 16); },
         610,
         {},
         "visitDownloadHeaderCommand"},
        {"GCommandComposite",
         [] {
             // Both children have visits of their own. A composite that passed accept on to them
             // would leave entries in the peripheral and fail the check that nothing was visited.
             auto* c = new GCommandComposite(13);
             c->append(new GPageStart);
             c->append(new GPageEnd);
             return c;
         },
         605,
         {},
         ""},
        {"GDocumentComposite",
         [] {
             // The child has to be one that a document composite admits: a page start is kept,
             // whereas a GDocumentStart would be refused and the row would test an empty
             // composite.
             auto* c = new GDocumentComposite(14);
             c->append(new GPageStart);
             return c;
         },
         707,
         {704},
         ""},
        {"GPageComposite",
         [] {
             // A page composite refuses page starts and page ends, so a GNullCommand serves as the
             // child here.
             auto* c = new GPageComposite(15);
             c->append(new GNullCommand);
             return c;
         },
         711,
         {708},
         ""},
        {"GGraphicComposite",
         [] {
             auto* c = new GGraphicComposite(journaltest::bundleWithCap(1), 16);
             c->append(new GRectangleGraphic(GRect(0, 0, 5, 5), nullptr, 1));
             return c;
         },
         607,
         {602},
         ""},
    };
}

// The drawing commands.
std::vector<CommandRow> graphicRows()
{
    // Id 602 is common to all rows here, and 651 to the shapes. Path and text list 607, the id of
    // GGraphicComposite, because they hold children. The pre-scaled raster lists 604 and names the
    // same visit as the plain raster, so that one visit serves two classes.
    return {
        {"GPathGraphic",
         [] {
             // The rectangle inside has a visit of its own, yet the row expects visitPathGraphic
             // alone: the path is handed over whole and its children are not visited separately by
             // accept.
             auto* path = new GPathGraphic(journaltest::bundleWithCap(2), 17);
             path->append(new GRectangleGraphic(GRect(0, 0, 5, 5), nullptr, 1));
             path->close();
             return path;
         },
         603,
         {602, 607},
         "visitPathGraphic"},
        {"GArcGraphic",
         [] { return new GArcGraphic(GRect(0, 0, 9, 9), *shapePoints(), 1, nullptr, 18); },
         652,
         {602, 651},
         "visitArcGraphic"},
        {"GPolyBezierGraphic",
         [] {
             // The closed flag is not a constructor argument, so it is set afterwards to take part
             // in the equality and stored-form checks.
             auto* c = new GPolyBezierGraphic(*shapePoints(), journaltest::bundleWithCap(0), 19);
             c->setClosed(1);
             return c;
         },
         653,
         {602, 651},
         "visitPolyBezierGraphic"},
        {"GChordGraphic",
         [] { return new GChordGraphic(GRect(0, 0, 9, 9), *shapePoints(), 0, nullptr, 20); },
         654,
         {602, 651},
         "visitChordGraphic"},
        {"GEllipseGraphic",
         [] { return new GEllipseGraphic(GRect(1, 2, 3, 4), 0, nullptr, 21); },
         655,
         {602, 651},
         "visitEllipseGraphic"},
        {"GPieGraphic",
         [] { return new GPieGraphic(GRect(0, 0, 9, 9), *shapePoints(), 1, nullptr, 22); },
         656,
         {602, 651},
         "visitPieGraphic"},
        {"GPolygonGraphic",
         [] { return new GPolygonGraphic(*shapePoints(), nullptr, 23); },
         657,
         {602, 651},
         "visitPolygonGraphic"},
        {"GPolyLineGraphic",
         [] { return new GPolyLineGraphic(*shapePoints(), journaltest::bundleWithCap(1), 24); },
         658,
         {602, 651},
         "visitPolyLineGraphic"},
        {"GRectangleGraphic",
         [] { return new GRectangleGraphic(GRect(-3, -4, 5, 6), nullptr, 25); },
         659,
         {602, 651},
         "visitRectangleGraphic"},
        {"GRoundedRectangleGraphic",
         [] { return new GRoundedRectangleGraphic(GRect(0, 0, 9, 9), *shapePoints(), nullptr, 26); },
         660,
         {602, 651},
         "visitRoundedRectangleGraphic"},
        {"GScanLineGraphic",
         [] { return new GScanLineGraphic(*shapePoints(), nullptr, 27); },
         661,
         {602, 651},
         "visitScanLineGraphic"},
        {"GPolyBezierToGraphic",
         [] { return new GPolyBezierToGraphic(*shapePoints(), nullptr, 28); },
         662,
         {602, 651},
         "visitPolyBezierToGraphic"},
        {"GPolyLineToGraphic",
         [] { return new GPolyLineToGraphic(*shapePoints(), nullptr, 29); },
         663,
         {602, 651},
         "visitPolyLineToGraphic"},
        {"GRasterGraphic", [] { return rasterCommand(false); }, 604, {602}, "visitRasterGraphic"},
        {"GPreScaledRasterGraphic",
         [] { return rasterCommand(true); },
         609,
         {602, 604},
         "visitRasterGraphic"},
        {"GStartScanLine",
         [] { return new GStartScanLine(journaltest::bundleWithCap(1), 30); },
         702,
         {602},
         "visitStartScanLine"},
        {"GEndScanLine", [] { return new GEndScanLine(nullptr, 31); }, 703, {602}, "visitEndScanLine"},
        {"GTextStringGraphic", [] { return textRun(); }, 804, {602}, "visitTextStringGraphic"},
        {"GTextGraphic",
         [] {
             // As with the path, only the visit of the text graphic is expected, not one for the
             // run inside it.
             auto* c = new GTextGraphic(journaltest::bundleWithCap(2), 34);
             c->append(textRun());
             return c;
         },
         801,
         {602, 607},
         "visitTextGraphic"},
    };
}

std::vector<CommandRow> commandRows()
{
    std::vector<CommandRow> rows = structureRows();
    // The temporary vector lives until the loop ends, so its rows can be moved out instead of
    // copying their factories and base lists.
    for (CommandRow& row : graphicRows())
        rows.push_back(std::move(row));
    return rows;
}

} // namespace

// Every command calls exactly its own visit and passes the result on
// unchanged; composites, GNullCommand and GNoCommand call nothing and answer
// 0 even to a peripheral that fails everything.
TEST(CommandBase, AcceptCallsOnlyTheVisitOfItsClass)
{
    for (const CommandRow& row : commandRows()) {
        SCOPED_TRACE(row.name);
        GCommandRef command(row.make());
        RecordingPeripheral peripheral;
        // Every visit now answers 601. Getting 601 back shows that the visit's own result was
        // returned, while 0 shows that no visit took part.
        peripheral.answerEverything(601);
        std::int16_t result = command->accept(&peripheral);
        if (*row.visit) {
            EXPECT_EQ(result, 601);
            // Comparing the whole list, not just its first entry, also catches a command that
            // calls its own visit and then a second one.
            EXPECT_EQ(peripheral.operations(), std::vector<std::string>{row.visit});
            // The peripheral must receive the command itself and not a copy, hence the comparison
            // of addresses.
            EXPECT_EQ(peripheral.visits()[0].object, command.get());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(peripheral.visits().empty());
        }
        // Without a peripheral the answer is 0 for every row, including those that have a visit.
        EXPECT_EQ(command->accept(nullptr), 0);
    }
}

// The rows list only the bases that differ; 601 and 751 hold for each command and are asked in the
// loop. The negative questions matter as much, because an ancestry test that always answered 1
// would pass all the others.
TEST(CommandBase, AncestryTestAnswersOwnIdBasesCommandAndObject)
{
    for (const CommandRow& row : commandRows()) {
        SCOPED_TRACE(row.name);
        GCommandRef command(row.make());
        EXPECT_EQ(command->isA(), row.id);
        EXPECT_EQ(command->isKindOf(row.id), 1);
        EXPECT_EQ(command->isKindOf(601), 1);
        EXPECT_EQ(command->isKindOf(751), 1);
        for (RWClassID base : row.bases)
            EXPECT_EQ(command->isKindOf(base), 1) << base;
        EXPECT_EQ(command->isKindOf(753), 0); // not an attribute
        EXPECT_EQ(command->isCommand(), 1);
    }
    // Document commands (704) and page commands (708) are separate families, and neither may claim
    // the other's id. The typed states and the admission rules of the composites differ along this
    // line.
    EXPECT_EQ(GDocumentStart().isKindOf(708), 0);
    EXPECT_EQ(GPageStart().isKindOf(704), 0);
}

// Every class restores through the factory as an equal object, stores the
// same bytes again, and its record is exactly binaryStoreSize plus the
// 12-byte header (disk stores allocate blocks of that size).
TEST(CommandBase, StoredFormsRoundTripWithExactSizes)
{
    std::string dir = drvtest::makeTempDir("journal");
    for (const CommandRow& row : commandRows()) {
        SCOPED_TRACE(row.name);
        GCommandRef command(row.make());
        // Each format gets its own store and restore, because a field can survive in one encoding
        // and be lost in another.
        for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
            SCOPED_TRACE(format.name);
            std::string bytes = drvtest::storeRecord(command.get(), format.format);
            bool ok = false;
            std::unique_ptr<RWCollectable> restored(drvtest::restoreRecord(bytes, format.format, &ok));
            // ASSERT leaves the test here, since the lines below use the restored object and would
            // follow a null pointer.
            ASSERT_TRUE(ok);
            ASSERT_NE(restored, nullptr);
            auto* back = dynamic_cast<GCommand*>(restored.get());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->isA(), row.id);
            EXPECT_TRUE(back->equalTo(command.get()));
            // Storing the restored object again catches fields that equalTo does not compare but
            // that still belong to the record.
            EXPECT_EQ(drvtest::storeRecord(back, format.format), bytes);
            // The size is checked for the binary format alone; the other formats encode the same
            // values with other lengths.
            if (format.format == RWStreamFormat::binary) {
                EXPECT_EQ(bytes.size(), command->recursiveStoreSize());
            }
        }
        // One file per row in the shared directory, so a row does not read back what another one
        // wrote.
        std::string path = dir + "/" + row.name + ".rec";
        std::string fileBytes = drvtest::storeRecordInFile(command.get(), path);
        const std::string streamBytes = drvtest::storeRecord(command.get());
        EXPECT_EQ(fileBytes, streamBytes);
        // A spooled record is written into memory first, where the file's
        // values go in place: the same bytes again.
        RWFile memory{RWFile::InMemory{}};
        memory << static_cast<const RWCollectable*>(command.get());
        // heldBytes reports the length through its argument. The string below is built from
        // pointer and length because a record contains zero bytes, at which a plain C string would
        // end.
        std::size_t held = 0;
        const std::uint8_t* heldBytes = memory.heldBytes(held);
        ASSERT_NE(heldBytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(heldBytes), held), streamBytes);
        bool ok = false;
        // Reading the file back goes through the file restore path, which the stream formats above
        // do not exercise.
        std::unique_ptr<RWCollectable> fromFile(drvtest::restoreRecordFromFile(path, &ok));
        ASSERT_TRUE(ok);
        auto* back = dynamic_cast<GCommand*>(fromFile.get());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->equalTo(command.get()));
    }
}

// Pins the record down byte by byte against a hand-built one. The round trip cannot do this,
// because a change made to both storing and restoring would pass there while older records became
// unreadable.
TEST(CommandBase, DocumentStartStoredFormIsByteExact)
{
    auto* state = new GState(0);
    // Serials are otherwise given out per object and depend on what was created before, so both
    // are fixed to make the bytes repeatable.
    state->setSerial(77);
    GCommandRef command(new GDocumentStart(u"Report", u"LPT1:", nullptr, state, 9));
    command->setSerial(55);

    LeBytes stateBody;
    // The state was created with key 0 but is expected with 246, because a document command gives
    // its state that key when it takes it over. The serial 77 stays as it was set.
    stateBody.objectPart(246, 77).u32(1).u32(1).u32(1).u32(0).u32(1);
    LeBytes body;
    // The order is fixed: key 9 and serial 55 first, then the state as a complete nested record,
    // and after it the command's own part with the two strings.
    body.objectPart(9, 55)
        .u32(1)
        .object(758, stateBody.out)
        .u32(1)
        .wide(u"Report")
        .wide(u"LPT1:")
        .u32(1)
        .u32(0);
    LeBytes record;
    record.object(705, body.out, 1);

    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(record.out),
                                   drvtest::toBytes(drvtest::storeRecord(command.get()))));
}

// The ten bytes are the part of this class alone: a 32-bit word, the 16-bit code 601 and another
// 32-bit word, 4 + 2 + 4.
TEST(CommandBase, ErrorCommandWithoutFailedCommandStoresTenBytesAfterTheCommandPart)
{
    GCommandRef command(new GErrorCommand(601, nullptr, 0));
    command->setSerial(3);
    LeBytes body;
    body.objectPart(0, 3).u32(1).nil().u32(1).u16(601).u32(0);
    LeBytes record;
    record.object(714, body.out);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(record.out),
                                   drvtest::toBytes(drvtest::storeRecord(command.get()))));
    // The terms follow the body built above: 12 for the object part, 4 for the next word, 6 for
    // the nil state and 10 for the error part, 32 in all. The 12-byte record header is not
    // included.
    EXPECT_EQ(command->binaryStoreSize(), 12u + 4u + 6u + 10u);
}

// A stored command whose own version word is refused keeps what it was
// constructed with, and the input stays aligned for what follows.
TEST(CommandBase, RefusedVersionWordKeepsConstructedFieldsAndStaysAligned)
{
    LeBytes body;
    // The word after the nil state is 2 where an accepted GDocumentEnd record has 1. The two
    // strings behind it are then left unread by the class, and the reader has to step over them.
    body.objectPart(4, 1).u32(1).nil().u32(2).wide(u"ignored").wide(u"ignored");
    LeBytes input;
    // A second, valid record follows directly. If the reader went on from the refused word, it
    // would take the string data for the start of this record.
    input.object(706, body.out).object(712, LeBytes().objectPart(8, 2).u32(1).nil().u32(1).out);

    std::istringstream is(input.out);
    RWbistream s(is);
    RWCollectable* first = nullptr;
    RWCollectable* second = nullptr;
    s >> first >> second;
    // Both raw pointers get owners before the first ASSERT, so leaving the test early does not
    // leak them.
    std::unique_ptr<RWCollectable> a(first), b(second);
    ASSERT_TRUE(s.good());
    auto* end = dynamic_cast<GDocumentEnd*>(first);
    ASSERT_NE(end, nullptr);
    // Had the strings been read in spite of the refusal, the name would be "ignored" instead of
    // null.
    EXPECT_TRUE(end->documentName().isNull());
    ASSERT_NE(dynamic_cast<GNullCommand*>(second), nullptr);
    // Key 8 comes from the second record, so reading it correctly proves that the stream stood at
    // its first byte.
    EXPECT_EQ(static_cast<GNullCommand*>(second)->key(), 8u);
}

TEST(CommandBase, TypedStatesTakeTheirFamilyKeyAndRefuseOtherClasses)
{
    // The state arrives with key 7 and ends with 256: the family key replaces whatever key the
    // caller chose, 256 for page commands and 246 for document commands.
    GPageStart fromKeySeven(new GState(7), 0);
    EXPECT_EQ(fromKeySeven.state()->key(), 256u);
    // Commands built without a state create one of their own, so state() can be used directly on a
    // default page or document command.
    EXPECT_EQ(GPageEnd().state()->key(), 256u);
    EXPECT_EQ(GDocumentEnd().state()->key(), 246u);
    EXPECT_EQ(GDocumentStart().state()->isA(), 758);

    // A page command refuses a value attribute: deleted, the page state stays.
    GPageEnd page;
    GObject* before = page.state();
    page.setState(new GValueAttribute(1, 5));
    EXPECT_EQ(page.state(), before);
    EXPECT_EQ(page.state()->key(), 256u);

    // A refused object that someone else still holds is not deleted.
    GCountedPtr shared(new GValueAttribute(3, 9));
    page.setState(shared.get());
    // Reading the value uses the object after the refusal; had setState deleted it, this would be
    // an access to freed memory.
    EXPECT_EQ(static_cast<GValueAttribute*>(shared.get())->value(), 3);

    // The state already held changes nothing; a new GState gets key 246.
    GDocumentEnd document;
    // Setting the held state again is the dangerous case: dropping the old reference before taking
    // the new one would delete the very object being set.
    GObject* held = document.state();
    document.setState(held);
    EXPECT_EQ(document.state(), held);
    auto* other = new GState(1);
    document.setState(other);
    EXPECT_EQ(document.state(), other);
    EXPECT_EQ(other->key(), 246u);

    // The untyped base takes any object and any key.
    GNullCommand null;
    // Key 5 survives, in contrast to the typed commands above, which would refuse the attribute
    // altogether.
    null.setState(new GValueAttribute(1, 5));
    EXPECT_EQ(null.state()->key(), 5u);
    null.setState(nullptr);
    EXPECT_EQ(null.state(), nullptr);
}

TEST(CommandBase, CopySharesTheStateUnderANewObjectPart)
{
    GPageStart source(stateWith(0, 1, 259), 5);
    // Remembered as a starting value, so the test depends on the one added reference and not on
    // how many the command itself holds.
    const std::uint32_t refsBefore = source.state()->references();
    GCommandRef copy(static_cast<GCommand*>(source.copy()));
    // The copy does not take over key 5 or the serial; it gets key 0 and a serial of its own, so
    // the two commands remain distinguishable.
    EXPECT_EQ(copy->key(), 0u);
    EXPECT_NE(copy->serial(), source.serial());
    EXPECT_EQ(copy->state(), source.state());
    EXPECT_EQ(source.state()->references(), refsBefore + 1);
    EXPECT_TRUE(copy->state()->equalTo(source.state()));
}

TEST(CommandBase, EqualityComparesStatesByValueAndKeys)
{
    // The two states are separate objects with the same contents, so the commands compare equal
    // only if the states are compared by value and not by address.
    GNullCommand a(stateWith(1, 2, 3), 4);
    GNullCommand b(stateWith(1, 2, 3), 4);
    GNullCommand noState(4);
    EXPECT_TRUE(a.equalTo(&b));
    // Asked in both directions, because the missing state is on the other side each time and must
    // not be followed in either case.
    EXPECT_FALSE(a.equalTo(&noState));
    EXPECT_FALSE(noState.equalTo(&a));

    GDocumentEnd end(u"doc", u"out", 1);
    GDocumentEnd sameEnd(u"doc", u"out", 1);
    // Same strings and same key as the document end, so only the class can make the two differ.
    GManualDuplexFirstHalf half(u"doc", u"out", 1);
    EXPECT_TRUE(end.equalTo(&sameEnd));
    EXPECT_FALSE(end.equalTo(&half));

    // The addresses of two ints stand for two sessions. Nothing real lies behind them, so the
    // commands may hold and compare these pointers but must not follow them.
    int sessionA = 0, sessionB = 0;
    GDocumentStart startA(u"d", u"o", reinterpret_cast<GRenderSession*>(&sessionA), 1);
    GDocumentStart startB(u"d", u"o", reinterpret_cast<GRenderSession*>(&sessionB), 1);
    EXPECT_FALSE(startA.equalTo(&startB));
}

TEST(CommandBase, TakeStateHandsOverTheLastReferenceOrACopy)
{
    GNullCommand command(stateWith(1, 2, 3), 0);
    GObject* held = command.state();
    std::unique_ptr<GObject> taken(command.takeState());
    EXPECT_EQ(taken.get(), held);
    EXPECT_EQ(command.state(), nullptr);
    // The count has gone down to 0 without the object being deleted, which is what lets the
    // unique_ptr take it as sole owner.
    EXPECT_EQ(taken->references(), 0u);

    GNullCommand shared(stateWith(1, 2, 3), 0);
    // The copy shares the state, so taking it from one command must not pull it away from the
    // other; the caller gets an equal copy to own instead.
    GCommandRef sharer(static_cast<GCommand*>(shared.copy()));
    std::unique_ptr<GObject> copy(shared.takeState());
    EXPECT_NE(copy.get(), sharer->state());
    EXPECT_TRUE(copy->equalTo(sharer->state()));
}

TEST(CommandBase, CommandRefExchangeHandsOverALastReferenceUndeleted)
{
    GCommandRef ref(new GJobAbort(1));
    GCommand* first = ref.get();
    // ref held the only reference, so the old command comes back undeleted and the caller must
    // delete it. Ignoring this result would leak it.
    std::unique_ptr<GCommand> owned(ref.exchange(new GJobAbort(2)));
    EXPECT_EQ(owned.get(), first);
    EXPECT_EQ(owned->references(), 0u);

    // Now two references hold the second command. The exchange returns null because there is
    // nothing for the caller to own, and the count falls from 2 to 1.
    GCommandRef other(ref);
    EXPECT_EQ(ref.exchange(nullptr), nullptr); // `other` still holds it
    EXPECT_EQ(other->references(), 1u);
    other.release();
    EXPECT_FALSE(other);
}

// The channel belongs to whoever opened it; attaching the same one again
// must not delete it.
TEST(CommandBase, DocumentCommandChannelAttachment)
{
    // Declared outside the block below, so the channels can still report their deletion while the
    // commands are being destroyed.
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new drvtest::CaptureChannel;
    auto* second = new drvtest::CaptureChannel;
    first->setDeletionFlag(&firstDeleted);
    second->setDeletionFlag(&secondDeleted);
    {
        GDocumentStart start;
        EXPECT_EQ(start.outputChannel(), nullptr);
        start.setOutputChannel(first);
        start.setOutputChannel(first);
        EXPECT_FALSE(firstDeleted);
        // The call returns the channel that is attached afterwards, and the one it replaces is
        // deleted, as the first flag shows.
        EXPECT_EQ(start.setOutputChannel(second), second);
        EXPECT_TRUE(firstDeleted);
        // The copy refers to the same channel, yet secondDeleted is still false after the block,
        // so destroying the copy leaves the channel alone.
        GDocumentStart copy(start);
        EXPECT_EQ(copy.outputChannel(), second);
        // Taking the channel detaches it from the command and makes the caller responsible for it;
        // that is why the test deletes it at the end.
        EXPECT_EQ(start.takeOutputChannel(), second);
        EXPECT_EQ(start.outputChannel(), nullptr);
    }
    EXPECT_FALSE(secondDeleted);
    delete second;
}

TEST(CommandBase, DocumentStartStoresItsSessionByHandle)
{
    // Static, so that the lambdas below can use it without a capture.
    static int sessionObject = 0;
    auto* session = reinterpret_cast<GRenderSession*>(&sessionObject);
    static const GDocumentStart::SessionBinding binding{
        [](const GRenderSession* s, std::uint32_t& handle) {
            // Any non-null session gets the same handle, 0x1234, and the second function turns
            // just that value back into the session.
            handle = 0x1234;
            return s != nullptr;
        },
        [](std::uint32_t handle) -> GRenderSession* {
            return handle == 0x1234 ? reinterpret_cast<GRenderSession*>(&sessionObject) : nullptr;
        }};

    GDocumentStart without(u"d", u"o", nullptr, 0);
    GDocumentStart with(u"d", u"o", session, 0);
    GDocumentStart::setSessionBinding(&binding);
    // Both commands were built before the binding was installed, so the binding is consulted when
    // the size is asked for. The handle adds one 32-bit word, 4 bytes, and a null session adds
    // none.
    EXPECT_EQ(with.binaryStoreSize(), without.binaryStoreSize() + 4);

    std::string stored = drvtest::storeRecord(&with);
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(stored));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GDocumentStart*>(back.get())->session(), session);

    // Without a binding the session cannot be named or found again.
    GDocumentStart::setSessionBinding(nullptr);
    std::unique_ptr<RWCollectable> unbound(drvtest::restoreRecord(stored));
    // The stored bytes still contain the handle, so the record has to be read past it even though
    // it leads to no session.
    EXPECT_EQ(static_cast<GDocumentStart*>(unbound.get())->session(), nullptr);
    // A session that cannot be named takes no room, so the size falls back by the 4 bytes.
    EXPECT_EQ(with.binaryStoreSize(), without.binaryStoreSize());
}
