#pragma once
// The process-wide registry of output providers. A host module registers
// its provider under a name when it loads and removes it by name when it
// unloads; the registry never owns or deletes a provider.
//
// Two lists keep registration order: the output list holds providers with
// any of the low 16 capability bits, the query list those with any of the
// high 16 bits (a provider with both is in both, under one name). A name
// occurs at most once in the registry; names are compared byte for byte.
//
// The lists are guarded by a lock of their own, since host modules load
// and unload on other threads than the jobs that look providers up.
// Providers are asked outside the lock, so a provider may call back into
// the registry (register, unregister, look up), itself included. Each
// registration counts the calls in flight on it; unregisterProvider waits
// for them to end, so once it returns no lookup reaches the provider and
// the module may delete it. Calls the unregistering thread is itself inside
// (a provider removing itself from its own callback) are not waited for.
// Two providers that unregister each other from callbacks running at the
// same time on two threads wait for each other: do not do that.

#include "RWCString.h"
#include "RWIsvSlink.h"
#include "RWTIsvSlist.h"
#include "RWWString.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class GDriverInstance;
class GOutputChannel;
class GOutputProvider;
class GProviderQuery;
class GRenderSession;

class GProviderRegistry {
public:
    /// The registry of the process, created empty on first use.
    static GProviderRegistry& instance();

    /// An empty registry. The process uses instance(); tests may build their own.
    GProviderRegistry();
    /// Frees every entry with its name copy; deletes no provider.
    ~GProviderRegistry();
    GProviderRegistry(const GProviderRegistry&) = delete;
    GProviderRegistry& operator=(const GProviderRegistry&) = delete;

    /// Enters `provider` (not owned) under a copy of `name` in the output
    /// list when its capabilities have any low 16 bit, and in the query list
    /// when they have any high 16 bit; a provider with capabilities 0 is
    /// entered nowhere. Returns 0, or 1 when the name is already registered
    /// or the provider is null (nothing changes). `reserved` is not used.
    int registerProvider(GOutputProvider* provider, const RWCString& name, std::uint32_t reserved = 0);
    /// Removes the first entry with the name from each list, then waits
    /// until no call into that provider made by another thread is in
    /// flight; afterwards no lookup reaches it. The provider is not
    /// deleted. Always returns 0.
    int unregisterProvider(const RWCString& name);

    /// Asks, in registration order, every output provider whose capabilities
    /// include all of `flags` to open a channel; the first non-null channel
    /// is returned (owned by the caller), else null.
    GOutputChannel* openChannel(GRenderSession* session, const RWWString& outputName, std::uint32_t flags);
    /// The same walk over the query list with createQuery.
    GProviderQuery* createQuery(GDriverInstance* instance, const RWWString& text, std::uint32_t flags);
    /// The number of providers that support `flags`: output providers are
    /// counted when `flags` has any low 16 bit, query providers when it has
    /// any high 16 bit (each asked with the whole value), so a provider in
    /// both lists can count twice. 0 for flags 0.
    int countSupporting(std::uint32_t flags) const;
    /// The provider registered under `name` (output list first), or null.
    GOutputProvider* findProvider(const RWCString& name) const;

private:
    // One provider under one name, shared by its entries in both lists and
    // by the lookups walking it. `calls` and `removed` are guarded by lock_.
    struct Registration {
        Registration(const RWCString& n, GOutputProvider* p) : name(n), provider(p) {}
        RWCString name;
        GOutputProvider* provider;
        std::uint32_t calls = 0;
        bool removed = false;
    };
    struct Entry : RWIsvSlink {
        explicit Entry(std::shared_ptr<Registration> r) : registration(std::move(r)) {}
        std::shared_ptr<Registration> registration;
    };
    class Call;
    static Entry* findIn(const RWTIsvSlist<Entry>& list, const RWCString& name);
    std::vector<std::shared_ptr<Registration>> snapshot(const RWTIsvSlist<Entry>& list) const;
    // Calls `visit` with each registration of the list that is still
    // registered when its turn comes, in order, outside the lock and
    // counted as a call in flight, until `visit` returns true.
    template <typename Visit> void visitEach(const RWTIsvSlist<Entry>& list, Visit visit) const;

    mutable std::mutex lock_;
    mutable std::condition_variable callEnded_;
    RWTIsvSlist<Entry> outputs_;
    RWTIsvSlist<Entry> queries_;
};
