// Restore safety: a holder that drops an object it has just read leaves the
// rest of the input no way back to it (the object, and everything read
// inside its record, restore as null when referred to later), and children
// shared at every level cannot blow a small input up into a huge tree.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "MPersistentComposite.h"
#include "RWFile.h"
#include "StoredForms.h"
#include "TestLeaf.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using namespace objtest;

namespace {

enum : RWClassID { plainId = 61003, pickyId = 61004 };

// A registered collectable that is no GObject (and stores nothing of its
// own): restoreChild lets it go.
struct Plain : RWCollectable {
    static inline int destroyed = 0;
    ~Plain() override { ++destroyed; }
    RWClassID isA() const override { return plainId; }
    RWCollectable* newSpecies() const override { return new Plain; }
    RWBoolean isEqual(const RWCollectable* other) const override { return other && other->isA() == plainId; }
};

// Stored form: the GObject part, one record it keeps only when it is an
// OtherLeaf (read with restoreAs, as the restore operators do), u32 count,
// then that many records held through counted handles.
class Picky : public GObject {
public:
    std::unique_ptr<OtherLeaf> kept;
    std::vector<GCountedPtr> held;

    RWClassID isA() const override { return pickyId; }
    RWCollectable* newSpecies() const override { return new Picky; }
    std::uint32_t binaryStoreSize() const override
    {
        std::uint32_t size = GObject::binaryStoreSize() + recordStoreSize(kept.get()) + 4;
        for (const GCountedPtr& h : held)
            size += recordStoreSize(h.get());
        return size;
    }
    void saveGuts(RWvostream& s) const override
    {
        GObject::saveGuts(s);
        s << static_cast<const RWCollectable*>(kept.get()) << static_cast<std::uint32_t>(held.size());
        for (const GCountedPtr& h : held)
            s << static_cast<const RWCollectable*>(h.get());
    }
    void saveGuts(RWFile& f) const override
    {
        GObject::saveGuts(f);
        f << static_cast<const RWCollectable*>(kept.get());
        f.Write(static_cast<std::uint32_t>(held.size()));
        for (const GCountedPtr& h : held)
            f << static_cast<const RWCollectable*>(h.get());
    }
    void restoreGuts(RWvistream& s) override { restoreFrom(s); }
    void restoreGuts(RWFile& f) override { restoreFrom(f); }

private:
    static void read(RWvistream& s, std::uint32_t& v) { s >> v; }
    static void read(RWFile& f, std::uint32_t& v) { f.Read(v); }
    static bool good(const RWvistream& s) { return s.good(); }
    static bool good(const RWFile& f) { return !f.Error(); }
    template <typename In> void restoreFrom(In& in)
    {
        GObject::restoreGuts(in);
        kept.reset(GClassRegistration::restoreAs<OtherLeaf>(in));
        std::uint32_t count = 0;
        read(in, count);
        held.clear();
        for (std::uint32_t i = 0; i < count && good(in); ++i)
            if (GObject* child = GObject::restoreChild(in, Holding::counted))
                held.emplace_back(child);
    }
};

const GClassRegistration plainRegistration([]() -> RWCollectable* { return new Plain; }, plainId, "Plain");
const GClassRegistration pickyRegistration([]() -> RWCollectable* { return new Picky; }, pickyId, "Picky");

std::string leafRecord(RWClassID id, std::uint32_t key)
{
    return LeBytes().object(id, LeBytes().objectPart(1, key, 0).u32(1).u32(key).out).out;
}

std::string compositeRecord(std::uint32_t key, std::uint32_t count, const std::string& children)
{
    return LeBytes().object(752, LeBytes().objectPart(1, key, 0).u32(1).u32(count).raw(children).out).out;
}

std::string pickyRecord(const std::string& first, std::uint32_t count, const std::string& rest)
{
    return LeBytes().object(pickyId, LeBytes().objectPart(1, 1, 0).raw(first).u32(count).raw(rest).out).out;
}

// Each row drops an object that a later record refers back to. Before the
// holders forgot what they dropped, the reference handed out freed memory
// (AddressSanitizer reports it); now it restores as null.
TEST(RestoreSafety, ADroppedObjectIsNeverHandedOutAgain)
{
    struct Case {
        const char* name;
        std::string bytes;
        int heldAfter; ///< children the outer object keeps
        int leavesDestroyed;
    } cases[] = {
        // composite #0, plain #1
        {"restoreChild drops a collectable that is no GObject",
         compositeRecord(1, 2, LeBytes().object(plainId, "").reference(1).out), 0, 0},
        // picky #0, leaf #1
        {"restoreAs drops an object of another class",
         pickyRecord(leafRecord(leafId, 2), 1, LeBytes().reference(1).out), 0, 1},
        // picky #0, composite #1, leaf #2: the leaf goes with its holder
        {"what was read inside a dropped object is forgotten with it",
         pickyRecord(compositeRecord(2, 1, leafRecord(leafId, 3)), 2,
                     LeBytes().reference(2).reference(1).out),
         0, 1},
        // picky #0, leaf #1 (kept, owned outright): a counted holder gets a copy
        {"a kept object referred to again is copied, not shared",
         pickyRecord(leafRecord(otherLeafId, 2), 1, LeBytes().reference(1).out), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int plainsBefore = Plain::destroyed;
        const int leavesBefore = TestLeaf::destroyed;
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(c.bytes, RWStreamFormat::binary, &ok));
        EXPECT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(TestLeaf::destroyed - leavesBefore, c.leavesDestroyed);
        if (auto* composite = dynamic_cast<MPersistentComposite*>(back.get())) {
            EXPECT_EQ(composite->entries(), c.heldAfter);
            EXPECT_EQ(Plain::destroyed - plainsBefore, 1);
            continue;
        }
        auto* picky = dynamic_cast<Picky*>(back.get());
        ASSERT_NE(picky, nullptr);
        ASSERT_EQ(static_cast<int>(picky->held.size()), c.heldAfter);
        if (c.heldAfter) {
            ASSERT_NE(picky->kept, nullptr);
            EXPECT_NE(picky->held[0].get(), picky->kept.get());
            EXPECT_TRUE(picky->held[0]->equalTo(picky->kept.get()));
        }
    }
}

// Level i holds level i-1 (stored in place) and a reference to it, so the
// tree doubles at every level while the input grows by 32 bytes. The top
// of `levels` levels above one leaf has 2^(levels+1) - 1 nodes.
std::string doublingLevels(int levels)
{
    std::string inner = leafRecord(leafId, 0);
    for (int i = 1; i <= levels; ++i) {
        // Records are numbered from the outermost: level i is levels - i.
        auto innerNumber = static_cast<std::uint32_t>(levels - i + 1);
        inner =
            compositeRecord(static_cast<std::uint32_t>(i), 2, inner + LeBytes().reference(innerNumber).out);
    }
    return inner;
}

TEST(RestoreSafety, SharingThatExpandsBeyondTheLimitIsRefused)
{
    // 2^20 - 1 nodes: the largest such tree the limit admits.
    bool ok = false;
    std::unique_ptr<RWCollectable> back(restoreRecord(doublingLevels(19), RWStreamFormat::binary, &ok));
    EXPECT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GObject*>(back.get())->treeSize(), (1 << 20) - 1);

    // One level more doubles it past the limit: the input fails, nothing leaks.
    ok = true;
    std::unique_ptr<RWCollectable> refused(restoreRecord(doublingLevels(20), RWStreamFormat::binary, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(refused, nullptr);
}

} // namespace
