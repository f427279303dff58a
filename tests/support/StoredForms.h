#pragma once
// Store and restore of polymorphic records for tests: over memory streams
// in the three virtual-stream formats and over RWFile, plus a builder of
// hand-made little-endian input for golden and damaged stored forms.

#include "GoldenBytes.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWStreamFormat.h"
#include "RWbistream.h"
#include "RWbostream.h"
#include "RWeistream.h"
#include "RWeostream.h"
#include "RWpistream.h"
#include "RWpostream.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace drvtest {

struct StreamFormat {
    const char* name;
    RWStreamFormat format;
};

inline const StreamFormat allStreamFormats[] = {
    {"portable", RWStreamFormat::portable},
    {"binary", RWStreamFormat::binary},
    {"endian-neutral", RWStreamFormat::endianNeutral},
};

inline std::unique_ptr<RWvostream> openOutput(std::ostream& os, RWStreamFormat format)
{
    switch (format) {
    case RWStreamFormat::portable:
        return std::make_unique<RWpostream>(os);
    case RWStreamFormat::binary:
        return std::make_unique<RWbostream>(os);
    case RWStreamFormat::endianNeutral:
        return std::make_unique<RWeostream>(os, RWeostream::BigEndian);
    }
    return nullptr;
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

/// The bytes of one polymorphic record of `object` (null allowed).
inline std::string storeRecord(const RWCollectable* object, RWStreamFormat format = RWStreamFormat::binary)
{
    std::ostringstream os;
    std::unique_ptr<RWvostream> s = openOutput(os, format);
    *s << object;
    s->flush();
    EXPECT_TRUE(s->good());
    return os.str();
}

/// Restores one record through the factory; `ok` tells whether the stream
/// stayed good. The caller owns the result.
inline RWCollectable* restoreRecord(const std::string& bytes, RWStreamFormat format = RWStreamFormat::binary,
                                    bool* ok = nullptr)
{
    std::istringstream is(bytes);
    std::unique_ptr<RWvistream> s = openInput(is, format);
    RWCollectable* object = nullptr;
    *s >> object;
    if (ok)
        *ok = s->good();
    return object;
}

/// Restores one record into an existing object of the record's class.
inline bool restoreInto(const std::string& bytes, RWCollectable& into,
                        RWStreamFormat format = RWStreamFormat::binary)
{
    std::istringstream is(bytes);
    std::unique_ptr<RWvistream> s = openInput(is, format);
    *s >> into;
    return s->good();
}

/// Stores one record of `object` at the start of a new RWFile at `path`
/// and returns the file's bytes.
inline std::string storeRecordInFile(const RWCollectable* object, const std::string& path)
{
    {
        RWFile f(path.c_str(), "wb+");
        EXPECT_TRUE(f.isValid());
        f << object;
        EXPECT_FALSE(f.Error());
    }
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Restores one record from the start of the RWFile at `path`.
inline RWCollectable* restoreRecordFromFile(const std::string& path, bool* ok = nullptr)
{
    RWFile f(path.c_str(), "rb");
    RWCollectable* object = nullptr;
    f >> object;
    if (ok)
        *ok = !f.Error();
    return object;
}

/// Checks that binaryStoreSize(), asked outside any store, and
/// recursiveStoreSize() count exactly what a store of `object` writes: the
/// record in the binary stream, in the endian-neutral stream past its
/// header, and in an RWFile at `path` (removed afterwards). The portable
/// form is text of its own length; its records must restore to an object
/// that measures the same.
inline void expectStoreSizesExact(const RWCollectable& object, const std::string& path)
{
    const std::uint32_t body = object.binaryStoreSize();
    const std::uint32_t record = RWCollectable::objectHeaderSize + body;
    EXPECT_EQ(object.recursiveStoreSize(), record);
    EXPECT_EQ(storeRecord(&object, RWStreamFormat::binary).size(), record);
    EXPECT_EQ(storeRecord(&object, RWStreamFormat::endianNeutral).size(), RWeostream::headerSize + record);
    EXPECT_EQ(storeRecordInFile(&object, path).size(), record);
    std::filesystem::remove(path);
    bool ok = false;
    std::unique_ptr<RWCollectable> back(
        restoreRecord(storeRecord(&object, RWStreamFormat::portable), RWStreamFormat::portable, &ok));
    EXPECT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->binaryStoreSize(), body);
    EXPECT_EQ(back->recursiveStoreSize(), record);
}

/// Little-endian fields, for hand-made stored forms.
struct LeBytes {
    std::string out;
    LeBytes& u8(std::uint8_t v)
    {
        out.push_back(static_cast<char>(v));
        return *this;
    }
    LeBytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    LeBytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    LeBytes& raw(const std::string& bytes)
    {
        out += bytes;
        return *this;
    }
    /// A wide string's stored form: u32 length, then the UTF-16 units.
    LeBytes& wide(const std::u16string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s)
            u16(static_cast<std::uint16_t>(c));
        return *this;
    }
    /// A narrow string's stored form: u32 length, then the bytes.
    LeBytes& narrow(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())).raw(s); }
    /// A new-object record header followed by `body`, which holds `inner`
    /// object records (what a reader that skips the record numbers past).
    LeBytes& object(std::uint16_t id, const std::string& body, std::uint32_t inner = 0)
    {
        return u16(1).u16(id).u32(static_cast<std::uint32_t>(body.size())).u32(inner).raw(body);
    }
    LeBytes& nil() { return u16(0).u32(0); }
    LeBytes& reference(std::uint32_t number) { return u16(2).u32(number); }
    /// The GObject part: version, key, serial.
    LeBytes& objectPart(std::uint32_t version, std::uint32_t key, std::uint32_t serial)
    {
        return u32(version).u32(key).u32(serial);
    }
    /// The GObject part with version 1.
    LeBytes& objectPart(std::uint32_t key, std::uint32_t serial) { return objectPart(1, key, serial); }
    /// The GObject part (version 1) and the GAttribute part (version 1).
    LeBytes& attributePart(std::uint32_t key, std::uint32_t serial, std::uint32_t changed)
    {
        return objectPart(key, serial).u32(1).u32(changed);
    }
    /// A composite's own part: version, then the child count.
    LeBytes& compositePart(std::uint32_t version, std::uint32_t count) { return u32(version).u32(count); }
};

} // namespace drvtest
