#pragma once
// The stored form the string classes share: u32 length in units, then the
// units, each written as a `Stored` value (char for RWCString, u16 for the
// UTF-16 units of RWWString). One template for virtual streams and RWFile.

#include "RWByteOrder.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace rwdetail {

/// The longest text whose binary stored form (4 + units) still has a size
/// that fits a u32.
template <typename Stored>
inline constexpr std::size_t maxStoredUnits = (std::numeric_limits<std::uint32_t>::max() - 4) /
                                              sizeof(Stored);

// The two kinds of output and input, told apart once.
inline void failOutput(RWvostream& s)
{
    s.setFail();
}
inline void failOutput(RWFile& f)
{
    f.SetError();
}
template <typename Stored> void putUnits(RWvostream& s, const Stored* p, std::uint32_t n)
{
    s << n;
    // An empty array would still be a (blank) value in the portable form.
    if (n)
        s.put(p, n);
}
template <typename Stored> void putUnits(RWFile& f, const Stored* p, std::uint32_t n)
{
    if (f.Write(n) && n)
        (void)f.Write(p, n);
}
inline bool getLength(RWvistream& s, std::uint32_t& n)
{
    s >> n;
    return s.good();
}
inline bool getLength(RWFile& f, std::uint32_t& n)
{
    return f.Read(n);
}
template <typename Stored> bool getUnits(RWvistream& s, Stored* p, std::size_t n)
{
    s.get(p, n);
    return s.good();
}
template <typename Stored> bool getUnits(RWFile& f, Stored* p, std::size_t n)
{
    return f.Read(p, n);
}

/// Writes `text` (a std::basic_string) as `Stored` units. Text too long for
/// the stored length fails the output and writes nothing.
template <typename Stored, typename Out, typename Text> void saveText(Out& out, const Text& text)
{
    if (text.size() > maxStoredUnits<Stored>) {
        failOutput(out);
        return;
    }
    const auto n = rwbytes::clampTo<std::uint32_t>(text.size());
    if constexpr (std::is_same_v<Stored, typename Text::value_type>) {
        putUnits(out, text.data(), n);
    } else {
        std::vector<Stored> units(text.begin(), text.end());
        putUnits(out, units.data(), n);
    }
}

/// Reads text saved by saveText into `text`. The length is checked against
/// what the input can still hold before anything is allocated; on any
/// failure `text` is left empty and the input failed.
template <typename Stored, typename In, typename Text> void restoreText(In& in, Text& text)
{
    text.clear();
    std::uint32_t len = 0;
    if (!getLength(in, len) || !in.checkCount(len, sizeof(Stored)) || len == 0)
        return;
    if constexpr (std::is_same_v<Stored, typename Text::value_type>) {
        Text units(len, typename Text::value_type{});
        if (getUnits(in, units.data(), len))
            text = std::move(units);
    } else {
        std::vector<Stored> units(len);
        if (getUnits(in, units.data(), len))
            text.assign(units.begin(), units.end());
    }
}

} // namespace rwdetail
