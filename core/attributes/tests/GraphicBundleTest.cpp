// The graphic bundle's member keys, setters, removers and getters, and the
// graphic object table's maps.

#include "GFont.h"
#include "GGraphicObjectTable.h"
#include "GraphicTestSupport.h"
#include "RecordingPeripheral.h"

#include <gtest/gtest.h>

#include <memory>

using namespace graphictest;

// The key passed to the constructor is ignored: a bundle built with 7 still reports 244.
TEST(GraphicBundle, KeyIsAlways244)
{
    EXPECT_EQ(GGraphicBundle().key(), 244u);
    EXPECT_EQ(GGraphicBundle(7).key(), 244u);
    EXPECT_EQ(GGraphicBundle(GGraphicBundle(7)).key(), 244u);
}

// Runs the same sequence for each kind of member through pointers to its setter, getter and
// remover: empty, set, set again, then remove. The setter must stamp the member with the key of
// its place.
TEST(GraphicBundle, EachSetterKeysItsMember)
{
    using Setter = void (GGraphicBundle::*)(GAttribute*);
    using Getter = GAttribute* (GGraphicBundle::*)() const;
    using Remover = GAttribute* (GGraphicBundle::*)();
    struct Case {
        const char* member;
        Setter set;
        Getter get;
        Remover remove;
        std::uint32_t key;
        // Each object is built with a key other than the expected one, the cap with 1 instead of
        // 166 for example, so a matching key can only come from the setter.
        GAttribute* attribute;
    } cases[] = {
        {"brush", &GGraphicBundle::setBrush, &GGraphicBundle::brush, &GGraphicBundle::removeBrush, 154,
         new GNoBrush(1)},
        {"pen", &GGraphicBundle::setPen, &GGraphicBundle::pen, &GGraphicBundle::removePen, 160,
         new GPen(2, nullptr, 7)},
        {"cap", &GGraphicBundle::setCap, &GGraphicBundle::cap, &GGraphicBundle::removeCap, 166,
         new GCap(0, 1)},
        {"joint", &GGraphicBundle::setJoint, &GGraphicBundle::joint, &GGraphicBundle::removeJoint, 172,
         new GJoint(1, 1)},
        {"clip", &GGraphicBundle::setClip, &GGraphicBundle::clip, &GGraphicBundle::removeClip, 177,
         new GClipToPage(5)},
        {"fill mode", &GGraphicBundle::setFillMode, &GGraphicBundle::fillMode,
         &GGraphicBundle::removeFillMode, 182, new GFillMode(0, 1)},
        {"raster operation", &GGraphicBundle::setRasterOperation, &GGraphicBundle::rasterOperation,
         &GGraphicBundle::removeRasterOperation, 183, new GRasterOperation(0xF0, 0, 1)},
    };
    GGraphicBundle bundle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ((bundle.*c.get)(), nullptr);
        // Removing from an empty place gives null and is not an error.
        EXPECT_EQ((bundle.*c.remove)(), nullptr);
        (bundle.*c.set)(c.attribute);
        EXPECT_EQ(c.attribute->key(), c.key);
        EXPECT_EQ((bundle.*c.get)(), c.attribute);
        (bundle.*c.set)(nullptr);
        (bundle.*c.set)(c.attribute); // already held: nothing happens
        // Neither the null nor the repeated object has displaced the member.
        EXPECT_EQ((bundle.*c.get)(), c.attribute);
    }
    // All members are still present together, so no setter has pushed out another's member.
    EXPECT_EQ(bundle.entries(), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The remover hands the object back to the caller, who has to delete it.
        std::unique_ptr<GAttribute> removed((bundle.*c.remove)());
        EXPECT_EQ(removed.get(), c.attribute);
        EXPECT_EQ((bundle.*c.get)(), nullptr);
    }
    EXPECT_EQ(bundle.entries(), 0);
}

// Setting a member replaces whatever the bundle holds of the same family, even if the class
// differs. The bundle takes over the object passed in, so first must not be used once different
// has replaced it.
TEST(GraphicBundle, FamiliesReplaceEachOther)
{
    GGraphicBundle bundle;
    auto* first = new GPen(1, nullptr, 7);
    bundle.setPen(first);
    auto* different = new GPen(3, nullptr, 0);
    bundle.setPen(different);
    EXPECT_EQ(bundle.entries(), 1);
    EXPECT_EQ(bundle.pen(), different) << "a different pen replaces the first";
    bundle.setPen(new GPen(3, nullptr, 0)); // equal: deleted, the member stays
    EXPECT_EQ(bundle.pen(), different);

    bundle.setBrush(new GNoBrush(0));
    auto* brush = new GBrush(nullptr, 0);
    // GNoBrush and GBrush belong to one family, 251, so the second takes the place of the first
    // instead of standing beside it.
    bundle.setBrush(brush);
    EXPECT_EQ(bundle.brush(), brush);
    bundle.setJoint(new GJoint(1, 0));
    auto* miter = new GMiterJoint(2.0f, 0);
    bundle.setJoint(miter);
    EXPECT_EQ(bundle.joint(), miter);
    // One pen, one brush and one joint remain out of the six distinct objects that were offered.
    EXPECT_EQ(bundle.entries(), 3);

    // A member given to another setter keeps its key and place.
    bundle.setCap(different);
    EXPECT_EQ(different->key(), 160u);
    // The pen keeps its key 160 and is not stored as a cap, so the cap's place stays empty.
    EXPECT_EQ(bundle.cap(), nullptr);
}

TEST(GraphicBundle, AcceptVisitsEachMemberByItsClass)
{
    auto bundle = fullBundle();
    drvtest::RecordingPeripheral peripheral;
    bundle->accept(&peripheral);
    // The whole sequence is compared, so the order counts as well. It follows the member keys
    // upwards, from 154 for the brush to 183 for the raster operation.
    EXPECT_EQ(peripheral.operations(),
              (std::vector<std::string>{"visitNoBrush", "visitPen", "visitCap", "visitMiterJoint",
                                        "visitClipToSingleRectangle", "visitFillMode", "visitRasterOperation"}));
}

namespace {

struct Session {}; // stands in for a render session: only its address matters

// Returns a font that nobody holds yet. The callers put it into a counted pointer before adding it
// to a table.
GFont* newFont(std::uint16_t number, std::uint32_t handle, GRenderSession* session = nullptr)
{
    auto* font = new GFont(new GFontImp, session);
    font->setFontNumber(number);
    font->setFontHandle(handle);
    return font;
}

} // namespace

// An entry can exist without an object, so the contains functions tell whether a handle has an
// entry and not whether it has an object. Whether a call inserts depends on the call and the map:
// takeFont() does, takeSecond() does not.
TEST(GraphicObjectTable, LookupsInsertEmptyEntries)
{
    GGraphicObjectTable table(nullptr);
    const GGraphicObjectTable::Handle h = 0x1234;
    EXPECT_EQ(table.copyFirst(h), nullptr);
    EXPECT_EQ(table.containsFirst(h), 1) << "a lookup inserts an entry";
    EXPECT_EQ(table.takeFirst(h), nullptr);
    EXPECT_EQ(table.removeFirst(h), 0);
    EXPECT_EQ(table.containsFirst(h), 1) << "an entry without object stays";
    EXPECT_EQ(table.lookupSecond(h + 8), nullptr);
    EXPECT_EQ(table.containsSecond(h + 8), 1);
    EXPECT_EQ(table.containsSecond(h), 0);
    EXPECT_EQ(table.takeSecond(h), nullptr);
    EXPECT_EQ(table.containsSecond(h), 0) << "take does not insert";
    EXPECT_EQ(table.takeFont(h), nullptr);
    EXPECT_EQ(table.containsFont(h), 1) << "takeFont inserts";
    // The calls on h above all met the same empty entry, so the first map counts one.
    EXPECT_EQ(table.firstCount(), 1u);

    // Handles that share a bucket ((h >> 3) mod 64) stay apart.
    auto* a = new GCap(0, 1);
    auto* b = new GCap(1, 2);
    table.addFirst(0x10, a);
    // 0x10 >> 3 is 2, and 0x10 + 512 = 528 gives 66, which is 2 modulo 64. Both handles fall into
    // bucket 2 and must be told apart by their full value.
    table.addFirst(0x10 + (64 << 3), b);
    EXPECT_EQ(table.lookupFirst(0x10), a);
    EXPECT_EQ(table.lookupFirst(0x10 + (64 << 3)), b);
    std::unique_ptr<GObject> copy(table.copyFirst(0x10));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), a);
    EXPECT_EQ(copy->equalTo(a), 1);
}

TEST(GraphicObjectTable, TakeAndRemoveRelease)
{
    GGraphicObjectTable table(nullptr);
    // This extra reference keeps the pen alive after the table lets go, which is what allows its
    // count to be read below.
    GCountedPtr keep(new GPen(1, nullptr, 0));
    table.addSecond(1, keep.get());
    EXPECT_EQ(keep->references(), 2u);
    // The returned pointer carries no reference of its own; it stays usable here because keep
    // still holds the pen.
    EXPECT_EQ(table.takeSecond(1), keep.get());
    EXPECT_EQ(keep->references(), 1u) << "the table's reference is released";
    EXPECT_EQ(table.containsSecond(1), 0);

    table.addFirst(2, new GNoPen);
    EXPECT_EQ(table.removeFirst(2), 1); // the last reference: deleted, clean under ASan

    GCountedPtr font(newFont(5, 77));
    table.addFont(3, static_cast<GFont*>(font.get()));
    auto* f = static_cast<GFont*>(font.get());
    EXPECT_EQ(f->fontNumber(), 0) << "addFont resets the font number";
    EXPECT_EQ(table.removeFont(3), 1);
    // Removal clears the handle 77 in the shared font itself, so the remaining holder sees the
    // change too.
    EXPECT_EQ(f->fontHandle(), 0u) << "a font another holder keeps loses its platform handle";
    EXPECT_EQ(font->references(), 1u);
    EXPECT_EQ(table.removeFont(3), 0);

    // Replacing an object releases the one held before.
    GCountedPtr old(new GCap(0, 0));
    table.addFirst(4, old.get());
    table.addFirst(4, new GCap(1, 0));
    EXPECT_EQ(old->references(), 1u);

    // The second map and the font map copy and remove as the first does.
    table.addSecond(5, new GCap(2, 0));
    std::unique_ptr<GObject> second(table.copySecond(5));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), table.lookupSecond(5));
    EXPECT_EQ(second->equalTo(table.lookupSecond(5)), 1);
    EXPECT_EQ(table.removeSecond(5), 1);
    EXPECT_EQ(table.removeSecond(5), 0);
    EXPECT_EQ(table.copySecond(6), nullptr);
    // As in the first map, asking for a copy of an unknown handle leaves an empty entry behind.
    EXPECT_EQ(table.containsSecond(6), 1) << "copySecond inserts";
    GCountedPtr held(newFont(6, 78));
    table.addFont(7, static_cast<GFont*>(held.get()));
    std::unique_ptr<GFont> fontCopy(table.copyFont(7));
    ASSERT_NE(fontCopy, nullptr);
    EXPECT_NE(fontCopy.get(), held.get());
    EXPECT_EQ(fontCopy->equalTo(held.get()), 1);
    EXPECT_EQ(table.copyFont(8), nullptr);
    EXPECT_EQ(table.containsFont(8), 1) << "copyFont inserts";

    // Both defaults are new objects that belong to the caller, not to the table.
    std::unique_ptr<GObject> brush(table.newDefaultBrush());
    std::unique_ptr<GObject> pen(table.newDefaultPen());
    EXPECT_EQ(brush->isA(), GClassId::GNoBrush);
    EXPECT_EQ(pen->isA(), GClassId::GNoPen);
}

// Moves the contents of one table into another. The first and second maps are merged, with the
// source winning on equal handles, while the target's fonts are replaced by the source's.
TEST(GraphicObjectTable, TransferToGivesTheUnion)
{
    Session mine, theirs;
    auto* mySession = reinterpret_cast<GRenderSession*>(&mine);
    auto* theirSession = reinterpret_cast<GRenderSession*>(&theirs);
    GGraphicObjectTable source(mySession), target(theirSession);

    // Holding each object outside the tables as well makes it possible to see from its count which
    // table let go of it.
    GCountedPtr kept(new GCap(0, 0)), lost(new GCap(1, 0)), winner(new GCap(2, 0)), second(new GJoint(1, 0));
    target.addFirst(1, kept.get());
    target.addFirst(2, lost.get());
    source.addFirst(2, winner.get());
    source.addSecond(3, second.get());
    (void)source.lookupFirst(1); // an empty entry here must not empty the target's
    GCountedPtr oldFont(newFont(1, 11, theirSession)), newFontObject(newFont(2, 22, mySession));
    target.addFont(5, static_cast<GFont*>(oldFont.get()));
    source.addFont(6, static_cast<GFont*>(newFontObject.get()));

    source.transferTo(target);

    EXPECT_EQ(source.firstCount() + source.secondCount() + source.fontCount(), 0u);
    EXPECT_EQ(target.lookupFirst(1), kept.get());
    EXPECT_EQ(target.lookupFirst(2), winner.get()) << "this table's objects win on equal handles";
    EXPECT_EQ(lost->references(), 1u);
    EXPECT_EQ(target.lookupSecond(3), second.get());
    EXPECT_EQ(target.containsFont(6), 1);
    EXPECT_EQ(target.containsFont(5), 0) << "the font maps were exchanged";
    // A moved font is rebound from its former session to that of the table receiving it.
    EXPECT_EQ(static_cast<GFont*>(newFontObject.get())->session(), theirSession);
    EXPECT_EQ(oldFont->references(), 1u) << "the other's former fonts are released";
    // The local pointer and the target hold it; the source's reference is gone.
    EXPECT_EQ(winner->references(), 2u);

    target.resetCounter();
    target.incrementCounter();
    target.incrementCounter();
    // Two increments lead to 3, so resetCounter() starts the count at 1 and not at 0.
    EXPECT_EQ(target.counter(), 3);
    // These numbers start at 1 although the counter stands at 3, so the two are kept separately.
    EXPECT_EQ(target.nextNumber(), 1u);
    EXPECT_EQ(target.nextNumber(), 2u);
}
