#pragma once
// Reading helpers shared by the attribute classes' restore code, so one
// template body serves virtual streams and RWFiles alike. Each read reports
// whether the input is still sound; after a failure the value is untouched.

#include "GAttribute.h"
#include "RWFile.h"
#include "RWReadTable.h"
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

/// The number of objects the restore in progress has read so far.
template <typename In> std::size_t objectsRead(const In& in)
{
    const RWReadTable* table = in.readTable();
    return table ? table->entries.size() : 0;
}

/// Forgets the objects read since `mark` (see objectsRead), so that a later
/// reference to one of them restores as null instead of reaching an object
/// that is about to be deleted.
template <typename In> void forgetObjectsSince(const In& in, std::size_t mark)
{
    RWReadTable* table = in.readTable();
    if (!table)
        return;
    for (std::size_t i = mark; i < table->entries.size(); ++i)
        table->entries[i].object = nullptr;
}

/// Reads one child record for a holder that keeps only attributes, and
/// only those `keep` accepts. A null record, damaged input, an object that
/// is no attribute and one `keep` refuses all give null; such an object is
/// let go without disturbing the rest of the restore (it is deleted when no
/// one else holds it, and a later reference to it restores as null). A
/// reference to an object that a counted holder already has comes back
/// shared, as GObject::restoreChild does.
template <typename In, typename Keep> GAttribute* restoreAttribute(In& in, Keep keep)
{
    std::size_t mark = objectsRead(in);
    GObject* object = GObject::restoreChild(in, GObject::Holding::counted);
    if (!object)
        return nullptr;
    auto* attribute = dynamic_cast<GAttribute*>(object);
    if (attribute && keep(attribute))
        return attribute;
    if (object->references() == 0) {
        // Read just now or copied for us: nobody else holds it. Objects read
        // inside its record are only reachable through it, so they go too.
        forgetObjectsSince(in, mark);
        delete object;
    }
    return nullptr;
}

} // namespace attrio
