// A download list that cannot grow: the failed entry's handle is let go,
// and the list keeps exactly what it held (LeakSanitizer checks at exit).

#include "DownloadListDoubles.h"
#include "FailingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace {

using fonttest::TestFontList;
using fonttest::TestFontRef;

GFontInfo named(const std::string& face)
{
    GFontInfo info;
    info.faceName = RWCString(face.c_str());
    return info;
}

// Makes append fail for a short and a long face name, then checks that the new handle was deleted,
// the old entry is still found and a later append works.
TEST(DownloadedFontListMemory, AFailedAppendLetsItsHandleGoAndKeepsTheList)
{
    const struct {
        const char* what;
        std::string face;
    } cases[] = {
        {"the entry itself cannot be made", "Short"},
        {"the face name cannot be copied", std::string(200, 'F')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFontList list;
        list.append(named("kept"), GFontRequest{}, new TestFontRef(new GDownloadedFont(nullptr)));
        // Built before failures are switched on, as is the handle, so that append alone runs short
        // of memory.
        const GFontInfo info = named(c.face);
        auto* ref = new TestFontRef(new GDownloadedFont(nullptr));
        // A second reference to the same font keeps it alive after the list deletes the handle, so
        // the count can be seen to fall from 2 to 1.
        const std::unique_ptr<GDownloadedFontRef> watcher(ref->clone());
        ASSERT_EQ(watcher->font()->references(), 2);

        bool threw = false;
        objtest::failAllocations(1);
        try {
            list.append(info, GFontRequest{}, ref);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // Switched off before the checks, which may allocate memory themselves.
        objtest::failAllocations(0);

        EXPECT_TRUE(threw);
        EXPECT_EQ(watcher->font()->references(), 1) << "the list deleted the handle it was given";
        EXPECT_EQ(list.entries(), 1u);
        EXPECT_NE(list.findFor(named("kept"), GFontRequest{}), nullptr);
        EXPECT_EQ(list.findFor(info, GFontRequest{}), nullptr);
        list.append(info, GFontRequest{}, watcher->clone());
        EXPECT_EQ(list.entries(), 2u) << "the list grows again once memory is back";
    }
}

} // namespace
