#pragma once
// Wide string of UTF-16 code units (char16_t), as wide text is on the
// original platform; wchar_t is never used for storage. Comparison is by
// code unit; the case-insensitive forms fold ASCII letters only.
//
// Conversions to and from narrow text:
// - the multiByte constructor and toMultiByte() go through the current C
//   locale (mbrtowc / wcrtomb) and re-encode code points as UTF-16;
// - the ascii constructor and toAscii() map byte <-> unit directly.
//
// Stored form (RWvostream, RWFile): u32 length in code units, then each
// unit as a u16 (little-endian in the binary forms and RWFile). A restore
// checks the length against what the input can still hold before it
// allocates anything.

#include "RWCString.h"
#include "RWDefs.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class RWvistream;
class RWvostream;
class RWFile;

class RWWString {
public:
    enum caseCompare { exact, ignoreCase };
    enum stripType { leading = 1, trailing = 2, both = 3 };
    /// Tags choosing how a narrow string is widened.
    enum multiByte_ { multiByte };
    enum ascii_ { ascii };

    RWWString() = default;
    /// Copies a NUL-terminated string; a null pointer gives the empty string.
    RWWString(const char16_t* s);
    /// Copies `len` units (NULs included); a null pointer gives the empty string.
    RWWString(const char16_t* s, std::size_t len);
    explicit RWWString(std::u16string s) noexcept : s_(std::move(s)) {}
    /// `count` copies of `c`.
    explicit RWWString(char16_t c, std::size_t count = 1) : s_(count, c) {}
    /// Decodes `s` through the current C locale. A byte that does not start a
    /// valid sequence is taken as its Latin-1 code point; code points above
    /// U+FFFF become surrogate pairs. A null pointer gives the empty string.
    RWWString(const char* s, multiByte_);
    RWWString(const char* s, std::size_t len, multiByte_);
    /// Widens each byte to one unit (0x00-0xFF). A null pointer gives the empty string.
    RWWString(const char* s, ascii_);

    /// The units, always followed by a zero unit (which length() does not count).
    const char16_t* data() const noexcept { return s_.c_str(); }
    /// Length in UTF-16 code units.
    std::size_t length() const noexcept { return s_.size(); }
    bool isNull() const noexcept { return s_.empty(); }
    std::u16string_view view() const noexcept { return s_; }
    const std::u16string& str() const noexcept { return s_; }

    /// Unit at `i`; throws RWBoundsErr when `i` >= length().
    char16_t& operator[](std::size_t i);
    char16_t operator[](std::size_t i) const;
    /// Unit at `i` without a check; `i` must be < length().
    char16_t& operator()(std::size_t i) noexcept { return s_[i]; }
    char16_t operator()(std::size_t i) const noexcept { return s_[i]; }

    /// True when every unit is below 0x80 (the empty string included).
    bool isAscii() const noexcept;
    /// One byte per unit; units at or above 0x80 become '?'.
    RWCString toAscii() const;
    /// Encodes through the current C locale. Characters the locale cannot
    /// represent, and unpaired surrogates, become '?'.
    RWCString toMultiByte() const;

    RWWString& append(const RWWString& s);
    RWWString& append(const char16_t* s);
    RWWString& append(const char16_t* s, std::size_t len);
    RWWString& append(char16_t c, std::size_t count = 1);
    RWWString& prepend(const RWWString& s);
    RWWString& prepend(const char16_t* s);
    /// Inserts before position `pos`; throws RWBoundsErr when `pos` > length().
    RWWString& insert(std::size_t pos, const RWWString& s);
    /// Removes from `pos` to the end, or at most `n` units from `pos`.
    /// Throws RWBoundsErr when `pos` > length(); `n` is clipped to the end.
    RWWString& remove(std::size_t pos);
    RWWString& remove(std::size_t pos, std::size_t n);
    /// Replaces at most `n` units from `pos` by `s`. Throws RWBoundsErr when
    /// `pos` > length(); `n` is clipped to the end.
    RWWString& replace(std::size_t pos, std::size_t n, const RWWString& s);

    RWWString& operator+=(const RWWString& s) { return append(s); }
    RWWString& operator+=(const char16_t* s) { return append(s); }
    RWWString& operator+=(char16_t c) { return append(c); }

    /// Position of the first occurrence of `pattern` at or after `start`, or
    /// RW_NPOS. An empty pattern is found at `start` when `start` <= length().
    std::size_t index(const RWWString& pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    std::size_t index(const char16_t* pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    bool contains(const RWWString& pattern, caseCompare cmp = exact) const;
    bool contains(const char16_t* pattern, caseCompare cmp = exact) const;
    /// Position of the first / last unit equal to `c`, or RW_NPOS.
    std::size_t first(char16_t c) const noexcept;
    std::size_t last(char16_t c) const noexcept;

    /// <0, 0 or >0 as this string sorts before, with or after `other` (by code unit).
    int compareTo(const RWWString& other, caseCompare cmp = exact) const noexcept;
    int compareTo(const char16_t* other, caseCompare cmp = exact) const noexcept;

    /// ASCII letters only, in place.
    void toLower() noexcept;
    void toUpper() noexcept;

    /// A copy without the runs of `c` at the chosen end(s).
    RWWString strip(stripType where = trailing, char16_t c = u' ') const;
    /// Copy of at most `len` units from `pos`; throws RWBoundsErr when `pos` > length().
    RWWString subString(std::size_t pos, std::size_t len = RW_NPOS) const;

    /// Stable hash of the units (ASCII letters folded with ignoreCase).
    unsigned hash(caseCompare cmp = exact) const noexcept;

    /// Writes the stored form. A string too long for the stored length marks
    /// the stream failed (RWFile: throws RWBoundsErr) and writes nothing.
    void saveOn(RWvostream& s) const;
    void saveOn(RWFile& f) const;
    /// Reads the stored form. On any failure (short input, a length the input
    /// cannot hold) the string is left empty and the stream / file is failed.
    void restoreFrom(RWvistream& s);
    void restoreFrom(RWFile& f);
    /// Bytes of the stored form in the binary encoding: 4 + 2 * length().
    std::uint32_t binaryStoreSize() const noexcept;

    friend bool operator==(const RWWString& a, const RWWString& b) noexcept { return a.s_ == b.s_; }
    /// A null pointer compares as the empty string.
    friend bool operator==(const RWWString& a, const char16_t* b) noexcept;
    friend std::strong_ordering operator<=>(const RWWString& a, const RWWString& b) noexcept;
    friend std::strong_ordering operator<=>(const RWWString& a, const char16_t* b) noexcept;

private:
    void appendMultiByte(const char* s, std::size_t len);

    std::u16string s_;
};

RWWString operator+(const RWWString& a, const RWWString& b);
RWWString operator+(const RWWString& a, const char16_t* b);
RWWString operator+(const char16_t* a, const RWWString& b);

/// Stored form; see RWWString::saveOn / restoreFrom.
RWvostream& operator<<(RWvostream& s, const RWWString& str);
RWvistream& operator>>(RWvistream& s, RWWString& str);
RWFile& operator<<(RWFile& f, const RWWString& str);
RWFile& operator>>(RWFile& f, RWWString& str);
