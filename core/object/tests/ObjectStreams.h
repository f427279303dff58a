#pragma once
// Store and restore helpers over memory streams in each of the three
// virtual-stream formats, for the object tests.

#include "GoldenBytes.h"
#include "RWCollectable.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWeostream.h"
#include "RWpistream.h"
#include "RWpostream.h"

#include <memory>
#include <sstream>
#include <string>

namespace objtest {

/// The bytes of one polymorphic record of `obj` (null allowed) in `format`;
/// the endian-neutral form is big-endian, so it differs from the binary one.
inline std::string storeRecord(const RWCollectable* obj, RWStreamFormat format)
{
    std::ostringstream os;
    std::unique_ptr<RWvostream> s;
    switch (format) {
    case RWStreamFormat::portable:
        s = std::make_unique<RWpostream>(os);
        break;
    case RWStreamFormat::binary:
        s = std::make_unique<RWbostream>(os);
        break;
    case RWStreamFormat::endianNeutral:
        s = std::make_unique<RWeostream>(os, RWeostream::BigEndian);
        break;
    }
    *s << obj;
    s->flush();
    EXPECT_TRUE(s->good());
    return os.str();
}

inline std::unique_ptr<RWvistream> openInput(std::istream& is, RWStreamFormat format)
{
    switch (format) {
    case RWStreamFormat::portable:
        return std::make_unique<RWpistream>(is);
    case RWStreamFormat::binary:
        return std::make_unique<RWbistream>(is);
    case RWStreamFormat::endianNeutral:
        return std::make_unique<RWeistream>(is);
    }
    return nullptr;
}

/// Restores one record written by storeRecord; the caller owns the result.
/// `ok` tells whether the stream was still good afterwards.
inline RWCollectable* restoreRecord(const std::string& bytes, RWStreamFormat format, bool* ok = nullptr)
{
    std::istringstream is(bytes);
    std::unique_ptr<RWvistream> s = openInput(is, format);
    RWCollectable* obj = nullptr;
    *s >> obj;
    if (ok)
        *ok = s->good();
    return obj;
}

inline std::string storeBinary(const RWCollectable* obj)
{
    return storeRecord(obj, RWStreamFormat::binary);
}

/// Bytes from a list of little-endian fields, for hand-built inputs.
struct LeBytes {
    std::string out;
    LeBytes& u16(std::uint16_t v)
    {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    LeBytes& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    LeBytes& raw(const std::string& bytes)
    {
        out += bytes;
        return *this;
    }
    /// A new-object record header followed by `body`.
    LeBytes& object(RWClassID id, const std::string& body)
    {
        return u16(1).u16(id).u32(static_cast<std::uint32_t>(body.size())).raw(body);
    }
    LeBytes& nil() { return u16(0).u32(0); }
    LeBytes& reference(std::uint32_t number) { return u16(2).u32(number); }
    /// The GObject part: version, key, serial.
    LeBytes& objectPart(std::uint32_t version, std::uint32_t key, std::uint32_t serial)
    {
        return u32(version).u32(key).u32(serial);
    }
};

} // namespace objtest
