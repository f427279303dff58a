// The form-to-tray database: assignments and every lookup, first match wins.

#include "GFormToTrayAssociation.h"
#include "GFormToTrayDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// This must equal the 11913 written out in the next test, as a lookup for an absent tray is
// expected to give both.
constexpr std::int16_t anyType = GFormToTrayDatabase::defaultMediaTypeId;

TEST(FormToTrayDatabase, EmptyDatabaseAnswersTheDefaults)
{
    // With nothing to match, the lookups of forms answer 0 and those of media types 11913; only
    // findByTray, which returns the association itself, gives null.
    GFormToTrayDatabase db;
    EXPECT_EQ(db.defaultForm(), 0);
    EXPECT_EQ(db.defaultMediaType(), 11913);
    EXPECT_EQ(db.formForTray(3), 0);
    EXPECT_EQ(db.mediaTypeForTray(3), 11913);
    EXPECT_EQ(db.mediaTypeForForm(7), 11913);
    EXPECT_EQ(db.formForMediaType(20), 0);
    EXPECT_EQ(db.firstAssignedForm(), 0);
    EXPECT_EQ(db.firstAssignedMediaType(), 11913);
    EXPECT_FALSE(db.hasAssignments());
    EXPECT_EQ(db.hasTray(3), 0);
    EXPECT_EQ(db.findByTray(3), nullptr);
    EXPECT_EQ(db.removeTray(3), 0);
    EXPECT_EQ(db.accept(nullptr), 1);
}

TEST(FormToTrayDatabase, Lookups)
{
    GFormToTrayDatabase db;
    db.resetTray(3);     // defaults: an association, but no assignment
    // The order of these calls matters, as lookups take the first match: form 7 gives type 20 from
    // tray 1, not 21 from tray 2.
    db.assign(1, 7, 20); // form 7 twice, on trays 1 and 2
    db.assign(2, 7, 21);
    db.assign(4, 0, 22); // a media type without form
    db.assign(5, 9, anyType);
    EXPECT_EQ(db.hasTray(3), 1);

    // formForMediaType(22) finds tray 4, whose form is 0; an unmatched type gives 0 too, so
    // isMediaTypeAssigned is what tells the two apart. Form 9 and type 20 are both assigned, but
    // on trays 5 and 1, and isFormAndTypeAssigned wants both in one association.
    struct Case {
        const char* name;
        int actual;
        int expected;
    } cases[] = {
        {"form of tray 2", db.formForTray(2), 7},
        {"media type of tray 5", db.mediaTypeForTray(5), anyType},
        {"media type of tray 9 (none)", db.mediaTypeForTray(9), anyType},
        {"media type for form 7: the tray assigned first", db.mediaTypeForForm(7), 20},
        {"form for media type 22", db.formForMediaType(22), 0},
        {"form for media type 21", db.formForMediaType(21), 7},
        {"first assigned form skips tray 3's default", db.firstAssignedForm(), 7},
        {"first assigned media type", db.firstAssignedMediaType(), 20},
        {"form 9 assigned", db.isFormAssigned(9), 1},
        {"form 8 not assigned", db.isFormAssigned(8), 0},
        {"media type 22 assigned", db.isMediaTypeAssigned(22), 1},
        {"form and type on one tray", db.isFormAndTypeAssigned(7, 21), 1},
        {"form on one tray, type on another", db.isFormAndTypeAssigned(9, 20), 0},
        {"assignments exist", db.hasAssignments(), 1},
        {"find by form gives tray 1", db.findByForm(7)->tray(), 1},
        {"find by media type gives tray 4", db.findByMediaType(22)->tray(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(FormToTrayDatabase, ReassigningMovesTheTrayToTheEnd)
{
    GFormToTrayDatabase db;
    db.assign(3, 0, anyType);
    // Tray 3 has an association now, but form 0 with the default type does not count as an
    // assignment.
    EXPECT_FALSE(db.hasAssignments());
    db.assign(3, 5, 30);
    db.assign(1, 5, 31);
    db.assign(3, 5, 32); // tray 3 again: one association, now after tray 1
    EXPECT_EQ(db.associations().entries(), 2);
    // The order is tray 1, then tray 3. Had tray 3 kept its first place, this would give 32, the
    // answer that returns once tray 1 is removed.
    EXPECT_EQ(db.mediaTypeForForm(5), 31);
    EXPECT_EQ(db.mediaTypeForTray(3), 32);
    EXPECT_EQ(db.removeTray(1), 1);
    EXPECT_EQ(db.mediaTypeForForm(5), 32);

    GFormToTrayDatabase copy(db);
    EXPECT_TRUE(copy.equalTo(&db));
    EXPECT_EQ(copy.associations().at(0), db.associations().at(0)); // shared
    // Clearing empties this database's list only; the shared association must outlive it, as the
    // copy still reads form 5 from it.
    db.clear();
    EXPECT_EQ(db.associations().entries(), 0);
    EXPECT_EQ(copy.formForTray(3), 5);
    EXPECT_FALSE(copy.equalTo(&db));
}

TEST(FormToTrayAssociation, TakesTheTrayFirstAndComparesAllThree)
{
    GFormToTrayAssociation a(3, 7, 20);
    EXPECT_EQ(a.tray(), 3);
    EXPECT_EQ(a.form(), 7);
    EXPECT_EQ(a.mediaType(), 20);
    EXPECT_EQ(a.key(), 0u);
    // `swapped` has the same three numbers with tray and form exchanged, so equality must compare
    // them by position.
    GFormToTrayAssociation same(a), swapped(7, 3, 20), other(3, 7, 21);
    EXPECT_TRUE(same.equalTo(&a));
    EXPECT_FALSE(swapped.equalTo(&a));
    EXPECT_FALSE(other.equalTo(&a));
    EXPECT_EQ(a.accept(nullptr), 1);
    // Without arguments the media type is 0, not the 11913 the database answers for an absent
    // tray.
    GFormToTrayAssociation none;
    EXPECT_EQ(none.tray(), 0);
    EXPECT_EQ(none.form(), 0);
    EXPECT_EQ(none.mediaType(), 0);
}

} // namespace
