// Stored forms of the attribute model: round trips of every class in the
// three stream formats and through RWFile with recursiveStoreSize equal to
// the bytes written, golden bytes for a settings tree of each attribute
// kind, the DEVMODE's path (serialise, compress, expand, restore), and
// damaged input.

#include "AttributeTestSupport.h"
#include "GAttributeComposite.h"
#include "GBookletComposite.h"
#include "GDisplayString.h"
#include "GDisplayStringAttribute.h"
#include "GEnumAttribute.h"
#include "GRangeAttribute.h"
#include "GState.h"
#include "GStreamCompressor.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValue32Attribute.h"
#include "GValueAttribute.h"
#include "RWSpanOStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using drvtest::allStreamFormats;
using drvtest::LeBytes;
using drvtest::restoreInto;
using drvtest::restoreRecord;
using drvtest::storeRecord;
using drvtest::StreamFormat;
using namespace attrtest;

namespace {

// The current choice has to be set after the appends, since it is looked up among the children.
// With keys 51, 52 and 53, `at(1)` is the choice of value 2, so a restore that falls back to the
// first child or to none is told apart from a right one.
GEnumAttribute* sampleEnum()
{
    auto* e = new GEnumAttribute(5);
    e->append(new GValueAttribute(1, 51));
    e->append(new GValueAttribute(2, 52));
    e->append(new GValueAttribute(3, 53));
    e->setCurrent(e->at(1));
    return e;
}

// Puts `shared` first and a nested state second, so the result is two composites deep. The caller
// may append the same object elsewhere too: sampleTree does, which makes the stored form use a
// reference for the second holder. A caller with no second holder passes a fresh object.
GState* sampleState(GAttribute* shared)
{
    auto* s = new GState(6);
    s->append(shared);
    auto* graphic = new GState(244);
    auto* t = new GTransformAttribute(90, GPoint(10, -20), GScaleFactors(0.5f, 2.0f));
    // The constructor used here takes no key, so the key is set separately, as in sampleBooklet
    // and sampleTransform.
    t->setKey(103);
    graphic->append(t);
    s->append(graphic);
    return s;
}

// One of the two pairs holds a negative number, so a sign lost in the stored form would show up
// when the restored object is compared.
GBookletComposite* sampleBooklet()
{
    auto* b = new GBookletComposite(3, 4);
    b->setKey(8);
    b->appendPair(1, 2);
    b->appendPair(4, -1);
    return b;
}

// The attribute has key 7 and carries a display string inside it that is not a child.
// ClearSerialsReachesEmbeddedObjects finds it again by that key, so the two must change together.
GDisplayStringAttribute* sampleDisplayString()
{
    return new GDisplayStringAttribute(12, "Tray 1", "res.dll", 7);
}

// Negative angle and negative x, and scale factors that differ from each other, so that swapped
// fields or lost signs cannot compare equal. The fractions are exact in binary floating point.
GTransformAttribute* sampleTransform()
{
    auto* t = new GTransformAttribute(-90, GPoint(-300, 7), GScaleFactors(0.25f, 3.0f));
    t->setKey(9);
    return t;
}

// One object of each class, with values other than the defaults.
struct Sample {
    const char* name;
    // Makes a new object on each call and hands it to the caller, who must own it; nothing is
    // shared between two uses of a sample.
    std::function<GObject*()> make;
};

// The string sample holds quotes, a line break and a backslash, characters that a textual form has
// to escape to get back unchanged. The value samples use a negative number and one with its top
// bit set, to catch wrong sign handling.
const Sample samples[] = {
    {"GValueAttribute", [] { return new GValueAttribute(-2, 1); }},
    {"GValue32Attribute", [] { return new GValue32Attribute(0xDEADBEEF, 2); }},
    {"GRangeAttribute", [] { return new GRangeAttribute(-10, 100, 5, 35, 3); }},
    {"GStringAttribute", [] { return new GStringAttribute("Letter \"Plain\"\n\\", 4); }},
    {"GEnumAttribute", [] { return sampleEnum(); }},
    {"GState", [] { return sampleState(new GValueAttribute(1, 1)); }},
    {"GDisplayString", [] { return new GDisplayString(12, "Tray 1", "res.dll"); }},
    {"GDisplayStringAttribute", [] { return sampleDisplayString(); }},
    {"GBookletComposite", [] { return sampleBooklet(); }},
    {"GTransformAttribute", [] { return sampleTransform(); }},
    {"GAttributeComposite", [] { return new GAttributeComposite(10); }},
};

// Every class at once, with one value shared by the root and the state.
std::unique_ptr<GAttributeComposite> sampleTree()
{
    // The order of the appends matters: tests reach children by position and cast without a check.
    // Position 0 is the shared value, 3 the string, 4 the enumeration and 5 the state, so new
    // children belong at the end. Any change here also changes the bytes compared with
    // settings.all.binary.bin.
    auto root = std::make_unique<GAttributeComposite>(1000);
    auto* shared = new GValueAttribute(-2, 1);
    root->append(shared);
    root->append(new GValue32Attribute(0xDEADBEEF, 2));
    root->append(new GRangeAttribute(0, 100, 5, 35, 3));
    root->append(new GStringAttribute("Letter", 4));
    root->append(sampleEnum());
    root->append(sampleState(shared));
    root->append(sampleDisplayString());
    root->append(sampleBooklet());
    root->append(sampleTransform());
    root->append(new GAttributeComposite(10));
    // Position 3 is the string. It alone gets its changed flag cleared, so that a restore which
    // merely sets the flag to its starting value is noticed.
    root->at(3)->setChanged(0);
    return root;
}

// Stores, restores, compares and stores again, first in each stream format and then through a
// file. A failed ASSERT leaves only this helper: the remaining formats and the file are skipped,
// but the calling test goes on with its next sample.
void expectRoundTrip(const GObject* original)
{
    for (const StreamFormat& f : allStreamFormats) {
        SCOPED_TRACE(f.name);
        std::string bytes = storeRecord(original, f.format);
        // The computed store size is that of the binary form, so the other formats are not held to
        // it. The RWFile part below checks it once more against the file's size.
        if (f.format == RWStreamFormat::binary) {
            EXPECT_EQ(bytes.size(), original->recursiveStoreSize());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(bytes, f.format, &ok));
        ASSERT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->isA(), original->isA());
        // The class is compared separately just above; this cast only relies on the restored
        // record being some GObject.
        EXPECT_TRUE(static_cast<GObject*>(back.get())->equalTo(original));
        EXPECT_EQ(storeRecord(back.get(), f.format), bytes); // save -> load -> save
    }

    SCOPED_TRACE("RWFile");
    std::string path = tempFile("roundtrip.bin");
    RWFile file(path.c_str(), "wb+");
    ASSERT_TRUE(file.isValid());
    file << original;
    ASSERT_FALSE(file.Error());
    EXPECT_EQ(static_cast<std::uint64_t>(file.size()), original->recursiveStoreSize());
    // Writing leaves the position at the end of the file; without going back to the start the read
    // would find nothing.
    ASSERT_TRUE(file.SeekToBegin());
    RWCollectable* raw = nullptr;
    file >> raw;
    // Ownership is taken before the assertions, so the object is freed even when one of them
    // returns early. `raw` starts as null, so a read that sets nothing leaves nothing to free.
    std::unique_ptr<RWCollectable> back(raw);
    ASSERT_FALSE(file.Error());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(static_cast<GObject*>(back.get())->equalTo(original));
}

TEST(AttributeStoredForm, EveryClassRoundTrips)
{
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<GObject> original(s.make());
        expectRoundTrip(original.get());
    }
    SCOPED_TRACE("the whole tree");
    // The temporary tree lives until the end of this full expression, so the pointer stays valid
    // for the whole call.
    expectRoundTrip(sampleTree().get());
}

TEST(AttributeStoredForm, SharingAndTheCurrentChoiceSurviveARestore)
{
    auto tree = sampleTree();
    std::unique_ptr<GAttribute> back = restoreAttribute(storeRecord(tree.get()));
    auto* root = dynamic_cast<GAttributeComposite*>(back.get());
    ASSERT_NE(root, nullptr);
    auto* state = static_cast<GState*>(root->at(5));
    EXPECT_EQ(state->at(0), root->at(0)); // one object, held twice
    // One reference for each holder, the root and the state. Two separate copies would each count
    // 1 and compare unequal above.
    EXPECT_EQ(root->at(0)->references(), 2u);
    auto* choices = static_cast<GEnumAttribute*>(root->at(4));
    EXPECT_EQ(choices->current(), choices->at(1)); // the child itself, not a copy
    EXPECT_EQ(root->at(3)->changed(), 0);
    EXPECT_EQ(choices->memberClassId(), GClassId::GValueAttribute);
}

// A settings tree of one attribute kind: a root of key 1 holding `child`,
// with serials cleared as the DEVMODE stores them.
std::string settingsBytes(GAttribute* child)
{
    // The child is appended before the serials are cleared, so that the clearing reaches it.
    // Without the clearing the bytes would depend on the serials drawn earlier in the run and
    // could not match a fixed file. The root takes over the child, and the returned string
    // outlives both.
    GAttributeComposite root(1);
    root.append(child);
    root.clearSerials();
    return storeRecord(&root);
}

TEST(AttributeStoredForm, GoldenBytesOfASettingsTreeOfEachKind)
{
    struct Case {
        const char* kind;
        std::function<GAttribute*()> make;
    } cases[] = {
        {"value", [] { return new GValueAttribute(-2, 11); }},
        {"value32", [] { return new GValue32Attribute(0xDEADBEEF, 12); }},
        {"range", [] { return new GRangeAttribute(-10, 100, 5, 35, 13); }},
        {"string", [] { return new GStringAttribute("A4", 14); }},
        {"enum", [] { return sampleEnum(); }},
        {"state", [] { return sampleState(new GValueAttribute(1, 1)); }},
        {"displaystring", [] { return sampleDisplayString(); }},
        {"booklet", [] { return sampleBooklet(); }},
        {"transform", [] { return sampleTransform(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string bytes = settingsBytes(c.make());
        // The kind is part of the file name: "value" is compared with settings.value.binary.bin.
        // Renaming a kind therefore means renaming its golden file.
        EXPECT_TRUE(drvtest::matchesGoldenFile(std::string("core/attributes/tests/golden/settings.") +
                                                   c.kind + ".binary.bin",
                                               drvtest::toBytes(bytes)));
    }
    auto tree = sampleTree();
    tree->clearSerials();
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/attributes/tests/golden/settings.all.binary.bin",
                                           drvtest::toBytes(storeRecord(tree.get()))));

    // The value kind spelled out: every field of both records.
    LeBytes child, root;
    // The value -2 is stored in 16 bits as 65536 - 2 = 65534, or 0xFFFE, after a 32-bit version of
    // 1. Building the record by hand checks the layout independently of the golden files.
    child.attributePart(11, 0, 1).u32(1).u16(0xFFFE);
    root.attributePart(1, 0, 1).compositePart(1, 1).object(GClassId::GValueAttribute, child.out);
    EXPECT_TRUE(
        drvtest::sameBytes(drvtest::toBytes(LeBytes().object(GClassId::GAttributeComposite, root.out, 1).out),
                           drvtest::toBytes(settingsBytes(new GValueAttribute(-2, 11)))));
}

// The DEVMODE stores settings with cleared serials, so that every copy
// restored from it draws fresh ones: also the display string embedded in an
// attribute, which is no child of it.
TEST(AttributeStoredForm, ClearSerialsReachesEmbeddedObjects)
{
    GAttributeComposite root(1);
    auto* named = sampleDisplayString();
    root.append(named);
    // The serial must be other than zero to begin with, or finding it zero after the clearing
    // would prove nothing.
    ASSERT_NE(named->displayString()->serial(), 0u);
    root.clearSerials();
    EXPECT_EQ(named->serial(), 0u);
    EXPECT_EQ(named->displayString()->serial(), 0u);

    const std::string stored = storeRecord(&root);
    std::unique_ptr<GAttribute> first = restoreAttribute(stored);
    std::unique_ptr<GAttribute> second = restoreAttribute(stored);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Looks the attribute up by key 7, the one sampleDisplayString gives it, and reads the serial
    // of the string inside. The cast relies on no other attribute in the tree having that key.
    auto serialOf = [](const GAttribute& tree) {
        return static_cast<const GDisplayStringAttribute*>(tree.findByKey(7))->displayString()->serial();
    };
    EXPECT_NE(serialOf(*first), 0u);
    EXPECT_NE(serialOf(*first), serialOf(*second));
}

TEST(AttributeStoredForm, SettingsSurviveTheDevmodePath)
{
    // The serials are not cleared here, so the byte comparison at the end also covers them: the
    // restored tree must store the very serials it was given.
    auto tree = sampleTree();
    std::string stored = storeRecord(tree.get());

    std::vector<char> privateArea(1024);
    std::istringstream plain(stored);
    RWSpanOStream packed(privateArea.data(), privateArea.size());
    GStreamCompressor coder;
    ASSERT_EQ(coder.compressStream(plain, packed), 1);
    // The coder probes the room by seeking to the end; the write position
    // tells how much it wrote.
    const auto packedSize = static_cast<std::size_t>(packed.tellp());
    // `stored` must really shrink; equal or larger output would fail here, before anything is
    // expanded.
    ASSERT_LT(packedSize, stored.size());

    // Only the bytes written are handed on, not the zero-filled rest of the 1024. Giving the
    // length keeps zero bytes inside the packed data, where a plain C string would end early.
    std::istringstream compressed(std::string(privateArea.data(), packedSize));
    std::ostringstream expanded;
    ASSERT_EQ(coder.uncompressStream(compressed, expanded), 1);
    ASSERT_EQ(expanded.str(), stored);

    bool ok = false;
    std::istringstream is(expanded.str());
    RWbistream in(is);
    GAttributeComposite* settings = nullptr;
    in >> settings;
    std::unique_ptr<GAttributeComposite> back(settings);
    // The stream state is read after the extraction, so it tells whether the whole tree was read.
    ok = in.good();
    ASSERT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->equalTo(tree.get()));
    EXPECT_EQ(storeRecord(back.get()), stored);
}

TEST(AttributeStoredForm, RestoreKeepsOnlyAttributesInATree)
{
    // root: nil, a number (no attribute), a composite of numbers holding a
    // value, a value, then references to the number and to that inner value.
    LeBytes number, innerValue, inner, value, root;
    number.u32(1).u32(0).u32(0).u32(1).u32(42);
    innerValue.attributePart(8, 0, 1).u32(1).u16(8);
    inner.u32(1).u32(0).u32(0).u32(1).u32(1).object(GClassId::GValueAttribute, innerValue.out);
    value.attributePart(5, 0, 1).u32(1).u16(5);
    root.attributePart(1, 0, 1)
        .compositePart(1, 6)
        .nil()
        .object(GClassId::GPersistableLong, number.out)    // object 1
        .object(GClassId::MPersistentComposite, inner.out) // objects 2 and 3
        .object(GClassId::GValueAttribute, value.out)      // object 4
        .reference(1)
        .reference(3);
    bool ok = false;
    std::unique_ptr<GAttribute> back = restoreAttribute(
        LeBytes().object(GClassId::GAttributeComposite, root.out).out, RWStreamFormat::binary, &ok);
    ASSERT_TRUE(ok);
    auto* tree = dynamic_cast<GAttributeComposite*>(back.get());
    ASSERT_NE(tree, nullptr);
    // Six entries are stored and one remains, the value with key 5. The last reference names a
    // real attribute, but one held inside the dropped composite, and it is dropped as well. None
    // of this counts as a stream error, hence `ok` is true.
    ASSERT_EQ(tree->entries(), 1);
    EXPECT_EQ(tree->at(0)->key(), 5u);
}

TEST(AttributeStoredForm, AStoredCurrentChoiceMustBeAChild)
{
    // root holds a value (object 1) and an enumeration (object 2) with one
    // choice (object 3); cases differ in the stored current choice.
    auto stored = [](const std::string& currentRecord) {
        LeBytes v, choice, e, root;
        v.attributePart(1, 0, 1).u32(1).u16(1);
        choice.attributePart(2, 0, 1).u32(1).u16(2);
        e.attributePart(5, 0, 1).compositePart(1, 1).object(GClassId::GValueAttribute, choice.out);
        // The record under test sits between a 32-bit field and the class id of the members.
        // Reading that class id correctly afterwards, checked at the end of each case, shows that
        // the record was consumed in full even when the choice was rejected.
        e.u32(1).raw(currentRecord).u16(GClassId::GValueAttribute);
        root.attributePart(1000, 0, 1)
            .compositePart(1, 2)
            .object(GClassId::GValueAttribute, v.out)
            .object(GClassId::GEnumAttribute, e.out);
        return LeBytes().object(GClassId::GAttributeComposite, root.out).out;
    };
    LeBytes fresh;
    fresh.attributePart(3, 0, 1).u32(1).u16(3);
    struct Case {
        const char* name;
        std::string current;
        bool isTheChoice;
    } cases[] = {
        {"a reference to the choice", LeBytes().reference(3).out, true},
        {"nil", LeBytes().nil().out, false},
        {"a reference to a value held elsewhere", LeBytes().reference(1).out, false},
        {"a new object", LeBytes().object(GClassId::GValueAttribute, fresh.out).out, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        std::unique_ptr<GAttribute> back = restoreAttribute(stored(c.current), RWStreamFormat::binary, &ok);
        ASSERT_TRUE(ok);
        auto* root = static_cast<GAttributeComposite*>(back.get());
        ASSERT_EQ(root->entries(), 2);
        auto* e = static_cast<GEnumAttribute*>(root->at(1));
        // A rejected choice leaves the enumeration with no current choice; the restore still
        // succeeds and the single child stays in place.
        EXPECT_EQ(e->current(), c.isTheChoice ? e->at(0) : nullptr);
        EXPECT_EQ(root->at(0)->references(), 1u); // the outside value stays where it was
        EXPECT_EQ(e->memberClassId(), GClassId::GValueAttribute);
    }
}

TEST(AttributeStoredForm, RefusedVersionsLeaveTheObjectAsItWas)
{
    LeBytes body;
    // Composite version 2 with a count of 0. Were the record accepted, `existing` would take on
    // that empty list, so its one child still being there shows that the refusal came first.
    // Refusing is not a stream error: restoreInto reports success.
    body.attributePart(1, 0, 0).compositePart(2, 0);
    GAttributeComposite existing(1);
    existing.append(new GValueAttribute(1, 1));
    ASSERT_TRUE(restoreInto(LeBytes().object(GClassId::GAttributeComposite, body.out).out, existing));
    EXPECT_EQ(existing.entries(), 1);

    // A value attribute of version 2 keeps its value; the next record is read aligned.
    LeBytes v2, v1, root;
    v2.attributePart(1, 0, 1).u32(2).u16(77);
    v1.attributePart(2, 0, 1).u32(1).u16(88);
    root.attributePart(9, 0, 1)
        .compositePart(1, 2)
        .object(GClassId::GValueAttribute, v2.out)
        .object(GClassId::GValueAttribute, v1.out);
    bool ok = false;
    std::unique_ptr<GAttribute> back = restoreAttribute(
        LeBytes().object(GClassId::GAttributeComposite, root.out).out, RWStreamFormat::binary, &ok);
    ASSERT_TRUE(ok);
    auto* tree = static_cast<GAttributeComposite*>(back.get());
    ASSERT_EQ(tree->entries(), 2);
    // The object was newly made for this record, so the value it keeps is its initial 0, not the
    // stored 77. Reading 88 from the next record shows that the two unread bytes were skipped.
    EXPECT_EQ(static_cast<GValueAttribute*>(tree->at(0))->value(), 0);
    EXPECT_EQ(static_cast<GValueAttribute*>(tree->at(1))->value(), 88);
}

TEST(AttributeStoredForm, DamagedInputFailsCleanly)
{
    std::string good = storeRecord(sampleTree().get());
    // Cuts the record at every length from 0 to one byte short, so each field is broken off at
    // least once. `ok` starts as true, so the failure has to be reported by the restore itself.
    for (std::size_t n = 0; n < good.size(); ++n) {
        bool ok = true;
        std::unique_ptr<GAttribute> back = restoreAttribute(good.substr(0, n), RWStreamFormat::binary, &ok);
        EXPECT_EQ(back, nullptr) << "prefix of " << n << " bytes";
        EXPECT_FALSE(ok) << "prefix of " << n << " bytes";
    }

    struct Case {
        const char* name;
        std::string bytes;
    };
    LeBytes hugeCount, hugeBooklet, notAnAttribute;
    // Announces 2,147,483,647 children with no byte behind the count; the booklet below does the
    // same with 1,073,741,824 pairs. The restore has to fail on the missing input.
    hugeCount.attributePart(1, 0, 1).compositePart(1, 0x7FFFFFFF);
    hugeBooklet.attributePart(1, 0, 1).u32(2).u16(0).u16(0).u32(0x40000000);
    notAnAttribute.u32(1).u32(0).u32(0).u32(1).u32(42);
    Case cases[] = {
        {"a child count beyond the input",
         LeBytes().object(GClassId::GAttributeComposite, hugeCount.out).out},
        {"a booklet count beyond the input",
         LeBytes().object(GClassId::GBookletComposite, hugeBooklet.out).out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        EXPECT_EQ(restoreAttribute(c.bytes, RWStreamFormat::binary, &ok), nullptr);
        EXPECT_FALSE(ok);
    }
    // A record of another class is no attribute: null, the stream stays sound.
    bool ok = false;
    EXPECT_EQ(restoreAttribute(LeBytes().object(GClassId::GPersistableLong, notAnAttribute.out).out,
                               RWStreamFormat::binary, &ok),
              nullptr);
    EXPECT_TRUE(ok);
}

TEST(AttributeStoredForm, SharingThatExpandsBeyondTheLimitIsRefused)
{
    // C0 is a value; each further Ci holds C(i-1) twice, so the tree the
    // root holds doubles at every level while the input grows by 48 bytes.
    const int levels = 24;
    // The root is object 0 and C0 object 1, so Ci is object i + 1 and the reference i inside Ci
    // names C(i-1). Ci counts 2^(i+1) - 1 nodes: 1, 3, 7 and so on up to 16,777,215 for C23. With
    // all 24 children the root would stand for 33,554,407 nodes, from an input of little more than
    // a thousand bytes.
    LeBytes root, value;
    value.attributePart(1, 0, 1).u32(1).u16(1);
    root.attributePart(0, 0, 1).compositePart(1, levels).object(GClassId::GValueAttribute, value.out);
    for (int i = 1; i < levels; ++i) {
        LeBytes level;
        level.attributePart(static_cast<std::uint32_t>(i), 0, 1)
            .compositePart(1, 2)
            .reference(static_cast<std::uint32_t>(i))
            .reference(static_cast<std::uint32_t>(i));
        root.object(GClassId::GAttributeComposite, level.out);
    }
    bool ok = true;
    EXPECT_EQ(restoreAttribute(LeBytes().object(GClassId::GAttributeComposite, root.out).out,
                               RWStreamFormat::binary, &ok),
              nullptr);
    EXPECT_FALSE(ok);
}

// The same limit holds across composite classes: general composites that
// double an attribute tree count it from the size its restore recorded.
TEST(AttributeStoredForm, SharingAcrossCompositeClassesIsBoundedToo)
{
    // An attribute tree of 2^19 - 1 nodes: level i holds level i-1 in place
    // and a reference to it. Records are numbered from the outermost one.
    auto doubling = [](int levels, std::uint32_t firstNumber, RWClassID id, std::string inner) {
        // Works from the innermost level outwards, wrapping `inner` once per turn. The class
        // chooses the header, as the two composite classes store their fields differently, but
        // both announce two children.
        for (int i = 1; i <= levels; ++i) {
            LeBytes level;
            if (id == GClassId::GAttributeComposite)
                level.attributePart(1, 0, 1).compositePart(1, 2);
            else
                level.u32(1).u32(1).u32(0).u32(1).u32(2);
            // Level i is numbered firstNumber + levels - i, so the child it repeats has the next
            // number. With 18 levels starting at 1, level 18 is object 1 and refers to 2, and
            // level 1 is object 18 and refers to the value, 19. The child comes first in full,
            // because a reference can only name a record already read.
            level.raw(inner).reference(firstNumber + static_cast<std::uint32_t>(levels - i + 1));
            inner = LeBytes().object(id, level.out).out;
        }
        return inner;
    };
    LeBytes leaf;
    leaf.attributePart(1, 0, 1).u32(1).u16(1);
    const std::string value = LeBytes().object(GClassId::GValueAttribute, leaf.out).out;
    struct Case {
        const char* name;
        int generalLevels;
        bool restores;
    } cases[] = {
        {"one general level: 2^20 - 1 nodes", 1, true},
        {"two general levels: beyond the limit", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto generalCount = static_cast<std::uint32_t>(c.generalLevels);
        // The general composites are outermost and take the numbers from 0, so the attribute
        // tree's first number equals their count. Each general level turns n nodes into 2n + 1:
        // 524,287 becomes 1,048,575, which is accepted, and then 2,097,151, which is not.
        std::string bytes = doubling(c.generalLevels, 0, GClassId::MPersistentComposite,
                                     doubling(18, generalCount, GClassId::GAttributeComposite, value));
        // Starts as the opposite of what is expected, so the check fails if the restore never sets
        // it.
        bool ok = !c.restores;
        std::unique_ptr<RWCollectable> back(restoreRecord(bytes, RWStreamFormat::binary, &ok));
        EXPECT_EQ(ok, c.restores);
        EXPECT_EQ(back != nullptr, c.restores);
        if (back) {
            EXPECT_EQ(static_cast<GObject*>(back.get())->treeSize(), (1 << 20) - 1);
        }
    }
}

TEST(AttributeStoredForm, ExportedOperatorsHandOutTheRightClasses)
{
    // The temporary owner frees the state at the end of this statement; only the stored bytes are
    // used from here on.
    std::string state = storeRecord(std::unique_ptr<GObject>(sampleState(new GValueAttribute(1, 1))).get());
    std::istringstream is(state);
    RWbistream in(is);
    GAttributeComposite* composite = nullptr;
    in >> composite;
    std::unique_ptr<GAttributeComposite> owned(composite);
    ASSERT_NE(composite, nullptr);
    // Read through a pointer to the general composite class, the object is still a full GState and
    // not cut down to the type asked for.
    EXPECT_EQ(composite->isA(), GClassId::GState);

    // A display string is persistable but no attribute.
    bool ok = false;
    GDisplayString d(1, "a", "b");
    EXPECT_EQ(restoreAttribute(storeRecord(&d), RWStreamFormat::binary, &ok), nullptr);
    EXPECT_TRUE(ok);
}

} // namespace
