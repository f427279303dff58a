#pragma once
// Reading helpers shared by the attribute classes' restore code, so one
// template body serves virtual streams and RWFiles alike. Each read reports
// whether the input is still sound; after a failure the value is untouched.

#include "GAttribute.h"
#include "GClassIds.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWvistream.h"

#include <cstddef>
#include <cstdint>

namespace attrio {

template <typename T> bool read(RWvistream& s, T& value)
{
    T v{};
    s >> v;
    if (!s.good())
        return false;
    value = v;
    return true;
}

template <typename T> bool read(RWFile& f, T& value)
{
    T v{};
    if (!f.Read(v) || f.Error())
        return false;
    value = v;
    return true;
}

inline bool good(const RWvistream& s)
{
    return s.good();
}

inline bool good(const RWFile& f)
{
    return !f.Error();
}

/// Marks the input failed: damaged data that must not be read on.
inline void fail(RWvistream& s)
{
    s.setFail();
}

inline void fail(RWFile& f)
{
    f.SetError();
}

/// Bounds a count read from the input by what the input can still hold.
inline bool countFits(RWvistream& s, std::uint32_t count, std::uint32_t minBinaryBytesEach)
{
    return s.checkCount(count, minBinaryBytesEach) != 0;
}

inline bool countFits(RWFile& f, std::uint32_t count, std::uint32_t minBinaryBytesEach)
{
    return f.checkCount(count, minBinaryBytesEach) != 0;
}

/// Reads one child record for a holder that keeps only attributes, and
/// only those `keep` accepts. A null record, damaged input, an object that
/// is no attribute and one `keep` refuses all give null; such an object is
/// let go with GObject::dropRestored (deleted unless a counted holder has
/// it; a later reference to it restores as null). A reference to an object
/// that a counted holder already has comes back shared, as
/// GObject::restoreChild does.
template <typename In, typename Keep> GAttribute* restoreAttribute(In& in, Keep keep)
{
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* object = GObject::restoreChild(in, GObject::Holding::counted);
    if (!object)
        return nullptr;
    auto* attribute = kindCast<GAttribute>(object, GClassId::GAttribute);
    if (attribute && keep(attribute))
        return attribute;
    GObject::dropRestored(in, mark, object);
    return nullptr;
}

} // namespace attrio
