#include "GOSVersion.h"

#include "GOSVersionSource.h"
#include "RWWString.h"

#include <tuple>

namespace {

constexpr std::int32_t kindWin32s = 4;
constexpr std::int32_t kindWindows95 = 5;
constexpr std::int32_t kindNtWorkstation = 6;
constexpr std::int32_t kindNtServer = 7;
constexpr std::int32_t kindNtSuite = 10;

// The "ProductType" value is read into a buffer of this many bytes; a
// longer value (with its terminator) cannot be read.
constexpr std::size_t productTypeBufferBytes = 128;

// The kind of an extended version answer, or 0 for an unknown platform.
// An NT major version other than 4 counts as 10, as in the simple query;
// the product options decide the final NT kind anyway.
std::int32_t kindOf(const GOSVersionSource::VersionAnswer& a)
{
    switch (a.platformId) {
    case 0:
        return kindWin32s;
    case 1:
        return kindWindows95;
    case 2:
        return a.majorVersion == 4 ? kindNtWorkstation : kindNtSuite;
    default:
        return 0;
    }
}

} // namespace

GOSVersion::GOSVersion(std::int32_t kind, std::uint32_t version, std::uint32_t build) noexcept
    : kind_(kind), version_(version), build_(build)
{
}

GOSVersion::GOSVersion(std::int32_t kind, std::uint32_t major, std::uint32_t minor, std::uint32_t buildHigh,
                       std::uint32_t buildLow) noexcept
    : kind_(kind), version_(((major & 0xFFFF) << 16) | (minor & 0xFFFF)),
      build_(((buildHigh & 0xFFFF) << 16) | (buildLow & 0xFFFF))
{
}

bool operator<(const GOSVersion& a, const GOSVersion& b) noexcept
{
    return std::tie(a.kind_, a.version_, a.build_) < std::tie(b.kind_, b.version_, b.build_);
}

int GOSVersion::isSameFamily(const GOSVersion& other) const noexcept
{
    return platformFamily() == other.platformFamily() ? 1 : 0;
}

int GOSVersion::familyOf(std::int32_t kind) noexcept
{
    switch (kind) {
    case 1:
        return 1;
    case 2:
    case 3:
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
    case 7:
    case 8:
    case 10:
        return 4;
    case 9:
        return 6;
    default:
        return 0;
    }
}

int GOSVersion::query()
{
    return query(GOSVersionSource::current());
}

int GOSVersion::query(GOSVersionSource& source)
{
    std::int32_t kind = 0;
    std::uint32_t version = 0;
    std::uint32_t build = 0;

    // The extended call first, then with the larger structure, then the
    // simple call. An unknown platform in the first answer fails at once.
    GOSVersionSource::VersionAnswer answer;
    bool known = false;
    if (source.versionEx(276, answer)) {
        kind = kindOf(answer);
        if (kind == 0)
            return 0;
        known = true;
    } else if (source.versionEx(552, answer)) {
        kind = kindOf(answer);
        known = kind != 0;
    }
    if (known) {
        version = ((answer.majorVersion & 0xFFFF) << 16) | (answer.minorVersion & 0xFFFF);
        build = answer.buildNumber & 0xFFFF;
    } else {
        std::uint32_t simple = source.simpleVersion();
        std::uint32_t major = simple & 0xFF;
        std::uint32_t minor = (simple >> 8) & 0xFF;
        version = (major << 16) | minor;
        build = 0;
        if (simple & 0x80000000u)
            kind = major == 3 ? kindWin32s : kindWindows95;
        else
            kind = major == 4 ? kindNtWorkstation : kindNtSuite;
    }

    // On NT the product options decide the kind.
    if (kind == kindNtWorkstation || kind == kindNtSuite) {
        RWWString productType;
        int suiteReadable = 0;
        if (!source.productOptions(productType, suiteReadable))
            return 0;
        if (2 * (productType.length() + 1) > productTypeBufferBytes)
            return 0;
        if (productType.compareTo(u"Winnt", RWWString::ignoreCase) != 0)
            kind = kindNtServer;
        else
            kind = suiteReadable ? kindNtSuite : kindNtWorkstation;
    }

    kind_ = kind;
    version_ = version;
    build_ = build;
    return 1;
}
