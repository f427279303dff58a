#pragma once
// The bytes of the record just written or read, for the memos that keep a
// record's bytes to write or recognise it again.

#include "RWFile.h"

#include <cstdint>
#include <vector>

/// Copies the bytes of `f` from `start` to the position into `out` (from
/// the held image when there is one, else read again) and leaves the
/// position where it was; false, `out` empty, when they cannot be had.
inline bool copyRecordBytes(RWFile& f, std::int64_t start, std::vector<std::uint8_t>& out)
{
    const std::int64_t end = f.CurOffset();
    out.clear();
    if (start < 0 || end <= start)
        return false;
    std::size_t held = 0;
    if (const std::uint8_t* image = f.heldBytes(held); image && static_cast<std::uint64_t>(end) <= held) {
        out.assign(image + start, image + end);
        return true;
    }
    out.resize(static_cast<std::size_t>(end - start));
    if (!f.SeekTo(start) || !f.Read(out.data(), out.size()) || f.CurOffset() != end) {
        f.SeekTo(end);
        out.clear();
        return false;
    }
    return true;
}
