#pragma once
// Where GOSVersion::query learns what system it runs on: the answers of the
// platform's version calls and of the machine's product-options key. The
// process has one current source; the standard one describes the system the
// driver was written for, and tests install their own.

#include "RWWString.h"

#include <cstdint>

class GOSVersionSource {
public:
    /// The answer of the extended version call.
    struct VersionAnswer {
        std::uint32_t platformId = 0;   ///< 0 Win32s, 1 Windows 95 family, 2 NT
        std::uint32_t majorVersion = 0; ///< major version number
        std::uint32_t minorVersion = 0; ///< minor version number
        std::uint32_t buildNumber = 0;  ///< build number (only its low 16 bits are used)
    };

    virtual ~GOSVersionSource();

    /// The extended version call with a version structure of `structureSize`
    /// bytes (276, or 552 on the retry). Returns 1 and fills `answer`, or 0.
    virtual int versionEx(std::uint32_t structureSize, VersionAnswer& answer) = 0;
    /// The simple version call: the major version in the lowest byte, the
    /// minor version in the second byte, the top bit set outside NT.
    virtual std::uint32_t simpleVersion() = 0;
    /// Reads the machine's product options. Returns 0 when the key cannot be
    /// opened or its "ProductType" value cannot be read; otherwise stores the
    /// product type and whether a "ProductSuite" value could be read, and
    /// returns 1.
    virtual int productOptions(RWWString& productType, int& suiteReadable) = 0;

    /// The source GOSVersion::query uses; never null. Safe from any thread.
    static GOSVersionSource& current() noexcept;
    /// Makes `source` current (not owned; it must outlive its use); null
    /// restores the standard source. Test-only outside the platform layer.
    static void install(GOSVersionSource* source) noexcept;
    /// The standard source: Windows NT 4.0, build 1381, product type
    /// "WinNT" without a product suite.
    static GOSVersionSource& standard() noexcept;
};
