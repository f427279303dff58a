/*
 * Gives output providers their shared defaults: factories that return null, a capability test and
 * a stored form that adds one version word to the GObject part. A subclass supplies capabilities,
 * which supports asks on each call.
 */
#include "GOutputProvider.h"

#include "GStoredFields.h"

GOutputProvider::GOutputProvider() noexcept = default;

GOutputProvider::GOutputProvider(const GOutputProvider& other) noexcept = default;

GOutputProvider& GOutputProvider::operator=(const GOutputProvider& other) noexcept = default;

GOutputProvider::~GOutputProvider() = default;

int GOutputProvider::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GOutputProvider, id);
}

int GOutputProvider::equalTo(const GObject* other) const
{
    return GObject::equalTo(other);
}

GProviderQuery* GOutputProvider::createQuery(GDriverInstance*, const RWCString&, std::uint32_t, const RWWString&)
{
    return nullptr;
}

GOutputChannel* GOutputProvider::openChannel(GRenderSession*, const RWCString&, std::uint32_t, const RWWString&)
{
    return nullptr;
}

int GOutputProvider::supports(std::uint32_t flags) const
{
    const std::uint32_t caps = capabilities();
    // The OR must add no bit to caps: with caps 5, flags 4 gives 5 and returns 1, while flags 2
    // gives 7 and returns 0. Flags 0 returns 1.
    return (flags | caps) == caps ? 1 : 0;
}

std::uint32_t GOutputProvider::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 4;
}

template <typename Out> void GOutputProvider::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GOutputProvider::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (restoreRefused())
        return;
    // The word must be consumed so that a subclass starts reading at its own part.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GOutputProvider)
