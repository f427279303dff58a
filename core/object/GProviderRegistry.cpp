/*
 * Keeps named providers in two lists and walks them to open channels, create queries or count
 * support. A walk copies the list under the lock, then marks each registration as in use for the
 * length of its call. Removal takes the entries out, sets the removed flag and waits for the
 * marked calls to end. The lock, the call counts and the per-thread call list must change together
 * for that wait to be right.
 */
#include "GProviderRegistry.h"

#include "GOutputProvider.h"

#include <algorithm>

namespace {

// The masks split the 32 bits without overlap: capabilities 0x00010001 have a bit in each half, so
// that provider enters both lists.
constexpr std::uint32_t outputBits = 0x0000FFFFu;
constexpr std::uint32_t queryBits = 0xFFFF0000u;

// The registrations the current thread is calling into, innermost last, so
// that an unregister from inside a callback does not wait for itself.
thread_local std::vector<const void*> callsOfThisThread;

// Counts repeats, because nested walks can enter the same registration more than once on one
// thread.
std::uint32_t heldByThisThread(const void* registration)
{
    return static_cast<std::uint32_t>(
        std::count(callsOfThisThread.begin(), callsOfThisThread.end(), registration));
}

} // namespace

// One call in flight into a registration: counted while it lasts, so that
// unregisterProvider can wait for it.
class GProviderRegistry::Call {
public:
    // Entered only when the registration is still registered.
    static bool enter(const GProviderRegistry& registry, Registration& r)
    {
        // The flag test and the count share one lock hold: either unregisterProvider sees this
        // call counted, or this call sees the flag and stays out.
        std::lock_guard guard(registry.lock_);
        if (r.removed)
            return false;
        callsOfThisThread.push_back(&r); // first: it may throw
        ++r.calls;
        return true;
    }
    // Does not count by itself. It must follow a successful enter, whose increment the destructor
    // undoes.
    Call(const GProviderRegistry& registry, Registration& r) : registry_(registry), r_(r) {}
    ~Call()
    {
        {
            std::lock_guard guard(registry_.lock_);
            --r_.calls;
            // Searches from the innermost call outwards. erase needs a forward iterator, and
            // next(it).base() is the one for the element that it refers to.
            auto it = std::find(callsOfThisThread.rbegin(), callsOfThisThread.rend(), &r_);
            if (it != callsOfThisThread.rend())
                callsOfThisThread.erase(std::next(it).base());
        }
        // Wakes all waiters, since threads may be waiting for different registrations and each
        // checks its own count.
        registry_.callEnded_.notify_all();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    const GProviderRegistry& registry_;
    Registration& r_;
};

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
    return list.find([&name](Entry* e) { return e->registration->name == name; });
}

std::vector<std::shared_ptr<GProviderRegistry::Registration>>
GProviderRegistry::snapshot(const RWTIsvSlist<Entry>& list) const
{
    std::lock_guard guard(lock_);
    std::vector<std::shared_ptr<Registration>> out;
    for (Entry* e : list)
        out.push_back(e->registration);
    return out;
}

template <typename Visit> void GProviderRegistry::visitEach(const RWTIsvSlist<Entry>& list, Visit visit) const
{
    // The snapshot keeps each registration alive; whether it is still
    // registered is asked again just before its call.
    for (const std::shared_ptr<Registration>& r : snapshot(list)) {
        if (!Call::enter(*this, *r))
            continue;
        // Being a local object, it ends the count on an early return or an exception too.
        Call call(*this, *r);
        if (visit(*r))
            return;
    }
}

int GProviderRegistry::registerProvider(GOutputProvider* provider, const RWCString& name, std::uint32_t)
{
    if (!provider)
        return 1;
    // Asked before the lock is taken: the provider may use the registry.
    const std::uint32_t caps = provider->capabilities();
    // The name check and both inserts stay under one lock hold, so two threads cannot enter the
    // same name.
    std::lock_guard guard(lock_);
    if (findIn(outputs_, name) || findIn(queries_, name))
        return 1;
    // Both lists share this one object, so a single count and flag cover calls made through
    // either.
    auto registration = std::make_shared<Registration>(name, provider);
    if (caps & outputBits)
        outputs_.append(new Entry(registration));
    if (caps & queryBits)
        queries_.append(new Entry(registration));
    return 0;
}

int GProviderRegistry::unregisterProvider(const RWCString& name)
{
    std::unique_lock guard(lock_);
    std::vector<std::shared_ptr<Registration>> gone;
    for (RWTIsvSlist<Entry>* list : {&outputs_, &queries_}) {
        // The entry is deleted at the end of each pass; the copy in gone keeps the registration
        // alive for the wait.
        std::unique_ptr<Entry> e(list->remove([&name](Entry* x) { return x->registration->name == name; }));
        if (e) {
            e->registration->removed = true;
            gone.push_back(e->registration);
        }
    }
    // The wait releases the lock, which ending calls need to lower the count. With two calls in
    // flight, one of them this thread's own, it ends when the count falls to 1.
    for (const std::shared_ptr<Registration>& r : gone)
        callEnded_.wait(guard, [&r] { return r->calls <= heldByThisThread(r.get()); });
    return 0;
}

GOutputChannel* GProviderRegistry::openChannel(GRenderSession* session, const RWWString& outputName,
                                               std::uint32_t flags)
{
    GOutputChannel* channel = nullptr;
    visitEach(outputs_, [&](Registration& r) {
        // Every requested bit must be present: flags 0x3 against capabilities 0x1 leave 0x1 and
        // skip the provider, while flags 0 match any provider.
        if ((r.provider->capabilities() & flags) == flags)
            channel = r.provider->openChannel(session, r.name, flags, outputName);
        return channel != nullptr;
    });
    return channel;
}

GProviderQuery* GProviderRegistry::createQuery(GDriverInstance* instance, const RWWString& text,
                                               std::uint32_t flags)
{
    GProviderQuery* query = nullptr;
    visitEach(queries_, [&](Registration& r) {
        if ((r.provider->capabilities() & flags) == flags)
            query = r.provider->createQuery(instance, r.name, flags, text);
        return query != nullptr;
    });
    return query;
}

int GProviderRegistry::countSupporting(std::uint32_t flags) const
{
    int count = 0;
    auto countOne = [&](Registration& r) {
        count += r.provider->supports(flags) ? 1 : 0;
        // False keeps the walk going to the end of the list.
        return false;
    };
    if (flags & outputBits)
        visitEach(outputs_, countOne);
    if (flags & queryBits)
        visitEach(queries_, countOne);
    return count;
}

GOutputProvider* GProviderRegistry::findProvider(const RWCString& name) const
{
    // The lock covers only the search. The result is not counted as a call, so unregisterProvider
    // does not wait for its users, and the caller must know that the provider stays registered.
    std::lock_guard guard(lock_);
    if (Entry* e = findIn(outputs_, name))
        return e->registration->provider;
    if (Entry* e = findIn(queries_, name))
        return e->registration->provider;
    return nullptr;
}
