/*
 * Opens a job's output channel: the platform factory makes it when there is a render session,
 * otherwise it is a file channel on the output name. The stored form is written and read in the
 * same order, base part first.
 */
#include "GSpoolerProvider.h"

#include "GFileChannel.h"
#include "GOSFactory.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GSpoolerProvider)

GSpoolerProvider::GSpoolerProvider() noexcept = default;

GSpoolerProvider::GSpoolerProvider(const GSpoolerProvider&) noexcept : GOutputProvider() {}

GSpoolerProvider::~GSpoolerProvider() = default;

GOutputChannel* GSpoolerProvider::openChannel(GRenderSession* session, const RWCString&, std::uint32_t flags,
                                              const RWWString& outputName)
{
    if (session) {
        GOSFactory* platform = GOSFactory::instance();
        return platform ? platform->createOutputChannel(session, outputName, flags) : nullptr;
    }
    return new GFileChannel(outputName);
}

std::uint32_t GSpoolerProvider::capabilities() const
{
    return 3;
}

int GSpoolerProvider::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GOutputProvider::equalTo(other) ? 1 : 0;
}

std::uint32_t GSpoolerProvider::binaryStoreSize() const
{
    // The 4 bytes are the version word that saveParts writes after the base part, so the two must
    // change together.
    return GOutputProvider::binaryStoreSize() + 4;
}

template <typename Out> void GSpoolerProvider::saveParts(Out& out) const
{
    GOutputProvider::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GSpoolerProvider::restoreParts(In& in)
{
    GOutputProvider::restoreGuts(in);
    if (restoreRefused())
        return;
    // The word is read although its value is unused, so that the stream stands behind this object
    // afterwards.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GSpoolerProvider)
