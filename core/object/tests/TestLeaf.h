/*
 * Defines one leaf template whose class id is a template parameter, giving two distinct types with
 * the same stored layout, so a test can offer a record of the wrong class. Both save overloads
 * write the same fields in the same order, and both restore overloads pass through restoreFrom,
 * where small read helpers hide the difference between stream and file.
 */
#pragma once
// Registered leaf classes for the object tests: a key, a 32-bit payload,
// and a count of destructions so tests can see who deleted what.
//
// Stored form: the GObject part, u32 version (1), u32 value.

#include "GObject.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <atomic>
#include <cstdint>

namespace objtest {

enum : RWClassID { leafId = 61001, otherLeafId = 61002 };

template <RWClassID Id> class TestLeafT : public GObject {
public:
    TestLeafT() = default;
    explicit TestLeafT(std::uint32_t key, std::uint32_t v = 0) : GObject(key), value(v) {}
    TestLeafT(const TestLeafT&) = default;
    TestLeafT& operator=(const TestLeafT&) = default;
    ~TestLeafT() override { ++destroyed; }

    std::uint32_t value = 0;
    // Each instantiation counts on its own, and nothing here resets the counter, so tests compare
    // it before and after.
    static inline std::atomic<int> destroyed{0};

    RWCollectable* newSpecies() const override { return new TestLeafT; }
    RWCollectable* copy() const override { return new TestLeafT(*this); }
    RWClassID isA() const override { return Id; }
    int isKindOf(RWClassID id) const override { return id == Id || GObject::isKindOf(id); }
    // The 8 is version plus value, 4 bytes each; it must change together with saveGuts.
    std::uint32_t binaryStoreSize() const override { return GObject::binaryStoreSize() + 8; }
    int equalTo(const GObject* other) const override
    {
        auto* o = dynamic_cast<const TestLeafT*>(other);
        return GObject::equalTo(other) && o && o->value == value;
    }
    void saveGuts(RWvostream& s) const override
    {
        GObject::saveGuts(s);
        s << std::uint32_t{1} << value;
    }
    void saveGuts(RWFile& f) const override
    {
        GObject::saveGuts(f);
        f.Write(std::uint32_t{1});
        f.Write(value);
    }
    void restoreGuts(RWvistream& s) override { restoreFrom(s); }
    void restoreGuts(RWFile& f) override { restoreFrom(f); }

private:
    static void read(RWvistream& s, std::uint32_t& v) { s >> v; }
    static void read(RWFile& f, std::uint32_t& v) { f.Read(v); }
    template <typename In> void restoreFrom(In& in)
    {
        GObject::restoreGuts(in);
        // Once the base part is refused, nothing more is read.
        if (restoreRefused())
            return;
        // Starting at 0 means a read that leaves it untouched is refused as well.
        std::uint32_t version = 0;
        read(in, version);
        if (version != 1) {
            refuseRestore();
            return;
        }
        read(in, value);
    }
};

using TestLeaf = TestLeafT<leafId>;
using OtherLeaf = TestLeafT<otherLeafId>;

} // namespace objtest
