// The class-id table: ids, names, ancestry chains and family ids.

#include "GClassIds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the order and uniqueness of the rows, then that each name can be looked up. A new class
// has to be placed by its id, and the row count below raised with it.
TEST(GClassTable, IdsAscendAndNamesAreUnique)
{
    std::set<std::string_view> names;
    // Starting from 0 also makes the first row prove that its id is not 0.
    RWClassID previous = 0;
    for (const GClassInfo& row : GClassTable::rows) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(names.insert(row.name).second);
        // Ids must rise strictly, with one exception: a row may repeat the id before it if that id
        // is GBitmap's.
        EXPECT_TRUE(row.id > previous || (row.id == previous && row.id == GClassId::GBitmap));
        previous = row.id;
        EXPECT_EQ(GClassTable::indexOfName(row.name) >= 0, true);
    }
    EXPECT_EQ(std::size(GClassTable::rows), 158u);
    // 551 is the only shared id; GBitmap holds it first.
    EXPECT_EQ(GClassTable::find(551)->name, "GBitmap");
    // Looking up 551 by number finds GBitmap, so the second holder of the id can be told apart
    // only by giving its name too. The next check shows that a known name with the wrong id is
    // refused.
    EXPECT_TRUE(GClassTable::hasClass(551, "GHatchPattern"));
    EXPECT_FALSE(GClassTable::hasClass(552, "GBitmap"));
}

// Each row asks whether the first class is the second or descends from it. The relation runs one
// way, so a base asked about its subclass answers 0. An id without a row, such as 60000, matches
// only itself: it has no ancestors to follow, not even GObject.
TEST(GClassTable, AncestryTable)
{
    struct Case {
        const char* name;
        RWClassID cls;
        RWClassID asked;
        int expected;
    } cases[] = {
        {"own id", GClassId::GZephrin, GClassId::GZephrin, 1},
        {"every GObject class is a kind of 751", GClassId::GLocaleInfo, GClassId::GObject, 1},
        {"deepest chain, printer language", GClassId::GZephrin, GClassId::GPrinterLanguage, 1},
        {"deepest chain, peripheral composite", GClassId::GPcl5e, GClassId::GPeripheralComposite, 1},
        {"deepest chain, attribute", GClassId::GPostScript, GClassId::GAttribute, 1},
        {"a sibling is not an ancestor", GClassId::GZephrin, GClassId::GPrinter, 0},
        {"a base is not a kind of its subclass", GClassId::GPeripheral, GClassId::GPrinter, 0},
        {"configuration is a composite", GClassId::GConfiguration, GClassId::MPersistentComposite, 1},
        {"association list is a composite", GClassId::MAssociationList, GClassId::MPersistentComposite, 1},
        {"association is not a composite", GClassId::MPersistentAssociation, GClassId::MPersistentComposite,
         0},
        {"media pool is a choice attribute", GClassId::GMediaPool, GClassId::GEnumAttribute, 1},
        {"text graphic is a graphic composite", GClassId::GTextGraphic, GClassId::GGraphicComposite, 1},
        {"the counted handle answers 751 though not a GObject", GClassId::GCountedPtr, GClassId::GObject, 1},
        {"records are no GObject", GClassId::GRecord, GClassId::GObject, 0},
        {"an id without a row answers for itself", 60000, 60000, 1},
        {"an id without a row is no GObject", 60000, GClassId::GObject, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GClassTable::isKindOf(c.cls, c.asked), c.expected);
    }
}

// Related classes share one family number: GPen, GNoPen and GDashedPen all give 201. The numbers
// are written out rather than taken from the class constants, so renumbering a family fails here.
// A class outside these families gives its own id, so the result is usable for it as well.
TEST(GClassTable, FamilyIdTable)
{
    struct Case {
        RWClassID cls;
        RWClassID family;
    } cases[] = {
        {GClassId::GFillMode, 102},
        {GClassId::GPen, 201},
        {GClassId::GNoPen, 201},
        {GClassId::GDashedPen, 201},
        {GClassId::GBrush, 251},
        {GClassId::GNoBrush, 251},
        {GClassId::GCap, 301},
        {GClassId::GJoint, 351},
        {GClassId::GMiterJoint, 351},
        {GClassId::GRasterOperation, 401},
        {GClassId::GClipToRectangle, 756},
        {GClassId::GClipToPath, 756},
        {GClassId::GClipToPage, 756},
        {GClassId::GClipToSingleRectangle, 756},
        {GClassId::GRangeAttribute, 762},
        {GClassId::GValueAttribute, 763},
        {GClassId::GEnumAttribute, 764},
        {GClassId::GMediaPool, 764},
        {GClassId::GValue32Attribute, 789},
        {GClassId::GHalftone, 790},
        {GClassId::GColorMap, 791},
        // Without a family of their own: their class id.
        {GClassId::GStringAttribute, GClassId::GStringAttribute},
        {GClassId::GState, GClassId::GState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        EXPECT_EQ(GClassTable::familyId(c.cls), c.family);
    }
}

} // namespace
