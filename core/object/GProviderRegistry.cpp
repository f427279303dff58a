#include "GProviderRegistry.h"

#include "GOutputProvider.h"

namespace {

constexpr std::uint32_t outputBits = 0x0000FFFFu;
constexpr std::uint32_t queryBits = 0xFFFF0000u;

} // namespace

GProviderRegistry& GProviderRegistry::instance()
{
    static GProviderRegistry registry;
    return registry;
}

GProviderRegistry::GProviderRegistry() = default;

GProviderRegistry::~GProviderRegistry()
{
    outputs_.clearAndDestroy();
    queries_.clearAndDestroy();
}

GProviderRegistry::Entry* GProviderRegistry::findIn(const RWTIsvSlist<Entry>& list, const RWCString& name)
{
    return list.find([&name](Entry* e) { return e->name == name; });
}

std::vector<GProviderRegistry::Candidate> GProviderRegistry::candidates(const RWTIsvSlist<Entry>& list,
                                                                       std::uint32_t flags) const
{
    std::lock_guard guard(lock_);
    std::vector<Candidate> out;
    for (Entry* e : list)
        if ((e->provider->capabilities() & flags) == flags)
            out.push_back({e->provider, e->name});
    return out;
}

int GProviderRegistry::registerProvider(GOutputProvider* provider, const RWCString& name, std::uint32_t)
{
    std::lock_guard guard(lock_);
    if (!provider || findIn(outputs_, name) || findIn(queries_, name))
        return 1;
    const std::uint32_t caps = provider->capabilities();
    if (caps & outputBits)
        outputs_.append(new Entry(name, provider));
    if (caps & queryBits)
        queries_.append(new Entry(name, provider));
    return 0;
}

int GProviderRegistry::unregisterProvider(const RWCString& name)
{
    std::lock_guard guard(lock_);
    delete outputs_.remove([&name](Entry* e) { return e->name == name; });
    delete queries_.remove([&name](Entry* e) { return e->name == name; });
    return 0;
}

GOutputChannel* GProviderRegistry::openChannel(GRenderSession* session, const RWWString& outputName,
                                               std::uint32_t flags)
{
    for (const Candidate& c : candidates(outputs_, flags))
        if (GOutputChannel* channel = c.provider->openChannel(session, c.name, flags, outputName))
            return channel;
    return nullptr;
}

GProviderQuery* GProviderRegistry::createQuery(GDriverInstance* instance, const RWWString& text,
                                               std::uint32_t flags)
{
    for (const Candidate& c : candidates(queries_, flags))
        if (GProviderQuery* query = c.provider->createQuery(instance, c.name, flags, text))
            return query;
    return nullptr;
}

int GProviderRegistry::countSupporting(std::uint32_t flags) const
{
    std::lock_guard guard(lock_);
    int count = 0;
    if (flags & outputBits)
        for (Entry* e : outputs_)
            count += e->provider->supports(flags) ? 1 : 0;
    if (flags & queryBits)
        for (Entry* e : queries_)
            count += e->provider->supports(flags) ? 1 : 0;
    return count;
}

GOutputProvider* GProviderRegistry::findProvider(const RWCString& name) const
{
    std::lock_guard guard(lock_);
    if (Entry* e = findIn(outputs_, name))
        return e->provider;
    if (Entry* e = findIn(queries_, name))
        return e->provider;
    return nullptr;
}
