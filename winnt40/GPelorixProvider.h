#pragma once
// The query provider of the maker's network agent, registered by the module
// under "QVPELORIX 1.0" while it is loaded. It asks for the installed
// options of a printer (capability 0x10000). The agent is reached through a
// window message; until the window services exist nothing connects, so the
// provider supports nothing and creates no query.

#include "GAttributeComposite.h"
#include "GClassRegistration.h"
#include "GOutputProvider.h"

#include <cstdint>

class GPelorixProvider : public GOutputProvider {
    GOBJECT_DECLARE(GPelorixProvider)
public:
    static constexpr std::uint32_t queryCapability = 0x10000;
    static constexpr const char* registeredName = "QVPELORIX 1.0";

    GPelorixProvider();
    GPelorixProvider(const GPelorixProvider& other);
    ~GPelorixProvider() override;

    std::uint32_t capabilities() const override;
    /// 0 unless `flags` is exactly 0x10000; then 1 when the agent is reached.
    int supports(std::uint32_t flags) const override;
    GProviderQuery* createQuery(GDriverInstance* instance, const RWCString& providerName, std::uint32_t flags,
                                const RWWString& text) override;
    /// Finds the agent; 0 while there are no window services.
    int connect() const;

    /// Same class, equal base, handle, message and both composites.
    int equalTo(const GObject* other) const override;
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// A version other than 1 leaves the object as it was.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    const GAttributeComposite& descriptors() const noexcept { return descriptors_; }
    const GAttributeComposite& extra() const noexcept { return extra_; }

private:
    template <typename In> void restoreParts(In& in);
    template <typename Out> void saveParts(Out& out) const;

    void* window_ = nullptr;
    std::uint32_t message_ = 0;
    GAttributeComposite descriptors_;
    GAttributeComposite extra_;
};
