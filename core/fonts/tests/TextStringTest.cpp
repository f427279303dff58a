// Text strings: the six conversion rules in order, borrowed and owned
// codes, and the stored form (inline golden bytes, size law, round trips in
// every stream format, refused and truncated input).

#include "GTextString.h"

#include "GCharCodeMap.h"
#include "GUnicodeConverter.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A converter whose results show which conversion ran with which selector.
class TaggingConverter : public GUnicodeConverter {
public:
    // The base 0x1000 marks this method, and adding the code and the encoding makes a wrong
    // argument show in the result: code 0x41 from encoding 5 gives 0x1046.
    std::uint16_t convert(std::uint16_t code, std::uint32_t encoding) override
    {
        return static_cast<std::uint16_t>(0x1000 + code + encoding);
    }
    // The base 0x2200 differs from the one in convert in its high byte only. Its low byte is zero,
    // so a result cut to 8 bits still shows code plus table: 0x2200 + 0x41 + 5 = 0x2246 becomes
    // 0x46.
    std::uint16_t convertByTable(std::uint16_t code, std::uint32_t table) override
    {
        return static_cast<std::uint16_t>(0x2200 + code + table);
    }
};

// Makes the tagging converter the one that conversions get, as long as no converter made earlier
// is still kept.
class TaggingFactory : public drvtest::TestPlatformFactory {
public:
    GUnicodeConverter* createUnicodeConverter() override { return new TaggingConverter; }
};

// Hands out consecutive codes, so a mapped code depends on how many were mapped before it. The
// tests use a new map for each case to keep the expected first value at 256.
class CountingMap : public GCharCodeMap {
protected:
    void nextCode() override { setNext(static_cast<std::uint16_t>(next() + 1)); }
};

// The converter is a shared instance that outlives a single test. It is dropped before a test, so
// that the next use asks this fixture's factory, and again afterwards, so that no tagging
// converter is left for other tests.
class TextStringTest : public ::testing::Test {
protected:
    void SetUp() override { GUnicodeConverter::destroyInstance(); }
    void TearDown() override { GUnicodeConverter::destroyInstance(); }

    // No test names this member. It is constructed before SetUp and destroyed after TearDown, so
    // the factory is there for the whole time in which a converter can be created.
    TaggingFactory factory_;
};

// Widens 8-bit and 16-bit codes alike to 16 bits, so one expected list serves both sizes. It
// follows length() and not the holder's count, which lets it show what is read where the holder is
// too short.
std::vector<std::uint16_t> codesOf(const GTextString& t)
{
    std::vector<std::uint16_t> v;
    for (std::uint32_t i = 0; i < t.length(); ++i)
        v.push_back(t.codeAt(i));
    return v;
}

// The string borrows the vector's storage, so the vector must outlive it and must not be resized.
// Taking a non-const reference keeps temporaries out. The caller owns the returned string.
GTextString* bytesString(std::vector<std::uint8_t>& codes, std::int32_t encoding)
{
    return new GTextString(
        GArrayBuffer<std::uint8_t>::borrow(codes.data(), static_cast<std::uint32_t>(codes.size())),
        static_cast<std::uint16_t>(codes.size()), encoding);
}

// The 16-bit counterpart, with the same borrowing: later writes to the vector are visible through
// the string.
GTextString* wordsString(std::vector<std::uint16_t>& codes, std::int32_t encoding)
{
    return new GTextString(
        GArrayBuffer<std::uint16_t>::borrow(codes.data(), static_cast<std::uint32_t>(codes.size())),
        static_cast<std::uint16_t>(codes.size()), encoding);
}

TEST_F(TextStringTest, ConversionRulesApplyInOrder)
{
    // sourceSize and size are bytes per code, before and after. The first matching rule wins: from
    // 2 to 2 is a plain copy by rule 1, although rule 2 would map the codes and rule 3 would give
    // zeros.
    struct Case {
        const char* name;
        int sourceSize;
        std::int32_t from;
        std::int32_t to;
        std::int32_t size;
        std::vector<std::uint16_t> expected;
    };
    // Source codes are 0x41, 0x142 (bytes: 0x41, 0x42).
    const Case cases[] = {
        {"rule 1: same encoding copies 16-bit codes", 2, 20, 20, 2, {0x41, 0x142}},
        {"rule 1: same encoding 2 is not mapped", 2, 2, 2, 2, {0x41, 0x142}},
        {"rule 1: same encoding copies 8-bit codes", 1, 4, 4, 1, {0x41, 0x42}},
        {"rule 2: 16-bit codes to 2 go through the map (0x41 is in its kept range)",
         2,
         16,
         2,
         2,
         {0x41, 256}},
        {"rule 2: 8-bit codes to 2 are copied", 1, 4, 2, 1, {0x41, 0x42}},
        {"rule 3: from encoding 1 gives zero bytes", 2, 1, 16, 1, {0, 0}},
        {"rule 3: from encoding 2 gives zero bytes", 1, 2, 5, 1, {0, 0}},
        {"rule 3: to encoding 1 gives zero bytes", 2, 16, 1, 1, {0, 0}},
        {"rule 4: Unicode to single-byte truncates",
         2,
         16,
         5,
         1,
         {(0x2200 + 0x41 + 5) & 0xFF, (0x2200 + 0x142 + 5) & 0xFF}},
        {"rule 4: 52 is single-byte",
         2,
         16,
         52,
         1,
         {(0x2200 + 0x41 + 52) & 0xFF, (0x2200 + 0x142 + 52) & 0xFF}},
        {"rule 5: to Unicode", 1, 5, 16, 2, {0x1000 + 0x41 + 5, 0x1000 + 0x42 + 5}},
        {"rule 6: Unicode to a double-byte encoding",
         2,
         16,
         17,
         2,
         {0x2200 + 0x41 + 17, 0x2200 + 0x142 + 17}},
        {"rule 6: 13 is not single-byte", 2, 16, 13, 2, {0x2200 + 0x41 + 13, 0x2200 + 0x142 + 13}},
        {"rule 6: between two other encodings", 1, 5, 6, 2, {0x2200 + 0x41 + 6, 0x2200 + 0x42 + 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes{0x41, 0x42};
        std::vector<std::uint16_t> words{0x41, 0x142};
        std::unique_ptr<GTextString> source(c.sourceSize == 1 ? bytesString(bytes, c.from)
                                                              : wordsString(words, c.from));
        // A fresh map for each case; a shared one would carry its count along and make the
        // expected 256 depend on the order of the cases.
        CountingMap map;
        GTextString converted(*source, c.to, &map);
        EXPECT_EQ(converted.encoding(), c.to);
        EXPECT_EQ(converted.codeSize(), c.size);
        EXPECT_EQ(codesOf(converted), c.expected);
        // A missing holder becomes -1, so a converted string that lacks the holder for its code
        // size fails the comparison instead of being read through null. Even a conversion that
        // only copies must end up owning its codes.
        const std::int32_t owns = c.size == 1 ? (converted.bytes() ? converted.bytes()->ownsData() : -1)
                                              : (converted.words() ? converted.words()->ownsData() : -1);
        EXPECT_EQ(owns, 1);
    }
}

TEST_F(TextStringTest, CopyOfBorrowingStringIsIndependent)
{
    std::vector<std::uint16_t> words{1, 2, 3};
    std::unique_ptr<GTextString> borrowing(wordsString(words, 16));
    EXPECT_EQ(borrowing->words()->ownsData(), 0);
    GTextString copy(*borrowing);
    // Writing to the caller's vector tells the two apart: the borrowing string follows the change
    // to 99, while the copy keeps 1.
    words[0] = 99;
    EXPECT_EQ(borrowing->codeAt(0), 99);
    EXPECT_EQ(copy.codeAt(0), 1);
    EXPECT_NE(copy.data(), borrowing->data());
    EXPECT_EQ(copy.words()->ownsData(), 1);

    // makeCodesPrivate cuts the string loose from the caller's buffer.
    borrowing->makeCodesPrivate();
    // This second write no longer reaches the string. The codes were taken as they stood at the
    // call, so code 0 stays 99 and code 1 stays 2.
    words[1] = 77;
    EXPECT_EQ(borrowing->codeAt(1), 2);
}

TEST_F(TextStringTest, ShortHolderNeverOverreads)
{
    std::vector<std::uint8_t> bytes{7};
    // The length claims more codes than the holder has.
    GTextString text(GArrayBuffer<std::uint8_t>::borrow(bytes.data(), 1), 4, 3);
    // The copy keeps the claimed length of 4, and the codes that the holder does not have read as
    // zero.
    GTextString copy(text);
    EXPECT_EQ(codesOf(copy), (std::vector<std::uint16_t>{7, 0, 0, 0}));
    // So does a conversion that keeps the byte codes, into codes of its own.
    for (const std::int32_t target : {3, 2}) {
        GTextString kept(text, target, nullptr);
        EXPECT_EQ(kept.codeSize(), 1);
        ASSERT_NE(kept.bytes(), nullptr);
        // The new holder has all 4 codes, so the result no longer has a length beyond its data.
        EXPECT_EQ(kept.bytes()->count(), 4u);
        EXPECT_EQ(codesOf(kept), (std::vector<std::uint16_t>{7, 0, 0, 0}));
    }
    // The stored size follows the claimed length as well, so the missing codes must be written as
    // filler for the two to agree.
    EXPECT_EQ(drvtest::storeRecord(&text).size(), text.recursiveStoreSize());
    drvtest::TempDir dir("textstring-short");
    // Writing to a file is a separate path for the codes and must fill in the three missing ones
    // in the same way, without reading past the single byte.
    EXPECT_EQ(drvtest::storeRecordInFile(&text, dir / "t.bin"), drvtest::storeRecord(&text));
}

TEST_F(TextStringTest, StoredFormGoldenBytes)
{
    // 0x0041 and 0x8001 have different high and low bytes, so swapped bytes would show, and 0x8001
    // also has the top bit set.
    std::vector<std::uint16_t> words{0x0041, 0x8001};
    std::unique_ptr<GTextString> text(wordsString(words, 16));
    text->setKey(5);
    text->setSerial(9);
    // The object part carries key 5 and serial 9. Then follow the version word 1, the number of
    // codes as 16 bits, the bytes per code, the encoding, and the codes themselves without
    // padding.
    const std::string expected = drvtest::LeBytes{}
                                     .object(802, drvtest::LeBytes{}
                                                      .objectPart(1, 5, 9)
                                                      .u32(1)
                                                      .u16(2)
                                                      .u32(2)
                                                      .u32(16)
                                                      .u16(0x0041)
                                                      .u16(0x8001)
                                                      .out)
                                     .out;
    EXPECT_EQ(drvtest::storeRecord(text.get()), expected);

    std::vector<std::uint8_t> bytes{'h', 'i', '!'};
    std::unique_ptr<GTextString> narrow(bytesString(bytes, 5));
    narrow->setSerial(3);
    // The same layout with one byte per code; the key was never set and is stored as 0.
    const std::string narrowExpected =
        drvtest::LeBytes{}
            .object(802, drvtest::LeBytes{}.objectPart(1, 0, 3).u32(1).u16(3).u32(1).u32(5).raw("hi!").out)
            .out;
    EXPECT_EQ(drvtest::storeRecord(narrow.get()), narrowExpected);
    // A file takes the codes in one write: the same bytes.
    drvtest::TempDir dir("textstring-golden");
    EXPECT_EQ(drvtest::storeRecordInFile(text.get(), dir / "w.bin"), expected);
    EXPECT_EQ(drvtest::storeRecordInFile(narrow.get(), dir / "n.bin"), narrowExpected);
}

TEST_F(TextStringTest, RoundTripsInEveryFormatAndFile)
{
    // The zero at the end here, and the one at the start of the bytes below, must survive: the
    // length decides where a string ends, not a zero code. The high values would show a sign
    // extension.
    std::vector<std::uint16_t> words{0x41, 0xFFFF, 0};
    std::vector<std::uint8_t> bytes{0, 0x80, 0xFF};
    std::vector<std::unique_ptr<GTextString>> strings;
    strings.emplace_back(wordsString(words, 16));
    strings.emplace_back(bytesString(bytes, 4));
    strings.emplace_back(new GTextString);
    // An empty vector gives a string with a holder but no codes, a different state from the
    // default string above, which was given no holder.
    std::vector<std::uint8_t> none;
    strings.emplace_back(bytesString(none, 3));
    drvtest::TempDir dir("textstring");
    for (const auto& s : strings) {
        SCOPED_TRACE(s->codeSize());
        // The size law is checked for the default format; in the formats below a restored object
        // has to be equal, whatever its stored size.
        EXPECT_EQ(drvtest::storeRecord(s.get()).size(), s->recursiveStoreSize());
        for (const auto& f : drvtest::allStreamFormats) {
            SCOPED_TRACE(f.name);
            bool ok = false;
            std::unique_ptr<RWCollectable> back(
                drvtest::restoreRecord(drvtest::storeRecord(s.get(), f.format), f.format, &ok));
            ASSERT_TRUE(ok);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(s->isEqual(back.get()));
        }
        // The same file name is used for all the strings, so the size check below also shows that
        // nothing of a longer earlier record is left behind.
        const std::string fileBytes = drvtest::storeRecordInFile(s.get(), dir / "t.bin");
        EXPECT_EQ(fileBytes.size(), s->recursiveStoreSize());
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecordFromFile(dir / "t.bin", &ok));
        EXPECT_TRUE(ok);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(s->isEqual(back.get()));
    }
}

TEST_F(TextStringTest, RefusedAndTruncatedInput)
{
    // A wrong version word leaves the object as constructed.
    const std::string wrongVersion =
        drvtest::LeBytes{}
            .object(802, drvtest::LeBytes{}.objectPart(1, 0, 0).u32(2).u16(1).u32(1).u32(5).u8('x').out)
            .out;
    // The record is still a known object, so restoring gives a string and not null; it just takes
    // nothing from the fields after the version word.
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(wrongVersion));
    ASSERT_NE(back, nullptr);
    auto* t = static_cast<GTextString*>(back.get());
    EXPECT_EQ(t->length(), 0);
    // Null data along with the zero length shows that not even an empty holder was made from the
    // refused record.
    EXPECT_EQ(t->data(), nullptr);

    // A length far beyond the bytes present fails without allocating it.
    const std::string huge =
        drvtest::LeBytes{}
            .object(802, drvtest::LeBytes{}.objectPart(1, 0, 0).u32(1).u16(0xFFFF).u32(2).u32(16).u16(1).out)
            .out;
    // Set to true beforehand, so that false can only come from the restore. The record announces
    // 65535 codes of two bytes and contains one.
    bool ok = true;
    std::unique_ptr<RWCollectable> bad(drvtest::restoreRecord(huge, RWStreamFormat::binary, &ok));
    EXPECT_FALSE(ok);
}

} // namespace
