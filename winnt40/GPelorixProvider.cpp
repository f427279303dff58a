#include "GPelorixProvider.h"

#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

GOBJECT_DEFINE(GPelorixProvider)

GPelorixProvider::GPelorixProvider() = default;

GPelorixProvider::GPelorixProvider(const GPelorixProvider& other)
    : GOutputProvider(other), window_(other.window_), message_(other.message_), descriptors_(other.descriptors_),
      extra_(other.extra_)
{
}

GPelorixProvider::~GPelorixProvider() = default;

std::uint32_t GPelorixProvider::capabilities() const
{
    return queryCapability;
}

int GPelorixProvider::supports(std::uint32_t flags) const
{
    if (flags != queryCapability)
        return 0;
    return (window_ && message_) || connect() ? 1 : 0;
}

GProviderQuery* GPelorixProvider::createQuery(GDriverInstance*, const RWCString&, std::uint32_t, const RWWString&)
{
    return nullptr;
}

int GPelorixProvider::connect() const
{
    return 0;
}

int GPelorixProvider::equalTo(const GObject* other) const
{
    const auto* o = dynamic_cast<const GPelorixProvider*>(other);
    if (!o || o->isA() != isA() || !GOutputProvider::equalTo(other))
        return 0;
    return window_ == o->window_ && message_ == o->message_ && descriptors_.equalTo(&o->descriptors_) &&
                   extra_.equalTo(&o->extra_)
               ? 1
               : 0;
}

std::uint32_t GPelorixProvider::binaryStoreSize() const
{
    return GOutputProvider::binaryStoreSize() + 4 + descriptors_.recursiveStoreSize() +
           extra_.recursiveStoreSize();
}

template <typename Out> void GPelorixProvider::saveParts(Out& out) const
{
    GOutputProvider::saveGuts(out);
    gstored::put(out, std::uint32_t{1});
    out << descriptors_;
    out << extra_;
}

void GPelorixProvider::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GPelorixProvider::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GPelorixProvider::restoreParts(In& in)
{
    GOutputProvider::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t version = 0;
    if (!gstored::get(in, version) || version != 1)
        return;
    window_ = nullptr;
    message_ = 0;
    in >> descriptors_;
    in >> extra_;
}

void GPelorixProvider::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GPelorixProvider::restoreGuts(RWFile& f)
{
    restoreParts(f);
}
