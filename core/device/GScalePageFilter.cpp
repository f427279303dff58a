/*
 * Scales a job by composing one uniform scale into the transforms of its commands. dispatch routes
 * each command: the document start sets scale_ and switches the filter on or off, a page start
 * loads that scale into transform_ and is wrapped in a composite, and other commands have
 * transform_ composed into theirs. transform_ is therefore still the identity between the document
 * start and the first page start. pageScale answers queries from the settings it is handed and
 * does not touch this running state.
 */
#include "GScalePageFilter.h"

#include "GCommandComposite.h"
#include "GGraphicBundle.h"
#include "GNullCommand.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"

GOBJECT_DEFINE(GScalePageFilter)

namespace {

// The percentage as a scale, in 32-bit float arithmetic.
float scaleOf(std::int16_t percentage)
{
    // 100 * 0.01f rounds to exactly 1.0f, which the exact comparison in startDocument relies on to
    // recognise an unscaled job; 50 gives 0.5f.
    const float hundredth = 0.01f;
    return static_cast<float>(percentage) * hundredth;
}

} // namespace

GScalePageFilter::GScalePageFilter() = default;

GScalePageFilter::GScalePageFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   const std::uint32_t& key)
    : GPeripheral(name, defaultState, configuration, key, 0, 6, 2)
{
}

GScalePageFilter::~GScalePageFilter() = default;

std::uint32_t GScalePageFilter::binaryStoreSize() const
{
    // Room for the version word that saveParts appends; the scale and transform are not stored.
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GScalePageFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GScalePageFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    transform_ = GTransformAttribute();
    scale_ = 1.0f;
}

GSTORED_FORM_DEFINE(GScalePageFilter)

void GScalePageFilter::clearEmbeddedSerials()
{
    GPeripheral::clearEmbeddedSerials();
    transform_.clearSerials();
}

// The scale used by dispatch comes from the document start's state alone, so states merged in
// between have no effect on it.
void GScalePageFilter::mergeState(GAttribute*) {}

void GScalePageFilter::applyStateChanges(const std::uint32_t&) {}

int GScalePageFilter::canReportPageScale() const
{
    return 1;
}

GScaleFactors GScalePageFilter::pageScale(GAttributeComposite* documentSettings, GAttributeComposite*,
                                          std::uint32_t, std::uint32_t* word)
{
    // The word is optional and only read here. The page state and page number play no part, so the
    // answer is the same for every page of a document.
    if (word != nullptr && *word == pageScaleAnswered)
        return GScaleFactors(0.0f, 0.0f);
    if (const GValueAttribute* p = pagefilter::valueAt(documentSettings, SettingKey::scalePercent)) {
        const float s = scaleOf(p->value());
        return GScaleFactors(s, s);
    }
    return GScaleFactors(1.0f, 1.0f);
}

std::uint32_t GScalePageFilter::effectFlags() const
{
    return scaling_ == 1 ? scalingEffect : 0;
}

GCommandRef GScalePageFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    switch (visited->isA()) {
    case GClassId::GDocumentStart:
        startDocument(visited);
        return command;
    case GClassId::GPageStart:
        return GCommandRef(scalePage(visited));
    default:
        composeCommand(visited);
        return command;
    }
}

void GScalePageFilter::startDocument(GCommand* command)
{
    // Reset before the lookup, so a job without a percentage does not inherit the scale of the job
    // before it.
    transform_ = GTransformAttribute();
    scale_ = 1.0f;
    if (const GValueAttribute* p = pagefilter::valueAt(command->state(), SettingKey::scalePercent))
        scale_ = scaleOf(p->value());
    if (scale_ != 1.0f) {
        scaling_ = 1;
        activate();
    } else {
        deactivate();
    }
}

GCommand* GScalePageFilter::scalePage(GCommand* pageStart)
{
    transform_.setScale(GScaleFactors(scale_, scale_));
    // Starts as the bare scale, which is what the bundle below carries unless the page's state has
    // a transform of its own to compose with.
    GTransformAttribute pageTransform(transform_);
    if (pageStart->state() != nullptr) {
        // The state is taken off the page start while it is changed and must be put back below, or
        // the page would lose its settings.
        GObject* state = pageStart->takeState();
        if (const GTransformAttribute* own =
                pagefilter::composeIntoState(*state, transform_, pagefilter::FilterSide::inner))
            pageTransform = *own;
        else
            state->append(new GTransformAttribute(transform_));
        pageStart->setState(state);
    }
    pageStart->ownData();
    auto* bundle = new GGraphicBundle(SettingKey::graphicState);
    bundle->append(new GTransformAttribute(pageTransform));
    auto* composite = new GCommandComposite;
    // The page start goes first, so the page has begun before the null command delivers its
    // transform.
    composite->append(pageStart);
    composite->append(new GNullCommand(bundle, 0));
    return composite;
}

void GScalePageFilter::composeCommand(GCommand* command)
{
    // Composes on the same side as scalePage does, so page and contents combine with the scale in
    // the same order.
    pagefilter::composeIntoCommand(command, transform_, pagefilter::FilterSide::inner);
}
