// A download list that cannot grow: the failed entry's handle is let go,
// and the list keeps exactly what it held (LeakSanitizer checks at exit).

#include "FailingAllocator.h"
#include "GDownloadedFontList.h"
#include "GDownloadedFontRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace {

class Ref : public GDownloadedFontRef {
public:
    using GDownloadedFontRef::GDownloadedFontRef;
    GDownloadedFontRef* clone() const override { return new Ref(font()); }
};

class NamedList : public GDownloadedFontList {
public:
    GDownloadedFontRef* findFor(const GFontInfo& info, const GFontRequest&) override
    {
        for (const Entry& e : entryList())
            if (e.info.faceName == info.faceName)
                return e.reference.get();
        return nullptr;
    }
};

GFontInfo named(const std::string& face)
{
    GFontInfo info;
    info.faceName = RWCString(face.c_str());
    return info;
}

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
        NamedList list;
        list.append(named("kept"), GFontRequest{}, new Ref(new GDownloadedFont(nullptr)));
        const GFontInfo info = named(c.face);
        auto* ref = new Ref(new GDownloadedFont(nullptr));
        const std::unique_ptr<GDownloadedFontRef> watcher(ref->clone());
        ASSERT_EQ(watcher->font()->references(), 2);

        bool threw = false;
        objtest::failAllocations(1);
        try {
            list.append(info, GFontRequest{}, ref);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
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
