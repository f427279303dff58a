// The in-memory command composites: admission, the modified flag, the
// operations each class forwards to its children, sharing and stored forms.

#include "GCommandComposite.h"
#include "GCommandRef.h"
#include "GDocumentComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GNoCommand.h"
#include "GNullCommand.h"
#include "GObjectIterator.h"
#include "GPageComposite.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "JournalTestSupport.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using drvtest::LeBytes;

namespace {

// One candidate child and the verdict of each composite class on it.
struct Admission {
    const char* name;
    // Called once for each composite in the test, because append takes over the object and may
    // delete it.
    std::function<GObject*()> make;
    bool command;  // kept by GCommandComposite
    bool document; // kept by GDocumentComposite
    bool page;     // kept by GPageComposite
};

// The columns grow stricter from left to right. The command composite keeps any command, the
// document composite refuses starts, ends and the duplex command but keeps a nested document
// composite, and the page composite also refuses document composites, page starts and page ends
// while keeping a nested page composite.
const Admission admissions[] = {
    {"non-command state", [] { return new GState(1); }, false, false, false},
    {"GDocumentStart", [] { return new GDocumentStart; }, true, false, false},
    {"GDocumentEnd", [] { return new GDocumentEnd; }, true, false, false},
    {"GManualDuplexFirstHalf", [] { return new GManualDuplexFirstHalf; }, true, false, false},
    {"GDocumentComposite (a document command)", [] { return new GDocumentComposite; }, true, true, false},
    {"GPageStart", [] { return new GPageStart; }, true, true, false},
    {"GPageEnd", [] { return new GPageEnd; }, true, true, false},
    {"GPageComposite", [] { return new GPageComposite; }, true, true, true},
    {"GCommandComposite", [] { return new GCommandComposite; }, true, true, true},
    {"GNullCommand", [] { return new GNullCommand; }, true, true, true},
    {"GJobAbort", [] { return new GJobAbort; }, true, true, true},
};

} // namespace

// Refused objects are deleted at once (the sanitizer sees a leak or a
// double delete otherwise); kept ones become children.
TEST(CommandComposite, AdmissionRules)
{
    for (const Admission& row : admissions) {
        SCOPED_TRACE(row.name);
        GCommandComposite command;
        GDocumentComposite document;
        GPageComposite page;
        command.append(row.make());
        document.append(row.make());
        page.append(row.make());
        EXPECT_EQ(command.entries(), row.command ? 1 : 0);
        // A refused object must not mark the composite as modified, so the flag follows the same
        // column as the entry count.
        EXPECT_EQ(command.isModified(), row.command ? 1 : 0);
        EXPECT_EQ(document.entries(), row.document ? 1 : 0);
        EXPECT_EQ(page.entries(), row.page ? 1 : 0);
    }
}

TEST(CommandComposite, ModifiedFlagFollowsChangesButNotMisses)
{
    GCommandComposite composite;
    // Appending null is accepted quietly: no child is added and the flag stays 0.
    composite.append(nullptr);
    EXPECT_EQ(composite.isModified(), 0);
    auto* start = new GPageStart(3);
    composite.append(start);
    EXPECT_EQ(composite.isModified(), 1);

    composite.clearModified();
    // It lives on the stack and was never a child, so remove has to miss it and leave it alone.
    GPageEnd stranger;
    EXPECT_EQ(composite.remove(&stranger), nullptr);
    EXPECT_EQ(composite.isModified(), 0);
    // Removing hands the child to the caller, hence the unique_ptr. Key 3 is the one given to the
    // page start above.
    std::unique_ptr<GObject> removed(composite.removeByKey(3));
    EXPECT_EQ(removed.get(), start);
    EXPECT_EQ(composite.isModified(), 1);

    // A restored composite starts unmodified and a change marks it again.
    composite.append(new GPageEnd);
    // The record contains one child, so the flag must be 0 even though restoring has to add that
    // child to the composite.
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&composite)));
    auto* restored = dynamic_cast<GCommandComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->isModified(), 0);
    restored->append(new GJobAbort);
    EXPECT_EQ(restored->isModified(), 1);
}

TEST(CommandComposite, ClearAndPrependDifferByClass)
{
    GCommandComposite command;
    // On a command or page composite clear() leaves the children in place; on a document composite
    // it empties the list. Code that relies on clear() has to know which class it holds.
    command.append(new GNullCommand);
    command.clear();
    EXPECT_EQ(command.entries(), 1);

    GPageComposite page;
    page.append(new GNullCommand);
    page.clear();
    EXPECT_EQ(page.entries(), 1);

    GDocumentComposite document;
    document.append(new GNullCommand);
    document.clear();
    EXPECT_EQ(document.entries(), 0);

    // Prepend on a document composite neither inserts nor deletes.
    GNullCommand mine;
    document.prepend(&mine);
    EXPECT_EQ(document.entries(), 0);

    // The null command survived clear(), so this makes two entries.
    command.prepend(new GJobAbort(9));
    EXPECT_EQ(command.entries(), 2);
    std::unique_ptr<GObjectIterator> it(command.newIterator());
    // The iterator stands before the first child until it is called once. Key 9 then shows that
    // the prepended command comes first.
    ASSERT_TRUE((*it)());
    EXPECT_EQ(it->key()->key(), 9u);
}

// The page composite answers findByKind about itself, the document
// composite searches its children.
TEST(CommandComposite, FindByKindOnPageCompositeTestsOnlyItself)
{
    GPageComposite page;
    auto* null = new GNullCommand;
    page.append(null);
    // The page does hold a command with id 712, but findByKind does not look at it. Only
    // findByClassId, below, searches the children.
    EXPECT_EQ(page.findByKind(712), nullptr);
    EXPECT_EQ(page.findByKind(708), &page);
    EXPECT_EQ(page.findByClassId(712), null);

    // The document composite searches depth first, into a nested command
    // composite but not into a nested page composite (which tests itself).
    GDocumentComposite document;
    // Added before the other composite, so its null command with key 4 would be found first if the
    // search entered it. Getting the one with key 5 proves that it was passed over.
    auto* nestedPage = new GPageComposite;
    nestedPage->append(new GNullCommand(4));
    auto* nested = new GCommandComposite;
    auto* deep = new GNullCommand(5);
    nested->append(deep);
    document.append(nestedPage);
    document.append(nested);
    EXPECT_EQ(document.findByKind(712), deep);
}

TEST(CommandComposite, CopySharesChildrenAndAppendsIndependently)
{
    GCommandComposite source;
    auto* child = new GPageStart;
    source.append(child);
    const std::uint32_t refs = child->references();
    GCommandRef copy(static_cast<GCommand*>(source.copy()));
    // One more reference on the same child shows that the copy shares it instead of cloning it.
    EXPECT_EQ(child->references(), refs + 1);
    // The list itself is not shared: the source keeps one entry while the copy has two.
    copy->append(new GPageEnd);
    EXPECT_EQ(source.entries(), 1);
    EXPECT_EQ(copy->entries(), 2);
    EXPECT_EQ(static_cast<GCommandComposite*>(copy.get())->isModified(), 1);
}

TEST(CommandComposite, NestedCompositeRoundTripsEqual)
{
    // Three levels deep (outer composite, page composite, null command), with states on several of
    // them, so nested records and their sizes are covered too.
    GCommandComposite outer(journaltest::stateWith(0, 1, 2), 21);
    auto* page = new GPageComposite(journaltest::stateWith(0, 4, 259), 22);
    page->append(new GNullCommand(journaltest::stateWith(244, 3, 300), 23));
    outer.append(new GPageStart(journaltest::stateWith(0, 4, 259), 0));
    outer.append(page);
    outer.append(new GPageEnd);
    std::string bytes = drvtest::storeRecord(&outer);
    // The size covers the whole tree, with all nested children and states, and not just the outer
    // command.
    EXPECT_EQ(bytes.size(), outer.recursiveStoreSize());
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GCommandComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->equalTo(&outer));
    EXPECT_EQ(restored->treeSize(), outer.treeSize());
    EXPECT_EQ(restored->isModified(), 0);
}

// Stored input may put anything among the children; the chain must only
// ever meet admitted commands.
TEST(CommandComposite, RestoredChildrenAreFilteredByAdmission)
{
    // A document composite whose children are a document end and a page start.
    LeBytes end;
    // A document end, which a document composite refuses when it is appended. It is placed first
    // so that the reader must get past it to reach the page start.
    end.objectPart(0, 2).u32(1).nil().u32(1).wide(u"").wide(u"").u32(1);
    LeBytes start;
    start.objectPart(0, 3).u32(1).nil().u32(1).u32(1);
    LeBytes children;
    // The 2 announces two children, followed by their complete records. Dropping one while reading
    // must not upset the position of the other.
    children.objectPart(0, 4).u32(1).u32(2).object(706, end.out).object(709, start.out);
    LeBytes body;
    body.objectPart(0, 1).u32(1).nil().u32(1).wide(u"").wide(u"").u32(1).object(752, children.out);
    LeBytes record;
    record.object(707, body.out);

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(record.out, RWStreamFormat::binary, &ok));
    // A filtered child is not a read error, so the restore as a whole still succeeds.
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GDocumentComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    // Of the two stored children only the page start (709) is left; the document end (706) is
    // gone, just as if it had been appended.
    ASSERT_EQ(restored->entries(), 1);
    EXPECT_NE(restored->findByClassId(709), nullptr);
    EXPECT_EQ(restored->findByClassId(706), nullptr);
}
