// Behaviour of the graphic attributes: dispatch, ancestry and families,
// equality, the line-attribute quirks, pens and paints, clips and the colour
// settings with their accessor functions.

#include "GConfiguration.h"
#include "GGrayColor.h"
#include "GPrinterLanguage.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "GraphicTestSupport.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "RecordingPeripheral.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace graphictest;

namespace {

// A printer language that records which paint operation a paint called.
class PaintRecorder : public GPrinterLanguage {
public:
    // One entry per call, in call order. The paint is kept as a base pointer so that colour and
    // raster paints can be compared by address with the one that was asked.
    std::vector<std::pair<std::string, const GPaint*>> calls;

    std::uint32_t effectFlags() const override { return 0; }
    void removeFont(const RWCString&) override {}
    void setPenPattern(GRasterPaint* p) override { calls.emplace_back("setPenPattern", p); }
    void setPenColor(GColorPaint* p) override { calls.emplace_back("setPenColor", p); }
    void setBrushPattern(GRasterPaint* p) override { calls.emplace_back("setBrushPattern", p); }
    void setBrushColor(GColorPaint* p) override { calls.emplace_back("setBrushColor", p); }
};

template <typename T> std::unique_ptr<T> own(T* p)
{
    return std::unique_ptr<T>(p);
}

} // namespace

// Sends each attribute through accept() with a peripheral primed to answer 37 for that object.
// Getting 37 back shows that accept() passes the visit's result on instead of making up its own.
TEST(GraphicAttribute, EachClassCallsExactlyItsOwnVisit)
{
    struct Case {
        // The table holds bare pointers; the loop takes ownership of each one when it reaches it.
        GAttribute* attribute;
        const char* visit; // empty: no visit at all
    } cases[] = {
        {new GCap(0, 1), "visitCap"},
        {new GJoint(1, 1), "visitJoint"},
        {new GMiterJoint(2.0f, 1), "visitMiterJoint"},
        {new GFillMode(0, 1), "visitFillMode"},
        {new GRasterOperation(0xF0, 0, 1), "visitRasterOperation"},
        {new GPen(1, nullptr, 1), "visitPen"},
        {new GNoPen(1), "visitNoPen"},
        {sampleDashedPen(), "visitDashedPen"},
        {new GBrush(nullptr, 1), "visitBrush"},
        {new GNoBrush(1), "visitNoBrush"},
        {new GClipToPage(1), "visitClipToPage"},
        {new GClipToPath(samplePath(), 0, 0, 1), "visitClipToPath"},
        {new GClipToRectangle(GRect(0, 0, 1, 1), 0, 0, 1), "visitClipToRectangle"},
        {new GClipToSingleRectangle(GRect(0, 0, 1, 1), 0, 0, 1), "visitClipToSingleRectangle"},
        {new GColorMap(15, 1), "visitColorMap"},
        {new GHalftone(40, 1), "visitHalftone"},
        {new GTintavoAttribute(295), ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GAttribute> attribute(c.attribute);
        SCOPED_TRACE(c.visit);
        drvtest::RecordingPeripheral peripheral;
        peripheral.answerObject(attribute.get(), 37);
        const std::int16_t result = attribute->accept(&peripheral);
        // An empty name marks an attribute that has no visit. The peripheral is primed with 37
        // here too, so a result of 0 shows that it was not consulted.
        if (*c.visit == '\0') {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(peripheral.visits().empty());
            continue;
        }
        // This has to stop the test on failure, because the lines below index the first visit.
        ASSERT_EQ(peripheral.visits().size(), 1u);
        EXPECT_EQ(peripheral.visits()[0].operation, c.visit);
        EXPECT_EQ(peripheral.visits()[0].object, attribute.get());
        EXPECT_EQ(result, 37) << "the visit's result comes back unchanged";
        // Without a peripheral there is nobody to visit, and accept() answers 0.
        EXPECT_EQ(attribute->accept(nullptr), 0);
    }
}

// A paint does not know whether it fills or strokes; the caller chooses by calling acceptAsPen()
// or acceptAsBrush(). Two paint classes times two roles give the four operations in the table.
TEST(GraphicAttribute, PaintsCallOneColourOrPatternOperation)
{
    GColorPaint colour(new GRGBColor(1, 2, 3, 255));
    GRasterPaint pattern(sampleBitmap(), 0, 0);
    struct Case {
        GPaint* paint;
        bool asPen;
        const char* call;
    } cases[] = {
        {&colour, true, "setPenColor"},
        {&colour, false, "setBrushColor"},
        {&pattern, true, "setPenPattern"},
        {&pattern, false, "setBrushPattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        PaintRecorder language;
        if (c.asPen)
            c.paint->acceptAsPen(&language);
        else
            c.paint->acceptAsBrush(&language);
        ASSERT_EQ(language.calls.size(), 1u);
        EXPECT_EQ(language.calls[0].first, c.call);
        EXPECT_EQ(language.calls[0].second, c.paint);
        // There is no result to compare: the check is that a null language is tolerated.
        c.paint->acceptAsPen(nullptr);
    }
}

// Checks that isKindOf() accepts a class's own id and those of its ancestors, and that familyId()
// gives the id shared by classes that can stand in for each other.
TEST(GraphicAttribute, KindChainsAndFamilies)
{
    struct Case {
        GObject* object;
        std::vector<RWClassID> kinds;
        // An id that is not in the chain, often that of a sibling or a derived class. GJoint, for
        // example, must refuse 352 although GMiterJoint answers to both 352 and 351.
        RWClassID notKind;
        // This can be an ancestor's id instead of the object's own: GMiterJoint is 352 but reports
        // 351, as GJoint does, and the pen classes report 201. GGraphicBundle relies on such
        // groups when one member replaces another.
        RWClassID family;
    } cases[] = {
        {new GMiterJoint(4.5f, 0), {352, 351, 754, 753, 751}, 301, 351},
        {new GJoint(), {351, 754, 753, 751}, 352, 351},
        {new GNoPen(), {202, 201, 754, 753, 751}, 203, 201},
        {new GDashedPen(), {203, 201, 754, 753, 751}, 202, 201},
        {new GNoBrush(), {252, 251, 754, 753, 751}, 201, 251},
        {new GClipToPath(), {502, 756, 754, 753, 751}, 501, 756},
        {new GClipToPage(), {503, 756, 754, 753, 751}, 504, 756},
        {new GColorMap(), {791, 754, 753, 751}, 790, 791},
        {new GHalftone(), {790, 754, 753, 751}, 791, 790},
        {new GTintavoAttribute(), {792, 753, 751}, 754, 792},
        {new GFillMode(), {102, 754, 753, 751}, 101, 102},
        {new GColorPaint(), {152, 151, 751}, 753, 152},
        {new GRasterPaintImp(), {154, 751}, 151, 154},
        {new GGraphicBundle(), {101, 758, 757, 753, 751}, 754, 101},
        {new GPathGraphic(), {603, 607, 602, 601, 751}, 651, 603},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GObject> object(c.object);
        SCOPED_TRACE(object->isA());
        for (RWClassID k : c.kinds)
            EXPECT_TRUE(object->isKindOf(k)) << k;
        EXPECT_FALSE(object->isKindOf(c.notKind));
        EXPECT_EQ(object->familyId(), c.family);
    }
}

// Pins down what each class counts as equal, since the rules differ by class: caps and brushes
// compare the key, while fill modes, raster operations and halftones ignore it.
TEST(GraphicAttribute, EqualityTable)
{
    auto colourPaint = [](std::uint8_t red) { return new GColorPaint(new GRGBColor(red, 0, 0, 255)); };
    // Sets the key after construction, so that two paints of the same colour can differ in the key
    // alone.
    auto keyedPaint = [&](std::uint8_t red, std::uint32_t key) {
        GColorPaint* paint = colourPaint(red);
        paint->setKey(key);
        return paint;
    };
    // Copies the lengths into a new[] array that is not freed here, because it passes to the pen.
    // The count comes from the same list, so array and count cannot disagree.
    auto dashed = [](std::initializer_list<std::int16_t> lengths, std::int16_t offset) {
        auto* array = new std::int16_t[lengths.size()];
        std::copy(lengths.begin(), lengths.end(), array);
        return new GDashedPen(array, static_cast<std::uint32_t>(lengths.size()), 1, nullptr, offset, 160);
    };
    struct Case {
        const char* edge;
        GObject* a;
        GObject* b;
        // The answer when a is asked about b. The direction matters: a GColorPaint without a
        // colour, when asked, accepts one that has a colour, and the table puts the question in
        // that direction only.
        bool equal;
    } cases[] = {
        {"fill modes ignore the key", new GFillMode(1, 5), new GFillMode(1, 7), true},
        {"caps compare the key", new GCap(0, 5), new GCap(0, 7), false},
        {"raster operations compare the code form", new GRasterOperation(0xF0, 0, 1),
         new GRasterOperation(0xF0, 1, 1), false},
        {"raster operations ignore the key", new GRasterOperation(0xF0, 0, 1),
         new GRasterOperation(0xF0, 0, 2), true},
        {"joint and miter joint are different classes", new GJoint(0, 1), new GMiterJoint(0.0f, 1), false},
        {"miter limits", new GMiterJoint(4.5f, 1), new GMiterJoint(4.0f, 1), false},
        {"dash lengths", dashed({3, 2}, 0), dashed({3, 4}, 0), false},
        {"dash offsets", dashed({3, 2}, 0), dashed({3, 2}, 1), false},
        {"equal dashes", dashed({3, 2}, 1), dashed({3, 2}, 1), true},
        {"pens with equal paints", new GPen(1, colourPaint(9), 1), new GPen(1, colourPaint(9), 1), true},
        {"pens with different paints", new GPen(1, colourPaint(9), 1), new GPen(1, colourPaint(8), 1), false},
        {"pen with and without paint", new GPen(1, colourPaint(9), 1), new GPen(1, nullptr, 1), false},
        {"no-pen with a paint", new GNoPen(1), new GNoPen(1), false},
        {"no-brushes ignore the paint", new GNoBrush(3), new GNoBrush(3), true},
        {"brushes with equal colours", new GBrush(colourPaint(9), 1), new GBrush(colourPaint(9), 1), true},
        {"brushes of different colours", new GBrush(colourPaint(9), 1), new GBrush(colourPaint(8), 1), false},
        {"brushes compare the key", new GBrush(colourPaint(9), 1), new GBrush(colourPaint(9), 2), false},
        {"brush colours differing in alpha only", new GBrush(new GColorPaint(new GRGBColor(9, 0, 0, 255)), 1),
         new GBrush(new GColorPaint(new GRGBColor(9, 0, 0, 128)), 1), false},
        {"brush paints of different keys", new GBrush(colourPaint(9), 1), new GBrush(keyedPaint(9, 4), 1),
         false},
        {"brush paint without colour", new GBrush(new GColorPaint(), 1), new GBrush(colourPaint(1), 1), true},
        {"brush with and without paint", new GBrush(colourPaint(9), 1), new GBrush(nullptr, 1), false},
        {"grey and RGB brushes", new GBrush(new GColorPaint(new GGrayColor(9, 255)), 1),
         new GBrush(colourPaint(9), 1), false},
        {"grey brushes of one level", new GBrush(new GColorPaint(new GGrayColor(9, 255)), 1),
         new GBrush(new GColorPaint(new GGrayColor(9, 255)), 1), true},
        {"colour paint without colour", new GColorPaint(), colourPaint(1), true},
        {"colour paints of different colours", colourPaint(1), colourPaint(2), false},
        {"halftones ignore the key", new GHalftone(40, 1), new GHalftone(40, 2), true},
        {"colour maps compare the setting", new GColorMap(15, 1), new GColorMap(16, 1), false},
        {"page and single-rectangle clips", new GClipToPage(177),
         new GClipToSingleRectangle(GRect(), 0, 1, 177), false},
        {"single rectangles, one edge differs", new GClipToSingleRectangle(GRect(0, 0, 5, 5), 0, 0, 177),
         new GClipToSingleRectangle(GRect(0, 0, 5, 6), 0, 0, 177), false},
        {"single rectangles equal", new GClipToSingleRectangle(GRect(0, 0, 5, 5), 0, 0, 177),
         new GClipToSingleRectangle(GRect(0, 0, 5, 5), 0, 0, 177), true},
        {"path clip with and without path", new GClipToPath(samplePath(), 0, 0, 1),
         new GClipToPath(nullptr, 0, 0, 1), false},
        {"tintavo compares the key", new GTintavoAttribute(295), new GTintavoAttribute(296), false},
        {"open and closed paths", new GPathGraphic(), samplePath(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        std::unique_ptr<GObject> a(c.a), b(c.b);
        // These cases need a paint that is set after construction, so they are picked out by their
        // label. The text must match the table entry exactly, or the paint is not set.
        if (std::string(c.edge) == "no-pen with a paint")
            static_cast<GNoPen*>(b.get())->setPaint(colourPaint(1));
        if (std::string(c.edge) == "no-brushes ignore the paint") {
            static_cast<GNoBrush*>(a.get())->setPaint(colourPaint(1));
            static_cast<GNoBrush*>(b.get())->setPaint(colourPaint(2));
        }
        EXPECT_EQ(a->equalTo(b.get()), c.equal ? 1 : 0);
        // Whatever a class compares, each object on the asking side must equal itself.
        EXPECT_EQ(a->equalTo(a.get()), 1);
    }
    // Two no-pens with equal paints still differ when the asking one has a paint.
    GNoPen painted(1), alsoPainted(1);
    painted.setPaint(colourPaint(1));
    alsoPainted.setPaint(colourPaint(1));
    EXPECT_EQ(painted.equalTo(&alsoPainted), 0);
    // The unpainted side asks here. One painted no-pen is enough to make the two differ, whichever
    // of them holds the paint.
    EXPECT_EQ(GNoPen(1).equalTo(&painted), 0);
}

// Records the values each constructor leaves behind. Default and keyed constructors do not always
// agree, so changing one of them does not carry over to the other.
TEST(GraphicAttribute, ConstructedValues)
{
    GJoint joint(0, 1);
    EXPECT_EQ(joint.joinStyle(), 3) << "join style 0 is kept as 3";
    // Only the constructor turns 0 into 3. The setter stores 0 as given and returns it.
    EXPECT_EQ(joint.setJoinStyle(0), 0);
    EXPECT_EQ(joint.joinStyle(), 0);

    GMiterJoint miter(4.5f, 1);
    // A miter joint reports 0, without the change to 3 that GJoint makes to a style of 0.
    EXPECT_EQ(miter.joinStyle(), 0);
    EXPECT_EQ(miter.miterLimit(), 4.5f);
    EXPECT_EQ(GMiterJoint().joinStyle(), 0);

    EXPECT_EQ(GCap().capStyle(), 1);
    EXPECT_EQ(GJoint().joinStyle(), 3);
    EXPECT_EQ(GFillMode().fillMode(), 2);
    EXPECT_EQ(GRasterOperation().codeForm(), 2);
    EXPECT_EQ(GPen().width(), 1);
    EXPECT_EQ(GNoPen().width(), 0);
    // The keyed constructor gives width 1, where the default one above gives 0.
    EXPECT_EQ(GNoPen(9).width(), 1);
    EXPECT_EQ(GDashedPen().width(), 0);

    // The count of 5 is dropped along with the null array, so dashCount() does not promise lengths
    // that dashes() cannot supply.
    GDashedPen noArray(nullptr, 5, 1, nullptr, 0, 1);
    EXPECT_EQ(noArray.dashCount(), 0u) << "a null array gives count 0";
    EXPECT_EQ(noArray.dashes(), nullptr);

    GClipToPage page;
    // 177 is also the key that GGraphicBundle gives its clip member.
    EXPECT_EQ(page.key(), 177u);
    EXPECT_EQ(page.region(), 0);
    EXPECT_EQ(page.fillRule(), 1);
    GClipToPage keyed(5);
    EXPECT_EQ(keyed.key(), 5u);
    EXPECT_EQ(keyed.region(), 0);
    EXPECT_EQ(keyed.fillRule(), 1);
    GClipToRectangle rectangles;
    EXPECT_EQ(rectangles.region(), 2);
    EXPECT_EQ(rectangles.fillRule(), 2);

    EXPECT_EQ(GColorMap().setting(), 15);
    EXPECT_EQ(GHalftone().setting(), 40);
    // The setting is cut to its low 16 bits, so 0x12345 becomes 0x2345.
    EXPECT_EQ(GColorMap(0x12345, 0).value(), 0x2345);
}

// Follows the reference count of one paint as pens and a brush take it up and let it go. The bare
// pointer p holds no reference, so it may be read only while some holder remains.
TEST(GraphicAttribute, PenPaintReferences)
{
    GPaint* p = new GColorPaint(new GRGBColor(1, 1, 1, 255));
    GPen pen(1, p, 160);
    EXPECT_EQ(p->references(), 1u);
    // The pen is the sole holder here. Releasing the old paint before taking the new one would
    // destroy the very paint that is being set.
    pen.setPaint(p);
    EXPECT_EQ(p->references(), 1u) << "setPaint with the pen's own paint changes no count";
    {
        // Copying a pen shares its paint instead of cloning it, so the count rises to 2; the brush
        // then makes it 3. Both references go at the end of the block.
        GPen other(pen);
        EXPECT_EQ(p->references(), 2u);
        GBrush brush(p, 154);
        EXPECT_EQ(p->references(), 3u);
    }
    EXPECT_EQ(p->references(), 1u);
    // Keeps the paint alive through the assignment below, so that its count can still be read
    // after pen lets go of it.
    GPen holder(1, p, 1);
    EXPECT_EQ(p->references(), 2u);
    pen = GPen(1, nullptr, 160);
    EXPECT_EQ(pen.paint(), nullptr) << "assigning from a pen without paint leaves no paint";
    EXPECT_EQ(p->references(), 1u);
}

TEST(GraphicAttribute, RasterPaintsShareOneImplementation)
{
    // Held on the heap so that it can be destroyed halfway through while the second paint lives
    // on.
    auto first = std::make_unique<GRasterPaint>(sampleBitmap(), 1, 2);
    EXPECT_EQ(first->firstFlag(), 1);
    EXPECT_EQ(first->combinedFlags(), 3);
    GRasterPaintImp* imp = first->implementation();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->shareCount(), 1u);
    GRasterPaint second(*first);
    EXPECT_EQ(second.implementation(), imp);
    EXPECT_EQ(imp->shareCount(), 2u);
    EXPECT_EQ(second.equalTo(first.get()), 1);
    first.reset();
    EXPECT_EQ(imp->shareCount(), 1u) << "destroying one paint leaves the other's share";
    // The bitmap belongs to the shared implementation, so it can still be read after the paint
    // that brought it is gone.
    EXPECT_EQ(second.bitmap().bounds(), GRect(0, 0, 4, 2));

    // The tag is stored in the implementation, which a default paint does not have. The order
    // below shows it: the first tag is lost, bitmap() creates the implementation, and the same
    // call then takes effect.
    GRasterPaint lone;
    EXPECT_EQ(lone.sharedTag(), 0);
    lone.setSharedTag(9);
    EXPECT_EQ(lone.sharedTag(), 0) << "no implementation, nothing to tag";
    EXPECT_TRUE(lone.bitmap().isNull()) << "an empty bitmap is made on demand";
    lone.setSharedTag(9);
    EXPECT_EQ(lone.sharedTag(), 9);

    // Assignment makes second join lone's implementation in place of its former one, so lone and
    // second are now the two sharers.
    second = lone;
    EXPECT_EQ(second.implementation(), lone.implementation());
    EXPECT_EQ(lone.implementation()->shareCount(), 2u);

    // More holders than a 16-bit count could hold, and back.
    {
        // 40000 copies plus lone and second make 40002, which is above 32767, the largest signed
        // 16-bit value.
        std::vector<GRasterPaint> many(40000, lone);
        EXPECT_EQ(lone.implementation()->shareCount(), 40002u);
    }
    EXPECT_EQ(lone.implementation()->shareCount(), 2u);
}

// Separates the two things bounds() reports: the result says whether the clip has a box at all,
// and the out parameter receives the box, which may be empty.
TEST(GraphicAttribute, ClipBoundsAndRectangles)
{
    GClipToRectangle two({GRect(0, 0, 10, 10), GRect(5, -5, 20, 8)}, 1, 0, 177);
    GRect out(9, 9, 9, 9);
    EXPECT_EQ(two.bounds(out), 1);
    // Each edge is the outermost of the two: left min(0, 5), top min(0, -5), right max(10, 20),
    // bottom max(10, 8).
    EXPECT_EQ(out, GRect(0, -5, 20, 10)) << "the union box";

    GClipToRectangle three({GRect(1, 1, 2, 2), GRect(3, 3, 4, 4), GRect(5, 5, 6, 6)}, 0, 0, 0);
    // Indices run from 0 to 2 here. An index past the end clears the output instead of leaving the
    // former rectangle in it.
    EXPECT_EQ(three.rectangleAt(3, out), GRect(0, 0, 0, 0)) << "beyond the count";
    EXPECT_EQ(three.rectangleAt(2, out), GRect(5, 5, 6, 6));

    GClipToRectangle empty;
    // Reset to a value that is not empty, so that the zero box below is seen to be written.
    out = GRect(9, 9, 9, 9);
    EXPECT_EQ(empty.bounds(out), 1) << "no throw on an empty list";
    EXPECT_EQ(out, GRect(0, 0, 0, 0));

    out = GRect(9, 9, 9, 9);
    // A result of 0 means that out was not written, so a caller must test the result before using
    // the rectangle.
    EXPECT_EQ(GClipToPage().bounds(out), 0);
    EXPECT_EQ(GClipToPath().bounds(out), 0);
    EXPECT_EQ(out, GRect(9, 9, 9, 9)) << "untouched without a box";
    EXPECT_EQ(GClipToSingleRectangle(GRect(1, 2, 3, 4), 0, 0, 0).bounds(out), 1);
    EXPECT_EQ(out, GRect(1, 2, 3, 4));
    GClipToPath path(samplePath(), 0, 0, 0);
    // This differs from the GClipToPath without a path above: here a path exists, so the result is
    // 1 even though its box is empty.
    EXPECT_EQ(path.bounds(out), 1);
    EXPECT_EQ(out, GRect(0, 0, 0, 0)) << "a path of empty paths has the empty box";

    const GClipToRectangle copy(two);
    EXPECT_EQ(copy.region(), 1);
    EXPECT_EQ(copy.fillRule(), 0);
    EXPECT_EQ(copy.key(), 177u);
    EXPECT_EQ(copy.rectangleCount(), 2u);
    EXPECT_EQ(copy.equalTo(&two), 1);
    // A copied path command starts with key 0, so a path of key 0 copies equal.
    auto* keyless = new GPathGraphic;
    keyless->append(new GPathGraphic);
    keyless->close();
    // The new path passes to the clip, which owns it from here on.
    GClipToPath original(keyless, 1, 0, 177);
    GClipToPath pathCopy(original);
    // Copies are deep: the pointers differ, while equalTo() below finds the same content.
    EXPECT_NE(pathCopy.path(), original.path()) << "the clip owns its own path";
    EXPECT_EQ(pathCopy.equalTo(&original), 1);
    GClipToPath assigned;
    assigned = original;
    EXPECT_EQ(assigned.equalTo(&original), 1);
}

// Covers the table of codes held by GTintavoAttribute, first directly and then through the free
// accessor functions that look the attribute up inside a composite.
TEST(GraphicAttribute, ColourTreatmentCodes)
{
    struct Case {
        std::uint32_t key;
        // Indexed by kind, then column. The accessors further down show the meaning: kinds 0, 1
        // and 2 are text, graphics and raster; column 0 is the colour map and column 1 the
        // halftone. Key 227 raises each colour map code by one over key 295 and leaves the
        // halftones alone.
        std::uint8_t codes[3][2];
    } constructed[] = {
        {295, {{15, 40}, {21, 50}, {31, 62}}},
        {227, {{16, 40}, {22, 50}, {32, 62}}},
        {0, {{15, 40}, {21, 50}, {31, 62}}},
    };
    for (const Case& c : constructed) {
        SCOPED_TRACE(c.key);
        GTintavoAttribute a(c.key);
        for (int kind = 0; kind < 3; ++kind)
            for (int column = 0; column < 2; ++column) {
                // No expected code is 0, so an output that was never written would show.
                std::uint8_t out = 0;
                EXPECT_EQ(a.setting(kind, column, out), 1);
                EXPECT_EQ(out, c.codes[kind][column]);
            }
    }
    GTintavoAttribute plain(1);
    // The keys are not compared by sameSettings(), only the codes; equalTo() compares the key as
    // well.
    EXPECT_EQ(GTintavoAttribute().sameSettings(&plain), 1) << "the default has the keyed constructor's codes";

    struct Index {
        std::int32_t kind, column;
        int accepted;
    } indices[] = {
        {3, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 2, 0}, // column 2 has no code
        {2, 1, 1}, {0, 0, 1},
    };
    GTintavoAttribute a(295);
    for (const Index& i : indices) {
        SCOPED_TRACE(std::to_string(i.kind) + "," + std::to_string(i.column));
        std::uint8_t out = 0xAB;
        EXPECT_EQ(a.setting(i.kind, i.column, out), i.accepted);
        if (!i.accepted) {
            EXPECT_EQ(out, 0xAB) << "left alone";
        }
        GTintavoAttribute b(295);
        EXPECT_EQ(b.setSetting(i.kind, i.column, 7), i.accepted);
        // None of the codes for key 295 is 7, so an accepted write makes b differ from a, while a
        // refused one must leave it equal. Both use the same key because equalTo() looks at it.
        EXPECT_EQ(b.equalTo(&a), i.accepted ? 0 : 1);
    }

    GAttributeComposite settings(1);
    // 0xFFFF means that no setting was found. It cannot be mistaken for a code, because the codes
    // are 8 bits wide and the accessors return 16.
    EXPECT_EQ(rasterHalftoneSetting(&settings), 0xFFFF);
    auto* tintavo = new GTintavoAttribute(295);
    // Changes the raster halftone from 62 to 7, so that its accessor is seen to read this object
    // and not the built-in codes.
    tintavo->setSetting(2, 1, 7);
    settings.append(tintavo);
    struct Accessor {
        std::uint16_t (*get)(const GObject*);
        std::uint16_t expected;
    } accessors[] = {
        {textColorMapSetting, 15}, {graphicsColorMapSetting, 21}, {rasterColorMapSetting, 31},
        {textHalftoneSetting, 40}, {graphicsHalftoneSetting, 50}, {rasterHalftoneSetting, 7},
    };
    for (const Accessor& x : accessors)
        EXPECT_EQ(x.get(&settings), x.expected);
    // Column 2 does not exist, and an index out of range gives the same 0xFFFF as an absent
    // attribute.
    EXPECT_EQ(tintavoSetting(0, 2, &settings), 0xFFFF);

    GTintavoAttribute other(9, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(other.sameSettings(tintavo), 0);
    other.copySettings(tintavo);
    EXPECT_EQ(other.sameSettings(tintavo), 1) << "keys differ, codes equal";
    // Copying the settings transfers the codes and leaves the receiver's own key in place.
    EXPECT_EQ(other.key(), 9u);
}

// A setting code is turned into a device value by looking it up in an association list of the
// configuration: list 537 for colour maps and list 533 for halftones. Each lookup that finds no
// number answers 0.
TEST(GraphicAttribute, SettingCodesTranslateThroughTheConfiguration)
{
    GCountedPtr configuration(new GConfiguration(198));
    GColorMap colorMap(15, 0);
    EXPECT_EQ(colorMap.deviceValue(configuration), 0) << "no list under 537";
    // An empty configuration pointer is accepted and gives 0, like a configuration without the
    // list.
    EXPECT_EQ(colorMap.deviceValue(GCountedPtr()), 0);

    auto* colourMaps = new MAssociationList(537);
    // Associates setting 15 with device value 4 in the colour map list, so deviceValue() below
    // answers 4.
    colourMaps->replace(new MPersistentAssociation(new GValueAttribute(15, 0), new GValueAttribute(4, 0), 0));
    auto* halftones = new MAssociationList(533);
    halftones->replace(
        new MPersistentAssociation(new GValueAttribute(40, 0), new GStringAttribute("ht40", 0), 0));
    configuration->append(colourMaps);
    configuration->append(halftones);
    EXPECT_EQ(colorMap.deviceValue(configuration), 4);
    EXPECT_EQ(GColorMap(16, 0).deviceValue(configuration), 0) << "no association for 16";
    EXPECT_EQ(mapColorMapValue(configuration, 15), 4);
    EXPECT_EQ(GHalftone(40, 0).deviceValue(configuration), 0) << "a string value is no device value";
    // The same association that gives 0 as a number can be read as text here. A code without an
    // association gives a null string.
    EXPECT_EQ(std::string(mapSettingString(533, configuration, 40).data()), "ht40");
    EXPECT_TRUE(mapSettingString(533, configuration, 41).isNull());
    // Halftone codes translate through 533 only.
    EXPECT_EQ(mapHalftoneValue(configuration, 40), 0) << "a string value is no device value";
    // The list is already part of the configuration, and the next lookup sees the addition, so the
    // configuration works with the list itself and not with a snapshot.
    halftones->replace(new MPersistentAssociation(new GValueAttribute(41, 0), new GValueAttribute(7, 0), 0));
    EXPECT_EQ(mapHalftoneValue(configuration, 41), 7);
    EXPECT_EQ(mapHalftoneValue(configuration, 15), 0) << "the colour maps' code is not a halftone's";
}
