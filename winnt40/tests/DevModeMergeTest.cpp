// Merging callers' DEVMODEs into the own one, validating job DEVMODEs, and
// DEVMODEs of hostile sizes and contents.
#include "DevModeFixture.h"

#include "GPJL.h"
#include "GStreamCompressor.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "RWSpanIStream.h"
#include "RWSpanOStream.h"

#include <cstring>

namespace drvuitest {
namespace {

using D = GDriverDevMode;
using V = GDevModeView;

class DevModeMerge : public DevModeTest {
protected:
    void SetUp() override
    {
        // The base class goes first because fresh() needs the UI object it binds.
        DevModeTest::SetUp();
        own_ = fresh();
        ASSERT_EQ(own_->storeSettings(settings().get()), 1);
    }
    void TearDown() override
    {
        // Released before the base class drops the UI object this one was made with.
        own_.reset();
        DevModeTest::TearDown();
    }
    std::unique_ptr<GNT40DevMode> own_;
};

// One row is one edit to the caller's bytes and one look at the own object. `offset` and `checked`
// are separate so that a row can watch a field other than the one it changed.
struct MergeRow {
    const char* name;
    std::size_t offset; // field the caller changes
    // Signed and 32 bits wide, to hold negative quality codes such as -3 as well as the ICM
    // fields.
    std::int32_t value;
    std::uint32_t clearBits; // dmFields bits the caller clears
    std::size_t checked;     // own field afterwards
    std::int32_t expected;
};

TEST_F(DevModeMerge, EachFieldRuleTakesWhatThePrinterCanDoAndKeepsTheRest)
{
    // The own object holds portrait Letter, 1 copy, tray 1, -4 (600 dpi),
    // colour, simplex, collate off and ICM by the system.
    const std::vector<MergeRow> rows = {
        {"orientation 2 taken", V::offOrientation, 2, 0, V::offOrientation, 2},
        {"orientation 3 refused", V::offOrientation, 3, 0, V::offOrientation, 1},
        {"copies in range taken", V::offCopies, 7, 0, V::offCopies, 7},
        {"copies beyond 99 refused", V::offCopies, 100, 0, V::offCopies, 1},
        {"colour 1 taken", V::offColor, 1, 0, V::offColor, 1},
        {"colour 3 refused", V::offColor, 3, 0, V::offColor, 2},
        {"collate 1 taken", V::offCollate, 1, 0, V::offCollate, 1},
        {"collate 2 refused", V::offCollate, 2, 0, V::offCollate, 0},
        {"duplex 2 within 0-2 taken", V::offDuplex, 2, 0, V::offDuplex, 2},
        {"duplex 7 maps to 0 and is taken", V::offDuplex, 7, 0, V::offDuplex, 7},
        {"A4 taken", V::offPaperSize, 9, 0, V::offPaperSize, 9},
        {"C size sheet beyond the limits refused", V::offPaperSize, 24, 0, V::offPaperSize, 1},
        {"paper code 0 refused", V::offPaperSize, 0, 0, V::offPaperSize, 1},
        {"form source without assignments refused", V::offDefaultSource, 15, 0, V::offDefaultSource, 1},
        {"unknown source refused", V::offDefaultSource, 77, 0, V::offDefaultSource, 1},
        {"media-type source taken", V::offDefaultSource, 3, 0, V::offDefaultSource, 3},
        {"quality code -3 kept as a code", V::offPrintQuality, -3, 0, V::offPrintQuality, -3},
        {"300 dpi becomes its code", V::offPrintQuality, 300, 0, V::offPrintQuality, -3},
        {"unknown code gives the group's x code", V::offPrintQuality, -9, 0, V::offPrintQuality, -3},
        {"ICM method 4 falls back to driver matching", V::offICMMethod, 4, 0, V::offICMMethod, 3},
        {"ICM method 2 taken", V::offICMMethod, 2, 0, V::offICMMethod, 2},
        {"ICM method 9 refused, own reset to 1", V::offICMMethod, 9, 0, V::offICMMethod, 1},
        {"ICM intent 4 taken", V::offICMIntent, 4, 0, V::offICMIntent, 4},
        {"ICM intent 0 refused", V::offICMIntent, 0, 0, V::offICMIntent, 3},
        {"a field without its bit is not read", V::offCopies, 9, D::DM_COPIES, V::offCopies, 1},
    };
    for (const MergeRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row starts from its own copy of own_, so a value taken in one row cannot leak into
        // the next.
        auto dm = std::make_unique<GNT40DevMode>(*own_);
        // These bits are switched on before the copy is taken, so the caller's bytes announce the
        // same fields. Duplex 1 and intent 3 are known starting values that a refusal must leave
        // in place.
        dm->setBits(D::DM_DUPLEX | D::DM_ICMMETHOD | D::DM_ICMINTENT, true);
        dm->setField16(V::offDuplex, 1);
        dm->setField32(V::offICMIntent, 3);
        std::vector<std::uint8_t> in = copyOf(*dm);
        // Another driver's DEVMODE of the same public layout.
        setName(in, 102, u"");
        // Without the form name bit the paper rows are decided by the paper code alone. clearBits
        // withdraws one more field: the last row writes 9 copies but clears DM_COPIES, so the own
        // 1 stays.
        setDword(in, 72, dword(in, 72) & ~(D::DM_FORMNAME | r.clearBits));
        // In these rows the fields from the ICM method on are 32 bits wide and those before it 16.
        // A new row for another 32-bit field placed earlier in the structure would need its own
        // case.
        if (r.offset >= V::offICMMethod)
            setDword(in, r.offset, static_cast<std::uint32_t>(r.value));
        else
            setWord(in, r.offset, static_cast<std::uint16_t>(r.value));
        std::uint32_t total = 0;
        dm->mergePublicFields(reinterpret_cast<const DEVMODEW*>(in.data()), total);
        // 1172 is dmSize 220 plus dmDriverExtra 952, the length the caller's DEVMODE declares.
        EXPECT_EQ(total, 1172u);
        const std::int32_t got = r.checked >= V::offICMMethod ? static_cast<std::int32_t>(dm->field32(r.checked))
                                                               : dm->field16(r.checked);
        // A refused value normally leaves the own one, but not always: ICM method 9 puts 1 in the
        // own field, and quality code -9 ends as -3 although the own object held -4.
        EXPECT_EQ(got, r.expected);
    }
}

TEST_F(DevModeMerge, FormNamesAndPaperSizesDecideTogether)
{
    struct Row {
        const char* name;
        std::u16string form;
        std::int16_t paper;
        bool paperBit;
        std::int16_t ownPaper;
        std::u16string ownForm;
        bool ownPaperBit;
    };
    // The own object holds A4 (form 9).
    ASSERT_EQ(own_->storeSettings([&] {
        auto s = settings();
        // Value 23 under key 260 is what makes storeSettings write paper 9. The ASSERT after it
        // guards the rows, which all start from A4.
        putValue(s.get(), 362, 260, 23);
        return s;
    }().get()), 1);
    ASSERT_EQ(own_->field16(V::offPaperSize), 9);
    const std::vector<Row> rows = {
        {"form wins without the caller's paper", u"Letter", 9, false, 9, u"Letter", false},
        {"matching form and paper", u"a4", 9, true, 9, u"a4", true},
        {"the caller's paper equals ours: paper wins", u"Legal", 9, true, 9, u"A4", true},
        {"unknown form refused", u"No such form", 9, false, 9, u"A4", false},
        {"form too large for the limits refused", u"C size sheet", 9, false, 9, u"A4", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto dm = std::make_unique<GNT40DevMode>(*own_);
        std::vector<std::uint8_t> in = copyOf(*dm);
        setName(in, 102, r.form);
        setWord(in, 78, static_cast<std::uint16_t>(r.paper));
        // The form name bit is forced on in each row, and only the paper bit varies. With both on,
        // the merge has to choose between the two fields.
        std::uint32_t fields = dword(in, 72) | D::DM_FORMNAME;
        fields = r.paperBit ? fields | D::DM_PAPERSIZE : fields & ~D::DM_PAPERSIZE;
        setDword(in, 72, fields);
        std::uint32_t total = 0;
        dm->mergePublicFields(reinterpret_cast<const DEVMODEW*>(in.data()), total);
        // A form taken without the caller's paper bit leaves the paper code at 9 but drops its own
        // bit, so the form name alone counts. "Legal" with paper 9 loses because 9 is what the own
        // object already has. "a4" matches A4 without regard to case, and the caller's spelling is
        // kept.
        EXPECT_EQ(dm->field16(V::offPaperSize), r.ownPaper);
        EXPECT_EQ(dm->name(V::offFormName), r.ownForm);
        EXPECT_EQ((dm->fields() & D::DM_PAPERSIZE) != 0, r.ownPaperBit);
    }
}

TEST_F(DevModeMerge, SettingsDataComesOnlyFromThisDriversKindWithAMatchingHeader)
{
    auto other = fresh();
    auto s = settings();
    // Four copies set the other tree apart from own_, which holds one, so the origin of a value
    // can be told afterwards.
    putValue(s.get(), 364, 291, 4);
    ASSERT_EQ(other->storeSettings(s.get()), 1);
    std::vector<std::uint8_t> theirs = copyOf(*other);
    // The reserved pair gets recognisable values because the merge treats it separately from the
    // private data.
    setDword(theirs, V::offReserved1, 0x11223344);
    setDword(theirs, V::offReserved2, 0x55667788);
    const std::string ownTree = treeText(std::unique_ptr<GAttributeComposite>(own_->restoreSettings()).get());

    struct Row {
        const char* name;
        std::size_t offset;
        std::uint16_t value;
        bool carried;
    };
    // Offset 0 means no edit. The other rows damage one header field each: 903 is one more than
    // the 902 bytes the data can hold, and 951 and 953 lie on either side of the real extra size,
    // 952.
    for (const Row& r : {Row{"matching header", 0, 0, true}, Row{"another model name", 224, 'X', false},
                         Row{"length 903", 266, 903, false}, Row{"length 0xFFFF", 266, 0xFFFF, false},
                         Row{"capacity 903", 268, 903, false}, Row{"format 5", 262, 5, false},
                         Row{"extra 951", 70, 951, false}, Row{"extra 953", 70, 953, false}}) {
        SCOPED_TRACE(r.name);
        auto dm = std::make_unique<GNT40DevMode>(*own_);
        std::vector<std::uint8_t> in = theirs;
        if (r.offset)
            setWord(in, r.offset, r.value);
        // The buffer is cut or extended to what the header declares: with extra 953 it is 220 +
        // 953 = 1173 bytes. The floor of 72 keeps dmDriverExtra, at offset 70, inside the buffer.
        in.resize(std::max<std::size_t>(72, std::size_t{word(in, 68)} + word(in, 70)));
        EXPECT_EQ(dm->copyFrom(reinterpret_cast<const DEVMODEW*>(in.data())), 1);
        EXPECT_EQ(dm->field16(V::offCopies), 4) << "public fields merge either way";
        // The reserved pair follows only a DEVMODE of exactly this layout.
        const bool sameLayout = word(in, 70) == 952;
        EXPECT_EQ(dm->field32(V::offReserved1), sameLayout ? 0x11223344u : 0u);
        EXPECT_EQ(dm->field32(V::offReserved2), sameLayout ? 0x55667788u : 0u);
        std::unique_ptr<GAttributeComposite> back(dm->restoreSettings());
        ASSERT_NE(back, nullptr);
        // Four copies are expected even where the private data was not carried: the merged public
        // field has to show in the restored tree, while the stored data keeps the length it had in
        // own_.
        EXPECT_EQ(valueIn(back.get(), 291)->value(), 4);
        if (r.carried)
            EXPECT_EQ(treeText(back.get()), treeText(s.get()));
        else
            EXPECT_EQ(dm->privateArea().data.length.get(), own_->privateArea().data.length.get());
        EXPECT_EQ(dm->isOwnDevMode(reinterpret_cast<const DEVMODEW*>(copyOf(*dm).data())), 1);
    }
    EXPECT_FALSE(ownTree.empty());
    // A null DEVMODE is the one input in these tests for which copyFrom answers 0.
    EXPECT_EQ(own_->copyFrom(nullptr), 0);
}

// `result` is what validate returns and `mask` names the failing fields. setBits announces a field
// that the own copy might not, as a value without its bit would not be looked at.
struct ValidateRow {
    const char* name;
    std::size_t offset;
    std::int32_t value;
    std::uint32_t setBits;
    std::int32_t result;
    std::uint32_t mask;
};

TEST_F(DevModeMerge, ValidationNamesTheFieldsThatDoNotFit)
{
    // The mask uses the dmFields bits: copies 0x100, collate 0x8000. Paper length and width are
    // reported as a pair, 0x4 + 0x8 = 0xc, even if one of them is wrong. The y resolution row adds
    // 0x2000, print quality 0x400 and form name 0x10000 to 0x12400.
    const std::vector<ValidateRow> rows = {
        {"own settings pass", 0, 0, 0, 1, 0},
        {"orientation 3", V::offOrientation, 3, 0, 0, 0x1},
        {"paper length", V::offPaperLength, 2000, D::DM_PAPERLENGTH, 0, 0xc},
        {"paper width", V::offPaperWidth, 2000, D::DM_PAPERWIDTH, 0, 0xc},
        {"paper beyond the limits", V::offPaperSize, 24, 0, 0, 0x2},
        {"form source without assignments", V::offDefaultSource, 15, 0, 0, 0x200},
        {"copies 100", V::offCopies, 100, 0, 0, 0x100},
        {"colour 3", V::offColor, 3, 0, 0, 0x800},
        {"duplex 4", V::offDuplex, 4, D::DM_DUPLEX, 0, 0x1000},
        {"duplex 2 within the range passes", V::offDuplex, 2, D::DM_DUPLEX, 1, 0},
        {"collate 2", V::offCollate, 2, 0, 0, 0x8000},
        // The form check converts the limits with the same y resolution.
        {"unsupported y resolution", V::offYResolution, 1234, 0, 0, 0x12400},
        {"form name of no form", 0, 0, 0, 0, 0x10000},
    };
    for (const ValidateRow& r : rows) {
        SCOPED_TRACE(r.name);
        auto dm = std::make_unique<GNT40DevMode>(*own_);
        std::vector<std::uint8_t> in = copyOf(*dm);
        // Offset 0 stands for no numeric edit. Two rows have it, and the expected mask tells the
        // one that needs an unknown form name from the one that passes unchanged.
        if (r.offset)
            setWord(in, r.offset, static_cast<std::uint16_t>(r.value));
        else if (r.mask == 0x10000)
            setName(in, 102, u"No such form");
        setDword(in, 72, dword(in, 72) | r.setBits);
        std::uint32_t mask = 0;
        EXPECT_EQ(dm->validate(0, reinterpret_cast<const DEVMODEW*>(in.data()), 1, mask), r.result);
        EXPECT_EQ(mask, r.mask);
    }
}

TEST_F(DevModeMerge, ValidationStopsAtTheFirstFailureUnlessAskedForAll)
{
    // Two fields are wrong at once, so the flag's effect shows: with 0 the check ends at copies,
    // 0x100; with 1 it goes on to colour, 0x100 + 0x800 = 0x900.
    std::vector<std::uint8_t> in = copyOf(*own_);
    setWord(in, V::offCopies, 100);
    setWord(in, V::offColor, 3);
    std::uint32_t mask = 0;
    EXPECT_EQ(own_->validate(0, reinterpret_cast<const DEVMODEW*>(in.data()), 0, mask), 0);
    EXPECT_EQ(mask, 0x100u);
    EXPECT_EQ(own_->validate(0, reinterpret_cast<const DEVMODEW*>(in.data()), 1, mask), 0);
    EXPECT_EQ(mask, 0x900u);
    // Offset 64 is dmSpecVersion. A version of 0x300 is rejected before the field checks, so the
    // result is 0 with an empty mask. As the mask still held 0x900, this also shows that validate
    // clears it.
    setWord(in, 64, 0x300);
    EXPECT_EQ(own_->validate(0, reinterpret_cast<const DEVMODEW*>(in.data()), 1, mask), 0);
    EXPECT_EQ(mask, 0u) << "too old to validate";
}

// Before the form check was filled in every DEVMODE naming a form failed.
TEST_F(DevModeMerge, ADevModeNamingAUsableFormPassesValidation)
{
    std::vector<std::uint8_t> in = copyOf(*own_);
    // Without the form name bit the names written below would be ignored and every case would pass
    // for the wrong reason.
    ASSERT_NE(dword(in, 72) & D::DM_FORMNAME, 0u);
    // "LETTER" must pass like "Letter", so the lookup may not depend on case.
    for (const char16_t* form : {u"Letter", u"LETTER", u"A4"}) {
        setName(in, 102, form);
        std::uint32_t mask = 0;
        EXPECT_EQ(own_->validate(0, reinterpret_cast<const DEVMODEW*>(in.data()), 1, mask), 1)
            << std::u16string(form).size();
        EXPECT_EQ(mask, 0u);
    }
}

// ---- Hostile DEVMODEs -----------------------------------------------------------------

TEST_F(DevModeMerge, DevModesOfEverySizeAreReadOnlyAsFarAsTheyGo)
{
    const std::vector<std::uint8_t> ownBytes = copyOf(*own_);
    // The three loops give 10 * 5 * 6 = 300 combinations around the real layout: dmSize 220 and
    // dmDriverExtra 952 with their neighbours, sizes that end inside the public part, and the
    // 16-bit maximum.
    for (const std::uint16_t size : {0, 63, 64, 68, 100, 166, 219, 220, 221, 0xFFFF})
        for (const std::uint16_t extra : {0, 951, 952, 953, 0xFFFF})
            for (const std::uint16_t spec : {0x2FF, 0x300, 0x30A, 0x400, 0x401, 0x500}) {
                SCOPED_TRACE(testing::Message() << size << " " << extra << " " << spec);
                // The buffer is exactly as long as the DEVMODE declares.
                const std::size_t length = std::max<std::size_t>(72, std::size_t{size} + extra);
                // A separate allocation of exactly this length puts a read past the declared end
                // outside the block, where a memory checker can report it. The largest is 65535 +
                // 65535 = 131070 bytes.
                auto in = std::make_unique<std::uint8_t[]>(length);
                std::memset(in.get(), 0x7A, length);
                std::memcpy(in.get(), ownBytes.data(), std::min(length, ownBytes.size()));
                // setWord works on a vector, so the first 72 bytes are edited in one and copied
                // back. The minimum length of 72 keeps both copies in range.
                std::vector<std::uint8_t> head(in.get(), in.get() + 72);
                setWord(head, 64, spec);
                setWord(head, 68, size);
                setWord(head, 70, extra);
                std::memcpy(in.get(), head.data(), 72);
                // dmFields takes up offsets 72 to 75, so a shorter buffer has no room for it; size
                // 0 with extra 0 gives just 72 bytes.
                if (length >= 76)
                    std::memset(in.get() + 72, 0xFF, 4); // every dmFields bit
                auto* dm = reinterpret_cast<const DEVMODEW*>(in.get());

                auto target = std::make_unique<GNT40DevMode>(*own_);
                // copyFrom reports success for each combination: a DEVMODE it can use little of is
                // not an error.
                EXPECT_EQ(target->copyFrom(dm), 1);
                std::uint32_t mask = 0;
                // The results are not compared, as they differ between combinations. Both modes
                // run for their reads, since stopping at the first failure would skip later
                // fields.
                target->validate(0, dm, 0, mask);
                target->validate(0, dm, 1, mask);
                EXPECT_EQ(target->isOwnDevMode(reinterpret_cast<const DEVMODEW*>(copyOf(*target).data())), 1);
                // All field bits were claimed, so values from the filler may have been offered.
                // The own object must still hold only legal ones, and a private length within the
                // 902 bytes of its data.
                const std::int16_t o = target->field16(V::offOrientation);
                EXPECT_TRUE(o == 1 || o == 2);
                const std::int16_t c = target->field16(V::offColor);
                EXPECT_TRUE(c == 1 || c == 2);
                EXPECT_LE(target->privateArea().data.length.get(), 902);
            }
}

TEST_F(DevModeMerge, FieldsPastDmSizeAreAbsent)
{
    std::vector<std::uint8_t> in = copyOf(*own_);
    setWord(in, V::offCopies, 9);
    setWord(in, V::offColor, 1);
    setWord(in, 68, 90); // copies (86) inside, colour (92) outside
    setWord(in, 70, 0);
    // Cut to dmSize, so the bytes of the colour field are really gone and not just declared
    // absent.
    in.resize(90);
    const GDevModeView view(in.data(), in.size());
    // Copies occupies offsets 86 and 87 and fits into 90 bytes; colour starts at 92. The view
    // therefore hides the colour bit and reads the field as 0, whatever dmFields claims.
    EXPECT_NE(view.fields() & D::DM_COPIES, 0u);
    EXPECT_EQ(view.fields() & D::DM_COLOR, 0u);
    EXPECT_EQ(view.field16(V::offColor), 0);
    EXPECT_EQ(view.name(V::offFormName), u"");
    EXPECT_EQ(view.privateArea(), nullptr);
    auto dm = std::make_unique<GNT40DevMode>(*own_);
    ASSERT_EQ(dm->copyFrom(reinterpret_cast<const DEVMODEW*>(in.data())), 1);
    // The merge sees the same limits: the 9 copies arrive, while colour keeps the own 2 although 1
    // was written before the cut.
    EXPECT_EQ(dm->field16(V::offCopies), 9);
    EXPECT_EQ(dm->field16(V::offColor), 2);
}

TEST_F(DevModeMerge, UnterminatedNamesAreReadTo32Characters)
{
    std::vector<std::uint8_t> in = copyOf(*own_);
    // Fills the device name at 0, the form name at 102 and the model name at 224 to their last
    // character. A reader that looked for a NUL would run on into the next field.
    for (std::size_t i = 0; i < 32; ++i) {
        setWord(in, 2 * i, u'N');
        setWord(in, 102 + 2 * i, u'F');
        in[224 + i] = 'M';
    }
    const GDevModeView view(in.data(), in.size());
    EXPECT_EQ(view.name(0), std::u16string(32, u'N'));
    EXPECT_EQ(view.name(V::offFormName), std::u16string(32, u'F'));
    auto dm = std::make_unique<GNT40DevMode>(*own_);
    ASSERT_EQ(dm->copyFrom(reinterpret_cast<const DEVMODEW*>(in.data())), 1);
    EXPECT_EQ(dm->name(V::offFormName), u"Letter") << "no such form: the own form stays";
    std::uint32_t mask = 0;
    EXPECT_EQ(dm->validate(0, reinterpret_cast<const DEVMODEW*>(in.data()), 1, mask), 0);
    // The full-length form name is looked up like any other and simply not found, so only the form
    // name bit, 0x10000, is reported.
    EXPECT_EQ(mask, 0x10000u);
    // Our own names always end within their fields.
    ASSERT_EQ(dm->bind(ui_.get()), 1);
    // Index 31 is the last character of the model name; offset 62 is 2 * 31, the last character of
    // the device name.
    EXPECT_EQ(dm->privateArea().header.modelName[31], 0);
    EXPECT_EQ(dm->field16(62), 0);
}

// Compressed bytes of `text` as the settings data of the own DEVMODE.
void putBlob(GNT40DevMode& dm, const std::string& text)
{
    // 902 bytes is the capacity of the private data. The output stream ends there, so a text that
    // compresses to more has to fail in compressStream and not overrun the copy below.
    std::vector<std::uint8_t> packed(902);
    RWSpanIStream in(text.data(), text.size());
    RWSpanOStream out(packed.data(), packed.size());
    GStreamCompressor compressor;
    ASSERT_TRUE(compressor.compressStream(in, out));
    // The write position is the compressed length, which is stored next to the data because
    // restoring depends on it.
    const auto n = static_cast<std::size_t>(out.tellp());
    std::memcpy(dm.privateArea().data.data, packed.data(), n);
    dm.privateArea().data.length.set(static_cast<std::uint16_t>(n));
}

TEST_F(DevModeMerge, BlobsExpandWithinTheBlockAndATreeOfExactly4096BytesReadsBack)
{
    // A tree padded with a string to exactly 4,096 stored bytes.
    auto base = settings();
    std::string exact;
    std::unique_ptr<GAttributeComposite> tree;
    // Tries one padding length after another until the stored text is 4096 bytes long. Each pass
    // starts from a new copy of the base tree, so only one padding string is ever inside; the
    // ASSERT below catches a search that never hits the size.
    for (std::size_t n = 3000; n < 4096 && exact.size() != 4096; ++n) {
        tree.reset(new GAttributeComposite(*base));
        tree->append(new GStringAttribute(std::string(n, 'a').c_str(), 9001));
        exact = treeText(tree.get());
    }
    ASSERT_EQ(exact.size(), 4096u);
    putBlob(*own_, exact);
    std::unique_ptr<GAttributeComposite> back(own_->restoreSettings());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(treeText(back.get()), exact);

    // The valid tree is followed by blanks only: 4097 adds a single one. The tree text itself is
    // intact, so it is the expanded size that makes the restore give null.
    for (const std::size_t size : {4097u, 16001u, 20000u}) {
        SCOPED_TRACE(size);
        putBlob(*own_, exact + std::string(size - exact.size(), ' '));
        EXPECT_EQ(own_->restoreSettings(), nullptr);
    }
    // Damaged data and lengths past the field restore nothing.
    own_->privateArea().data.data[3] ^= 0x55;
    EXPECT_EQ(own_->restoreSettings(), nullptr);
    // 903 is one past the 902 bytes of data and 0xFFFF the largest length the field can express.
    own_->privateArea().data.length.set(903);
    EXPECT_EQ(own_->restoreSettings(), nullptr);
    own_->privateArea().data.length.set(0xFFFF);
    EXPECT_EQ(own_->restoreSettings(), nullptr);
}

TEST_F(DevModeMerge, ADevModesTreeMakesNothingButSettingsClasses)
{
    auto s = settings();
    // Puts an object that is not a settings class among the settings, to see whether reading the
    // tree back would create it.
    s->append(new GPJL(RWCString("PJL"), nullptr, nullptr, 106, 0, 0, 0));
    auto dm = fresh();
    ASSERT_EQ(dm->storeSettings(s.get()), 1) << "the writer stores what it is given";
    EXPECT_EQ(dm->restoreSettings(), nullptr) << "a peripheral is never made from a DEVMODE";

    // The same bytes arriving in a caller's DEVMODE.
    std::vector<std::uint8_t> in = copyOf(*dm);
    auto target = std::make_unique<GNT40DevMode>(*own_);
    ASSERT_EQ(target->copyFrom(reinterpret_cast<const DEVMODEW*>(in.data())), 1);
    // copyFrom still answers 1, so the refusal shows only when the tree is restored. A caller has
    // to expect null there even after a successful copy.
    EXPECT_EQ(target->restoreSettings(), nullptr);
}

TEST_F(DevModeMerge, OnlyTheOfferedOutputBinTextsSurviveAsJobHeaderText)
{
    struct Row {
        const char* text;
        bool kept;
    };
    // The text must match as a whole: a permitted line followed by a second command is dropped,
    // and so is the same line in lower case. The empty text is permitted.
    for (const Row& r : {Row{"@PJL SET OUTBINPROCESS =0 \r\n", true}, Row{"", true},
                         Row{"@PJL FSDELETE NAME=\"0:\\\\pcl\\\\fonts\"\r\n", false},
                         Row{"@PJL SET OUTBINPROCESS =0 \r\n@PJL FSDELETE NAME=\"0:\"\r\n", false},
                         Row{"@pjl set outbinprocess =0 \r\n", false}}) {
        SCOPED_TRACE(r.text);
        auto s = settings();
        // Added under group 364, which must exist in the settings, as the result of findByKey is
        // used without a check.
        s->findByKey(364)->append(new GStringAttribute(r.text, 240));
        auto dm = fresh();
        ASSERT_EQ(dm->storeSettings(s.get()), 1);
        // The text travels through a caller's bytes into another object, because the rule is about
        // what arrives from outside and not about what the writer stores.
        std::vector<std::uint8_t> in = copyOf(*dm);
        auto target = std::make_unique<GNT40DevMode>(*own_);
        ASSERT_EQ(target->copyFrom(reinterpret_cast<const DEVMODEW*>(in.data())), 1);
        std::unique_ptr<GAttributeComposite> back(target->restoreSettings());
        ASSERT_NE(back, nullptr);
        const auto* text = dynamic_cast<const GStringAttribute*>(back->findByKey(240));
        // A kept empty text must come back as an attribute with an empty value; a dropped one is
        // missing altogether.
        EXPECT_EQ(text != nullptr, r.kept);
        if (text) {
            EXPECT_EQ(text->value(), RWCString(r.text));
        }
        // Key 291 is the copies value. It shows that dropping the text removes one attribute and
        // does not discard the tree.
        EXPECT_NE(back->findByKey(291), nullptr) << "the rest of the tree stays";
    }
}

} // namespace
} // namespace drvuitest
