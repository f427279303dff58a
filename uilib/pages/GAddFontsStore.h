#pragma once
// What adding fonts collects for the result dialog: the fonts without a
// screen font, the files whose font could not be used, and the files that
// could not be read.

#include "RWWString.h"

#include <cstdint>
#include <vector>

class GDriverInstance;

class GAddFontsStore {
public:
    std::vector<RWWString> withoutScreenFont;
    std::vector<RWWString> unusable;
    std::vector<RWWString> unreadable;
    std::int32_t added = 0;
    /// The DIMM location the next image goes to; 10 when none is free.
    std::int32_t nextLocation = 10;

    /// Copies a ready-made image file into the driver directory under a
    /// fresh name (never over an existing file) and gives it the next
    /// location. A failure puts the path in `unreadable` and leaves no copy
    /// behind. 1 on success.
    std::int32_t installImageFile(GDriverInstance* printer, const RWWString& path, const RWWString& name);
    /// The copies made since the last forgetCreatedFiles, for an undo.
    const std::vector<RWWString>& createdFiles() const noexcept { return created_; }
    void forgetCreatedFiles() { created_.clear(); }

private:
    std::vector<RWWString> created_;
};
