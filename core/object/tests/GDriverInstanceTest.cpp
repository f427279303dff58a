// The driver instance base on fixture printers restored from driver data
// files: media lists, centring, custom sizes, locale defaults, support
// status, enumerations and the device configuration.

#include "GDriverInstance.h"
#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GLocaleInfo.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GMediaPoolIterator.h"
#include "GObjectIterator.h"
#include "GOutputProvider.h"
#include "GPaperHandlingDevice.h"
#include "GPeripheral.h"
#include "GProviderQuery.h"
#include "GProviderRegistry.h"
#include "GRangeAttribute.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTray.h"
#include "GValueAttribute.h"
#include "PrinterFixture.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using drvtest::PrinterDescription;
using drvtest::PrinterFixture;
using drvtest::TestDriverInstance;
using drvtest::TestPlatformFactory;

namespace {

// Tests here start from a PrinterDescription, adjust a few fields, turn it into a configured
// instance with make() and compare its answers with tables of expected values. The fixture owns
// the platform factory and the current instance, so a reference from make() stays good until the
// next make(). Tests that need no printer put a bare TestDriverInstance on the stack. Helper
// functions read results back by item key, name or id, while the record functions are enumeration
// callbacks that write into the object passed as the user pointer, whose type must match the cast
// inside them.
class DriverInstance : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a locale maker set on the factory
    // in one test does not reach the next.
    void SetUp() override { platform_ = std::make_unique<TestPlatformFactory>(); }

    // A fresh instance with the printer of `d` and, unless told otherwise,
    // its printer settings.
    TestDriverInstance& make(const PrinterDescription& d, bool withSettings = true)
    {
        // The assignment deletes the instance of an earlier make() once the new one is
        // constructed. References and configuration pointers taken from the earlier one dangle
        // from then on.
        instance_ = std::make_unique<TestDriverInstance>();
        // ASSERT_TRUE needs a function returning void, so a failed install is recorded here and
        // the test runs on with the instance as it is.
        EXPECT_TRUE(PrinterFixture::install(d, *instance_));
        if (withSettings)
            instance_->setPrinterSettings(PrinterFixture::buildPrinterSettings(d));
        return *instance_;
    }

    // Needs an instance whose configuration is loaded, since configuration() is dereferenced
    // directly. The result is null both when the key is absent and when the item has another type.
    template <typename T> T* item(std::uint32_t key) const
    {
        return dynamic_cast<T*>(instance_->configuration()->findByKey(key));
    }

    // Declared before the instance because members are destroyed in reverse order: the instance
    // goes first and still finds its platform factory.
    std::unique_ptr<TestPlatformFactory> platform_;
    std::unique_ptr<TestDriverInstance> instance_;
};

// Answers -999 when the key is missing or its item is no GValueAttribute. That works as a marker
// because no test here expects -999 as a real value.
std::int16_t settingValue(const GObject* in, std::uint32_t key)
{
    const auto* v = dynamic_cast<const GValueAttribute*>(in->findByKey(key));
    return v ? v->value() : -999;
}

// Lists names in the pool's own order for one orientation and resolution. The iterator belongs to
// the caller and stands before the first medium, so advance() has to run before medium() is read.
std::vector<std::string> mediumNames(GMediaPool* pool, std::int32_t orientation, std::uint16_t dpi)
{
    std::vector<std::string> names;
    std::unique_ptr<GMediaPoolIterator> it(
        pool->select(orientation, dpi, GPoint(0, 0), GPoint(32767, 32767)));
    while (it->advance())
        names.push_back(it->medium()->name().str());
    return names;
}

// ---- Media lists ------------------------------------------------------------------

TEST_F(DriverInstance, MediaListFollowsTheSwitchesAndKeepsTheCentredCopyUntilRebind)
{
    PrinterDescription d = PrinterFixture::monochromePclXl();
    d.alternatePapers = {{"Postcard", 43, 0, 394, 583, 25, 25, 25, 25, ""}};
    struct Case {
        std::int16_t alternate, centred;
        const char* expected; // "standard", "alternate" or "centred"
    };
    // The third row decides the priority: with both switches on, the alternate list wins and no
    // centring takes place.
    for (const Case c :
         {Case{0, 0, "standard"}, Case{1, 0, "alternate"}, Case{1, 1, "alternate"}, Case{0, 1, "centred"}}) {
        SCOPED_TRACE(std::string("711=") + std::to_string(c.alternate) + " 713=" + std::to_string(c.centred));
        d.alternateMedia = c.alternate;
        d.centredMedia = c.centred;
        // Each row gets its own instance, so a list kept by the instance of one row cannot answer
        // for the next.
        TestDriverInstance& instance = make(d);
        GMediaPool* standard = instance.standardMediaList();
        GMediaPool* list = instance.mediaList();
        ASSERT_NE(list, nullptr);
        // The order of these comparisons matters. The centred copy is recognised by carrying the
        // standard list's key in a different object, and the standard list would pass that key
        // test too, so the pointer comparisons come first.
        const std::string kind = list == standard                 ? "standard"
                                 : list == item<GMediaPool>(195)  ? "alternate"
                                 : list->key() == standard->key() ? "centred"
                                                                  : "other";
        EXPECT_EQ(kind, c.expected);
        EXPECT_EQ(instance.mediaList(), list);
    }

    // The centred list is built once: a mark left on it stays until rebind.
    GMediaPool* centred = instance_->mediaList();
    // The loop ended with the row 0, 1, so instance_ still serves a centred list and the mark goes
    // onto that copy, not onto the standard list.
    centred->append(new GMedia("Mark", GPoint(10, 10), GPoint(10, 10), GPoint(0, 0), 0, 99, 600, 600,
                               SettingKey::defaultMedium));
    EXPECT_EQ(mediumNames(instance_->mediaList(), 0, 600).back(), "Mark");
    // Rebinding also drops the printer settings, and the centring switch with them, so the next
    // mediaList() call starts from nothing kept.
    instance_->rebind(nullptr);
    EXPECT_NE(mediumNames(instance_->mediaList(), 0, 600).back(), "Mark");
    // Equal names would also fit a newly built centred copy.
    // UserMediaTypesLoadThePrinterSettingsWhenNeeded compares the pointers and shows that the
    // standard list itself comes back.
    EXPECT_EQ(mediumNames(instance_->mediaList(), 0, 600),
              mediumNames(instance_->standardMediaList(), 0, 600));
}

TEST_F(DriverInstance, CentredCopyUsesTheLargerMarginOnEachAxis)
{
    PrinterDescription d = PrinterFixture::trace();
    d.resolutions = {100}; // one hundredth of an inch is one dot
    // After the paper size of 850 x 1100 come the margins left 50, top 20, right 30 and bottom 40.
    // They all differ, so a mixed-up side would change the expected numbers.
    d.papers = {{"Odd", 7, 7, 850, 1100, 50, 20, 30, 40, "Bond"}};
    d.centredMedia = 1;
    TestDriverInstance& instance = make(d);
    const GMedia* original = instance.standardMediaList()->findBySizeCode(7, 0, 100);
    const GMedia* centred = instance.mediaList()->findBySizeCode(7, 0, 100);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(centred, nullptr);
    ASSERT_NE(original, centred);
    EXPECT_EQ(original->printableOrigin(), GPoint(50, 20));
    // Left and right give max(50, 30) = 50, top and bottom give max(20, 40) = 40. The original
    // medium above keeps its own origin of 50, 20.
    EXPECT_EQ(centred->printableOrigin(), GPoint(50, 40));
    // The larger margin is taken off on both sides of its axis: 850 - 2 * 50 = 750 wide and 1100 -
    // 2 * 40 = 1020 high.
    EXPECT_EQ(centred->printableSize(), GPoint(850 - 100, 1100 - 80));
    EXPECT_EQ(centred->size(), original->size());
    EXPECT_EQ(centred->name(), original->name());
    EXPECT_EQ(centred->mediaTypeName(), RWCString("Bond"));
    EXPECT_EQ(centred->xResolution(), 100);
    // Landscape turns the paper a quarter counter-clockwise: margins left 40 /
    // right 20 and top 50 / bottom 30.
    const GMedia* turned = instance.mediaList()->findBySizeCode(7, 90, 100);
    ASSERT_NE(turned, nullptr);
    // The larger of 40 and 20 becomes the left margin and the larger of 50 and 30 the top one,
    // which gives 40, 50.
    EXPECT_EQ(turned->printableOrigin(), GPoint(40, 50));
}

// ---- Custom paper sizes -----------------------------------------------------------

GCustomMediaSize* customSize(std::int16_t id, const char* name)
{
    // Returns a heap object the caller must place: tests append it to a list, or hold it in a
    // unique_ptr where the list is expected to refuse it.
    return new GCustomMediaSize(id, RWCString(name), GCustomMediaSize::hundredthInch, 400, 600, 277);
}

// Returns the ids in list order, which need not be ascending. Every entry must be a
// GCustomMediaSize, because the cast result is used without a null check.
std::vector<std::int16_t> ids(const GAttributeComposite& list)
{
    std::vector<std::int16_t> out;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(list.entries()); ++i)
        out.push_back(dynamic_cast<GCustomMediaSize*>(list.at(i))->id());
    return out;
}

TEST_F(DriverInstance, AddCustomPaperSizeTakesTheSmallestFreeId)
{
    struct Case {
        std::vector<std::int16_t> held;
        std::int16_t expected;
    };
    // An empty list starts at 16385, a gap is filled before the end is extended, and the last row
    // shows that 16384 and 17384 do not count: with 16385 also held, 16386 is the answer.
    for (const Case& c : {Case{{}, 16385}, Case{{16385, 16387}, 16386}, Case{{16386}, 16385},
                          Case{{16384, 17384, 16385}, 16386}}) {
        GAttributeComposite list(276);
        for (const std::int16_t id : c.held)
            list.append(customSize(id, ("held " + std::to_string(id)).c_str()));
        GCustomMediaSize* size = customSize(0, "new");
        // Cleared first, so the value 1 expected below must come from addCustomPaperSize.
        size->setChanged(0);
        TestDriverInstance instance;
        EXPECT_EQ(instance.addCustomPaperSize(size, &list, 0), 1);
        EXPECT_EQ(size->id(), c.expected);
        EXPECT_EQ(size->changed(), 1);
        // The new size goes to the end whatever its id. Held ids 16385 and 16387 thus become
        // 16385, 16387, 16386.
        EXPECT_EQ(list.at(static_cast<std::uint32_t>(list.entries() - 1)), size);
    }
}

TEST_F(DriverInstance, AddCustomPaperSizeToAFullListChangesNothing)
{
    GAttributeComposite list(276);
    // Ids 16385 to 17383 are 17383 - 16385 + 1 = 999 values, so after this loop no free one is
    // left.
    for (std::int16_t id = 16385; id <= 17383; ++id)
        list.append(customSize(id, "full"));
    TestDriverInstance instance;
    // A refused size stays with the caller, hence the unique_ptr. The id 123 lies outside the
    // range handed out, so any renumbering would show.
    auto size = std::unique_ptr<GCustomMediaSize>(customSize(123, "one more"));
    EXPECT_EQ(instance.addCustomPaperSize(size.get(), &list, 0), 0);
    EXPECT_EQ(list.entries(), 999);
    EXPECT_EQ(size->id(), 123);
}

TEST_F(DriverInstance, AddCustomPaperSizeReplacesTheSameNameAndKeepsASizeAlreadyHeld)
{
    TestDriverInstance instance;
    GAttributeComposite list(276);
    list.append(customSize(16385, "Card"));
    list.append(customSize(16386, "Label"));
    GCustomMediaSize* card = customSize(0, "Card");
    EXPECT_EQ(instance.addCustomPaperSize(card, &list, 0), 1);
    // The new card gets 16387, not the 16385 of the entry it replaces: the free id is found while
    // the old Card still counts as held, and that entry then leaves the list.
    EXPECT_EQ(ids(list), (std::vector<std::int16_t>{16386, 16387}));
    EXPECT_EQ(list.at(1), card);

    // Adding the held size again renumbers it but neither deletes nor doubles it.
    EXPECT_EQ(instance.addCustomPaperSize(card, &list, 0), 1);
    EXPECT_EQ(list.entries(), 2);
    EXPECT_EQ(card->name(), RWCString("Card"));
    // The card held 16387 and the label 16386, so the smallest free id is now 16385. The order
    // stays label, then card.
    EXPECT_EQ(ids(list), (std::vector<std::int16_t>{16386, 16385}));

    EXPECT_EQ(instance.removeCustomPaperSize(card, &list, 0), 1);
    EXPECT_EQ(ids(list), (std::vector<std::int16_t>{16386}));
    // Has the id and name of the entry still in the list, yet removal is refused: a matching id
    // and name are not enough, the caller must pass the held size.
    GCustomMediaSize stranger(16386, RWCString("Label"), 0, 400, 600, 277);
    EXPECT_EQ(instance.removeCustomPaperSize(&stranger, &list, 0), 0);
    EXPECT_EQ(list.entries(), 1);
}

// ---- Locale, support status, plain lookups -------------------------------------------

TEST_F(DriverInstance, DefaultPaperSizeFollowsTheCountryCode)
{
    TestDriverInstance instance;
    // The pairs sit on both sides of each boundary: 2 and 3, 49 and 50, 59 and 60, 499 and 500,
    // 599 and 600. The tested codes within 0 to 2, 50 to 59 and 500 to 599 give 1, the others, -1
    // included, give 23.
    const std::vector<std::pair<std::int32_t, std::int16_t>> cases{
        {0, 1},  {1, 1},   {2, 1},    {3, 23},  {49, 23}, {50, 1},   {55, 1},
        {59, 1}, {60, 23}, {499, 23}, {500, 1}, {599, 1}, {600, 23}, {-1, 23}};
    for (const auto& [country, expected] : cases) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding directly. The maker returns a new locale object on each call.
        platform_->setLocaleInfoMaker([country = country] {
            auto* locale = new GLocaleInfo;
            locale->setCountryCode(country);
            return locale;
        });
        EXPECT_EQ(instance.defaultPaperSize(), expected) << "country " << country;
    }
    // The cast gives the lambda the return type GLocaleInfo* instead of std::nullptr_t. Without a
    // locale the answer is 1, the same as for country 0.
    platform_->setLocaleInfoMaker([] { return static_cast<GLocaleInfo*>(nullptr); });
    EXPECT_EQ(instance.defaultPaperSize(), 1);
}

TEST_F(DriverInstance, MediaSupportStatusLooksUpThePageSizeTable)
{
    TestDriverInstance& instance = make(PrinterFixture::postScript());
    struct Case {
        // Code 99 stands for an unknown ordinary paper. Codes 16384 and 17385 lie outside the
        // custom ids 16385 to 17383, and -1 checks a negative code; each of these gives 2.
        std::int16_t code;
        std::int32_t expected;
    };
    // Executive (7) has no page-size command.
    for (const Case c :
         {Case{1, 1}, Case{23, 1}, Case{7, 2}, Case{99, 2}, Case{16384, 2}, Case{17385, 2}, Case{-1, 2}})
        EXPECT_EQ(instance.mediaSupportStatus(nullptr, c.code, 0, 600, 600), c.expected) << c.code;

    GAttributeComposite settings(0);
    EXPECT_EQ(instance.mediaSupportStatusForSettings(&settings, 7), 2);
    EXPECT_EQ(instance.mediaSupportStatusForSettings(nullptr, 6), 1);

    // removeByKey hands the item to the caller, who deletes it. With the table gone, the unknown
    // code 99 turns from 2 to 1, while 16384 stays at 2, so that refusal does not depend on the
    // table.
    delete instance.configuration()->removeByKey(192);
    EXPECT_EQ(instance.mediaSupportStatus(nullptr, 99, 0, 600, 600), 1);
    EXPECT_EQ(instance.mediaSupportStatus(nullptr, 16384, 0, 600, 600), 2);
}

TEST_F(DriverInstance, LookupsWithoutAPrinterAnswerAbsent)
{
    TestDriverInstance instance;
    // Starts at 7 so that the 0 expected after the failed enumeration proves the count is reset
    // even when -1 is returned.
    std::int32_t count = 7;
    EXPECT_EQ(instance.modelPeripheral(), nullptr);
    EXPECT_EQ(instance.configuration(), nullptr);
    EXPECT_EQ(instance.printerLanguage(), nullptr);
    EXPECT_EQ(instance.mediaList(), nullptr);
    EXPECT_EQ(instance.enumeratePaperSizes(nullptr, nullptr, 0, 600, 0, 0, count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(instance.enumerateInputBins(nullptr, nullptr, 0, count), -1);
    EXPECT_EQ(instance.enumerateMediaTypes(nullptr, nullptr, 0, count), -1);
    EXPECT_EQ(instance.colorCapability(), 0);
    EXPECT_EQ(instance.isResolutionSupported(600, 600), 0);
    EXPECT_EQ(instance.resourceLibraryName(), RWWString());
    // The value 603 is also the answer with a printer present but no provider registered, as
    // QueryInstalledOptionsRunsTheRegisteredQuery shows.
    EXPECT_EQ(instance.queryInstalledOptions(0), 603);
    EXPECT_EQ(instance.applyPreset(RWWString(u"Draft"), nullptr), 0);
    EXPECT_EQ(instance.applyDeviceConfiguration(nullptr), 0);
    EXPECT_EQ(instance.releaseMemory(), 0u);
    EXPECT_EQ(instance.isRemotePrinter(), 0);
    std::int16_t code = 0;
    EXPECT_EQ(instance.driverPaperCode(1, code), 0);
}

TEST_F(DriverInstance, CodesResolutionsColourPresetsAndLibrary)
{
    TestDriverInstance& instance = make(PrinterFixture::postScript());
    std::int16_t driver = 0;
    std::uint16_t system = 0;
    // The two lookups run in opposite directions: system code 9 becomes driver code 23, and driver
    // code 6 becomes system code 5.
    EXPECT_EQ(instance.driverPaperCode(9, driver), 1);
    EXPECT_EQ(driver, 23);
    EXPECT_EQ(instance.systemPaperCode(6, system), 1);
    EXPECT_EQ(system, 5);
    // Set to 77 to show that a failed lookup leaves the output alone; callers must go by the
    // return value.
    system = 77;
    EXPECT_EQ(instance.systemPaperCode(4242, system), 0);
    EXPECT_EQ(system, 77);

    EXPECT_EQ(instance.isResolutionSupported(600, 600), 1);
    // Both axes have to match one resolution: 600 is supported, but not paired with 300.
    EXPECT_EQ(instance.isResolutionSupported(600, 300), 0);
    EXPECT_EQ(instance.resourceLibraryName(), RWWString(u"psres.dll"));

    // The colour capability is read once and kept until rebind.
    EXPECT_EQ(instance.colorCapability(), 2);
    // Changes the configuration item directly, past the instance. The old 2 must still be
    // answered, and the -1 appears after the rebind because the configuration itself survives it.
    item<GValueAttribute>(339)->setValue(-1);
    EXPECT_EQ(instance.colorCapability(), 2);
    instance.rebind(nullptr);
    EXPECT_EQ(instance.colorCapability(), -1);

    GAttributeComposite settings(0);
    EXPECT_EQ(instance.applyPreset(RWWString(u"Booklet"), &settings), 1);
    EXPECT_EQ(settingValue(&settings, 511), 2);
    EXPECT_EQ(settings.findByKey(510), nullptr);
    // The same preset name with a small first letter is not found: preset names are compared with
    // regard to case.
    EXPECT_EQ(instance.applyPreset(RWWString(u"booklet"), &settings), 0);
}

TEST_F(DriverInstance, HandleSeedMixesTheAddress)
{
    TestDriverInstance instance;
    // The cast to the base comes first because a base subobject may lie at another address than
    // the whole object. For example, 0x12345678 gives 0x12345678 ^ 0x1234 = 0x1234444C; on 64-bit
    // targets the final cast keeps the low 32 bits.
    const auto p = reinterpret_cast<std::uintptr_t>(static_cast<GDriverInstance*>(&instance));
    EXPECT_EQ(instance.handleSeed(), static_cast<std::uint32_t>(p ^ (p >> 16)));
}

// ---- Enumerations -------------------------------------------------------------------

struct Seen {
    // The three vectors grow together, one entry per callback, so position i describes the same
    // medium in each.
    std::vector<std::string> names;
    std::vector<std::int32_t> indexes;
    std::vector<bool> mapped;
    // The medium at which the callback reports a hit. An enumeration with callbacks returns 1 when
    // a hit was reported and -1 when none was.
    std::string hitOn;
    std::size_t stopAfter = 1000;
};

// The hit flag is set but never cleared here, so media after the hit do not undo it. The return
// value controls the walk: with stopAfter 2 the first call returns 1 to go on and the second
// returns 0 to stop.
int recordMedium(GMedia* medium, GResourceMapping* mapping, std::int32_t index, void* user,
                 std::int32_t* hitOut)
{
    auto* seen = static_cast<Seen*>(user);
    seen->names.push_back(medium->name().str());
    seen->indexes.push_back(index);
    seen->mapped.push_back(mapping != nullptr);
    if (seen->names.back() == seen->hitOn)
        *hitOut = 1;
    return seen->names.size() < seen->stopAfter ? 1 : 0;
}

TEST_F(DriverInstance, EnumeratePaperSizes)
{
    PrinterDescription d = PrinterFixture::monochromePclXl();
    d.customMaxHeight = 1200; // Legal lies beyond the custom limit
    TestDriverInstance& instance = make(d);
    struct Case {
        std::int32_t mappedOnly, withinLimits;
        std::vector<std::string> expected;
    };
    // The two filters work independently: mappedOnly drops MinSize and MaxSize, withinLimits drops
    // Legal, and both together leave Letter and A4.
    for (const Case& c :
         {Case{0, 0, {"Letter", "Legal", "A4", "MinSize", "MaxSize"}}, Case{1, 0, {"Letter", "Legal", "A4"}},
          Case{1, 1, {"Letter", "A4"}}, Case{0, 1, {"Letter", "A4", "MinSize", "MaxSize"}}}) {
        SCOPED_TRACE(::testing::Message() << "mapped " << c.mappedOnly << " limits " << c.withinLimits);
        Seen seen;
        seen.hitOn = "A4";
        // Starts at -5 so that a count added to the old value, instead of replacing it, would be
        // noticed.
        std::int32_t count = -5;
        EXPECT_EQ(
            instance.enumeratePaperSizes(recordMedium, &seen, 0, 600, c.mappedOnly, c.withinLimits, count),
            1);
        EXPECT_EQ(seen.names, c.expected);
        EXPECT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
        for (std::size_t i = 0; i < seen.indexes.size(); ++i) {
            EXPECT_EQ(seen.indexes[i], static_cast<std::int32_t>(i));
            // A mapping reaches the callback when mappedOnly was asked for. Otherwise it is null
            // even for Letter, which does have one.
            EXPECT_EQ(seen.mapped[i], c.mappedOnly != 0);
        }
        // A null user value counts the same media without calling back.
        std::int32_t counted = 0;
        // No callback can report a hit here, yet the result is 1, because at least one medium was
        // counted.
        EXPECT_EQ(instance.enumeratePaperSizes(recordMedium, nullptr, 0, 600, c.mappedOnly, c.withinLimits,
                                               counted),
                  1);
        EXPECT_EQ(counted, count);
    }

    Seen stopping;
    stopping.stopAfter = 2;
    std::int32_t count = 0;
    // The medium at which the callback stops is still counted, so count is 2. No hit was reported,
    // so the result is -1 although media were found.
    EXPECT_EQ(instance.enumeratePaperSizes(recordMedium, &stopping, 90, 1200, 0, 0, count), -1);
    EXPECT_EQ(stopping.names, (std::vector<std::string>{"Letter", "Legal"}));
    EXPECT_EQ(count, 2);
    // At 300 dpi the pool has no media. Counting without callbacks then gives -1, unlike the
    // counting call above.
    EXPECT_EQ(instance.enumeratePaperSizes(recordMedium, nullptr, 0, 300, 0, 0, count), -1);
    EXPECT_EQ(count, 0);
}

TEST_F(DriverInstance, IsPaperAvailable)
{
    PrinterDescription d = PrinterFixture::monochromePclXl();
    // The numbers after each name are the driver id, the system code, the width and the height in
    // hundredths of an inch, so Tiny is 2 x 3 inches and Card 4 x 6.
    d.customSizes = {{"Tiny", 16385, 256, 200, 300}, {"Card", 16386, 257, 400, 600}};
    TestDriverInstance& withSettings = make(d);
    struct Case {
        // Codes 1 and 9 find ordinary media, 256 and 257 lead to the two custom sizes. Code 256
        // passes or fails by checkLimits alone, while 4 and 258 fail even with the limits off.
        std::uint16_t system;
        std::int32_t checkLimits;
        std::int32_t expected;
    };
    // Tiny lies below the custom minimum of 3 x 5 inches; 258 is not mapped.
    for (const Case c : {Case{1, 1, 1}, Case{9, 0, 1}, Case{256, 0, 1}, Case{256, 1, 0}, Case{257, 1, 1},
                         Case{258, 0, 0}, Case{4, 0, 0}})
        EXPECT_EQ(withSettings.isPaperAvailable(0, 600, c.checkLimits, c.system), c.expected)
            << c.system << " limits " << c.checkLimits;
    EXPECT_EQ(withSettings.isPaperAvailable(0, 300, 0, 1), 0); // no medium at 300 dpi, 1 is no custom size

    // This call deletes the instance behind withSettings, which must not be used below. With no
    // settings loaded the answer is 1 even for the unknown code 4242 at a resolution without
    // media.
    TestDriverInstance& without = make(d, false);
    EXPECT_EQ(without.isPaperAvailable(0, 300, 0, 4242), 1);
}

int recordTray(GTray* tray, GResourceMapping*, std::int32_t, void* user, std::int32_t* hitOut)
{
    // Each tray is recorded and reported as a hit and the walk goes on, so a result of 1 means
    // that at least one tray was visited.
    static_cast<std::vector<std::int16_t>*>(user)->push_back(tray->id());
    *hitOut = 1;
    return 1;
}

TEST_F(DriverInstance, InputBinsComeFromInstalledInputDevices)
{
    PrinterDescription d = PrinterFixture::monochromePclXl();
    d.devices[0].slots[2].systemCode = 0; // manual feed unmapped
    TestDriverInstance& instance = make(d);
    std::vector<std::int16_t> trays;
    std::int32_t count = 0;
    EXPECT_EQ(instance.enumerateInputBins(recordTray, &trays, 0, count), 1);
    EXPECT_EQ(trays, (std::vector<std::int16_t>{1, 3, 6}));
    trays.clear();
    EXPECT_EQ(instance.enumerateInputBins(recordTray, &trays, 1, count), 1);
    // The mapped-only flag drops tray 6, the manual feed whose system code was cleared above. The
    // count is set anew for this walk: 2, not 3 + 2.
    EXPECT_EQ(trays, (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(count, 2);
    // The argument is a system code, not a tray id: no listed tray has id 2, yet the bin is found.
    EXPECT_EQ(instance.hasInputBin(2), 1); // tray 2 by its system bin code
    EXPECT_EQ(instance.hasInputBin(4), 0);
    EXPECT_EQ(instance.hasInputBin(5), 0); // the envelope feeder is not installed
}

// Packs one callback into index:system id:name, with a dash for a null mapping or name. The fourth
// type thus reads 3:16690:Heavy.
int recordType(GResourceMapping* mapping, std::int32_t index, void* user, std::int32_t* hitOut,
               GAttribute* name)
{
    auto* seen = static_cast<std::vector<std::string>*>(user);
    const auto* text = dynamic_cast<GStringAttribute*>(name);
    seen->push_back(std::to_string(index) + ":" + (mapping ? std::to_string(mapping->systemId()) : "-") +
                    ":" + (text ? text->value().str() : "-"));
    *hitOut = 1;
    return 1;
}

TEST_F(DriverInstance, UserMediaTypesFollowThePrinterMediaTypes)
{
    PrinterDescription d = PrinterFixture::colourPcl5e();
    d.userMediaTypes = {"Heavy", "Recycled", "Card"};
    TestDriverInstance& instance = make(d);

    GResourceMappingList list(0);
    GObject* names = instance.addCustomMediaTypeMappings(list);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->entries(), 3);
    ASSERT_EQ(list.entries(), 3);
    for (std::int16_t i = 0; i < 3; ++i) {
        // The position in the user list fixes both ids. Recycled, at position 1, gets system id
        // 16691 and driver id 51.
        const GResourceMapping* m = list.findBySystemId(static_cast<std::uint16_t>(16690 + i));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->driverId(), 50 + i);
        EXPECT_EQ(m->resourceId(), 0u);
    }
    EXPECT_EQ(instance.isMediaTypeMapped(3), 1);
    EXPECT_EQ(instance.isMediaTypeMapped(16692), 1);
    // Three user types occupy 16690 to 16692, so 16693 is the first id past the end.
    EXPECT_EQ(instance.isMediaTypeMapped(16693), 0);

    std::vector<std::string> seen;
    std::int32_t count = 0;
    EXPECT_EQ(instance.enumerateMediaTypes(recordType, &seen, 1, count), 1);
    // The printer's own types come first and carry no name attribute. User types continue the same
    // index, so the first of them has index 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:1:-", "1:3:-", "2:2:-", "3:16690:Heavy", "4:16691:Recycled",
                                              "5:16692:Card"}));
    EXPECT_EQ(count, 6);
    seen.clear();
    EXPECT_EQ(instance.enumerateMediaTypes(recordType, &seen, 0, count), 1);
    // Without the mapped-only flag neither mapping nor name is passed, even for a user type, but
    // the number of entries stays the same.
    EXPECT_EQ(seen.back(), "5:-:-");
    EXPECT_EQ(instance.enumerateMediaTypes(recordType, nullptr, 0, count), 1);
    EXPECT_EQ(count, 6);
}

TEST_F(DriverInstance, UserMediaTypesLoadThePrinterSettingsWhenNeeded)
{
    PrinterDescription d = PrinterFixture::colourPcl5e();
    TestDriverInstance& instance = make(d, false);
    GResourceMappingList list(0);
    EXPECT_EQ(instance.addCustomMediaTypeMappings(list), nullptr);
    // The failed attempt counts as a load. Its failure is not remembered, so the next call tries
    // again once settings are stored.
    EXPECT_EQ(instance.settingsLoads(), 1);
    instance.setStoredSettings(PrinterFixture::buildPrinterSettings(d));
    EXPECT_NE(instance.addCustomMediaTypeMappings(list), nullptr);
    EXPECT_NE(instance.printerSettings(), nullptr);
    EXPECT_NE(instance.addCustomMediaTypeMappings(list), nullptr);
    // The third call finds the settings already in place and loads nothing. Both successful calls
    // append to the same list, which adds up to 4 entries.
    EXPECT_EQ(instance.settingsLoads(), 2);
    EXPECT_EQ(list.entries(), 4);

    // A rebound instance serves another printer: its settings are loaded anew.
    dynamic_cast<GValueAttribute*>(instance.printerSettings()->findByKey(713))->setValue(1);
    // Item 713 switches centring on, so the list is now a separate copy. This makes the loss of
    // the settings visible after the rebind.
    EXPECT_NE(instance.mediaList(), instance.standardMediaList());
    instance.rebind(nullptr);
    EXPECT_EQ(instance.printerSettings(), nullptr);
    EXPECT_EQ(instance.mediaList(), instance.standardMediaList());
    EXPECT_NE(instance.addCustomMediaTypeMappings(list), nullptr);
    // Asking for mediaList() after the rebind loaded nothing; it took the standard list. The load
    // was made by addCustomMediaTypeMappings.
    EXPECT_EQ(instance.settingsLoads(), 3);
}

// ---- Installed options --------------------------------------------------------------

GState* deviceConfiguration(const std::vector<std::pair<std::uint32_t, std::int16_t>>& values,
                            const std::vector<std::pair<std::uint32_t, const char*>>& names)
{
    // The caller owns the result until it is appended to a settings composite. Pairs are written
    // key first, but both attribute constructors take the value first.
    auto* device = new GState(365);
    for (const auto& [k, v] : values)
        device->append(new GValueAttribute(v, k));
    for (const auto& [k, text] : names)
        device->append(new GStringAttribute(text, k));
    return device;
}

TEST_F(DriverInstance, ApplyDeviceConfigurationInstallsOptions)
{
    PrinterDescription d = PrinterFixture::colourPcl5e();
    d.devices.push_back({"Envelope feeder", false, true, false, {{"Envelope feeder", 5, 5}}, {1}});
    d.devices.push_back({"Lower tray", false, true, true, {{"Lower tray", 6, 6}}, {1, 2}});
    d.memoryMinimum = 1024;
    // The requested 30000 in item 307 lies above this maximum, so 8192 is what has to arrive.
    d.memoryMaximum = 8192;
    d.memory = 2048;
    TestDriverInstance& instance = make(d);

    GAttributeComposite settings(0);
    settings.append(deviceConfiguration({{307, 30000},
                                         {925, 3},
                                         {308, 4},
                                         {310, 0},
                                         {239, 1},
                                         {213, 2},
                                         {275, 1},
                                         {318, 2},
                                         {441, 9},
                                         {915, 1}},
                                        {{316, "Stacker"}, {315, "Lower tray"}}));
    EXPECT_EQ(instance.applyDeviceConfiguration(&settings), 1);

    // This pointer is used again after the second apply, so applying a configuration has to change
    // the group in place, not replace it.
    const GObject* group = item<GObject>(228);
    // Items arrive under other keys in the group: 925 becomes 201, 308 becomes 204, 310 becomes
    // 231 and 239 becomes 226. Item 441 keeps its key.
    EXPECT_EQ(settingValue(group, 201), 3);
    EXPECT_EQ(settingValue(group, 204), 4);
    EXPECT_EQ(settingValue(group, 231), 0);
    EXPECT_EQ(settingValue(group, 226), 1);
    EXPECT_EQ(settingValue(group, 441), 9);
    // Item 915 goes to the configuration itself, outside group 228, so it can still be applied
    // when that group is missing.
    EXPECT_EQ(settingValue(instance.configuration(), 915), 1);
    // The memory range went to the back-end's configuration, clamped.
    const auto* memory =
        dynamic_cast<GRangeAttribute*>(instance.printerLanguage()->configuration()->findByKey(202));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->value(), 8192);

    // Searches the devices under item 90 by name; the iterator's call operator moves on and key()
    // gives the current item. The cast on the last line makes both returns the same type. Callers
    // dereference the result, so the name must belong to an existing device.
    const auto device = [&](const char* name) {
        std::unique_ptr<GObjectIterator> it(group->findByKey(90)->newIterator());
        while ((*it)())
            if (auto* dev = dynamic_cast<GPaperHandlingDevice*>(it->key()); dev && dev->name() == name)
                return dev;
        return static_cast<GPaperHandlingDevice*>(nullptr);
    };
    // Stacker comes with the fixture printer; the other two were added above as not installed.
    EXPECT_EQ(device("Stacker")->isInstalled(), 1);
    EXPECT_EQ(device("Stacker")->selectedId(), 4);
    EXPECT_EQ(device("Lower tray")->isInstalled(), 1);
    EXPECT_EQ(device("Lower tray")->selectedId(), 2);
    EXPECT_EQ(device("Envelope feeder")->isInstalled(), 1);
    EXPECT_EQ(instance.hasInputBin(5), 1);

    // Without the names the optional devices come out again.
    GAttributeComposite plain(0);
    // An item left out is not neutral for devices: this configuration names none, and the devices
    // installed before must be removed again.
    plain.append(deviceConfiguration({{239, 0}}, {}));
    EXPECT_EQ(instance.applyDeviceConfiguration(&plain), 1);
    EXPECT_EQ(device("Stacker")->isInstalled(), 0);
    EXPECT_EQ(device("Lower tray")->isInstalled(), 0);
    EXPECT_EQ(device("Envelope feeder")->isInstalled(), 0);
    EXPECT_EQ(settingValue(group, 226), 0);
}

TEST_F(DriverInstance, ApplyDeviceConfigurationSkipsAMissingGroup)
{
    TestDriverInstance& instance = make(PrinterFixture::trace());
    delete instance.configuration()->removeByKey(228);
    // The group is handed over directly here, not inside a settings composite as in the test
    // before; both forms are accepted.
    GState* device = deviceConfiguration({{307, 10}, {925, 3}, {915, 1}, {274, 1}}, {{316, "Stacker"}});
    EXPECT_EQ(instance.applyDeviceConfiguration(device), 1);
    EXPECT_EQ(settingValue(instance.configuration(), 915), 1);
    // The state was never appended to anything, so the test still owns it. Applying a
    // configuration does not take it over.
    delete device;
    // With no settings given the printer settings' own group 365 is used.
    EXPECT_EQ(instance.applyDeviceConfiguration(nullptr), 1);
}

// ---- Installed-options query ---------------------------------------------------------

class OptionsQuery : public GProviderQuery {
public:
    using GProviderQuery::GProviderQuery;
    int test() const override { return 1; }
    std::uint16_t run(GConfiguration* configuration, std::uint32_t flag) override
    {
        // The answer 42 requires a configuration and flag 1, so seeing it proves that both reached
        // the query.
        return configuration && flag == 1 ? 42 : 1;
    }
};

class OptionsProvider : public GOutputProvider {
public:
    std::uint32_t capabilities() const override { return 0x10000; }
    GProviderQuery* createQuery(GDriverInstance* instance, const RWCString&, std::uint32_t,
                                const RWWString& text) override
    {
        // Kept so that the test can check which of the three instance names was passed on; it is
        // the third, LPT1:.
        lastText = text;
        return new OptionsQuery(this, instance, text);
    }
    RWWString lastText;
};

TEST_F(DriverInstance, QueryInstalledOptionsRunsTheRegisteredQuery)
{
    TestDriverInstance& instance = make(PrinterFixture::monochromePclXl());
    instance.setNames(RWWString(u"Printer"), RWWString(u"Driver"), RWWString(u"LPT1:"));
    EXPECT_EQ(instance.queryInstalledOptions(0), 603);
    OptionsProvider provider;
    // The registry is shared by the whole process and the provider lives on this stack. It has to
    // be unregistered before the test returns, or the registry would keep a dangling pointer.
    ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider, "options-test"), 0);
    EXPECT_EQ(instance.queryInstalledOptions(0), 42);
    EXPECT_EQ(provider.lastText, RWWString(u"LPT1:"));
    GProviderRegistry::instance().unregisterProvider("options-test");
}

} // namespace
