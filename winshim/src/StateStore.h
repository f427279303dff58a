#pragma once
// Files of the state directory: read whole with a size limit (their content
// is untrusted), replaced atomically, and changed under one lock that holds
// across threads (a mutex) and across processes (flock).

#include <cstddef>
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
};

/// `relative` inside the state directory.
std::string statePath(std::string_view relative);
/// A regular file's bytes (never through a link), or nothing when it is
/// missing, not a file, unreadable or over `limit`.
std::optional<std::string> readStateFile(const std::string& path, std::size_t limit = kStateFileLimit);
/// Writes a temporary file beside `path` and renames it over `path`,
/// making the folders on the way.
bool writeStateFile(const std::string& path, std::string_view bytes);
/// Makes a folder and its parents.
bool makeDirectories(const std::string& path);

} // namespace winshim
