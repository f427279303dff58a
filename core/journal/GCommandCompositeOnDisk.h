#pragma once
// A command whose children live in a disk-backed composite file instead of
// memory. The reordering page filters record each page of a job into one,
// as a temporary file, and replay the pages later in another order. Like
// every composite it is never visited: a peripheral plays its children one
// by one, reading each back from the file and writing a changed child back
// in place.
//
// Two states:
//   - the in-memory state is the command part's state (setState, any
//     class, no key written). The filters give a spooled page an attribute
//     composite holding the page's font-state file (407, a narrow path)
//     and the job's render session (408, its handle in lowercase hex);
//   - the stored state is a record of the file with key 406
//     (assignState stores it, getState takes it out, fetchState reads it).
//
// Iterating a page first reloads its font state (see newIterator), so the
// fonts downloaded while the page was recorded are known again before its
// commands are played.
//
// Children: only commands are stored by appendRef; append, prepend,
// insertRef and clear do nothing, remove and the replace operations answer
// null or 0, and the find, collect and select operations test the command
// itself as a leaf (the GObject defaults).
//
// Files: the handle removes its file when the last handle naming it goes
// and its delete flag is set (temporary pages). A page may also carry a
// companion file (its font-state file, named like the page file with
// another extension) that goes with the last copy of the page; that link is
// never stored, so stored data never names a file to delete.
//
// Stored form: the command part, u32 version (1), then the handle as one
// MPersistentCompositeOnDisk record. The children stay in the file.

#include "GClassRegistration.h"
#include "GCommand.h"
#include "MPersistentCompositeOnDisk.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GPageOverlay;

class GCommandCompositeOnDisk : public GCommand {
    GOBJECT_DECLARE(GCommandCompositeOnDisk)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// What a replayed page gives in place of its commands when its
    /// font-state file exists but cannot be loaded.
    static constexpr std::uint16_t fontStateError = 2;
    /// What a replayed page gives in place of its commands when its file
    /// cannot be opened or read.
    static constexpr std::uint16_t readBackError = 2;

    /// Key 0, no state, a detached handle without a file name.
    GCommandCompositeOnDisk();
    /// No in-memory state; the handle is made for `file` (a system path)
    /// with `temporary` as its delete flag and attaches at once (opening or
    /// creating the file; see errorState).
    GCommandCompositeOnDisk(const RWWString& file, std::int32_t temporary, const std::uint32_t& key);
    /// The same with `state` (null allowed) taken by counted reference, no
    /// class check and no key written.
    GCommandCompositeOnDisk(const RWWString& file, GObject* state, std::int32_t temporary,
                            const std::uint32_t& key);
    /// The command part as GCommand's copy; a handle on the same file,
    /// attached; the companion file shared. What players of `other` kept in
    /// memory is written into the file first (settleOverlay).
    GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other);
    /// The command part's assignment, then the handle's; the companion file
    /// shared. Both pages' overlays are written into their files first.
    GCommandCompositeOnDisk& operator=(const GCommandCompositeOnDisk& other);
    /// Destroys the handle (detaching; the file goes when it was temporary
    /// and no other handle names it), then the command part.
    ~GCommandCompositeOnDisk() override;

    // ---- Collectable protocol ---------------------------------------------------

    /// The command part's + 4 + the handle's record size.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 leaves a default handle (detached, no
    /// name). A stored handle opens only a file that already is a store.
    GSTORED_FORM
    /// 1 for the same object; else the class ids, the command parts and the
    /// handles equal.
    int equalTo(const GObject* other) const override;

    // ---- Children (through the handle, which attaches when needed) --------------

    /// Stores a command as a new last record; anything else (or nothing)
    /// is not stored and stays its holder's.
    void appendRef(const GCountedPtr& ref) override;
    GCountedPtr extract(const GObject* object) override;
    GCountedPtr extractByKey(const std::uint32_t& key) override;
    GCountedPtr extractByClassId(const RWClassID& id) override;
    int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceStoredByClassId(const RWClassID& id, const GObject* replacement) override;
    GCountedPtr fetchByKey(const std::uint32_t& key) const override;
    GCountedPtr fetchByClassId(const RWClassID& id) const override;
    GCountedPtr fetch(const GObject* object) const override;
    /// The handle (never null).
    GObject* isComposite() const override;
    /// The number of stored leaf records.
    int entries() const override;
    int treeSize() const override;
    /// A new GCommandCompositeOnDiskIterator before the first record; the
    /// caller deletes it before the composite goes. What players kept in
    /// memory is written into the file first. Making it reloads the
    /// page's font state: when the in-memory state holds non-empty strings
    /// under 407 and 408, the render session registered under the 408
    /// handle loads the 407 file into its font database under the page
    /// lock (a missing session or database skips that). A state restored
    /// from a stored form names no file to load: it is not used for that.
    /// A font state that exists but does not load gives fontStateError, a
    /// page file that cannot be opened readBackError, in place of the
    /// commands; the page's session is told why (noteFailure).
    /// The composite's handle is attached while the iterator lives and
    /// detached after.
    GObjectIterator* newIterator() const override;

    // ---- State ------------------------------------------------------------------

    /// Takes `state` as the in-memory state (any class, no key written), as
    /// the command base does.
    void setState(GObject* state) override;
    /// Stores the target of `state` as the record with key 406 (writing
    /// that key into it), replacing the one stored before. No class check.
    void assignState(GCountedPtr& state) override;
    /// Takes the record with key 406 out of the file (empty when none).
    GCountedPtr getState() const override;
    /// Reads the record with key 406 back; it stays stored.
    GCountedPtr fetchState() const;

    /// 0; calls nothing.
    std::int16_t accept(GPeripheral* peripheral) override;

    /// Replaces the stored record with the serial of `old` by a copy of
    /// `replacement`; 1 when done.
    virtual int replaceStored(const GObject* old, const GObject* replacement);

    // ---- Attachment -------------------------------------------------------------

    /// Attaches the handle to its own file again; nothing while attached.
    void attach();
    /// Detaches the handle: the file is closed (its index written) when no
    /// other attached handle names it.
    void detach();
    /// 1 attached, 2 detached.
    std::int32_t attachState() const noexcept { return handle_.state(); }
    /// Non-zero when the file could not be opened or a file operation failed.
    std::int32_t errorState() const;
    /// Why the store failed, for a user; empty when errorState is 0.
    std::string errorCause() const;
    /// The handle, for tests and the filters.
    const MPersistentCompositeOnDisk& handle() const noexcept { return handle_; }

    /// Ties to this page the file named like its page file with the
    /// extension `extension` (e.g. ".rft"): it is removed when the last copy
    /// of the page goes. Never stored.
    void setCompanionExtension(const std::string& extension);
    /// The companion file's path, empty when none.
    std::string companionFile() const;

    /// The classes of the records a closed page holds, kept in memory so
    /// that a walk which would pass every record unread need not open the
    /// file. Each class once, in first-met order.
    struct Contents {
        /// Of the top-level records.
        std::vector<RWClassID> top;
        /// Of every record at any depth (the top level included).
        std::vector<RWClassID> all;
    };
    /// Takes the contents from the record index (attaching when needed);
    /// copies of this page share them from then on.
    void noteContents();
    /// The contents noted, or null when none were noted or the file may
    /// have changed since (anything stored, taken out or replaced, or an
    /// iterator made, through any copy that shares them).
    const Contents* contents() const noexcept;
    /// Reloads the page's font state as newIterator does, without
    /// attaching: 0, or fontStateError.
    std::uint16_t reloadFontState() const;

    /// Marks a temporary page handed on by its spooling filter for one
    /// playing only (the filter keeps no link to it): what the back-end at
    /// the end of the chain makes of its records is then not written back
    /// into the file, which goes with the page. Never copied nor stored.
    void markPlayedOnce() noexcept { playedOnce_ = true; }
    /// True when marked so and the file is removed with the page.
    bool playedOnce() const noexcept { return playedOnce_ && handle_.deleteOnDestroy() != 0; }

    /// Who plays the page with an iterator of newPlayingIterator.
    enum class Playing : std::uint8_t {
        /// A player whose results the players after it read.
        passedOn,
        /// The player at the end of the chain: no one reads its results.
        last,
    };
    /// The iterator a peripheral plays the page's records with. For a page
    /// played once that no copy shares, the results of a player that passes
    /// the page on (the commands it answers in a record's place, and the
    /// leaf commands it read and passed on unchanged; a composite may change
    /// in place, so it is read again) stay in memory with the page (a
    /// GPageOverlay) instead of going into the file, and the last player
    /// takes them, as its own, instead of reading the file: the page plays
    /// as with the write-back, without writing or reading those records
    /// again. The file keeps the records as spooled. A later player that
    /// passes the page on first has the earlier one's results written into
    /// the file. Any other page, or any other use of this one: newIterator.
    GObjectIterator* newPlayingIterator(Playing playing) const;
    /// Writes into the file what players that passed the page on left in
    /// memory (see newPlayingIterator), as the write-back would have; every
    /// operation that reads or copies the page's records does this first.
    void settleOverlay() const;
    /// For the last player of a page played once, when done with it: the
    /// overlay goes, after what is left in it (nothing when the player took
    /// every result) is written into the file. The page holds no results in
    /// memory after.
    void finishPlaying();
    /// True while players' results are held in memory for the page.
    bool holdsResults() const noexcept { return overlay_ != nullptr; }

private:
    struct CompanionFile;
    struct ContentsHolder;
    void forgetContents() const noexcept;
    GObjectIterator* makeIterator(GPageOverlay* overlay, Playing playing) const;

    mutable MPersistentCompositeOnDisk handle_;
    std::shared_ptr<CompanionFile> companion_;
    std::shared_ptr<ContentsHolder> contents_;
    // The in-memory state came from a stored form (never stored itself).
    bool restoredState_ = false;
    bool playedOnce_ = false;
    // Shared by the page and its copies: while a copy may read the file,
    // results stay written into it.
    std::shared_ptr<const bool> copies_ = std::make_shared<const bool>(true);
    mutable std::unique_ptr<GPageOverlay> overlay_;
};
