#pragma once
// The bytes of the record just written or read, for the memos that keep a
// record's bytes to write or recognise it again, and the memo a file
// carries.

#include "RWFile.h"
#include "RWRecordMemo.h"

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

/// The memo `f` carries when it is a `Memo`, else null. Asked for every
/// state stored or read: a memo class is final, so its type is compared
/// instead of walking the class tree as a cast does.
template <typename Memo> Memo* carriedMemo(const RWFile& f) noexcept
{
    static_assert(std::is_final_v<Memo> && std::is_base_of_v<RWRecordMemo, Memo>);
    RWRecordMemo* carried = f.recordMemo();
    return carried && typeid(*carried) == typeid(Memo) ? static_cast<Memo*>(carried) : nullptr;
}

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
