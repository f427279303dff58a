#pragma once
// Files of the state directory: read whole with a size limit (their content
// is untrusted), replaced atomically, and changed under one lock that holds
// across threads (a mutex) and across processes (flock).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace winshim {

/// Larger state files are refused as damaged.
constexpr std::size_t kStateFileLimit = 16u << 20;

/// Holds the state lock for its lifetime; re-entrant within a thread.
class StateLock {
public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    /// False when the lock file could not be opened or locked: then only
    /// this process's threads are kept out, and a caller that changes the
    /// state must refuse.
    bool held() const noexcept { return held_; }

private:
    bool held_ = false;
};

/// A number every change of the state under the lock moves on, kept in
/// the lock file so other processes' changes move it too: equal numbers
/// under the lock mean no file changed in between. Only meaningful while
/// a held StateLock is in scope.
std::uint64_t stateGeneration();
/// Moves the number on; writeStateFile does this itself.
void noteStateChange();
/// This thread's outermost StateHold while it holds the lock, else 0. The
/// numbers are never reused: a file checked under one is unchanged while
/// the same number is current, but not under the next.
std::uint64_t currentStateHold() noexcept;
/// Whether a file last checked while `checkedInHold` was current needs no
/// new check: this thread's hold is still that one.
inline bool checkedInCurrentHold(std::uint64_t checkedInHold) noexcept
{
    return checkedInHold != 0 && checkedInHold == currentStateHold();
}

/// What identifies a version of a file on disk; a missing file has none.
/// Writes rename a new file in, which changes it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};
FileStamp stampOf(const std::string& path);

/// `relative` inside the state directory.
std::string statePath(std::string_view relative);
/// The same into `out`, whose room is reused.
void statePathInto(std::string& out, std::string_view relative);

/// A string of the thread's own for a path built on every call, one per
/// `Site` (callers of one site must not nest); `fallback` once the thread's
/// objects are gone, at its exit, when a destructor may still call in.
template <int Site>
std::string& pathRoom(std::string& fallback)
{
    thread_local bool gone = false;
    if (gone)
        return fallback;
    struct Room {
        std::string text;
        ~Room() { gone = true; }
    };
    thread_local Room room;
    return room.text;
}
/// A state file as read: its bytes, or why it was refused whole.
struct StateFileRead {
    std::optional<std::string> bytes; ///< none: missing or refused
    /// Why a file that is there was refused ("a symbolic link", "a FIFO",
    /// "larger than 16 MB", the system's reason); empty when it was read
    /// or is missing.
    std::string refusal;
};
/// A regular file's bytes (never through a link, and never waiting on a
/// FIFO), or nothing when it is missing, not a file, unreadable or over
/// `limit`, with the reason.
StateFileRead readStateFileChecked(const std::string& path, std::size_t limit = kStateFileLimit);
/// readStateFileChecked's bytes alone.
std::optional<std::string> readStateFile(const std::string& path, std::size_t limit = kStateFileLimit);
/// Whether `path` is a regular file holding exactly `bytes`.
bool holdsBytes(const std::string& path, std::string_view bytes);
/// Whether a failed write is kept for takeStateWriteFailures (a change the
/// user asked for) or only answered (a copy kept aside, a probe).
enum class RecordFailure { yes, no };
/// Writes a temporary file beside `path` and renames it over `path`,
/// making the folders on the way; a file holding `bytes` already is left
/// as it is. Only under a held StateLock: false otherwise, as for any
/// failure (errno then says why, and the failure is recorded unless
/// `record` says no or a StateWriteTrial is in scope).
bool writeStateFile(const std::string& path, std::string_view bytes, RecordFailure record = RecordFailure::yes);
/// Records that a change of the state file `path` could not be written
/// (`error` the system's reason), as writeStateFile does.
void noteStateWriteFailure(const std::string& path, int error);
/// The mode new state files and the lock file are made with: anyone's,
/// less the process's umask, so a folder its group shares stays shared.
constexpr mode_t kStateFileMode = 0666;
/// What a file is when it is not a regular file ("a FIFO", "a symbolic
/// link", "a folder", ...).
std::string fileKind(mode_t mode);
/// The first free name beside `path` for the file as found: PATH.damaged,
/// else PATH.damaged-N; one that holds `same` (when given) already is
/// answered too. Empty when none of a hundred is free.
std::string damagedName(const std::string& path, const std::string* same);
/// Moves the file at `path` aside under damagedName when it is still the
/// version `stamp` (the caller holds the state lock, so no writer replaces
/// it meanwhile); `moved` gets the new name. Empty when done, else why not.
std::string moveAside(const std::string& path, const FileStamp& stamp, std::string& moved);
/// Makes a folder and its parents; false with errno set when it is not there after.
bool makeDirectories(const std::string& path);

} // namespace winshim
