#include "RWCollectable.h"

#include "RWByteOrder.h"
#include "RWFactory.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"
#include "RWvistream.h"
#include "RWvostream.h"
#include "RWxmsg.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace {

enum : std::uint16_t { tagNil = 0, tagObject = 1, tagReference = 2 };

// Adapters give the record code one view of streams and files.
struct StreamOut {
    RWvostream& s;
    bool ok() const { return s.good(); }
    void fail() { s.setFail(); }
    RWStoreTable* table() const { return s.storeTable(); }
    void setTable(RWStoreTable* t) { s.setStoreTable(t); }
    void tagged(std::uint16_t tag, std::uint32_t value) { s << tag << value; }
    void head(std::uint16_t id) { s << static_cast<std::uint16_t>(tagObject) << id; }
    // The body is captured first, so its encoded length and the count of
    // objects inside it can precede it.
    void body(const RWCollectable& obj, const RWStoreTable& table)
    {
        const std::uint32_t before = table.written();
        s.beginCapture();
        obj.saveGuts(s);
        std::string bytes = s.endCapture();
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
            s.setFail();
            return;
        }
        s << rwbytes::clampTo<std::uint32_t>(bytes.size()) << (table.written() - before);
        s.putEncoded(bytes);
    }
};

struct FileOut {
    RWFile& f;
    bool ok() const { return !f.Error(); }
    void fail() { f.SetError(); }
    RWStoreTable* table() const { return f.storeTable(); }
    void setTable(RWStoreTable* t) { f.setStoreTable(t); }
    // A null or reference record in one write: the u32's little-endian
    // bytes are those of its low half, then its high half.
    void tagged(std::uint16_t tag, std::uint32_t value)
    {
        const std::uint16_t fields[] = {tag, static_cast<std::uint16_t>(value & 0xFFFFu),
                                        static_cast<std::uint16_t>(value >> 16)};
        f.Write(fields, 3);
    }
    // The tag and the class go with the body's length and count (zero
    // until patched) in one write.
    void head(std::uint16_t id)
    {
        const std::uint16_t fields[] = {tagObject, id, 0, 0, 0, 0};
        f.Write(fields, 6);
    }
    // A file can seek, so the length and the count are written after the
    // body, in place.
    void body(const RWCollectable& obj, const RWStoreTable& table)
    {
        const std::uint32_t before = table.written();
        RWoffset start = f.CurOffset();
        RWoffset lengthAt = start - 8;
        obj.saveGuts(f);
        RWoffset end = f.CurOffset();
        if (f.Error())
            return;
        f.patch(lengthAt, static_cast<std::uint32_t>(end - start), table.written() - before);
    }
};

struct StreamIn {
    RWvistream& s;
    bool ok() const { return s.good(); }
    void fail() { s.setFail(); }
    RWReadTable* table() const { return s.readTable(); }
    void setTable(RWReadTable* t) { s.setReadTable(t); }
    std::uint16_t u16()
    {
        std::uint16_t v = 0;
        s >> v;
        return v;
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        s >> v;
        return v;
    }
    bool fits(std::uint32_t length) { return length <= s.remaining() || (s.setFail(), false); }
    // Fewest encoded bytes a record header takes: each of its four values
    // takes at least a digit and a line end in the portable form.
    std::uint32_t minHeaderBytes() const
    {
        return s.format() == RWStreamFormat::portable ? 8 : RWCollectable::objectHeaderSize;
    }
    std::uint64_t position() const { return s.position(); }
    void pushLimit(std::uint64_t end) { s.pushLimit(end); }
    void popLimit() { s.popLimit(); }
    void skipTo(std::uint64_t end) { s.skipTo(end); }
    void restoreInto(RWCollectable& obj) { obj.restoreGuts(s); }
    bool takeObjectHead(RWClassID&, std::uint32_t&, std::uint32_t&) { return false; }
};

struct FileIn {
    RWFile& f;
    bool ok() const { return !f.Error(); }
    void fail() { f.SetError(); }
    RWReadTable* table() const { return f.readTable(); }
    void setTable(RWReadTable* t) { f.setReadTable(t); }
    std::uint16_t u16()
    {
        std::uint16_t v = 0;
        f.Read(v);
        return v;
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        f.Read(v);
        return v;
    }
    bool fits(std::uint32_t length) { return f.checkCount(length, 1); }
    std::uint32_t minHeaderBytes() const { return RWCollectable::objectHeaderSize; }
    std::uint64_t position() const { return static_cast<std::uint64_t>(f.CurOffset()); }
    void pushLimit(std::uint64_t end) { f.pushLimit(end); }
    void popLimit() { f.popLimit(); }
    void skipTo(std::uint64_t end)
    {
        // Most bodies are read to their end: no seek then.
        if (position() < end)
            f.SeekTo(static_cast<RWoffset>(end));
    }
    void restoreInto(RWCollectable& obj) { obj.restoreGuts(f); }
    // An object record's header (tag, class, length, count) in one take
    // from a held file; false, nothing read, for any other record or
    // where the general reads must decide.
    bool takeObjectHead(RWClassID& id, std::uint32_t& length, std::uint32_t& inner)
    {
        constexpr std::size_t bytes = RWCollectable::objectHeaderSize;
        const std::uint8_t* p = f.peekHeld(bytes);
        if (!p || RWFile::le16(p) != tagObject)
            return false;
        (void)f.takeHeld(bytes);
        id = RWFile::le16(p + 2);
        length = RWFile::le32(p + 4);
        inner = RWFile::le32(p + 8);
        return true;
    }
};

template <typename Out> void storeInTable(Out out, const RWCollectable* p, RWStoreTable& table)
{
    if (!p) {
        out.tagged(tagNil, 0);
    } else if (std::int64_t number = table.find(p); number >= 0) {
        table.noteReference();
        out.tagged(tagReference, static_cast<std::uint32_t>(number));
    } else {
        table.add(p);
        out.head(p->isA());
        out.body(*p, table);
    }
}

template <typename Out> void storeRecord(Out out, const RWCollectable* p)
{
    // Only the outermost record of a store owns the table: a nested one
    // (every member of every record) must not build one.
    if (RWStoreTable* table = out.table()) {
        storeInTable(out, p, *table);
        return;
    }
    RWStoreTable local;
    struct Reset {
        Out& out;
        ~Reset() { out.setTable(nullptr); }
    } reset{out};
    out.setTable(&local);
    storeInTable(out, p, local);
}

// The class filter in force on this thread (none by default). Every record
// read asks for it; the library is linked by its hosts, not opened late, so
// its few bytes of thread storage are reached directly rather than through
// a look-up call.
[[gnu::tls_model("initial-exec")]] constinit thread_local RWCollectable::ClassFilter classFilter = nullptr;
[[gnu::tls_model("initial-exec")]] constinit thread_local void* classFilterUser = nullptr;

// The entries of the outermost read finished last on this thread, kept
// (emptied) for the next one: most records are read one after another, and
// each would otherwise grow a table of its own from nothing.
[[gnu::tls_model("initial-exec")]] constinit thread_local std::vector<RWReadTable::Entry> spareEntries;
constexpr std::size_t spareEntriesKept = 4096;

// A nil record, a reference to an object read before, or damage.
template <typename In>
RWCollectable* restoreNonObject(In& in, std::uint16_t tag, const RWCollectable* into, RWReadTable& table)
{
    switch (tag) {
    case tagNil:
        if (in.u32() != 0)
            in.fail();
        return nullptr;
    case tagReference: {
        std::uint32_t number = in.u32();
        // A reference into an object still being read would make a cycle of
        // owners: damaged input.
        if (!in.ok() || into || number >= table.entries.size() || table.entries[number].reading) {
            in.fail();
            return nullptr;
        }
        table.lowestReference = std::min<std::size_t>(table.lowestReference, number);
        return table.entries[number].object;
    }
    default:
        in.fail();
        return nullptr;
    }
}

template <typename In> RWCollectable* restoreRecord(In in, RWCollectable* into)
{
    RWReadTable local;
    bool outer = in.table() == nullptr;
    if (outer) {
        local.entries.swap(spareEntries);
        local.entries.clear();
        in.setTable(&local);
    }
    RWReadTable& table = *in.table();
    struct Reset {
        In& in;
        bool outer;
        RWReadTable& local;
        ~Reset()
        {
            if (!outer)
                return;
            in.setTable(nullptr);
            if (local.entries.capacity() <= spareEntriesKept) {
                local.entries.clear();
                spareEntries.swap(local.entries);
            }
        }
    } reset{in, outer, local};

    if (!in.ok())
        return nullptr;
    if (table.depth >= RWCollectable::maxRestoreDepth) {
        in.fail();
        return nullptr;
    }

    RWClassID id = 0;
    std::uint32_t length = 0;
    std::uint32_t inner = 0;
    if (!in.takeObjectHead(id, length, inner)) {
        std::uint16_t tag = in.u16();
        if (!in.ok())
            return nullptr;
        if (tag != tagObject)
            return restoreNonObject(in, tag, into, table);
        id = in.u16();
        length = in.u32();
        inner = in.u32();
    }
    if (!in.ok() || !in.fits(length))
        return nullptr;
    // Every inner object has a whole record header inside the body.
    if (inner > length / in.minHeaderBytes()) {
        in.fail();
        return nullptr;
    }
    std::uint64_t end = in.position() + length;

    RWCollectable* obj = nullptr;
    if (into) {
        if (into->isA() != id) {
            in.skipTo(end);
            in.fail();
            return nullptr;
        }
        obj = into;
    } else {
        if (classFilter && !classFilter(id, classFilterUser)) {
            in.fail();
            return nullptr;
        }
        obj = rwCreateFromFactory(id); // null for an unknown class: the record is skipped
    }
    std::size_t number = table.entries.size();
    table.entries.push_back({obj, true});

    if (obj) {
        in.pushLimit(end);
        ++table.depth;
        try {
            in.restoreInto(*obj);
        } catch (const RWxmsg&) {
            in.fail();
        }
        --table.depth;
        in.popLimit();
    }
    table.entries[number].reading = false;
    if (in.ok())
        in.skipTo(end); // fields this class did not read, or a refused version
    if (!in.ok()) {
        // Nothing can hold a half-read object (references into it are
        // refused), so it is dropped here.
        if (obj && obj != into)
            delete obj;
        // Everything read inside the record went with it.
        for (std::size_t i = number; i < table.entries.size(); ++i)
            table.entries[i].object = nullptr;
        return nullptr;
    }
    // The objects inside that were not read (a skipped record, a refused
    // version) keep their numbers, as objects that restore as nothing. The
    // skip above proved the body is there, and the count was checked
    // against its length, so the table grows no faster than the input.
    // (A body that held more objects than its count said was read whole,
    // so every number it gave is already right.)
    const std::size_t last = number + std::size_t{1} + inner;
    if (table.entries.size() < last)
        table.entries.resize(last);
    return obj;
}

// Objects already counted by the outermost size computation in progress.
thread_local RWStoreTable* sizeTable = nullptr;

// Counts `p` in the table; false when it was counted before.
bool countOnce(RWStoreTable& table, const RWCollectable* p)
{
    if (table.find(p) >= 0)
        return false;
    table.add(p);
    return true;
}

} // namespace

struct RWCollectable::StoreSizeScope::Table {
    RWStoreTable counted;
};

RWCollectable::StoreSizeScope::StoreSizeScope(const RWCollectable* self)
{
    if (sizeTable)
        return;
    auto table = std::make_unique<Table>();
    if (self)
        table->counted.add(self);
    table_ = table.release();
    sizeTable = &table_->counted;
}

RWCollectable::StoreSizeScope::~StoreSizeScope()
{
    if (!table_)
        return;
    sizeTable = nullptr;
    delete table_;
}

RWCollectable* RWCollectable::newSpecies() const
{
    return rwCreateFromFactory(isA());
}

RWCollectable* RWCollectable::copy() const
{
    return newSpecies();
}

RWClassID RWCollectable::isA() const
{
    return RWCollectableID;
}

RWCollectable::~RWCollectable() = default;

std::uint32_t RWCollectable::binaryStoreSize() const
{
    return 0;
}

int RWCollectable::compareTo(const RWCollectable* other) const
{
    if (this == other)
        return 0;
    return std::less<const RWCollectable*>()(this, other) ? -1 : 1;
}

unsigned RWCollectable::hash() const
{
    auto v = reinterpret_cast<std::uintptr_t>(this);
    return static_cast<unsigned>(v >> 3) ^ static_cast<unsigned>(v >> 35);
}

RWBoolean RWCollectable::isEqual(const RWCollectable* other) const
{
    return this == other;
}

RWCollectable::ClassFilterScope::ClassFilterScope(ClassFilter filter, void* user) noexcept
    : previous_(classFilter), previousUser_(classFilterUser)
{
    classFilter = filter;
    classFilterUser = user;
}

bool RWCollectable::classFilterInForce() noexcept
{
    return classFilter != nullptr;
}

RWCollectable::ClassFilterScope::~ClassFilterScope()
{
    classFilter = previous_;
    classFilterUser = previousUser_;
}

void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::restoreGuts(RWFile&) {}
void RWCollectable::saveGuts(RWvostream&) const {}
void RWCollectable::saveGuts(RWFile&) const {}

std::uint32_t RWCollectable::recordStoreSize(const RWCollectable* p)
{
    if (!p)
        return nilStoreSize;
    if (sizeTable) // inside a size computation: its table counts
        return countOnce(*sizeTable, p) ? objectHeaderSize + p->binaryStoreSize() : nilStoreSize;
    RWStoreTable local;
    struct Reset {
        ~Reset() { sizeTable = nullptr; }
    } reset;
    sizeTable = &local;
    (void)countOnce(local, p);
    return objectHeaderSize + p->binaryStoreSize();
}

std::uint32_t RWCollectable::recursiveStoreSize() const
{
    return recordStoreSize(this);
}

void RWCollectable::recursiveSaveOn(RWvostream& s) const
{
    storeRecord(StreamOut{s}, this);
}

void RWCollectable::recursiveSaveOn(RWFile& f) const
{
    storeRecord(FileOut{f}, this);
}

RWCollectable* RWCollectable::tryRecursiveRestore(RWvistream& s)
{
    return restoreRecord(StreamIn{s}, nullptr);
}

RWCollectable* RWCollectable::tryRecursiveRestore(RWFile& f)
{
    return restoreRecord(FileIn{f}, nullptr);
}

RWCollectable* RWCollectable::recursiveRestoreFrom(RWFile& f, RWCollectable* into)
{
    return restoreRecord(FileIn{f}, into);
}

RWCollectable* RWCollectable::recursiveRestoreFrom(RWvistream& s, RWCollectable* into)
{
    return restoreRecord(StreamIn{s}, into);
}

template <typename In> static std::size_t markOf(const In& in)
{
    const RWReadTable* table = in.readTable();
    return table ? table->entries.size() : 0;
}

template <typename In> static void forgetSince(In& in, std::size_t mark)
{
    RWReadTable* table = in.readTable();
    if (!table)
        return;
    for (std::size_t i = mark; i < table->entries.size(); ++i)
        table->entries[i].object = nullptr;
}

template <typename In> static RWCollectable* entryAt(const In& in, std::size_t index)
{
    const RWReadTable* table = in.readTable();
    return table && index < table->entries.size() ? table->entries[index].object : nullptr;
}

std::size_t RWCollectable::restoreMark(const RWvistream& s)
{
    return markOf(s);
}

std::size_t RWCollectable::restoreMark(const RWFile& f)
{
    return markOf(f);
}

void RWCollectable::forgetRestoredSince(RWvistream& s, std::size_t mark)
{
    forgetSince(s, mark);
}

void RWCollectable::forgetRestoredSince(RWFile& f, std::size_t mark)
{
    forgetSince(f, mark);
}

RWCollectable* RWCollectable::restoredAt(const RWvistream& s, std::size_t index)
{
    return entryAt(s, index);
}

RWCollectable* RWCollectable::restoredAt(const RWFile& f, std::size_t index)
{
    return entryAt(f, index);
}

RWvostream& operator<<(RWvostream& s, const RWCollectable* p)
{
    storeRecord(StreamOut{s}, p);
    return s;
}

RWFile& operator<<(RWFile& f, const RWCollectable* p)
{
    storeRecord(FileOut{f}, p);
    return f;
}

RWvostream& operator<<(RWvostream& s, const RWCollectable& obj)
{
    return s << &obj;
}

RWFile& operator<<(RWFile& f, const RWCollectable& obj)
{
    return f << &obj;
}

RWvistream& operator>>(RWvistream& s, RWCollectable*& p)
{
    p = RWCollectable::tryRecursiveRestore(s);
    return s;
}

RWFile& operator>>(RWFile& f, RWCollectable*& p)
{
    p = RWCollectable::tryRecursiveRestore(f);
    return f;
}

RWvistream& operator>>(RWvistream& s, RWCollectable& obj)
{
    RWCollectable::recursiveRestoreFrom(s, &obj);
    return s;
}

RWFile& operator>>(RWFile& f, RWCollectable& obj)
{
    RWCollectable::recursiveRestoreFrom(f, &obj);
    return f;
}
