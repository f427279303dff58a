/*
 * Keeps a snapshot of the names a pattern matches in one directory: scan() refills the list, and
 * nameAt() and pathAt() read from it until the next scan().
 */
#include "GDirectoryScan.h"

#include "winshim/kernel.h"

GDirectoryScan::GDirectoryScan(const RWWString& directory, const RWWString& pattern)
    : directory_(directory), pattern_(pattern)
{
    // The length test runs first, so an empty directory is not indexed at length - 1.
    if (directory_.length() == 0 || directory_[directory_.length() - 1] != u'\\')
        directory_ += RWWString(u"\\");
}

std::size_t GDirectoryScan::scan()
{
    names_.clear();
    const RWWString full = directory_ + pattern_;
    WIN32_FIND_DATAW data{};
    HANDLE handle = FindFirstFileW(full.data(), &data);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    // FindFirstFileW has already filled the first record, hence the test at the bottom.
    do {
        data.cFileName[MAX_PATH - 1] = u'\0'; // never read past the record
        names_.emplace_back(data.cFileName);
    } while (FindNextFileW(handle, &data));
    FindClose(handle);
    return names_.size();
}

RWWString GDirectoryScan::nameAt(std::size_t i) const
{
    return i < names_.size() ? names_[i] : RWWString();
}

RWWString GDirectoryScan::pathAt(std::size_t i) const
{
    return i < names_.size() ? directory_ + names_[i] : RWWString();
}
