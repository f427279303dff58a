#pragma once
// The names in one directory that match a pattern, in the order the
// file system gives them.

#include "RWWString.h"

#include <vector>

class GDirectoryScan {
public:
    /// A backslash is appended to the directory when it lacks one.
    GDirectoryScan(const RWWString& directory, const RWWString& pattern);

    /// Forgets earlier names, then scans; the count found.
    std::size_t scan();
    std::size_t count() const noexcept { return names_.size(); }
    /// Empty past the end.
    RWWString nameAt(std::size_t i) const;
    /// Directory and name; empty past the end.
    RWWString pathAt(std::size_t i) const;
    const RWWString& directory() const noexcept { return directory_; }

private:
    RWWString directory_;
    RWWString pattern_;
    std::vector<RWWString> names_;
};
