#pragma once
// A value store kept in a file of its own: named 32-bit values, wide
// strings, byte blocks and persistable objects, read back by any later
// process that opens the same file.
//
// File. A managed file (RWFileManager) holding one on-disk B-tree
// (RWBTreeOnDisk: key length 48, ignoreNull 1, memcmp order, half order 10)
// from 48-byte keys to blocks. Each block is allocated with exactly the
// polymorphic store size of one object and holds that object's record:
//   setDword    a GPersistableULong of the value, key 0
//   setString   a GBinaryData, key 0, of the UTF-16LE code units and one
//               null unit (length x 2 + 2 bytes)
//   setBinary   a GBinaryData, key 0, of the bytes
//   storeObject the object itself
// Keys: see nameKey and numberKey. Nothing is cached: every getter reads
// the file, every setter writes through before it returns.
//
// The file is untrusted. Opening refuses a file whose allocator or B-tree
// is damaged (status() says which) and leaves such a file untouched. A
// value block is read and written only inside its own block, so a damaged
// or mis-sized record fails that one value and nothing else.
//
// Not thread-safe: a caller that shares one store between threads
// serialises the calls. Two stores must not have one file open at once.

#include "GValueStore.h"
#include "RWDefs.h"
#include "RWWString.h"

#include <array>
#include <cstdint>
#include <memory>

class GObject;
class RWBTreeOnDisk;
class RWFileManager;

class GFileDataStore : public GValueStore {
public:
    /// Bytes of every key.
    static constexpr std::uint32_t keyLength = 48;
    /// Code units of a name that reach its key.
    static constexpr std::uint32_t nameKeyUnits = 24;
    /// A key of the store's B-tree.
    using Key = std::array<char, keyLength>;

    /// Why the store is closed, or why its last operation failed.
    enum class Status : std::uint8_t {
        ok = 0,
        closed,         ///< the store has no open file
        badName,        ///< the file name is empty or holds a null character
        cannotOpen,     ///< the file could not be opened or created
        damagedFile,    ///< the file's allocator (header or free space) is damaged
        damagedTree,    ///< the B-tree, or a block it names, is damaged
        notFound,       ///< no value under the key
        wrongKind,      ///< the stored value is of another class than asked for
        damagedValue,   ///< the value's block holds no readable object
        bufferTooSmall, ///< binary: the buffer cannot hold the value
        tooLarge,       ///< the value is too large for the file's 32-bit sizes
        writeFailed     ///< the file refused the write (no space, I/O error, or
                        ///< an object that wrote more than it said it would)
    };

    /// Closed (status closed).
    GFileDataStore();
    /// Opens `fileName` at once; see open. Check isOpen or status.
    explicit GFileDataStore(const RWWString& fileName);
    /// Closes.
    ~GFileDataStore() override;
    GFileDataStore(const GFileDataStore&) = delete;
    GFileDataStore& operator=(const GFileDataStore&) = delete;

    /// Closes, then opens `fileName` for update, or creates it when missing.
    /// The name is a path of the system: with a platform installed it is
    /// mapped through GOSFactory::hostPath, else only made narrow
    /// (toNarrowString). Returns 1 when open; 0 when the name is unusable,
    /// the file cannot be opened, or it is damaged (status says which): the
    /// store is then closed and the file left as it was.
    int open(const RWWString& fileName);
    /// Lets go of the file (everything is written already). Returns 1.
    int close();
    /// 1 while a file is open.
    int isOpen() const noexcept;
    /// The name open was given for the open file; empty when closed.
    RWWString fileName() const;
    /// The reason the store is closed, or the outcome of its last operation.
    Status status() const noexcept { return status_; }
    /// Short English text for a status, for messages.
    static const char* statusText(Status s) noexcept;

    /// The key of a name: 48 zero bytes over which the name's first 24
    /// UTF-16 code units (up to a null unit) are copied, little-endian. A
    /// name of 24 or more units fills the key, with no terminator; names
    /// that agree in their first 24 units share one key.
    static Key nameKey(const RWWString& name) noexcept;
    /// The key of a number: its unsigned decimal ASCII digits, no sign or
    /// padding, followed by zero bytes.
    static Key numberKey(std::uint32_t number) noexcept;

    /// Stores the record of `object` (not adopted) under `key`, replacing
    /// what was there. The new block is written and the key pointed at it
    /// before the old block is freed, so on failure (0) the key keeps its
    /// earlier value. 0 also for a closed store or a null object.
    int storeAt(const Key& key, const GObject* object);
    /// A new object read from the block of `key` (owned by the caller), or
    /// null when the store is closed, the key is missing or its block holds
    /// no readable GObject.
    GObject* fetchAt(const Key& key);

    // ---- GValueStore ------------------------------------------------------
    // Setters return 1 when stored and 0 otherwise (see storeAt: a failed
    // setter keeps the earlier value). Getters read the file each time.

    /// Stores a GPersistableULong of `value`.
    int setDword(const RWWString& name, std::uint32_t value) override;
    /// Stores a GBinaryData of the code units and a null unit.
    int setString(const RWWString& name, const RWWString& value) override;
    /// Stores a GBinaryData of `size` bytes from `data`; 0 for a null `data`
    /// with a nonzero size.
    int setBinary(const RWWString& name, const void* data, std::uint32_t size) override;
    int storeObject(const RWWString& name, const GObject* object) override;
    int storeObject(const std::uint32_t& number, const GObject* object) override;

    /// The value of a stored GPersistableULong (class id 778), else
    /// `defaultValue`.
    std::uint32_t dword(const RWWString& name, std::uint32_t defaultValue) override;
    /// The code units of a stored GBinaryData (class id 4) up to its first
    /// null unit or its end (an odd last byte is ignored), else
    /// `defaultValue`. A stored empty string reads back empty: unlike the
    /// printer store, an empty value is a value here.
    RWWString string(const RWWString& name, const RWWString& defaultValue) override;
    /// For a stored GBinaryData: `sizeOut` is its byte count; with a null
    /// `buffer` or a zero `size` returns 1 (a size query); with a buffer of
    /// at least that many bytes copies them and returns 1; with a smaller
    /// buffer copies nothing and returns 0. A missing value or another
    /// class gives 0 and `sizeOut` 0.
    int binary(const RWWString& name, void* buffer, std::uint32_t size, std::uint32_t& sizeOut) override;
    GObject* restoreObject(const RWWString& name) override;
    GObject* restoreObject(const std::uint32_t& number) override;

private:
    bool validateTree();
    bool fileFailed() const noexcept;
    bool isValueBlock(RWoffset at);
    bool writeBlock(const GObject& object, std::uint32_t size, RWoffset at);
    int fail(Status s) noexcept;
    int succeed() noexcept;

    std::unique_ptr<RWFileManager> file_;
    std::unique_ptr<RWBTreeOnDisk> tree_;
    RWWString name_;
    Status status_ = Status::closed;
};
