/*
 * Puts a blank cover page at the end of a job by watching the commands that pass through dispatch.
 * The document start settles the mode, the cover source and duplex, and switches the filter on or
 * off for the whole job. Each page start then raises the page count and replaces the kept page
 * state, and the document end is exchanged for a composite built from both. The kept state is
 * shared with its page and copied only when the cover is built. It is let go at the next document
 * start, at an abort and once the cover exists.
 */
#include "GBackCoverFilter.h"

#include "GCommandComposite.h"
#include "GDocumentStart.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"

GOBJECT_DEFINE(GBackCoverFilter)

GBackCoverFilter::GBackCoverFilter() : GPeripheral(0u) {}

GBackCoverFilter::GBackCoverFilter(const std::uint32_t& key) : GPeripheral(key) {}

// The job fields are not copied but take their initial values, so a copy made in mid-job has no
// page state and mode 0.
GBackCoverFilter::GBackCoverFilter(const GBackCoverFilter& other) : GPeripheral(other) {}

GBackCoverFilter::~GBackCoverFilter() = default;

std::uint32_t GBackCoverFilter::binaryStoreSize() const
{
    // The 4 bytes are the version word that saveParts writes after the peripheral's part; the two
    // must change together.
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GBackCoverFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GBackCoverFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (restoreRefused())
        return;
    // The word has no effect on the filter but must be taken from the stream, or the next object
    // would be read 4 bytes too early.
    std::uint32_t ignored = 0;
    gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GBackCoverFilter)

int GBackCoverFilter::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other != nullptr && other->isA() == isA() && GPeripheral::equalTo(other) ? 1 : 0;
}

void GBackCoverFilter::mergeState(GAttribute*) {}

void GBackCoverFilter::applyStateChanges(const std::uint32_t&) {}

int GBackCoverFilter::canReportPageScale() const
{
    return 1;
}

GScaleFactors GBackCoverFilter::pageScale(GAttributeComposite*, GAttributeComposite*, std::uint32_t,
                                          std::uint32_t*)
{
    return GScaleFactors(1.0f, 1.0f);
}

std::uint32_t GBackCoverFilter::effectFlags() const
{
    return 0;
}

GCommandRef GBackCoverFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    // This comes before the active check because the visit is what activates the filter: an
    // inactive one would otherwise stay so for good.
    if (visited->isA() == GClassId::GDocumentStart) {
        static_cast<void>(visited->accept(this));
        return command;
    }
    if (!isActive())
        return command;
    switch (visited->isA()) {
    case GClassId::GPageStart:
        pageStarted(visited);
        return command;
    case GClassId::GDocumentEnd:
        return coverCommands(command);
    case GClassId::GJobAbort:
        // The filter stays active, but with no state kept a document end that still arrives passes
        // through without a cover.
        lastPageState_ = GCountedPtr();
        return command;
    default:
        return command;
    }
}

std::int16_t GBackCoverFilter::visitDocumentStart(GDocumentStart* command)
{
    GPeripheral::visitDocumentStart(command);
    lastPageState_ = GCountedPtr();
    const GObject* state = command != nullptr ? command->state() : nullptr;
    if (state == nullptr) {
        deactivate();
        return 0;
    }
    const GValueAttribute* mode = pagefilter::valueAt(state, SettingKey::backCover);
    mode_ = mode != nullptr ? mode->value() : 0;
    // Cleared for each job, so that a source found in an earlier one cannot reach this cover.
    coverSourceKnown_ = false;
    if (mode_ == 2) {
        if (const GValueAttribute* source = pagefilter::valueAt(state, SettingKey::backCoverSource)) {
            coverSource_ = source->value();
            coverSourceKnown_ = true;
        } else {
            // Mode 2 has nothing to feed the cover from without its source key, so it turns into
            // mode 0 and the filter is switched off below.
            mode_ = 0;
        }
    }
    if (mode_ == 1 || mode_ == 2) {
        const GValueAttribute* duplex = pagefilter::valueAt(state, SettingKey::duplex);
        duplex_ = duplex != nullptr ? duplex->value() : 0;
        recordedSizeCode_ = 0;
        pageCount_ = 0;
        activate();
    } else {
        deactivate();
    }
    return 0;
}

void GBackCoverFilter::pageStarted(GCommand* pageStart)
{
    ++pageCount_;
    lastPageState_ = GCountedPtr(pageStart->state());
    // Mode 1 takes its source from the first page alone; later pages fed from elsewhere do not
    // change it.
    if (pageCount_ == 1 && mode_ == 1) {
        if (const GValueAttribute* source =
                pagefilter::valueAt(pageStart->state(), SettingKey::paperSource)) {
            coverSource_ = source->value();
            coverSourceKnown_ = true;
        }
    }
}

GCommandRef GBackCoverFilter::coverCommands(GCommandRef& documentEnd)
{
    if (!lastPageState_)
        return documentEnd; // no page to follow
    auto* composite = new GCommandComposite;
    // With 3 pages in duplex, the blank becomes page 4 on the back of the second sheet and the
    // cover opens the third. With 4 pages the cover follows at once. Any non-zero duplex value
    // counts.
    if (pageCount_ % 2 == 1 && duplex_ != 0) {
        composite->append(new GPageStart(lastPageState_->deepCopy(), 0));
        composite->append(new GPageEnd(0u));
    }
    // The cover's state is a copy: the last page keeps its own paper source.
    GObject* coverState = lastPageState_->deepCopy();
    if (coverSourceKnown_)
        coverState->append(new GValueAttribute(coverSource_, SettingKey::paperSource));
    composite->append(new GPageStart(coverState, 0));
    composite->append(new GPageEnd(0u));
    // The end goes last so that the added pages still belong to the document.
    composite->append(documentEnd.get());
    lastPageState_ = GCountedPtr();
    return GCommandRef(composite);
}
