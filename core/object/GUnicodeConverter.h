#pragma once
// The process-wide character-code converter. The platform services make
// it (GOSFactory::createUnicodeConverter) on the first call of instance();
// what the selectors mean is agreed between the platform's converter and
// the font and text code that calls it.

#include <cstdint>

class GUnicodeConverter {
public:
    /// The code `code` of the character set `encoding`, converted (to
    /// Unicode for the fonts' use). The converter decides what an
    /// unknown code gives.
    virtual std::uint16_t convert(std::uint16_t code, std::uint32_t encoding) = 0;
    /// The code `code` converted through the table that `table` selects
    /// (from Unicode into a target character set for the fonts' use).
    virtual std::uint16_t convertByTable(std::uint16_t code, std::uint32_t table) = 0;
    virtual ~GUnicodeConverter();

    /// The names the font and text code uses for the two conversions.
    std::uint16_t toUnicode(std::uint16_t code, std::uint32_t encoding) { return convert(code, encoding); }
    std::uint16_t fromUnicode(std::uint16_t code, std::uint32_t target)
    {
        return convertByTable(code, target);
    }

    /// The process-wide converter, created through the current platform
    /// services on first use; null when there are no platform services or
    /// they make none (every later call then asks again). The pointer is
    /// published atomically, so the lock-free fast path is safe from any
    /// thread. The converter stays owned by the core.
    ///
    /// Creation runs under the converter lock, made through
    /// GOSFactory::ensureLock; a failure to acquire or release it is fatal
    /// (errors 301 and 302, source "unicode").
    static GUnicodeConverter* instance();
    /// Deletes the process-wide converter and the converter lock; the next
    /// instance() creates both again. Runs when the core unloads; tests call
    /// it to start from nothing. No thread may be using the converter.
    static void destroyInstance() noexcept;

protected:
    GUnicodeConverter() = default;
    GUnicodeConverter(const GUnicodeConverter&) = delete;
    GUnicodeConverter& operator=(const GUnicodeConverter&) = delete;
};
