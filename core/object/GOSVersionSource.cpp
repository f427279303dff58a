/*
 * Holds the process-wide choice of version source, falling back to a fixed built-in one while none
 * is installed. The release store pairs with the acquire load, so a thread that picks up a source
 * also sees its setup.
 */
#include "GOSVersionSource.h"

#include <atomic>

namespace {

class StandardSource final : public GOSVersionSource {
public:
    int versionEx(std::uint32_t, VersionAnswer& answer) override
    {
        answer = {2, 4, 0, 1381};
        return 1;
    }
    // Low byte 4 and second byte 0 give 4.0; the clear top bit means NT.
    std::uint32_t simpleVersion() override { return (1381u << 16) | 0x0004u; }
    int productOptions(RWWString& productType, int& suiteReadable) override
    {
        productType = RWWString(u"WinNT");
        suiteReadable = 0;
        return 1;
    }
};

constinit std::atomic<GOSVersionSource*> installed{nullptr};

} // namespace

GOSVersionSource::~GOSVersionSource() = default;

GOSVersionSource& GOSVersionSource::standard() noexcept
{
    static StandardSource source;
    return source;
}

GOSVersionSource& GOSVersionSource::current() noexcept
{
    GOSVersionSource* source = installed.load(std::memory_order_acquire);
    return source ? *source : standard();
}

void GOSVersionSource::install(GOSVersionSource* source) noexcept
{
    installed.store(source, std::memory_order_release);
}
