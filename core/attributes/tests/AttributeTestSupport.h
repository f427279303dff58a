#pragma once
// Helpers shared by the attribute-model tests: a peripheral that records
// the visits it receives, store and restore over memory streams in the
// three virtual-stream formats and over RWFile, and a builder for
// hand-made little-endian input.

#include "GAttribute.h"
#include "GEnumAttribute.h"
#include "GPeripheral.h"
#include "GRangeAttribute.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "GoldenBytes.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWeostream.h"
#include "RWpistream.h"
#include "RWpostream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace attrtest {

/// Records every visit in order and answers with the code set for the
/// visited object (0 unless set).
class RecordingPeripheral : public GPeripheral {
public:
    struct Visit {
        std::string operation;
        const GObject* object;
    };
    std::vector<Visit> visits;
    std::map<const GObject*, std::int16_t> answers;

    std::uint32_t effectFlags() const override { return 0; }

    std::int16_t visitValueAttribute(GValueAttribute* a) override { return note("value", a); }
    std::int16_t visitStringAttribute(GStringAttribute* a) override { return note("string", a); }
    std::int16_t visitEnumAttribute(GEnumAttribute* a) override { return note("enum", a); }
    std::int16_t visitRangeAttribute(GRangeAttribute* a) override { return note("range", a); }
    std::int16_t visitTransformAttribute(GTransformAttribute* a) override { return note("transform", a); }

private:
    std::int16_t note(const char* operation, const GObject* object)
    {
        visits.push_back({operation, object});
        auto it = answers.find(object);
        return it == answers.end() ? std::int16_t{0} : it->second;
    }
};

struct Format {
    const char* name;
    RWStreamFormat format;
};

inline const Format allFormats[] = {
    {"portable", RWStreamFormat::portable},
    {"binary", RWStreamFormat::binary},
    {"endian-neutral", RWStreamFormat::endianNeutral},
};

/// The bytes of one polymorphic record of `obj` (null allowed).
inline std::string storeRecord(const RWCollectable* obj, RWStreamFormat format = RWStreamFormat::binary)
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

/// Restores one attribute record through the exported operator; `ok` tells
/// whether the stream stayed good. The caller owns the result.
inline std::unique_ptr<GAttribute>
restoreAttribute(const std::string& bytes, RWStreamFormat format = RWStreamFormat::binary, bool* ok = nullptr)
{
    std::istringstream is(bytes);
    std::unique_ptr<RWvistream> s = openInput(is, format);
    GAttribute* attribute = nullptr;
    *s >> attribute;
    if (ok)
        *ok = s->good();
    return std::unique_ptr<GAttribute>(attribute);
}

/// Restores a record into an existing object (its restoreGuts runs on it).
inline bool restoreInto(const std::string& bytes, RWCollectable& into)
{
    std::istringstream is(bytes);
    RWbistream s(is);
    s >> into;
    return s.good();
}

/// A file path in a fresh temporary directory.
inline std::string tempFile(const std::string& name)
{
    return drvtest::makeTempDir("attributes") + "/" + name;
}

/// Bytes from little-endian fields, for hand-made input.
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
    /// The GObject part (version 1) and the GAttribute part (version 1).
    LeBytes& attributePart(std::uint32_t key, std::uint32_t serial, std::uint32_t changed)
    {
        return u32(1).u32(key).u32(serial).u32(1).u32(changed);
    }
    /// The composite part after the attribute part.
    LeBytes& compositePart(std::uint32_t version, std::uint32_t count) { return u32(version).u32(count); }
};

} // namespace attrtest
