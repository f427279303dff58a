// Stored forms of the page filters: each filter's own part spelled out
// after the peripheral part, the restore rules for the version words, and
// a chain of all of them stored, compared with its golden bytes and
// restored.

#include "FilterTestSupport.h"
#include "GBackCoverFilter.h"
#include "GBookletFilter.h"
#include "GEmulateMarginsFilter.h"
#include "GFitToSizeFilter.h"
#include "GManualDuplexFilter.h"
#include "GPeripheralComposite.h"
#include "GReducingFilter.h"
#include "GReverseFilter.h"
#include "GScalePageFilter.h"
#include "GTintavoFilter.h"
#include "GWatermarkFilter.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

std::uint32_t u32At(const std::string& bytes, std::size_t at)
{
    // The bytes are little-endian, so the loop starts at the highest: 01 02 00 00 reads as 0x0201,
    // or 513. The cast to an unsigned byte keeps a char such as 0xFF from being sign-extended over
    // the other bits. There is no bounds check, so four bytes must exist from `at` on.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The record of `filter` must be its peripheral part, as GPeripheral
// writes it, then `tail`, under the filter's class id.
void expectRecord(GPeripheral& filter, const std::string& tail)
{
    std::ostringstream os;
    {
        RWbostream s(os);
        // The qualified call bypasses the filter's own saveGuts and writes the base part alone,
        // which makes everything after it in the real record the filter's own tail.
        filter.GPeripheral::saveGuts(s);
        // The stream is flushed before its text is read below, so that no bytes are still held
        // back.
        s.flush();
    }
    const std::string actual = storeRecord(&filter);
    // The header must be complete before the word at offset 8 is read from it.
    ASSERT_GE(actual.size(), 12u);
    // The last header word is copied from the actual record, so this comparison checks the class
    // id, the length and the body but not that word.
    const std::string expected =
        LeBytes().object(static_cast<std::uint16_t>(filter.isA()), os.str() + tail, u32At(actual, 8)).out;
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(actual)));
    EXPECT_EQ(actual.size(), filter.recursiveStoreSize());
}

// The stored form of a GMedia, field by field.
std::string mediumRecord(const GMedia& m)
{
    LeBytes body;
    body.attributePart(m.key(), 0, m.changed()).u32(1).narrow(m.name().data());
    // Each point is stored as x then y in 16 bits, so a size of 3000 by 3000 becomes B8 0B B8 0B.
    for (const GPoint& p : {m.size(), m.printableSize(), m.printableOrigin()})
        body.u16(static_cast<std::uint16_t>(p.x())).u16(static_cast<std::uint16_t>(p.y()));
    body.u32(static_cast<std::uint32_t>(m.orientation()))
        .u16(m.xResolution())
        .u16(m.yResolution())
        .u16(m.auxValue())
        .narrow(m.auxName().data())
        .narrow(m.mediaTypeName().data())
        .u16(static_cast<std::uint16_t>(m.sizeCode()));
    return LeBytes().object(1002, body.out).out;
}

// The filter gets its target only through a document start, so one is dispatched here. The caller
// owns the returned filter.
GFitToSizeFilter* fitWithTarget()
{
    auto* filter = new GFitToSizeFilter("fit", nullptr, nullptr, 3);
    GState* state = filtertest::stateWith(246, {{270, 1}, {271, 1}});
    GMedia* target = filtertest::medium({3000, 3000}, {2800, 2900}, {100, 50});
    // The builder keys the medium 259; it travels in the document state under 273 instead. The
    // filter holds its target under 259 again, as the test of the own parts checks.
    target->setKey(273);
    state->append(target);
    // The reference keeps the command and its state alive during the dispatch and lets go of them
    // on return. The filter's target is still read afterwards, so it must not depend on them.
    GCommandRef start(new GDocumentStart(u"d", u"o", nullptr, state, 0));
    filter->dispatch(start);
    return filter;
}

} // namespace

TEST(FilterStoredForm, OwnPartsAfterThePeripheralPart)
{
    GWatermarkFilter watermark("wm", nullptr, nullptr, 7);
    // The own part of this filter is a lone version word, four bytes.
    expectRecord(watermark, LeBytes().u32(1).out);
    GScalePageFilter scale("scale", nullptr, nullptr, 4);
    expectRecord(scale, LeBytes().u32(1).out);
    GEmulateMarginsFilter margins("margins", nullptr, nullptr, 8);
    expectRecord(margins, LeBytes().u32(1).out);
    GBackCoverFilter cover(9);
    expectRecord(cover, LeBytes().u32(1).out);
    GReducingFilter reducing(12);
    expectRecord(reducing, LeBytes().u32(1).out);
    GTintavoFilter tintavo("tintavo", nullptr, nullptr, 6, -1);
    // The version word is 3 here, and the enabled value follows as 16 bits, so -1 appears as
    // 0xFFFF.
    expectRecord(tintavo, LeBytes().u32(3).u16(0xFFFF).out);

    std::unique_ptr<GFitToSizeFilter> fit(fitWithTarget());
    // The expected medium record is spelled with a serial of 0, so the serials have to be cleared
    // before the filter is stored.
    fit->clearSerials();
    EXPECT_EQ(fit->targetMedium().key(), 259u);
    expectRecord(*fit, LeBytes().u32(1).raw(mediumRecord(fit->targetMedium())).out);
}

TEST(FilterStoredForm, SpoolingFiltersStoreAndCompareTheirOwnKind)
{
    GReverseFilter reverse(5);
    expectRecord(reverse, LeBytes().u32(1).out);
    GBookletFilter booklet(5);
    expectRecord(booklet, LeBytes().u32(1).out);
    GManualDuplexFilter duplex(-3, 5);
    // The feed tray follows the version word as a 16-bit value, -3 being 0xFFFD.
    expectRecord(duplex, LeBytes().u32(1).u16(0xFFFD).out);

    std::unique_ptr<RWCollectable> back(restoreRecord(storeRecord(&duplex)));
    auto* restored = dynamic_cast<GManualDuplexFilter*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->feedTray(), -3);
    EXPECT_EQ(restored->equalTo(&duplex), 1);

    // Equal peripheral parts do not make filters of other kinds equal.
    const GPeripheral* filters[] = {&reverse, &booklet, &duplex};
    // Of the nine pairs only the three that compare a filter with itself may be equal. All three
    // filters have key 5, so the key cannot tell them apart.
    for (const GPeripheral* a : filters)
        for (const GPeripheral* b : filters)
            EXPECT_EQ(a->equalTo(b), a == b ? 1 : 0) << a->isA() << " " << b->isA();
    GReverseFilter otherKey(6);
    EXPECT_EQ(reverse.equalTo(&otherKey), 0);
    const GReverseFilter copy(reverse);
    EXPECT_EQ(reverse.equalTo(&copy), 1);

    // Reverse order and manual duplex keep the page size; the booklet has
    // no scale before a document told it its sheet.
    for (GPeripheral* filter : {static_cast<GPeripheral*>(&reverse), static_cast<GPeripheral*>(&duplex)}) {
        const GScaleFactors scale = filter->pageScale(nullptr, nullptr, 1, nullptr);
        EXPECT_EQ(scale, GScaleFactors(1.0f, 1.0f));
    }
    // A scale of 0 stands for not yet known, unlike the 1 of the filters above.
    EXPECT_EQ(booklet.pageScale(nullptr, nullptr, 1, nullptr), GScaleFactors(0.0f, 0.0f));
}

TEST(FilterStoredForm, RestoreRules)
{
    // The fit filter's target comes back; transform and source medium reset.
    std::unique_ptr<GFitToSizeFilter> fit(fitWithTarget());
    filtertest::play(*fit, new GPageStart(filtertest::stateWith(256, {}), 0)); // no medium: nothing changes
    std::unique_ptr<RWCollectable> back(restoreRecord(storeRecord(fit.get())));
    auto* restoredFit = dynamic_cast<GFitToSizeFilter*>(back.get());
    ASSERT_NE(restoredFit, nullptr);
    EXPECT_TRUE(restoredFit->targetMedium().equalTo(&fit->targetMedium()));
    EXPECT_EQ(restoredFit->name(), RWCString("fit"));
    EXPECT_EQ(restoredFit->proxyKind(), 6);

    // The enabled word of the colour-treatment filter is read only at version 3.
    GTintavoFilter tintavo("tintavo", nullptr, nullptr, 6, 1);
    std::string bytes = storeRecord(&tintavo);
    back.reset(restoreRecord(bytes));
    EXPECT_EQ(static_cast<GTintavoFilter*>(back.get())->enabled(), 1);
    // The record ends with the 4-byte version word and the 2-byte enabled word, so the version
    // starts 6 bytes before the end.
    const std::size_t versionAt = bytes.size() - 6;
    ASSERT_EQ(u32At(bytes, versionAt), 3u);
    // The word is little-endian, so changing its first byte alone turns 3 into 2 and leaves the
    // record's length as it was.
    bytes[versionAt] = 2;
    bool ok = false;
    back.reset(restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    // The stored word still says 1, so a 0 here shows that it was skipped.
    EXPECT_EQ(static_cast<GTintavoFilter*>(back.get())->enabled(), 0);

    // Other filters: a version word other than 1 stops after the peripheral
    // part, and the stream stays aligned.
    const std::function<GPeripheral*()> makers[] = {
        [] { return new GWatermarkFilter("wm", nullptr, nullptr, 7); },
        [] { return fitWithTarget(); },
        [] { return new GScalePageFilter("scale", nullptr, nullptr, 4); },
        [] { return new GEmulateMarginsFilter("margins", nullptr, nullptr, 8); },
        [] { return new GReducingFilter(12); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<GPeripheral> filter(make());
        SCOPED_TRACE(filter->isA());
        std::string stored = storeRecord(filter.get());
        // The version word is the last 4 bytes, except in the fit filter, where the whole record
        // of the target medium comes after it and has to be stepped over as well.
        const std::size_t at =
            stored.size() -
            (filter->isA() == GClassId::GFitToSizeFilter
                 ? 4 + static_cast<GFitToSizeFilter*>(filter.get())->targetMedium().recursiveStoreSize()
                 : 4);
        // This confirms that the offset really hits the version word before it is overwritten.
        ASSERT_EQ(u32At(stored, at), 1u);
        stored[at] = 2;
        stored += storeRecord(filter.get()); // a second record after it still reads
        std::istringstream is(stored);
        RWbistream s(is);
        RWCollectable* first = nullptr;
        RWCollectable* second = nullptr;
        // Both records come from one stream. If the refused one left its tail unread in the input,
        // the second would start in the wrong place and fail.
        s >> first >> second;
        // Ownership is taken before the assertions, because a failing one leaves the test at once.
        std::unique_ptr<RWCollectable> a(first), b(second);
        ASSERT_TRUE(s.good());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(static_cast<GPeripheral*>(first)->name(), filter->name());
        if (auto* f = dynamic_cast<GFitToSizeFilter*>(first)) {
            // The stored target had key 259, so 190 shows the restored filter kept the medium it
            // was constructed with.
            EXPECT_EQ(f->targetMedium().key(), 190u); // not read
        }
    }
}

TEST(FilterStoredForm, ChainOfEveryFilter)
{
    // The order of the appends is the order of the stored children and of the class ids expected
    // below.
    const auto chain = [] {
        auto c = std::make_unique<GPeripheralComposite>("filters", nullptr, nullptr, 76, 0, 0, 2);
        c->append(new GTintavoFilter("tintavo", nullptr, nullptr, 6, 1));
        c->append(new GEmulateMarginsFilter("margins", nullptr, nullptr, 8));
        c->append(fitWithTarget());
        c->append(new GScalePageFilter("scale", nullptr, nullptr, 4));
        c->append(new GWatermarkFilter("wm", nullptr, nullptr, 7));
        c->append(new GBackCoverFilter(9));
        c->append(new GReducingFilter(12));
        return c;
    };
    const std::uint32_t counter = GObject::serialCounter();
    // Serials are part of the stored bytes. A fixed start makes the golden bytes independent of
    // objects made by earlier tests, so the chain has to be built and stored before the old
    // counter is put back.
    GObject::setSerialCounter(1000);
    std::unique_ptr<GPeripheralComposite> source = chain();
    const std::string bytes = storeRecord(source.get());
    GObject::setSerialCounter(counter);
    EXPECT_EQ(bytes.size(), source->recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/journal/tests/golden/filter-chain.binary.bin",
                                           drvtest::toBytes(bytes)));

    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            restoreRecord(storeRecord(source.get(), format.format), format.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GPeripheralComposite*>(back.get());
        ASSERT_NE(restored, nullptr);
        ASSERT_EQ(restored->entries(), 7);
        // These follow the append order, from the colour-treatment filter (1107) to the reducing
        // filter (1112); the fit filter is third, at index 2.
        const RWClassID ids[] = {1107, 1108, 1103, 1104, 1102, 1111, 1112};
        for (std::uint32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(restored->childAt(i)->isA(), ids[i]);
            EXPECT_EQ(restored->childAt(i)->key(), source->childAt(i)->key());
            EXPECT_EQ(restored->childAt(i)->name(), source->childAt(i)->name());
        }
        EXPECT_EQ(static_cast<GTintavoFilter*>(restored->childAt(0))->enabled(), 1);
        EXPECT_EQ(static_cast<GFitToSizeFilter*>(restored->childAt(2))->targetMedium().size(),
                  GPoint(3000, 3000));
        // Storing the restored chain again also covers the fields that are not compared one by one
        // above.
        EXPECT_EQ(storeRecord(restored, format.format), storeRecord(source.get(), format.format));
    }
}
