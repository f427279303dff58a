#pragma once
// Pieces shared by the stored forms and levels of trays, bins and
// paper-handling devices (not installed; used by their sources only).

#include "GDisplayString.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"

#include <cstdint>

namespace paperhandling {

inline bool good(RWvistream& s)
{
    return s.good();
}
inline bool good(RWFile& f)
{
    return f.isValid() && !f.Error();
}

/// Reads a display string record into `into` itself, so that a later
/// reference to it in the same restore reaches a live object. A nil
/// record leaves it as it was; a record of another class fails the input.
template <typename In> bool restoreDisplayString(In& in, GDisplayString& into)
{
    RWCollectable::recursiveRestoreFrom(in, &into);
    return good(in);
}

/// The level that setLevel stores, or false when the value is refused: a
/// sheet count must lie below the capacity; a percentage needs a positive
/// capacity and a value of 0 to 100.
inline bool levelFor(std::int32_t capacity, std::int32_t value, std::int32_t percent, std::int32_t& level)
{
    if (percent == 0) {
        if (value >= capacity)
            return false;
        level = value;
        return true;
    }
    if (capacity <= 0 || value > 100 || value < 0)
        return false;
    // The product in 64 bits: a large capacity times 100 overflows 32.
    level = static_cast<std::int32_t>(std::int64_t{capacity} * value / 100);
    return true;
}

} // namespace paperhandling
