#pragma once
// The base of output providers: objects a host module registers by name in
// the process-wide GProviderRegistry. A provider announces what it can do
// as capability flags: the low 16 bits are output capabilities (it opens
// output channels for jobs), the high 16 bits query capabilities (it
// creates query objects for driver instances).
//
// Abstract and never registered with the class factory: subclasses supply
// isA, newSpecies, copy and capabilities.
//
// Stored form: the GObject part, then u32 version (1), read but not
// checked. Subclasses write their own version word after this part.

#include "GObject.h"
#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GDriverInstance;
class GOutputChannel;
class GProviderQuery;
class GRenderSession;

class GOutputProvider : public GObject {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GOutputProvider; }

    ~GOutputProvider() override;

    /// 1 for 952 and 751 (subclasses add their own ids).
    int isKindOf(RWClassID id) const override;
    /// GObject's: 1 when the keys are equal.
    int equalTo(const GObject* other) const override;

    /// A new query for `instance` about `text` (a printer's port name when a
    /// driver instance asks), owned by the caller; `providerName` is the
    /// name this provider was registered under. The base returns null.
    virtual GProviderQuery* createQuery(GDriverInstance* instance, const RWCString& providerName,
                                        std::uint32_t flags, const RWWString& text);
    /// A new output channel for a job of `session` (null allowed) writing to
    /// `outputName`, owned by the caller. The base returns null.
    virtual GOutputChannel* openChannel(GRenderSession* session, const RWCString& providerName,
                                        std::uint32_t flags, const RWWString& outputName);
    /// The capability flags of this provider.
    virtual std::uint32_t capabilities() const = 0;
    /// 1 when every bit of `flags` is among capabilities(), else 0.
    virtual int supports(std::uint32_t flags) const;

    /// The GObject part + 4.
    std::uint32_t binaryStoreSize() const override;
    /// Reads the GObject part and the version word without checking it
    /// (unless the GObject part was refused).
    GSTORED_FORM

protected:
    /// Key 0, a fresh serial.
    GOutputProvider() noexcept;
    /// Key and serial of the source.
    GOutputProvider(const GOutputProvider& other) noexcept;
    GOutputProvider& operator=(const GOutputProvider& other) noexcept;
};
