#pragma once
// The query provider of the maker's network agent, registered by the module
// under "QVPELORIX 1.0" while it is loaded. It asks for the installed
// options of a printer (capability 0x10000). The agent is another program:
// the two share the printer's data values and one registered window
// message, sent to the agent's window of class "qvpelorix".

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
    /// Registers the request message and finds the agent's window; 1 when both are there.
    int connect() const;
    /// Sends the request message (wParam 3) with `lParam`, connecting when
    /// needed; 1 when the agent answered 0.
    int signal(std::intptr_t lParam) const;
    /// Writes every descriptor with data as a binary value of the agent's
    /// machine key; 0 when the key cannot be opened or a write fails.
    int publishAgentObjects() const;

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

    // Found on first use and kept.
    mutable void* window_ = nullptr;
    mutable std::uint32_t message_ = 0;
    GAttributeComposite descriptors_;
    GAttributeComposite extra_;
};
