/*
 * Replaces the medium of each page with the device's own description of that paper and, in mode 0,
 * scales the page into that medium's margins. startDocument picks the mode and clears the previous
 * job's results, so it has to run before the first page. At a page start emulatePage calls
 * computeTransform, which stores the source medium, the physical medium and the transform in
 * members; dispatch then composes that transform into the commands that follow. pageScale works on
 * the same members.
 */
#include "GEmulateMarginsFilter.h"

#include "GDocumentStart.h"
#include "GMediaPool.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"

#include <algorithm>

GOBJECT_DEFINE(GEmulateMarginsFilter)

namespace {

using pagefilter::truncatedLength;

// A length times the scale, rounded half up (toward zero below zero).
std::int32_t rounded(std::int32_t length, float k)
{
    return truncatedLength(static_cast<double>(length) * static_cast<double>(k) + 0.5);
}

} // namespace

GEmulateMarginsFilter::GEmulateMarginsFilter() = default;

GEmulateMarginsFilter::GEmulateMarginsFilter(const RWCString& name, GState* defaultState,
                                             GConfiguration* configuration, const std::uint32_t& key)
    : GPeripheral(name, defaultState, configuration, key, 0, 6, 2)
{
}

GEmulateMarginsFilter::~GEmulateMarginsFilter() = default;

std::uint32_t GEmulateMarginsFilter::binaryStoreSize() const
{
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GEmulateMarginsFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GEmulateMarginsFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    resetJob();
}

GSTORED_FORM_DEFINE(GEmulateMarginsFilter)

void GEmulateMarginsFilter::clearEmbeddedSerials()
{
    // The transform and both media are objects held by value with serials of their own, so the
    // base call does not reach them.
    GPeripheral::clearEmbeddedSerials();
    transform_.clearSerials();
    sourceMedium_.clearSerials();
    physicalMedium_.clearSerials();
}

void GEmulateMarginsFilter::resetJob()
{
    // computeTransform recognises an earlier result by the medium alone, not by the mode or the
    // margins setting, so results must be dropped when a new job may change these. session_ and
    // symmetricMargins_ are not touched here.
    mode_ = scaleIntoMargins;
    transform_ = GTransformAttribute();
    sourceMedium_ = GMedia();
    physicalMedium_ = GMedia();
    unusable_ = false;
}

void GEmulateMarginsFilter::mergeState(GAttribute*) {}

void GEmulateMarginsFilter::applyStateChanges(const std::uint32_t&) {}

int GEmulateMarginsFilter::canReportPageScale() const
{
    return 1;
}

std::uint32_t GEmulateMarginsFilter::effectFlags() const
{
    return effect;
}

GScaleFactors GEmulateMarginsFilter::pageScale(GAttributeComposite* documentSettings,
                                               GAttributeComposite* pageState, std::uint32_t,
                                               std::uint32_t* word)
{
    // Answered before computeTransform is reached, so this request leaves the stored media and
    // transform alone.
    if (word != nullptr && *word == pageScaleAnswered)
        return GScaleFactors(0.0f, 0.0f);
    const GMedia* medium = pagefilter::mediumAt(pageState, SettingKey::medium);
    if (!pagefilter::hasValue(documentSettings, SettingKey::alternateMedia, 1) || medium == nullptr)
        return GScaleFactors(1.0f, 1.0f);
    // This is more than a query: a medium other than the last one replaces the source medium, the
    // physical medium and the transform that dispatch composes into commands.
    if (!computeTransform(*medium))
        return GScaleFactors(1.0f, 1.0f);
    GScaleFactors scale;
    return transform_.scale(scale);
}

GCommandRef GEmulateMarginsFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    switch (visited->isA()) {
    case GClassId::GDocumentStart:
        startDocument(visited);
        break;
    case GClassId::GPageStart:
        emulatePage(visited);
        break;
    default:
        // The transform is the one left by the latest computation, so a page start has to come
        // through before the drawing of its page.
        if (mode_ == scaleIntoMargins)
            pagefilter::composeIntoCommand(visited, transform_, pagefilter::FilterSide::outer);
        break;
    }
    return command;
}

void GEmulateMarginsFilter::startDocument(GCommand* command)
{
    // Cleared first so that a command of another type cannot leave the previous job's session in
    // place. Without a session findPhysicalMedium finds nothing and pages keep their own medium.
    session_ = nullptr;
    if (auto* start = dynamic_cast<GDocumentStart*>(command))
        session_ = start->session();
    resetJob();
    const GObject* state = command->state();
    // alternateMedia is tested first and wins when both settings are 1. symmetricMargins_ is set
    // only here; mode 1 never reads it.
    if (pagefilter::hasValue(state, SettingKey::alternateMedia, 1)) {
        mode_ = scaleIntoMargins;
        symmetricMargins_ = 1;
        activate();
    } else if (pagefilter::hasValue(state, SettingKey::centredMedia, 1)) {
        mode_ = physicalMediumOnly;
        activate();
    } else {
        deactivate();
    }
}

void GEmulateMarginsFilter::emulatePage(GCommand* pageStart)
{
    const GMedia* medium = pagefilter::mediumAt(pageStart->state(), SettingKey::medium);
    if (medium == nullptr) {
        // Nothing to look up: the page and its drawing stay as they are.
        transform_ = GTransformAttribute();
        return;
    }
    if (!computeTransform(GMedia(*medium)))
        return;
    GObject* state = pageStart->takeState();
    // The medium pointer found above may refer to the object deleted here, so the steps below use
    // the copies in sourceMedium_ and physicalMedium_ instead.
    delete state->removeByKey(SettingKey::medium);
    auto* physical = new GMedia(physicalMedium_);
    // The copy carries whatever key its source had; under this one, look-ups for the page's medium
    // find it.
    physical->setKey(SettingKey::medium);
    state->append(physical);
    pagefilter::replacePageTransform(*state, sourceMedium_,
                                     mode_ == scaleIntoMargins ? &transform_ : nullptr);
    pageStart->setState(state);
}

GMedia* GEmulateMarginsFilter::findPhysicalMedium(const GMedia& m) const
{
    const GMediaPool* list = session_ != nullptr ? session_->standardMediaList() : nullptr;
    if (list == nullptr)
        return nullptr;
    // A standard size takes the list's description as it stands. A custom size keeps its own
    // dimensions and borrows only the margins, from the template with the same orientation and
    // resolution.
    if (m.sizeCode() < firstCustomSizeCode) {
        const GMedia* found =
            list->findBySizeCode(m.sizeCode(), m.orientation(), m.xResolution(), m.yResolution());
        return found != nullptr ? new GMedia(*found) : nullptr;
    }
    const GMedia* tpl =
        list->findBySizeCode(customTemplateSizeCode, m.orientation(), m.xResolution(), m.yResolution());
    if (tpl == nullptr)
        return nullptr;
    // Subtracts the template's unprintable width and height from the custom size. If the template
    // is 5000 wide with 4800 printable, a custom width of 3000 gets 2800. With the template's
    // origin kept as well, all four margins match the template's.
    const GPoint printable(m.size().x() + tpl->printableSize().x() - tpl->size().x(),
                           m.size().y() + tpl->printableSize().y() - tpl->size().y());
    return new GMedia(m.name().data(), m.size(), printable, tpl->printableOrigin(), m.orientation(),
                      m.sizeCode(), m.xResolution(), m.yResolution(), m.key(), m.auxValue(),
                      m.auxName().data(), m.mediaTypeName().data());
}

bool GEmulateMarginsFilter::computeTransform(const GMedia& m)
{
    // Consecutive pages on the same medium reuse the stored result; unusable_ makes a repeated
    // call give the same answer as the first.
    if (m.equalTo(&sourceMedium_))
        return !unusable_;
    sourceMedium_ = m;
    unusable_ = false;
    GMedia* found = findPhysicalMedium(m);
    // With no description to go by, the page's own medium serves as the physical one at scale 1.
    // This still counts as success, so emulatePage carries on.
    if (found == nullptr) {
        physicalMedium_ = m;
        transform_ = GTransformAttribute(0, GPoint(0, 0), GScaleFactors(1.0f, 1.0f));
        return true;
    }
    physicalMedium_ = *found;
    delete found;
    // The transform is not computed because neither dispatch nor emulatePage uses it in this mode.
    if (mode_ == physicalMediumOnly)
        return true;

    const GMedia& s = sourceMedium_;
    const GMedia& p = physicalMedium_;
    std::int32_t left = p.printableOrigin().x();
    std::int32_t top = p.printableOrigin().y();
    // The far margins are what remains after the origin and the printable area: 5000 wide, 4800
    // printable and origin 80 leave 120 on the right. If symmetry is asked for, both sides then
    // become 120, the larger one, so neither real margin is overrun.
    std::int32_t right = p.size().x() - p.printableSize().x() - p.printableOrigin().x();
    std::int32_t bottom = p.size().y() - p.printableSize().y() - p.printableOrigin().y();
    if (symmetricMargins_ == 1) {
        left = right = std::max(left, right);
        top = bottom = std::max(top, bottom);
    }
    const std::int32_t wS = s.size().x(), hS = s.size().y();
    const std::int32_t xS = s.printableOrigin().x(), yS = s.printableOrigin().y();
    // The space is the source page's size less the physical medium's margins, not the physical
    // medium's printable size.
    const std::int32_t availableWidth = wS - right - left;
    const std::int32_t availableHeight = hS - bottom - top;
    // The page size and origin cancel out, which leaves the source's printable width and height.
    const std::int32_t sourceWidth = wS - xS - (wS - s.printableSize().x() - xS);
    const std::int32_t sourceHeight = hS - yS - (hS - s.printableSize().y() - yS);
    if (sourceWidth == 0 || sourceHeight == 0) {
        // No printable area to scale from: the page keeps its own medium.
        physicalMedium_ = m;
        transform_ = GTransformAttribute();
        unusable_ = true;
        return false;
    }
    float k = 0.0f;
    std::int32_t x = 0, y = 0;
    // Damaged margins can push the products past 32 bits.
    if (static_cast<std::int64_t>(availableWidth) * sourceHeight >
        static_cast<std::int64_t>(availableHeight) * sourceWidth) {
        k = static_cast<float>(availableHeight) / static_cast<float>(sourceHeight);
        const float rest = 1.0f - k;
        // The first value puts the scaled printable area at the left margin, the second centres
        // the whole scaled page; the larger one wins, so the content never starts left of the
        // margin.
        x = std::max(left - rounded(xS, k), (truncatedLength(static_cast<double>(rest) * wS) + 1) >> 1);
        y = top - rounded(yS, k);
    } else {
        k = static_cast<float>(availableWidth) / static_cast<float>(sourceWidth);
        const float rest = 1.0f - k;
        x = left - rounded(xS, k);
        // A fully printable 5000 x 7000 page with margins of 100 has 4800 x 6800 available, so k
        // is 0.96. x is 100; y is the larger of 100 and half of the 280 left over, which is 140.
        y = std::max(top - rounded(yS, k), (truncatedLength(static_cast<double>(rest) * hS) + 1) >> 1);
    }
    transform_ = GTransformAttribute(0, GPoint(x, y), GScaleFactors(k, k));
    return true;
}
