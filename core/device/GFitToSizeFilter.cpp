/*
 * Places the pages of a job on one target medium by editing commands as they pass through
 * dispatch. A document start resets the working fields, copies the target medium and fit mode out
 * of the state and switches the filter on or off. A page start whose medium differs gets a
 * transform, kept in transform_ and composed into the commands that follow. pageScale runs the
 * same calculation without storing it, and relies on the session, target and mode that
 * startDocument left behind.
 */
#include "GFitToSizeFilter.h"

#include "GDocumentStart.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"

#include <algorithm>

GOBJECT_DEFINE(GFitToSizeFilter)

using pagefilter::FilterSide;

namespace {

// A length times the scale, truncated toward zero. The product of a 16-bit
// length and a float is exact in double precision.
std::int32_t scaled(std::int32_t length, float k)
{
    return pagefilter::truncatedLength(static_cast<double>(length) * static_cast<double>(k));
}

} // namespace

GFitToSizeFilter::GFitToSizeFilter() = default;

GFitToSizeFilter::GFitToSizeFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   const std::uint32_t& key)
    : GPeripheral(name, defaultState, configuration, key, 0, 6, 2)
{
}

GFitToSizeFilter::~GFitToSizeFilter() = default;

// ---- Stored form ---------------------------------------------------------------------

std::uint32_t GFitToSizeFilter::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 4 is the version word; the terms mirror what saveParts writes, so a change there needs
    // the same change here.
    return GPeripheral::binaryStoreSize() + 4 + targetMedium_.recursiveStoreSize();
}

template <typename Out> void GFitToSizeFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
    targetMedium_.recursiveSaveOn(out);
}

template <typename In> void GFitToSizeFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Read into the embedded medium: a record of another class fails the input.
    if (RWCollectable::recursiveRestoreFrom(in, &targetMedium_) != &targetMedium_) {
        gstored::fail(in);
        targetMedium_ = GMedia();
    }
    // These two are worked out anew for each job and are not in the stored form, so a restore sets
    // them back to defaults.
    transform_ = GTransformAttribute();
    sourceMedium_ = GMedia();
}

GSTORED_FORM_DEFINE(GFitToSizeFilter)

void GFitToSizeFilter::clearEmbeddedSerials()
{
    GPeripheral::clearEmbeddedSerials();
    transform_.clearSerials();
    sourceMedium_.clearSerials();
    targetMedium_.clearSerials();
}

// ---- Peripheral ------------------------------------------------------------------------

void GFitToSizeFilter::mergeState(GAttribute*) {}

void GFitToSizeFilter::applyStateChanges(const std::uint32_t&) {}

int GFitToSizeFilter::canReportPageScale() const
{
    return 1;
}

std::uint32_t GFitToSizeFilter::effectFlags() const
{
    return scaleToFit_ != 0 ? scalingEffect : 0;
}

// Edits the command in place and returns the same reference; an empty reference passes straight
// through. Page starts skip composeCommand because fitPage puts the transform into their state
// itself.
GCommandRef GFitToSizeFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    switch (visited->isA()) {
    case GClassId::GDocumentStart:
        startDocument(visited);
        break;
    case GClassId::GPageStart:
        fitPage(visited);
        break;
    default:
        composeCommand(visited);
        break;
    }
    return command;
}

GScaleFactors GFitToSizeFilter::pageScale(GAttributeComposite* documentSettings,
                                          GAttributeComposite* pageState, std::uint32_t, std::uint32_t* word)
{
    if (word != nullptr && *word == pageScaleAnswered)
        return GScaleFactors(0.0f, 0.0f);
    const GMedia* target = pagefilter::mediumAt(documentSettings, SettingKey::fitTargetMedium);
    const GMedia* page = pagefilter::mediumAt(pageState, SettingKey::medium);
    if (!pagefilter::hasValue(documentSettings, SettingKey::outputPaperSwitch, 1) || target == nullptr ||
        page == nullptr)
        return GScaleFactors(1.0f, 1.0f);
    // Works on a copy so the settings keep their medium, and gives it the page medium's key so
    // that the comparison does not turn on the key.
    GMedia rekeyed(*target);
    rekeyed.setKey(SettingKey::medium);
    if (page->equalTo(&rekeyed))
        return GScaleFactors(1.0f, 1.0f);
    const std::unique_ptr<GMedia> turned = pagefilter::turnedToPage(session_, targetMedium_, pageState);
    GScaleFactors scale;
    computeTransform(*turned, *page).scale(scale);
    return scale;
}

void GFitToSizeFilter::startDocument(GCommand* command)
{
    transform_ = GTransformAttribute();
    sourceMedium_ = GMedia();
    targetMedium_ = GMedia();
    session_ = nullptr;
    if (auto* start = dynamic_cast<GDocumentStart*>(command))
        session_ = start->session();
    // The state is detached from the command while it is edited and has to go back through
    // setState below.
    GObject* state = command->takeState();
    const GMedia* target = pagefilter::mediumAt(state, SettingKey::fitTargetMedium);
    if (pagefilter::hasValue(state, SettingKey::outputPaperSwitch, 1) && target != nullptr) {
        targetMedium_ = *target;
        targetMedium_.setKey(SettingKey::medium);
        // The old medium goes first, so that the state does not hold two under one key; deleting
        // null is harmless when there was none.
        delete state->removeByKey(SettingKey::medium);
        state->append(new GMedia(targetMedium_));
        const GValueAttribute* mode = pagefilter::valueAt(state, SettingKey::fitMode);
        scaleToFit_ = mode != nullptr ? mode->value() : 0;
        activate();
    } else {
        deactivate();
    }
    if (state != nullptr)
        command->setState(state);
}

void GFitToSizeFilter::fitPage(GCommand* command)
{
    const GMedia* medium = pagefilter::mediumAt(command->state(), SettingKey::medium);
    if (medium == nullptr)
        return;
    // Copied because the pointer leads into the command's state, which is taken and changed
    // further down.
    sourceMedium_ = *medium;
    if (sourceMedium_.equalTo(&targetMedium_))
        return;
    // The turned copy belongs to this function until release hands it to the state, so an early
    // return frees it. targetMedium_ itself stays unturned for the next page.
    std::unique_ptr<GMedia> turned = pagefilter::turnedToPage(session_, targetMedium_, command->state());
    bool ok = true;
    GTransformAttribute fit = computeTransform(*turned, sourceMedium_, &ok);
    if (!ok) {
        // Nothing to scale from: the page prints as it is.
        transform_ = GTransformAttribute();
        return;
    }
    transform_ = fit;
    GObject* state = command->takeState();
    state->append(turned.release());
    pagefilter::replacePageTransform(*state, sourceMedium_, &transform_);
    command->setState(state);
}

void GFitToSizeFilter::composeCommand(GCommand* command)
{
    pagefilter::composeIntoCommand(command, transform_, FilterSide::outer);
}

GTransformAttribute GFitToSizeFilter::computeTransform(const GMedia& target, const GMedia& source,
                                                       bool* ok) const
{
    const std::int32_t wT = target.size().x(), hT = target.size().y();
    const std::int32_t xT = target.printableOrigin().x(), yT = target.printableOrigin().y();
    const std::int32_t pwT = target.printableSize().x(), phT = target.printableSize().y();
    const std::int32_t wS = source.size().x(), hS = source.size().y();
    const std::int32_t xS = source.printableOrigin().x(), yS = source.printableOrigin().y();
    const std::int32_t pwS = source.printableSize().x(), phS = source.printableSize().y();
    if (ok != nullptr)
        *ok = true;

    if (scaleToFit_ == 0) {
        // Centres sheet on sheet, then corrects for the two printable origins. With widths 2000
        // and 1000 and origins 50 (target) and 30 (source), x = 500 - 50 + 30 = 480.
        const GPoint origin((wT - wS) / 2 - xT + xS, (hT - hS) / 2 - yT + yS);
        return GTransformAttribute(0, origin, GScaleFactors(1.0f, 1.0f));
    }
    // Both are divisors below; centring needs neither and has already returned.
    if (pwS == 0 || phS == 0) {
        if (ok != nullptr)
            *ok = false;
        return GTransformAttribute();
    }
    float k = 0.0f;
    std::int32_t x = 0, y = 0;
    // Compares pwT / pwS with phT / phS without dividing; the smaller ratio becomes the scale, so
    // the page fits both ways. For a target area of 1000 x 600 and a source area of 400 x 400,
    // 400000 > 240000 holds and the height decides: k = 600 / 400 = 1.5. Equal ratios go to the
    // else branch.
    if (pwT * phS > phT * pwS) {
        k = static_cast<float>(phT) / static_cast<float>(phS);
        const std::int32_t cx = (wT - scaled(wS, k)) >> 1;
        const std::int32_t dx = pwT - scaled(pwS, k);
        // Taking the smaller offset keeps centring from pushing the right edge out of the target's
        // printable area. With sheet widths 1100 and 500, both origins 50 and the areas above, cx
        // = 175, dx = 400 and x = 50 - 75 + 175 = 150.
        x = xT - scaled(xS, k) + std::min(cx, dx);
        y = yT - scaled(yS, k);
    } else {
        k = static_cast<float>(pwT) / static_cast<float>(pwS);
        x = xT - scaled(xS, k);
        const std::int32_t cy = (hT - scaled(hS, k)) >> 1;
        const std::int32_t dy = phT - scaled(phS, k);
        y = std::min(cy, dy) - scaled(yS, k) + yT;
    }
    return GTransformAttribute(0, GPoint(x, y), GScaleFactors(k, k));
}
