#pragma once
// A value record of the running operating system: a platform kind code,
// the version (major number in the high 16 bits, minor in the low 16) and
// the build (two 16-bit halves). Not persistable.
//
// Kind codes and their platform families (platformFamily):
//   1 -> 1;  2, 3, 4 (Win32s) -> 2;  5 (Windows 95 family) -> 3;
//   6 (NT workstation), 7 (NT server), 8, 10 (NT with a product suite) -> 4;
//   9 -> 6;  any other kind -> 0.

#include <cstdint>

class GOSVersionSource;

class GOSVersion {
public:
    /// Kind, version and build 0 (family 0).
    GOSVersion() noexcept = default;
    /// The three values as they are.
    GOSVersion(std::int32_t kind, std::uint32_t version, std::uint32_t build) noexcept;
    /// version = major * 65536 + minor, build = buildHigh * 65536 + buildLow;
    /// each part is cut to its low 16 bits.
    GOSVersion(std::int32_t kind, std::uint32_t major, std::uint32_t minor, std::uint32_t buildHigh,
               std::uint32_t buildLow) noexcept;
    GOSVersion(const GOSVersion&) noexcept = default;
    GOSVersion& operator=(const GOSVersion&) noexcept = default;

    /// Equal when kind, version and build are all equal.
    friend bool operator==(const GOSVersion&, const GOSVersion&) noexcept = default;
    /// Lexicographic on (kind as signed, version, build as unsigned).
    friend bool operator<(const GOSVersion& a, const GOSVersion& b) noexcept;
    friend bool operator<=(const GOSVersion& a, const GOSVersion& b) noexcept { return !(b < a); }
    friend bool operator>(const GOSVersion& a, const GOSVersion& b) noexcept { return b < a; }
    friend bool operator>=(const GOSVersion& a, const GOSVersion& b) noexcept { return !(a < b); }

    /// 1 when the kind equals `kind`, else 0.
    int isKind(const std::int32_t& kind) const noexcept { return kind_ == kind ? 1 : 0; }
    /// 1 when both records have the same platform family, else 0.
    int isSameFamily(const GOSVersion& other) const noexcept;

    std::int32_t kind() const noexcept { return kind_; }
    std::uint32_t version() const noexcept { return version_; }
    std::uint32_t build() const noexcept { return build_; }
    std::uint16_t majorVersion() const noexcept { return static_cast<std::uint16_t>(version_ >> 16); }
    std::uint16_t minorVersion() const noexcept { return static_cast<std::uint16_t>(version_ & 0xFFFF); }
    std::uint16_t buildHigh() const noexcept { return static_cast<std::uint16_t>(build_ >> 16); }
    std::uint16_t buildLow() const noexcept { return static_cast<std::uint16_t>(build_ & 0xFFFF); }

    /// The family of the kind (table above).
    int platformFamily() const noexcept { return familyOf(kind_); }
    static int familyOf(std::int32_t kind) noexcept;

    /// Fills the record from GOSVersionSource::current(). Returns 1, or 0
    /// when the system could not be classified; the record is then unchanged.
    int query();
    /// The same from the given source.
    int query(GOSVersionSource& source);

private:
    std::int32_t kind_ = 0;
    std::uint32_t version_ = 0;
    std::uint32_t build_ = 0;
};
