#pragma once
// The output provider that opens a job's channel: the channel the platform
// makes for the job's render session, or a file channel on the output name
// when the job is played without a session. The core never registers it
// itself; the host module that prints constructs it and registers it with
// the provider registry under a name of its choosing.
//
// Stored form: the GOutputProvider part, then u32 version (1), read and not
// checked.

#include "GClassRegistration.h"
#include "GOutputProvider.h"

#include <cstdint>

class GSpoolerProvider : public GOutputProvider {
    GOBJECT_DECLARE(GSpoolerProvider)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, a fresh serial.
    GSpoolerProvider() noexcept;
    /// Takes nothing from `other`: key 0 and a serial of its own.
    GSpoolerProvider(const GSpoolerProvider& other) noexcept;
    ~GSpoolerProvider() override;

    /// With a session: the platform's createOutputChannel(session,
    /// outputName, flags), null included (also null without a platform).
    /// Without one: a new GFileChannel whose target is `outputName` as it
    /// is; its file is created only by startJob. `providerName` is not used.
    /// The caller owns the channel.
    GOutputChannel* openChannel(GRenderSession* session, const RWCString& providerName, std::uint32_t flags,
                                const RWWString& outputName) override;
    /// 3.
    std::uint32_t capabilities() const override;
    /// 1 for the same object; otherwise 1 when `other` is a GSpoolerProvider
    /// with an equal key, else 0.
    int equalTo(const GObject* other) const override;

    /// GOutputProvider's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
};
