#pragma once
// Narrow string of bytes. Text is compared byte for byte (as unsigned
// bytes); the case-insensitive forms fold ASCII letters only, so results
// never depend on the C locale. There is deliberately no conversion to
// `const char*`: use data().
//
// Stored form (RWvostream, RWFile): u32 length, then the bytes, no
// terminator. A restore checks the length against what the input can still
// hold before it allocates anything.

#include "RWDefs.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class RWvistream;
class RWvostream;
class RWFile;

class RWCString {
public:
    enum caseCompare { exact, ignoreCase };
    enum stripType { leading = 1, trailing = 2, both = 3 };

    RWCString() = default;
    /// Copies a NUL-terminated string; a null pointer gives the empty string.
    RWCString(const char* s);
    /// Copies `len` bytes (NULs included); a null pointer gives the empty string.
    RWCString(const char* s, std::size_t len);
    explicit RWCString(std::string s) noexcept : s_(std::move(s)) {}
    /// `count` copies of `c`.
    explicit RWCString(char c, std::size_t count = 1) : s_(count, c) {}

    /// The bytes, always followed by a NUL (which length() does not count).
    const char* data() const noexcept { return s_.c_str(); }
    std::size_t length() const noexcept { return s_.size(); }
    bool isNull() const noexcept { return s_.empty(); }
    std::string_view view() const noexcept { return s_; }
    const std::string& str() const noexcept { return s_; }

    /// Byte at `i`; throws RWBoundsErr when `i` >= length().
    char& operator[](std::size_t i);
    char operator[](std::size_t i) const;
    /// Byte at `i` without a check; `i` must be < length().
    char& operator()(std::size_t i) noexcept { return s_[i]; }
    char operator()(std::size_t i) const noexcept { return s_[i]; }

    RWCString& append(const RWCString& s);
    RWCString& append(const char* s);
    RWCString& append(const char* s, std::size_t len);
    RWCString& append(char c, std::size_t count = 1);
    RWCString& prepend(const RWCString& s);
    RWCString& prepend(const char* s);
    RWCString& prepend(const char* s, std::size_t len);
    /// Inserts before position `pos`; throws RWBoundsErr when `pos` > length().
    RWCString& insert(std::size_t pos, const RWCString& s);
    RWCString& insert(std::size_t pos, const char* s);
    /// Removes from `pos` to the end, or at most `n` bytes from `pos`.
    /// Throws RWBoundsErr when `pos` > length(); `n` is clipped to the end.
    RWCString& remove(std::size_t pos);
    RWCString& remove(std::size_t pos, std::size_t n);
    /// Replaces at most `n` bytes from `pos` by `s`. Throws RWBoundsErr when
    /// `pos` > length(); `n` is clipped to the end.
    RWCString& replace(std::size_t pos, std::size_t n, const RWCString& s);
    RWCString& replace(std::size_t pos, std::size_t n, const char* s);

    RWCString& operator+=(const RWCString& s) { return append(s); }
    RWCString& operator+=(const char* s) { return append(s); }
    RWCString& operator+=(char c) { return append(c); }

    /// Position of the first occurrence of `pattern` at or after `start`, or
    /// RW_NPOS. An empty pattern is found at `start` when `start` <= length().
    std::size_t index(const RWCString& pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    std::size_t index(const char* pattern, std::size_t start = 0, caseCompare cmp = exact) const;
    bool contains(const RWCString& pattern, caseCompare cmp = exact) const;
    bool contains(const char* pattern, caseCompare cmp = exact) const;
    /// Position of the first / last byte equal to `c`, or RW_NPOS.
    std::size_t first(char c) const noexcept;
    std::size_t last(char c) const noexcept;

    /// <0, 0 or >0 as this string sorts before, with or after `other`.
    int compareTo(const RWCString& other, caseCompare cmp = exact) const noexcept;
    int compareTo(const char* other, caseCompare cmp = exact) const noexcept;

    /// ASCII letters only, in place.
    void toLower() noexcept;
    void toUpper() noexcept;

    /// A copy without the runs of `c` at the chosen end(s).
    RWCString strip(stripType where = trailing, char c = ' ') const;
    /// Copy of at most `len` bytes from `pos`; throws RWBoundsErr when `pos` > length().
    RWCString subString(std::size_t pos, std::size_t len = RW_NPOS) const;

    /// Stable hash of the bytes (ASCII letters folded with ignoreCase).
    unsigned hash(caseCompare cmp = exact) const noexcept;

    /// Writes the stored form. A string too long for a u32 length marks the
    /// stream failed (RWFile: throws RWBoundsErr) and writes nothing.
    void saveOn(RWvostream& s) const;
    void saveOn(RWFile& f) const;
    /// Reads the stored form. On any failure (short input, a length the input
    /// cannot hold) the string is left empty and the stream / file is failed.
    void restoreFrom(RWvistream& s);
    void restoreFrom(RWFile& f);
    /// Bytes of the stored form in the binary encoding: 4 + length().
    std::uint32_t binaryStoreSize() const noexcept;

    friend bool operator==(const RWCString& a, const RWCString& b) noexcept { return a.s_ == b.s_; }
    /// A null pointer compares as the empty string.
    friend bool operator==(const RWCString& a, const char* b) noexcept;
    friend std::strong_ordering operator<=>(const RWCString& a, const RWCString& b) noexcept;
    friend std::strong_ordering operator<=>(const RWCString& a, const char* b) noexcept;

private:
    std::string s_;
};

RWCString operator+(const RWCString& a, const RWCString& b);
RWCString operator+(const RWCString& a, const char* b);
RWCString operator+(const char* a, const RWCString& b);

/// Stored form; see RWCString::saveOn / restoreFrom.
RWvostream& operator<<(RWvostream& s, const RWCString& str);
RWvistream& operator>>(RWvistream& s, RWCString& str);
RWFile& operator<<(RWFile& f, const RWCString& str);
RWFile& operator>>(RWFile& f, RWCString& str);
