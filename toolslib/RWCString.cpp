/*
 * Implements a byte string as a thin layer over std::string. C string arguments pass through
 * viewOf, which turns null into empty text, and the editing methods call checkPosition before they
 * change anything. Searching and comparing go through search and compareViews, which hand exact
 * matching to the standard library and use fold for ignoreCase. Saving and restoring are left to
 * the rwdetail templates, with the stream operators as wrappers around them.
 */
#include "RWCString.h"

#include "RWBoundsErr.h"
#include "RWByteOrder.h"
#include "RWStoredText.h"

#include <algorithm>
#include <cstring>

namespace {

// ASCII only: the result must not depend on the C locale.
unsigned char fold(char c) noexcept
{
    // The byte is made unsigned first, so values from 0x80 up compare above ASCII even where char
    // is signed. 'A' (65) becomes 97; anything outside A to Z comes back unchanged.
    auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Building a string_view from a null pointer is undefined, so null becomes an empty view here.
// Callers can then append, search for or compare with null as if it were "".
std::string_view viewOf(const char* s) noexcept
{
    return s ? std::string_view(s) : std::string_view();
}

int compareViews(std::string_view a, std::string_view b, RWCString::caseCompare cmp) noexcept
{
    if (cmp == RWCString::exact) {
        int r = a.compare(b);
        // compare promises only a sign, so it is reduced to -1, 0 or 1 to match the ignoreCase
        // branch.
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = fold(a[i]);
        unsigned char y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached when the common part is equal, so the shorter string sorts first: "ab" against "ABC"
    // agrees over two bytes and gives -1.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::size_t search(std::string_view hay, std::string_view pat, std::size_t start, RWCString::caseCompare cmp)
{
    // Testing start first keeps the subtraction from wrapping, and subtracting avoids a sum that
    // could overflow. With 5 bytes, start 3 and a pattern of 3, only 2 bytes remain, so the answer
    // is RW_NPOS.
    if (start > hay.size() || pat.size() > hay.size() - start)
        return RW_NPOS;
    if (cmp == RWCString::exact) {
        std::size_t p = hay.find(pat, start);
        return p == std::string_view::npos ? RW_NPOS : p;
    }
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(start), hay.end(), pat.begin(), pat.end(),
                          [](char x, char y) { return fold(x) == fold(y); });
    // An empty pattern matches at start, and when start is the length that iterator equals end().
    // The extra test keeps this a match: "abc" with start 3 gives 3, not RW_NPOS.
    return it == hay.end() && !pat.empty() ? RW_NPOS : static_cast<std::size_t>(it - hay.begin());
}

// A position equal to the length is accepted, so insert can add at the end and remove there does
// nothing. Checking up front also means callers get RWBoundsErr rather than the std::out_of_range
// that std::string would throw.
void checkPosition(std::size_t pos, std::size_t length, const char* op)
{
    if (pos > length)
        throw RWBoundsErr(std::string("RWCString::") + op + ": position " + std::to_string(pos) +
                          " past length " + std::to_string(length));
}

} // namespace

RWCString::RWCString(const char* s) : s_(viewOf(s)) {}

RWCString::RWCString(const char* s, std::size_t len)
{
    // viewOf would stop at the first NUL, so the forms taking a length test for null themselves
    // and pass the length on.
    if (s)
        s_.assign(s, len);
}

char& RWCString::operator[](std::size_t i)
{
    if (i >= s_.size())
        throw RWBoundsErr("RWCString: index " + std::to_string(i) + " out of range " +
                          std::to_string(s_.size()));
    return s_[i];
}

char RWCString::operator[](std::size_t i) const
{
    if (i >= s_.size())
        throw RWBoundsErr("RWCString: index " + std::to_string(i) + " out of range " +
                          std::to_string(s_.size()));
    return s_[i];
}

RWCString& RWCString::append(const RWCString& s)
{
    s_.append(s.s_);
    return *this;
}

RWCString& RWCString::append(const char* s)
{
    s_.append(viewOf(s));
    return *this;
}

RWCString& RWCString::append(const char* s, std::size_t len)
{
    if (s)
        s_.append(s, len);
    return *this;
}

RWCString& RWCString::append(char c, std::size_t count)
{
    s_.append(count, c);
    return *this;
}

RWCString& RWCString::prepend(const RWCString& s)
{
    s_.insert(0, s.s_);
    return *this;
}

RWCString& RWCString::prepend(const char* s)
{
    s_.insert(0, viewOf(s));
    return *this;
}

RWCString& RWCString::prepend(const char* s, std::size_t len)
{
    if (s)
        s_.insert(0, s, len);
    return *this;
}

RWCString& RWCString::insert(std::size_t pos, const RWCString& s)
{
    checkPosition(pos, s_.size(), "insert");
    s_.insert(pos, s.s_);
    return *this;
}

RWCString& RWCString::insert(std::size_t pos, const char* s)
{
    checkPosition(pos, s_.size(), "insert");
    s_.insert(pos, viewOf(s));
    return *this;
}

RWCString& RWCString::remove(std::size_t pos)
{
    checkPosition(pos, s_.size(), "remove");
    s_.erase(pos);
    return *this;
}

RWCString& RWCString::remove(std::size_t pos, std::size_t n)
{
    checkPosition(pos, s_.size(), "remove");
    s_.erase(pos, n);
    return *this;
}

RWCString& RWCString::replace(std::size_t pos, std::size_t n, const RWCString& s)
{
    checkPosition(pos, s_.size(), "replace");
    s_.replace(pos, n, s.s_);
    return *this;
}

RWCString& RWCString::replace(std::size_t pos, std::size_t n, const char* s)
{
    checkPosition(pos, s_.size(), "replace");
    s_.replace(pos, n, viewOf(s));
    return *this;
}

std::size_t RWCString::index(const RWCString& pattern, std::size_t start, caseCompare cmp) const
{
    return search(s_, pattern.s_, start, cmp);
}

std::size_t RWCString::index(const char* pattern, std::size_t start, caseCompare cmp) const
{
    return search(s_, viewOf(pattern), start, cmp);
}

bool RWCString::contains(const RWCString& pattern, caseCompare cmp) const
{
    return index(pattern, 0, cmp) != RW_NPOS;
}

bool RWCString::contains(const char* pattern, caseCompare cmp) const
{
    return index(pattern, 0, cmp) != RW_NPOS;
}

std::size_t RWCString::first(char c) const noexcept
{
    std::size_t p = s_.find(c);
    return p == std::string::npos ? RW_NPOS : p;
}

std::size_t RWCString::last(char c) const noexcept
{
    std::size_t p = s_.rfind(c);
    return p == std::string::npos ? RW_NPOS : p;
}

int RWCString::compareTo(const RWCString& other, caseCompare cmp) const noexcept
{
    return compareViews(s_, other.s_, cmp);
}

int RWCString::compareTo(const char* other, caseCompare cmp) const noexcept
{
    return compareViews(s_, viewOf(other), cmp);
}

void RWCString::toLower() noexcept
{
    // Bytes from 0x80 up are left alone, so multi-byte UTF-8 sequences survive.
    for (char& c : s_)
        c = static_cast<char>(fold(c));
}

void RWCString::toUpper() noexcept
{
    for (char& c : s_)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
}

RWCString RWCString::strip(stripType where, char c) const
{
    std::size_t from = 0;
    std::size_t to = s_.size();
    // where is a bit mask, and both sets the two bits. For "  ab " the loops stop at from 2 and to
    // 4, giving "ab". A string made only of c ends the first loop with from equal to to, so the
    // second does nothing and the result is empty.
    if (where & leading)
        while (from < to && s_[from] == c)
            ++from;
    if (where & trailing)
        while (to > from && s_[to - 1] == c)
            --to;
    return RWCString(s_.substr(from, to - from));
}

RWCString RWCString::subString(std::size_t pos, std::size_t len) const
{
    checkPosition(pos, s_.size(), "subString");
    return RWCString(s_.substr(pos, len));
}

unsigned RWCString::hash(caseCompare cmp) const noexcept
{
    // FNV-1a: stable across runs and platforms.
    std::uint32_t h = 2166136261u;
    for (char c : s_) {
        // Folding before the mix gives strings that are equal under ignoreCase the same hash, so
        // use the same mode for hashing and comparing. The unsigned byte keeps the result
        // independent of the signedness of char, and the multiplication wraps modulo 2^32.
        h ^= cmp == ignoreCase ? fold(c) : static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

std::uint32_t RWCString::binaryStoreSize() const noexcept
{
    return rwbytes::clampTo<std::uint32_t>(4 + s_.size());
}

void RWCString::saveOn(RWvostream& s) const
{
    rwdetail::saveText<char>(s, s_);
}

void RWCString::saveOn(RWFile& f) const
{
    rwdetail::saveText<char>(f, s_);
}

void RWCString::restoreFrom(RWvistream& s)
{
    rwdetail::restoreText<char>(s, s_);
}

void RWCString::restoreFrom(RWFile& f)
{
    rwdetail::restoreText<char>(f, s_);
}

bool operator==(const RWCString& a, const char* b) noexcept
{
    // The view of b ends at its first NUL while a keeps its full length, so a string with an
    // embedded NUL never equals a C string.
    return a.view() == viewOf(b);
}

std::strong_ordering operator<=>(const RWCString& a, const RWCString& b) noexcept
{
    return a.view() <=> b.view();
}

std::strong_ordering operator<=>(const RWCString& a, const char* b) noexcept
{
    return a.view() <=> viewOf(b);
}

RWCString operator+(const RWCString& a, const RWCString& b)
{
    return RWCString(a.str() + b.str());
}

RWCString operator+(const RWCString& a, const char* b)
{
    // Copying and then appending goes through viewOf, so a null b just yields a copy of a; adding
    // a null pointer to a std::string directly would be undefined.
    RWCString r(a);
    r.append(b);
    return r;
}

RWCString operator+(const char* a, const RWCString& b)
{
    RWCString r(a);
    r.append(b);
    return r;
}

RWvostream& operator<<(RWvostream& s, const RWCString& str)
{
    str.saveOn(s);
    return s;
}

RWvistream& operator>>(RWvistream& s, RWCString& str)
{
    str.restoreFrom(s);
    return s;
}

RWFile& operator<<(RWFile& f, const RWCString& str)
{
    str.saveOn(f);
    return f;
}

RWFile& operator>>(RWFile& f, RWCString& str)
{
    str.restoreFrom(f);
    return f;
}
