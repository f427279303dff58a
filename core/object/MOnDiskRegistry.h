#pragma once
// The process-wide registry of disk-backed composite files. It keeps the
// handles and stores of one process in step, so that one file never has
// two stores:
//   - one entry per attached handle (MOnDiskRegistryEntry), the entries of
//     one file name standing together, oldest first; a handle that attaches
//     to a name with entries shares their store;
//   - the files that stores have open, by their resolved path, so a second
//     store on a file that is already open (under another spelling, or
//     kept open by a counted reference after its handles went) is refused;
//   - how many handles name each file, and which files were asked to be
//     removed: such a file is removed once no handle names it and no store
//     has it open, and only if a store of this process opened it as a
//     store file (a name read from damaged input never removes another
//     kind of file). A removal asked by a handle read from stored data
//     goes further only for a file that a store of this process created.
// Every operation takes the on-disk lock (MOnDiskLock) itself. The registry
// is created on first use and never destroyed, so handles that outlive the
// library's statics can still detach.

#include "GCountedPtr.h"
#include "MOnDiskRegistryEntry.h"
#include "RWCString.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class MOnDiskRegistry {
public:
    static MOnDiskRegistry& instance();

    // ---- Attached handles ------------------------------------------------

    /// The store of the first entry of `name`; empty when there is none.
    GCountedPtr storeOf(const RWCString& name) const;
    /// Adds the entry of `owner`, right after the last entry of `name`, or
    /// at the end when the name has none.
    void add(const RWCString& name, const GCountedPtr& store, const void* owner);
    /// Removes the entry of `owner` (its store reference goes with it);
    /// false when it has none.
    bool remove(const void* owner);
    /// Number of entries of `name`.
    std::size_t count(const RWCString& name) const;
    /// The owners of the entries of `name`, in registry order; the position
    /// of each in the whole registry goes to `positions` when given.
    std::vector<const void*> owners(const RWCString& name,
                                    std::vector<std::size_t>* positions = nullptr) const;
    /// Number of entries of every name.
    std::size_t size() const;

    // ---- Names and removal ---------------------------------------------------

    /// A handle names `name` (empty names are not counted).
    void nameUsed(const RWCString& name);
    /// A handle no longer names `name`; the file is removed if it was asked
    /// to be and nothing uses it any more.
    void nameReleased(const RWCString& name);
    /// Who asks for a removal: a handle the program built, or one read
    /// from stored data (whose name and flag are outside input).
    enum class Asker : std::uint8_t { program, storedData };
    /// Asks that the file be removed once no handle names it and no store
    /// has it open (at once when that is already so). The file goes only if
    /// a store of this process opened it as a store file, and for a handle
    /// read from stored data only if such a store created it.
    void removeWhenUnused(const RWCString& name, Asker asker = Asker::program);
    /// True while a removal of `name` is pending.
    bool removalPending(const RWCString& name) const;

    // ---- Open files ------------------------------------------------------------

    /// Claims the file for a store that is about to open it. False when
    /// another store has the same file open; `identity` receives the
    /// resolved path to hand back to releaseFile.
    bool claimFile(const RWCString& name, std::string& identity);
    /// The store of `name` opened it as a store file; `created` when the
    /// file was missing or empty, so this process made it a store.
    void fileOpened(const RWCString& name, bool created);
    /// The program made the file `name` itself (created exclusively, no
    /// link) in a folder it resolved once: claims of `name` take
    /// `resolved` as its identity instead of resolving every folder of the
    /// name again at each open.
    void noteOwnFile(const RWCString& name, const std::string& resolved);
    /// The store that claimed the file has closed it.
    void releaseFile(const RWCString& name, const std::string& identity);
    /// True while some store has the file of `name` open.
    bool isOpen(const RWCString& name) const;

private:
    MOnDiskRegistry() = default;

    struct NameUse {
        std::uint32_t handles = 0;     // handles that name the file
        std::uint32_t stores = 0;      // stores that have it open
        bool opened = false;           // a store opened it as a store file
        bool created = false;          // a store of this process made the file
        bool removeWhenUnused = false; // a program-built handle with the delete flag went
        bool removeIfCreated = false;  // a stored-data handle with the delete flag went
        std::string resolved;          // noteOwnFile's resolved path
    };
    void removeIfUnused(const std::string& name);
    static std::string resolvedPath(const RWCString& name);

    std::list<MOnDiskRegistryEntry> entries_;
    std::map<std::string, NameUse> names_;
    std::set<std::string> openFiles_;
};
