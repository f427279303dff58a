#pragma once
// Field helpers for stored forms, so that a class writes its fields and
// reads them back with one template for virtual streams and RWFiles alike.
// Reads report whether the source is still good; after the first failure
// the source stays failed (both kinds keep a sticky error).

#include "RWCString.h"
#include "RWFile.h"
#include "RWWString.h"
#include "RWvistream.h"
#include "RWvostream.h"

#include <cstddef>
#include <cstdint>

namespace gstored {

/// Writes one fixed-width value.
template <typename T> void put(RWvostream& s, T v)
{
    s << v;
}
template <typename T> void put(RWFile& f, T v)
{
    f.Write(v);
}
inline void put(RWvostream& s, const RWCString& v)
{
    v.saveOn(s);
}
inline void put(RWFile& f, const RWCString& v)
{
    v.saveOn(f);
}
inline void put(RWvostream& s, const RWWString& v)
{
    v.saveOn(s);
}
inline void put(RWFile& f, const RWWString& v)
{
    v.saveOn(f);
}
/// Writes `n` raw bytes (nothing for 0).
inline void putBytes(RWvostream& s, const std::uint8_t* p, std::size_t n)
{
    if (n)
        s.put(p, n);
}
inline void putBytes(RWFile& f, const std::uint8_t* p, std::size_t n)
{
    if (n)
        f.Write(p, n);
}

inline bool good(RWvistream& s)
{
    return s.good();
}
inline bool good(RWFile& f)
{
    return f.isValid() && !f.Error();
}
inline void fail(RWvistream& s)
{
    s.setFail();
}
inline void fail(RWFile& f)
{
    f.SetError();
}

/// Reads one fixed-width value; false once the source has failed.
template <typename T> bool get(RWvistream& s, T& v)
{
    s >> v;
    return s.good();
}
template <typename T> bool get(RWFile& f, T& v)
{
    f.Read(v);
    return good(f);
}
inline bool get(RWvistream& s, RWCString& v)
{
    v.restoreFrom(s);
    return s.good();
}
inline bool get(RWFile& f, RWCString& v)
{
    v.restoreFrom(f);
    return good(f);
}
inline bool get(RWvistream& s, RWWString& v)
{
    v.restoreFrom(s);
    return s.good();
}
inline bool get(RWFile& f, RWWString& v)
{
    v.restoreFrom(f);
    return good(f);
}
/// Reads `n` raw bytes written by putBytes.
inline bool getBytes(RWvistream& s, std::uint8_t* p, std::size_t n)
{
    if (n)
        s.get(p, n);
    return s.good();
}
inline bool getBytes(RWFile& f, std::uint8_t* p, std::size_t n)
{
    if (n)
        f.Read(p, n);
    return good(f);
}

/// True when `count` items of at least `minBytesEach` bytes (binary form)
/// can still be in the source; otherwise the source is marked failed.
inline bool fits(RWvistream& s, std::uint64_t count, std::uint32_t minBytesEach)
{
    return s.checkCount(count, minBytesEach) != 0;
}
inline bool fits(RWFile& f, std::uint64_t count, std::uint32_t minBytesEach)
{
    return f.checkCount(count, minBytesEach) != 0;
}

} // namespace gstored
