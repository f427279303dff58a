#pragma once
// Temporary folders of tests. Every folder is made under the temporary
// directory of the process (TMPDIR when set: CTest points it at a folder of
// the build tree and fails a check run last when anything is left there),
// and every folder is removed again:
//   - a TempDir removes its folder when it goes out of scope;
//   - makeTempDir's folder is removed when the test that made it ends (one
//     made outside a test goes when its test suite, or the program, ends);
//   - a death test's child process dies without cleaning up, so there the
//     folders carry the parent's process id in their name and the parent
//     removes them when a test ends and when it exits.

#include <string>

namespace drvtest {

/// A fresh empty folder "drvtest-<tag>-XXXXXX" under the temporary
/// directory, removed with its contents when the running test ends. Empty
/// when it cannot be made.
std::string makeTempDir(const std::string& tag);

/// The same folder, with its removal left to the caller (who must remove
/// it; TestPlatformFactory does in its destructor). Folders made in a death
/// test's child are still removed by the parent.
std::string makeUnmanagedTempDir(const std::string& tag);

/// A fresh empty folder that is removed with its contents when this object
/// is destroyed.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder's host path (empty when it could not be made).
    const std::string& path() const noexcept { return path_; }
    operator const std::string&() const noexcept { return path_; }
    /// The path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace drvtest
