#pragma once
// The base of query objects: one request to an outside agent on behalf of
// one printer, created by a query provider (GOutputProvider::createQuery)
// for a driver instance. The requester runs the query and owns it. Not
// persistable; the concrete queries live in the host modules.

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GConfiguration;
class GDriverInstance;
class GOutputProvider;

class GProviderQuery {
public:
    /// Keeps the two pointers (not owned) and a copy of `text`; both result
    /// texts start empty.
    GProviderQuery(GOutputProvider* provider, GDriverInstance* instance, const RWWString& text);
    virtual ~GProviderQuery();
    GProviderQuery(const GProviderQuery&) = delete;
    GProviderQuery& operator=(const GProviderQuery&) = delete;

    /// 1 when the query has an answer worth using (for the agent's query:
    /// its second result text is not empty), else 0.
    virtual int test() const = 0;
    /// The result texts the concrete query fills.
    virtual RWCString& firstText() { return firstText_; }
    virtual RWCString& secondText() { return secondText_; }
    /// Runs the query on `configuration` (owned by the caller) with `flag`;
    /// returns a 16-bit result code, 0 for success.
    virtual std::uint16_t run(GConfiguration* configuration, std::uint32_t flag) = 0;

    /// The provider that created the query and the driver instance it is for.
    GOutputProvider* provider() const noexcept { return provider_; }
    GDriverInstance* instance() const noexcept { return instance_; }
    /// The requester's text: the printer's port name when a driver instance asks.
    const RWWString& text() const noexcept { return text_; }

private:
    GOutputProvider* provider_;
    GDriverInstance* instance_;
    RWWString text_;
    RWCString firstText_;
    RWCString secondText_;
};
