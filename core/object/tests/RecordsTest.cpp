// The persistable data, locale, version and descriptor records: golden
// binary bytes, round trips through the stream holders in every format and
// through RWFile, and each record's own rules (copies, equality, order,
// ownership, refused versions, damaged input).

#include "GBinaryData.h"
#include "GInputStreamHolder.h"
#include "GLocaleInfo.h"
#include "GOutputStreamHolder.h"
#include "GPMDVersionInfo.h"
#include "GPMLDescriptor.h"
#include "GPersistableLong.h"
#include "GPersistableULong.h"
#include "GSelectionString.h"
#include "RWFile.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

constexpr std::uint32_t testKey = 0x11;
// Set explicitly because a new record gets a serial of its own, which would make the stored bytes
// differ from run to run.
constexpr std::uint32_t testSerial = 0x22;

// A caller's buffer that a GBinaryData does not own; bytes chosen to need
// escapes in the portable text form.
std::uint8_t callerBytes[5] = {0x00, 'A', 0xFF, '\\', ' '};

// Gives a new record the fixed key and serial and takes ownership of it. A key passed to the
// constructor is overwritten, so the classes without such an argument are treated alike.
template <typename T> std::unique_ptr<GObject> keyed(T* obj)
{
    obj->setKey(testKey);
    obj->setSerial(testSerial);
    return std::unique_ptr<GObject>(obj);
}

// A locale whose fields are set one by one, used both for the golden file and for checking that
// assignment carries every field.
std::unique_ptr<GObject> changedLocale()
{
    auto* l = new GLocaleInfo(testKey);
    l->setCountryCode(49);
    l->setCurrencyDigits(3);
    l->setCurrencyFormat(3);
    l->setDateOrder(1);
    l->setDecimalDigits(4);
    l->setLeadingZero(0);
    l->setMeasureSystem(0);
    l->setNegativeCurrencyFormat(8);
    l->setTimeFormat(1);
    l->setTimeLeadingZero(1);
    l->setLocaleId(407);
    l->setAmSymbol("vorm.");
    l->setPmSymbol("nachm.");
    l->setCountryName("Deutschland");
    l->setCurrencySymbol("EUR");
    l->setDateSeparator(".");
    l->setDecimalSeparator(",");
    l->setLanguage("DEU");
    l->setListSeparator(";");
    l->setLongDateFormat("dddd, d. MMMM yyyy");
    l->setShortDateFormat("dd.MM.yyyy");
    l->setThousandSeparator(".");
    l->setTimeSeparator("");
    return keyed(l);
}

std::unique_ptr<GObject> versionInfo()
{
    // The two versions differ in both halves, so storing them in the wrong order or mixing up
    // their words changes the bytes.
    auto* v = new GPMDVersionInfo(0x00020005, 0x00030001, 7, testKey);
    v->setFirstValue(9);
    v->setSecondValue(10);
    // Strings of different lengths, so that the length in front of each one can be told apart in
    // the stored record.
    v->addString("ab");
    v->addString("c");
    return keyed(v);
}

// The leading part that the records here share: version 1, key and serial, ahead of each class's
// own version and fields.
std::string part()
{
    return LeBytes().objectPart(1, testKey, testSerial).out;
}

struct RecordCase {
    const char* name;
    // A function, because each test and each stream format needs a fresh record that nothing else
    // has touched.
    std::function<std::unique_ptr<GObject>()> make;
    std::string expected;   ///< the binary record, when given inline
    // Null selects the inline bytes in expected; otherwise this path is used and expected stays
    // empty.
    const char* goldenFile; ///< otherwise the golden file
    /// A restored record owns its bytes, so it stores a different owns flag
    /// than a record that borrowed them.
    bool ownsAfterRestore = false;
};

// Rows shared by the golden, round-trip and file tests, so a record added here is covered by all
// three. The expected bytes are put together field by field instead of being taken from the code
// under test, which lets them catch a change of the stored layout.
std::vector<RecordCase> recordCases()
{
    // Negative numbers appear as their unsigned bit patterns: -2 is 0xFFFFFFFE in 32 bits, -1 is
    // 0xFFFF in 16. Strings carry a 32-bit length first, counted in characters, so the wide name
    // in the descriptor has length 4 but takes 8 bytes. The binary data begins with a zero byte
    // and therefore needs an explicit length of 5, or the literal would end at once.
    return {
        {"GBinaryData over a caller's buffer",
         [] { return keyed(new GBinaryData(callerBytes, 5, 0, testKey)); },
         LeBytes()
             .object(GClassId::GBinaryData,
                     LeBytes().raw(part()).u32(1).u32(5).u32(0).raw(std::string("\0A\xff\\ ", 5)).out)
             .out,
         nullptr, true},
        {"GBinaryData empty", [] { return keyed(new GBinaryData(testKey)); },
         LeBytes().object(GClassId::GBinaryData, LeBytes().raw(part()).u32(1).u32(0).u32(0).out).out,
         nullptr},
        {"GPersistableLong -2", [] { return keyed(new GPersistableLong(-2)); },
         LeBytes().object(GClassId::GPersistableLong, LeBytes().raw(part()).u32(1).u32(0xFFFFFFFE).out).out,
         nullptr},
        {"GPersistableULong max", [] { return keyed(new GPersistableULong(0xFFFFFFFF)); },
         LeBytes().object(GClassId::GPersistableULong, LeBytes().raw(part()).u32(1).u32(0xFFFFFFFF).out).out,
         nullptr},
        {"GSelectionString stores text before code",
         [] { return keyed(new GSelectionString("\x1b&l26A", 26, testKey)); },
         LeBytes()
             .object(GClassId::GSelectionString,
                     LeBytes().raw(part()).u32(1).u32(6).raw("\x1b&l26A").u16(26).out)
             .out,
         nullptr},
        {"GSelectionString empty text", [] { return keyed(new GSelectionString("", -1, testKey)); },
         LeBytes()
             .object(GClassId::GSelectionString, LeBytes().raw(part()).u32(1).u32(0).u16(0xFFFF).out)
             .out,
         nullptr},
        {"GPMDVersionInfo stores the second version first", versionInfo,
         LeBytes()
             .object(GClassId::GPMDVersionInfo, LeBytes()
                                                    .raw(part())
                                                    .u32(1)
                                                    .u32(0x00030001)
                                                    .u32(0x00020005)
                                                    .u16(7)
                                                    .u32(9)
                                                    .u32(10)
                                                    .u32(2)
                                                    .u32(2)
                                                    .raw("ab")
                                                    .u32(1)
                                                    .raw("c")
                                                    .out)
             .out,
         nullptr},
        {"GPMDVersionInfo default", [] { return keyed(new GPMDVersionInfo); },
         LeBytes()
             .object(GClassId::GPMDVersionInfo,
                     LeBytes().raw(part()).u32(1).u32(0).u32(0).u16(1).u32(0).u32(0).u32(0).out)
             .out,
         nullptr},
        {"GPMLDescriptor",
         [] { return keyed(new GPMLDescriptor(RWWString(u"Tr\u00e4y"), -3, RWCString("\x01\x02\x03"))); },
         LeBytes()
             .object(GClassId::GPMLDescriptor, LeBytes()
                                                   .raw(part())
                                                   .u32(1)
                                                   .u32(4)
                                                   .u16('T')
                                                   .u16('r')
                                                   .u16(0xE4)
                                                   .u16('y')
                                                   .u32(0xFFFFFFFD)
                                                   .u32(3)
                                                   .raw("\x01\x02\x03")
                                                   .out)
             .out,
         nullptr},
        {"GLocaleInfo with every field changed",
         changedLocale,
         {},
         "core/object/tests/golden/GLocaleInfo.all-fields.binary.bin"},
    };
}

// One record through a memory output holder and back through a memory
// input holder, as the platform services store objects.
std::unique_ptr<RWCollectable> throughHolders(const GObject& obj, int format, std::string* stored)
{
    // Has to hold the longest record in the longest of the formats, not just the binary one.
    std::vector<char> block(4096);
    std::int64_t written = 0;
    {
        GOutputStreamHolder out(block.data(), block.size(), format);
        // A plain check followed by a return, because the ASSERT macros can be used only in
        // functions that return void.
        EXPECT_NE(out.stream(), nullptr);
        if (!out.stream())
            return nullptr;
        *out.stream() << static_cast<const RWCollectable*>(&obj);
        EXPECT_TRUE(out.stream()->good());
        // Taken while the holder still exists; this is the number of bytes that the record
        // occupies in the block.
        written = out.position();
    }
    EXPECT_GT(written, 0);
    if (written <= 0)
        return nullptr;
    stored->assign(block.data(), static_cast<std::size_t>(written));
    // Only the written bytes are offered, so a reader that wants more fails instead of running on
    // into the unused rest of the block.
    GInputStreamHolder in(block.data(), static_cast<std::size_t>(written), format);
    RWCollectable* back = nullptr;
    *in.stream() >> back;
    EXPECT_TRUE(in.stream()->good());
    // The reader must use exactly what the writer produced; otherwise a second object in the same
    // stream would start at the wrong place.
    EXPECT_EQ(in.position(), written);
    return std::unique_ptr<RWCollectable>(back);
}

TEST(Records, GoldenBinaryBytes)
{
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        auto obj = c.make();
        std::string bytes = storeRecord(obj.get());
        // The size a record announces has to match what it writes, header included.
        EXPECT_EQ(bytes.size(), obj->recursiveStoreSize());
        if (c.goldenFile) {
            EXPECT_TRUE(drvtest::matchesGoldenFile(c.goldenFile, drvtest::toBytes(bytes)));
        } else {
            EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(c.expected), drvtest::toBytes(bytes)));
        }
    }
}

TEST(Records, RoundTripThroughEveryStreamFormat)
{
    for (const RecordCase& c : recordCases()) {
        // The same number goes to the output and the input holder, since both sides must agree on
        // the format.
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
            auto obj = c.make();
            std::string stored;
            auto back = throughHolders(*obj, format, &stored);
            ASSERT_NE(back, nullptr);
            auto* restored = dynamic_cast<GObject*>(back.get());
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(restored->isA(), obj->isA());
            // Equality here includes the key, but the serial is not covered by it and is checked
            // on its own below.
            EXPECT_EQ(restored->equalTo(obj.get()), 1);
            EXPECT_EQ(restored->key(), testKey);
            EXPECT_EQ(restored->serial(), testSerial);
            // save -> load -> save gives the same bytes (after the first
            // restore at the latest).
            std::string again, third;
            // Second pass, made from the restored record instead of the original one.
            auto twice = throughHolders(*restored, format, &again);
            ASSERT_NE(twice, nullptr);
            // A record over a caller's buffer first stores owns flag 0 and, once restored, 1, so
            // its first two stored forms differ by design.
            if (!c.ownsAfterRestore) {
                EXPECT_EQ(again, stored);
            }
            // From the second pass on there is no such difference, so each record must store the
            // same bytes again.
            auto thrice = throughHolders(*static_cast<GObject*>(twice.get()), format, &third);
            EXPECT_EQ(third, again);
        }
    }
}

TEST(Records, RWFileHoldsTheBinaryBytes)
{
    std::string dir = drvtest::makeTempDir("object-records");
    // Numbers the files, because the names of the cases contain blanks and commas.
    int n = 0;
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        auto obj = c.make();
        std::string path = dir + "/" + std::to_string(n++) + ".bin";
        {
            // Opened for writing and reading, with earlier content discarded, so one handle can
            // store the record and restore it.
            RWFile f(path.c_str(), "wb+");
            ASSERT_TRUE(f.isValid());
            f << static_cast<const RWCollectable*>(obj.get());
            ASSERT_FALSE(f.Error());
            // Moves back to the record's start. The C library also demands a reposition between
            // writing to a file and reading from it.
            ASSERT_TRUE(f.SeekToBegin());
            RWCollectable* back = nullptr;
            f >> back;
            // Takes ownership before the assertion, so the object is released even if the test
            // ends there.
            std::unique_ptr<RWCollectable> owned(back);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(static_cast<GObject*>(back)->equalTo(obj.get()), 1);
        }
        std::ifstream in(path, std::ios::binary);
        std::string fileBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The block above has closed the file, so its bytes are complete and can be compared with
        // the stream form.
        EXPECT_EQ(fileBytes, storeRecord(obj.get()));
    }
}

// Damaged and refused records: each restores to the stated result without
// reading past its input, and a refused version keeps the stream aligned.
TEST(Records, DamagedAndRefusedInput)
{
    const std::string partBytes = part();
    // A damaged record is expected to give no object and a failed stream, a refused version an
    // object with its initial values and a stream that can go on.
    struct Case {
        const char* name;
        std::string record;
        bool restores; ///< an object comes back and the stream stays good
        // Given only where an object comes back; the loop leaves before calling it in the other
        // cases, as calling an empty function would throw.
        std::function<bool(const RWCollectable&)> asConstructed = nullptr;
    } cases[] = {
        {"GBinaryData length far beyond the input",
         LeBytes()
             .object(GClassId::GBinaryData,
                     LeBytes().raw(partBytes).u32(1).u32(0xFFFFFFF0).u32(1).raw("abc").out)
             .out,
         false},
        {"GBinaryData bytes cut short",
         LeBytes()
             .object(GClassId::GBinaryData, LeBytes().raw(partBytes).u32(1).u32(4).u32(1).raw("ab").out)
             .out,
         false},
        {"GBinaryData version 2 keeps the constructed record",
         LeBytes()
             .object(GClassId::GBinaryData, LeBytes().raw(partBytes).u32(2).u32(3).u32(1).raw("abc").out)
             .out,
         true,
         [](const RWCollectable& o) {
             // The record carried length 3, an owns flag of 1 and the bytes "abc". None of this
             // may show in the object, since its version was not accepted.
             auto& d = static_cast<const GBinaryData&>(o);
             return d.length() == 0 && d.data() == nullptr && d.owns() == 0;
         }},
        {"GPMDVersionInfo string count far beyond the input",
         LeBytes()
             .object(GClassId::GPMDVersionInfo,
                     LeBytes().raw(partBytes).u32(1).u32(0).u32(0).u16(1).u32(0).u32(0).u32(0x40000000).out)
             .out,
         false},
        {"GPMLDescriptor version 2 restores empty",
         LeBytes()
             .object(GClassId::GPMLDescriptor,
                     LeBytes().raw(partBytes).u32(2).u32(1).u16('X').u32(5).u32(0).out)
             .out,
         true,
         [](const RWCollectable& o) {
             // The name 'X' and the code 5 in the record are passed over, just as the bytes are in
             // the binary data case.
             auto& d = static_cast<const GPMLDescriptor&>(o);
             return d.name().isNull() && d.code() == 0 && d.data().isNull();
         }},
        {"GLocaleInfo cut after the numbers",
         LeBytes()
             .object(GClassId::GLocaleInfo, LeBytes()
                                                .raw(partBytes)
                                                .u32(1)
                                                .u32(1)
                                                .u32(2)
                                                .u32(3)
                                                .u32(4)
                                                .u32(5)
                                                .u32(6)
                                                .u32(7)
                                                .u32(8)
                                                .u32(9)
                                                .u32(10)
                                                .u32(11)
                                                .out)
             .out,
         false},
    };
    const GPersistableLong fortyTwo(42);
    // A complete record put behind each case, to find out where reading stopped.
    const std::string follower = storeRecord(&fortyTwo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Because another record follows, the input does not end where a short record does. With
        // length 4 and only "ab" present, the two missing bytes could be taken from the follower,
        // so the failure has to come from the record's own limits and not from the end of the
        // stream.
        std::istringstream is(c.record + follower);
        RWbistream s(is);
        RWCollectable* obj = nullptr;
        s >> obj;
        std::unique_ptr<RWCollectable> owned(obj);
        EXPECT_EQ(obj != nullptr, c.restores);
        EXPECT_EQ(s.good() != 0, c.restores);
        // After a failure the stream is no longer usable, so there is neither an object nor a
        // follower to check.
        if (!c.restores)
            continue;
        // A refused version leaves the record as constructed...
        EXPECT_TRUE(c.asConstructed(*obj));
        // ...and the next record still reads.
        RWCollectable* next = nullptr;
        s >> next;
        std::unique_ptr<RWCollectable> nextOwned(next);
        ASSERT_NE(next, nullptr);
        // The value 42 appears only if the refused record was skipped to its exact end.
        EXPECT_EQ(static_cast<GPersistableLong*>(next)->value(), 42);
    }
}

TEST(GBinaryDataRecord, OwnershipOfTheBytes)
{
    // Built over a caller's buffer: never freed by the record; stored and
    // restored, it comes back with its own copy that it frees itself.
    GBinaryData borrowed(callerBytes, 5, 0, 7);
    bool ok = false;
    // The flag reports whether the restore succeeded and is checked before the object is used.
    std::unique_ptr<RWCollectable> back(restoreRecord(storeRecord(&borrowed), RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = static_cast<GBinaryData*>(back.get());
    EXPECT_EQ(restored->owns(), 1);
    // The restored bytes lie in a buffer of their own, which the record can free without touching
    // the caller's array.
    EXPECT_NE(restored->data(), callerBytes);
    EXPECT_EQ(restored->equalTo(&borrowed), 1);

    // The copy has key 0, a fresh serial and a private buffer.
    GBinaryData copy(borrowed);
    EXPECT_EQ(copy.key(), 0u);
    EXPECT_NE(copy.serial(), borrowed.serial());
    EXPECT_NE(copy.data(), borrowed.data());
    // A copy owns its bytes even when its source only borrowed them, so it stays valid after the
    // caller's buffer is gone.
    EXPECT_EQ(copy.owns(), 1);

    // detach hands the bytes over and leaves the record empty.
    std::unique_ptr<std::uint8_t[]> taken(copy.detach());
    // The array from detach now belongs to the test, and the unique_ptr frees it with the array
    // form of delete.
    EXPECT_EQ(taken[1], 'A');
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.length(), 0u);
    EXPECT_EQ(copy.owns(), 0);

    // setData frees owned bytes before taking the new ones; clear empties.
    copy.setData(new std::uint8_t[3]{1, 2, 3}, 3, 1);
    // Replaces the three bytes from the line before, which the record owned and has to free
    // itself.
    copy.setData(new std::uint8_t[2]{4, 5}, 2, 1);
    EXPECT_EQ(copy.data()[1], 5);
    copy.setData(copy.data(), 1, 1); // the same bytes are kept, not freed
    // Passing the record its own pointer changes only the length, here from 2 to 1. Freeing the
    // old bytes first would leave it pointing at released memory.
    EXPECT_EQ(copy.data()[0], 4);
    copy.clear();
    EXPECT_EQ(copy.length(), 0u);
}

TEST(GBinaryDataRecord, Equality)
{
    // The same content as callerBytes at another address, so equality can come only from comparing
    // the bytes.
    std::uint8_t other[5] = {0x00, 'A', 0xFF, '\\', ' '};
    std::uint8_t x = 1, y = 2;
    // Without bytes there is nothing to compare, and the differing pointers 1 and 2 point to must
    // not matter.
    EXPECT_EQ(GBinaryData(&x, 0, 0, 3).equalTo(std::make_unique<GBinaryData>(&y, 0, 0, 3).get()), 1)
        << "length 0, different pointers";
    GBinaryData a(callerBytes, 5, 0, 3);
    EXPECT_EQ(a.equalTo(std::make_unique<GBinaryData>(other, 5, 0, 3).get()), 1) << "equal bytes";
    EXPECT_EQ(a.equalTo(std::make_unique<GBinaryData>(other, 5, 0, 4).get()), 0) << "other key";
    // The first four bytes agree, so only the comparison of lengths can tell these records apart.
    EXPECT_EQ(a.equalTo(std::make_unique<GBinaryData>(other, 4, 0, 3).get()), 0) << "other length";
    // Changes the last byte alone, which a comparison that stops early would miss.
    other[4] = '!';
    EXPECT_EQ(a.equalTo(std::make_unique<GBinaryData>(other, 5, 0, 3).get()), 0) << "other bytes";
}

TEST(PersistableNumbers, OrderEqualityAndCopies)
{
    // Read as a signed number, 0xFFFFFFFF would be -1 and come before 1; the order checked below
    // holds only for an unsigned comparison.
    GPersistableULong big(0xFFFFFFFF), one(1);
    EXPECT_EQ(big.compareTo(&one), 1);
    EXPECT_EQ(one.compareTo(&big), -1);
    GPersistableLong minusOne(-1), plusOne(1);
    EXPECT_EQ(minusOne.compareTo(&plusOne), -1);
    EXPECT_EQ(plusOne.compareTo(&plusOne), 0);
    // Different classes fall back to the address order.
    GPersistableLong longOne(1);
    EXPECT_NE(longOne.compareTo(&one), 0);
    // Which of the two addresses is lower is not fixed, so the test asks only that swapping the
    // operands flips the sign.
    EXPECT_EQ(longOne.compareTo(&one), -one.compareTo(&longOne));

    GPersistableLong keyed5(5), other5(5);
    keyed5.setKey(1);
    other5.setKey(2);
    // isEqual looks at the value alone, while equalTo also wants the same key. The last check in
    // this group shows that isEqual still tells the classes apart.
    EXPECT_EQ(keyed5.isEqual(&other5), 1);
    EXPECT_EQ(keyed5.equalTo(&other5), 0);
    EXPECT_EQ(GPersistableULong(5).isEqual(&keyed5), 0);

    keyed5.setKey(7);
    GPersistableLong copy(keyed5);
    // A copied number starts with key 0 and a new serial, in contrast to GSelectionString, whose
    // copies keep both.
    EXPECT_EQ(copy.key(), 0u);
    EXPECT_NE(copy.serial(), keyed5.serial());
    EXPECT_EQ(copy.value(), 5);
}

TEST(GSelectionStringRecord, CopiesKeepKeyAndSerial)
{
    GSelectionString s("\x1b&l1A", 1, 7);
    GSelectionString copy(s);
    EXPECT_EQ(copy.key(), 7u);
    EXPECT_EQ(copy.serial(), s.serial());
    EXPECT_EQ(copy.equalTo(&s), 1);

    GSelectionString target;
    // The assignment operator takes over key and serial along with the content.
    target = s;
    EXPECT_EQ(target.key(), 7u);
    EXPECT_EQ(target.serial(), s.serial());

    GSelectionString other("x", 9, 8);
    // assign copies only the text and the code; the target keeps its key 8, which is why the two
    // records are not equal afterwards.
    other.assign(s);
    EXPECT_EQ(other.key(), 8u);
    EXPECT_EQ(other.code(), 1);
    EXPECT_EQ(other.text(), "\x1b&l1A");
    EXPECT_EQ(other.equalTo(&s), 0); // keys differ
    // Key and code agree here, so the difference in text must decide.
    EXPECT_EQ(GSelectionString("ab", 1, 7).equalTo(&s), 0);
}

TEST(GLocaleInfoRecord, DefaultsSizeAndCase)
{
    GLocaleInfo l;
    EXPECT_EQ(l.countryCode(), 1);
    EXPECT_EQ(l.localeId(), 409);
    EXPECT_EQ(l.dateSeparator(), "/");
    EXPECT_EQ(l.longDateFormat(), "dddd, MMMM dd, yyyy");
    EXPECT_EQ(l.countryName(), "United States");
    // The 12 bytes are the shared object part. The 96 are 24 numbers of 4 bytes: the version, 11
    // numeric fields and a length for each of the 12 strings. The 51 are the characters of the
    // default strings.
    EXPECT_EQ(l.binaryStoreSize(), 12u + 96u + 51u);
    // The complete stored form has another 12 bytes in front, which binaryStoreSize leaves out.
    EXPECT_EQ(storeRecord(&l).size(), 12u + 12u + 96u + 51u);

    GLocaleInfo upper, lower;
    lower.setAmSymbol("am");
    EXPECT_EQ(upper.equalTo(&lower), 0);
    // Setters return the value now in place. With the default spelling back, the two records are
    // equal again, so the earlier difference was upper against lower case.
    EXPECT_EQ(lower.setAmSymbol("AM"), "AM");
    EXPECT_EQ(upper.equalTo(&lower), 1);
    // The default is the decimal number 409, while 0x409 is 1033, so the two records differ after
    // this.
    EXPECT_EQ(lower.setLocaleId(0x409), 0x409);
    EXPECT_EQ(upper.equalTo(&lower), 0);

    // Assignment and copy take key, serial and every field.
    auto changed = changedLocale();
    GLocaleInfo assigned;
    assigned = *static_cast<GLocaleInfo*>(changed.get());
    EXPECT_EQ(assigned.equalTo(changed.get()), 1);
    EXPECT_EQ(assigned.serial(), testSerial);
}

TEST(GPMDVersionInfoRecord, VersionStepping)
{
    struct Case {
        const char* name;
        std::uint32_t version;
        // Pointer to the stepping method, so that the minor and the major steps run through one
        // loop.
        std::uint16_t (GPMDVersionInfo::*step)();
        // The part's value before the step: 0x00020005 answers 5 and becomes 0x00020006.
        std::uint16_t returned;
        std::uint32_t after;
    } cases[] = {
        {"minor steps", 0x00020005, &GPMDVersionInfo::nextFirstMinor, 5, 0x00020006},
        {"minor 0xFFFF stays", 0x0002FFFF, &GPMDVersionInfo::nextFirstMinor, 0xFFFF, 0x0002FFFF},
        {"major steps and resets minor", 0x00020005, &GPMDVersionInfo::nextFirstMajor, 2, 0x00030000},
        {"major 0xFFFF stays", 0xFFFF0005, &GPMDVersionInfo::nextFirstMajor, 0xFFFF, 0xFFFF0005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second version gets a value of its own, which shows whether a step on the first one
        // spills over into it.
        GPMDVersionInfo first(c.version, 0x00090009, 1, 0);
        EXPECT_EQ((first.*c.step)(), c.returned);
        // A part at 0xFFFF stays where it is. A carry would turn minor 0xFFFF into the next major
        // version, or major 0xFFFF into 0.
        EXPECT_EQ(first.firstVersion(), c.after);
        EXPECT_EQ(first.secondVersion(), 0x00090009u);
    }
    GPMDVersionInfo second(0x00010001, 0x00020005, 1, 0);
    // The steps build on each other: 0x00020005 becomes 0x00020006, and the major step then
    // answers 2 and leaves 0x00030000.
    EXPECT_EQ(second.nextSecondMinor(), 5);
    EXPECT_EQ(second.nextSecondMajor(), 2);
    EXPECT_EQ(second.secondVersion(), 0x00030000u);
    EXPECT_EQ(second.firstVersion(), 0x00010001u);

    // Each setter may change only its own 16 bits: 0x12345678 becomes 0xABCD5678 and then
    // 0xABCD0001.
    std::uint32_t word = 0x12345678;
    GPMDVersionInfo::setHighWord(word, 0xABCD);
    GPMDVersionInfo::setLowWord(word, 0x0001);
    EXPECT_EQ(word, 0xABCD0001u);
    EXPECT_EQ(GPMDVersionInfo::highWord(word), 0xABCD);
    EXPECT_EQ(GPMDVersionInfo::lowWord(word), 0x0001);
}

TEST(GPMDVersionInfoRecord, StringOrderMatters)
{
    GPMDVersionInfo a, b;
    a.addString("x");
    a.addString("y");
    b.addString("y");
    b.addString("x");
    // Gives both records the same key, so that the order of the strings is the only difference
    // left.
    b.setKey(a.key());
    EXPECT_EQ(a.equalTo(&b), 0);
    // Emptying the list and adding the strings in the other order is enough to make the records
    // equal.
    b.clearStrings();
    b.addString("x");
    b.addString("y");
    EXPECT_EQ(a.equalTo(&b), 1);
    GPMDVersionInfo copy(a);
    EXPECT_EQ(copy.strings().entries(), 2u);
    EXPECT_EQ(copy.equalTo(&a), 1);
}

TEST(GPMLDescriptorRecord, EqualityAndOrderByName)
{
    GPMLDescriptor a(RWWString(u"Alpha"), 1, RWCString("data"));
    GPMLDescriptor b(RWWString(u"Alpha"), 2, RWCString("other"));
    EXPECT_EQ(a.equalTo(&b), 1) << "code and data are not compared";
    GPMLDescriptor c(RWWString(u"alpha"), 1);
    // Names are compared with regard to case, in equality as well as in the order.
    EXPECT_EQ(a.equalTo(&c), 0);
    EXPECT_TRUE(a < c); // 'A' orders before 'a'
    EXPECT_FALSE(c < a);
    // Two descriptors of the same name are not ordered before one another, although their codes
    // differ; this agrees with equalTo.
    EXPECT_FALSE(a < b);
    // Name and code are set together in one call, while the data is set separately.
    c.setName(RWWString(u"Beta"), 5);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would already end.
    c.setData(RWCString("\x00\x01", 2));
    EXPECT_EQ(c.code(), 5);
    EXPECT_EQ(c.data().length(), 2u);
}

} // namespace
