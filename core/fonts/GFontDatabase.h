#pragma once
// The font database of one render session: the font implementations that
// the session's spooled pages refer to, held by unique id. When a spooling
// filter ends a page, the database writes the implementations marked for
// saving, after the session's TrueType readers from the font-file pool,
// into the page's font-state file, and drops what only it still holds.
// Replaying the page loads the file again, and the restored font handles
// find their implementations under their ids. The database also hands out
// the process-wide unique ids of implementations, and deletes every
// font-state file it wrote when it is cleared.
//
// Sharing. The database counts as one holder of each implementation it
// keeps (GFontImp::shareCount): registering adds a share, a restore gives
// an implementation it enters the count 1, and purgeUnused deletes what
// only the database holds.
//
// Font-state file (RWFile, integers little-endian): the pool's section (a
// GIdDictionary of TrueType readers), then u32 count and, per marked
// implementation in ascending id order, u32 id and the implementation as a
// polymorphic record. The stream variants write the same sequence.
//
// Outside bytes. A file that is damaged, names another class than a font
// implementation, or files an implementation under another id than its
// own fails the load; the entries read before stay, and nothing but a
// whole implementation under its own id is ever entered.
//
// Paths are system paths (Windows style), mapped to the file system through
// GOSFactory::hostPath.
//
// Threads: one session uses its database at a time; its file operations run
// under the spooling filters' page lock. Only nextUniqueId is shared by
// every session; it is safe from any thread.

#include "GFontStateWriting.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class GFontImp;
class GIdDictionary;
class GObject;
class GRenderSession;
class RWFile;
class RWvistream;
class RWvostream;

class GFontDatabase {
public:
    /// Keeps `session` (not owned; null allowed); no fonts, no loaded file,
    /// no saved files.
    explicit GFontDatabase(GRenderSession* session);
    GFontDatabase(const GFontDatabase&) = delete;
    GFontDatabase& operator=(const GFontDatabase&) = delete;
    /// clear, then frees its own tables.
    virtual ~GFontDatabase();

    // ---- Unique ids ----------------------------------------------------------

    /// The next unique id of a font implementation: 0 first in a process,
    /// then rising; safe from any thread. When createLock has run, the id
    /// is also taken under that lock, and a lock that cannot be acquired or
    /// released is fatal (301, 302, source "ftdtabse").
    static std::uint32_t nextUniqueId() noexcept;
    /// Test-only: the value the next nextUniqueId hands out.
    static void setUniqueIdCounter(std::uint32_t next) noexcept;
    /// Makes the lock of nextUniqueId through the platform services when
    /// there is none (nothing in the system calls it; a recording side that
    /// records on several threads may). destroyLock deletes it.
    static void createLock();
    static void destroyLock() noexcept;

    // ---- Implementations ------------------------------------------------------

    /// Enters `implementation` under its unique id; a share is added only
    /// when the id was not held yet. 1 (0 for null).
    int registerImplementation(GFontImp* implementation);
    /// The implementation held under `id` with a share added for the
    /// caller, or null when there is none or it prepared fewer glyphs than
    /// `glyphCount` (compared unsigned: -1 stands for "all").
    GFontImp* findImplementation(std::uint32_t id, std::uint32_t glyphCount);
    /// Takes the implementation out and hands it over with its share count
    /// as it is; null when absent.
    GFontImp* removeImplementation(std::uint32_t id);
    /// Takes the implementation out and drops the database's share,
    /// deleting it when that was the last. 1, or 0 when absent.
    int releaseImplementation(std::uint32_t id);
    int contains(std::uint32_t id) const;
    std::uint32_t entries() const;

    // ---- Font-state files -------------------------------------------------------

    /// Creates (or truncates) the file at `path` and saves into it (saveTo).
    /// The path is remembered for clear even when the save failed; saving
    /// to the path loaded last makes the next load read it again. 0 when
    /// the file cannot be created.
    int saveToFile(const RWWString& path);
    /// As saveToFile, except when `previous` is the file this database
    /// saved last by this call and the state has exactly the bytes saved
    /// there: then `path` becomes a link to that file (nothing is written;
    /// a copy where links cannot be made) and the result is 2. 1 when
    /// written, 0 on any failure. A state whose digest (GFontStateWriting)
    /// is that of the file saved last is known to have its bytes without
    /// being written whole.
    int saveToFileUnlessSame(const RWWString& path, const RWWString& previous);
    /// The pool's readers of this session, then the marked implementations
    /// (each mark consumed), then purgeUnused. 1 on success; 0 on a file
    /// error or without a font-file pool; the pool's own failure as it is.
    int saveTo(RWFile& f);
    /// The same on a stream, without the purge.
    int saveToStream(RWvostream& s);
    /// Loads the file at `path` (loadFrom); 1 at once when it is the file
    /// loaded last, by that name or another (a link). Also 1 without restoring anything when the file's bytes
    /// equal those of the file loaded last and neither the database nor the
    /// font-file pool was used since that load: loading them again would
    /// leave everything as it is. The path becomes the loaded file on success; a failed
    /// read empties the loaded file, so the next load reads again. 0 when
    /// the file cannot be opened (the loaded file stays as it was).
    int loadFromFile(const RWWString& path);
    /// purgeUnused, then the pool's section, then the implementations; a
    /// restored one meets a held one of its id as resolveConflict decides.
    /// 1 on success; 0 on damaged input or without a font-file pool; the
    /// pool's own failure as it is.
    int loadFrom(RWFile& f);
    int loadFromStream(RWvistream& s);

    /// Deletes every implementation that only the database holds, then lets
    /// the font-file pool release the session's readers nobody uses.
    void purgeUnused();
    /// Drops every implementation (deleting those the database held last),
    /// releases the session's readers in the pool, deletes every file saved
    /// since the last clear and forgets the loaded file. Stays usable.
    void clear();

    // ---- Callbacks of the id dictionary ---------------------------------------

    /// The dictionary's conflict callback: 1 (purge query on `second`):
    /// 1, and share count 0, when only the database holds it; 3 (`first`
    /// was entered by a restore): share count 1; 5 (`first` read, `second`
    /// held under the same id): keep the held one when it has at least as
    /// many glyphs (0); else let a held one that handles share adopt the
    /// read one's resources and glyph count (0); else replace it (1).
    static int resolveConflict(GObject* first, GObject* second, int operation);
    /// The save filter: operations 0 and 1 answer 1 for a marked
    /// implementation; 2 clears the mark and answers 0.
    static int selectMarked(GObject* value, int operation, void* userData);

    // ---- Inspection ------------------------------------------------------------

    GRenderSession* session() const noexcept { return session_; }
    /// The file loaded last; empty when none.
    const RWWString& loadedFileName() const noexcept { return loadedFile_; }
    /// The files saved since the last clear, in order.
    std::vector<RWWString> savedFiles() const;
    /// How often clear ran (tests).
    std::uint32_t clearCount() const noexcept { return clears_; }

private:
    struct SavedFile {
        RWWString path;
        std::string hostPath;
    };
    // The database right after its last whole load from a file: the bytes
    // read and what tells whether anything changed since.
    struct LastLoad {
        bool valid = false;
        std::vector<std::uint8_t> bytes;
        std::uint64_t changes = 0;
        const void* pool = nullptr;
        std::uint64_t poolChanges = 0;
        std::uint64_t entries = 0;
        std::uint32_t handle = 0;
    };

    /// The session's handle, remembered for clear (which may run when the
    /// rendering module's part of the session is already gone).
    std::uint32_t sessionHandle();
    template <typename Out> int saveSections(Out& out);
    /// Uses up the marks a save would (the pool's of this session and the
    /// implementations'), writing nothing.
    void dropMarks();
    /// The state written in `mode` (GFontStateWriting); empty on failure.
    std::vector<std::uint8_t> stateDigest(GFontStateWriting::Mode mode);
    template <typename In> int loadSections(In& in);
    /// Drops every entry that is not a font implementation under its own
    /// id; 1 when there was none.
    int dropStrayEntries();
    /// The held entries with their shares and glyph counts, as one value.
    std::uint64_t entriesPrint() const;
    /// Remembers the state after a load of `bytes` (null: forgets it).
    void rememberLoad(const std::uint8_t* bytes, std::size_t size);
    /// True when loading `bytes` again would change nothing (see loadFromFile).
    bool sameAsLastLoad(const std::uint8_t* bytes, std::size_t size);
    /// `path` (file-system `name`) is being rewritten: when it is the loaded
    /// file by any of its names, its next load must read it.
    void forgetLoadedIfSame(const RWWString& path, const std::string& name);
    /// Keeps `path` among the files this database saved, once.
    void rememberSaved(const RWWString& path, const std::string& name);

    std::unique_ptr<GIdDictionary> dictionary_;
    GRenderSession* session_;
    std::uint32_t handle_ = 0;
    RWWString loadedFile_;
    std::vector<SavedFile> savedFiles_;
    // By the file's own name: two spellings of one path are one file.
    std::unordered_set<std::string> savedNames_;
    // Moves on with every use of the database that may change its entries.
    std::uint64_t changes_ = 0;
    LastLoad lastLoad_;
    // What saveToFileUnlessSame wrote last, where, and its digest.
    RWWString lastSavedPath_;
    std::vector<std::uint8_t> lastSavedBytes_;
    std::vector<std::uint8_t> lastSavedDigest_;
    std::uint32_t clears_ = 0;
};
