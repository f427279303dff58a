/*
 * Holds wide text as UTF-16 code units in one std::u16string, `s_`, which the members read or edit
 * in place. Raw pointers pass through viewOf or a null test first, so null acts as empty text.
 * Comparison and searching share compareViews and search, which fold ASCII letters on request.
 * Narrow input is decoded by appendMultiByte, and toMultiByte reverses the trip through the C
 * locale; both handle surrogate pairs. Positions passed to the editing members are checked before
 * the string is touched, so a RWBoundsErr leaves it unchanged.
 */
#include "RWWString.h"

#include "RWBoundsErr.h"
#include "RWByteOrder.h"
#include "RWStoredText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

// The multibyte conversions hand whole code points to the C library.
static_assert(sizeof(wchar_t) >= 4, "wchar_t must hold a Unicode code point");

namespace {

constexpr char32_t maxCodePoint = 0x10FFFF;

bool isHighSurrogate(char32_t u) noexcept
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(char32_t u) noexcept
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Maps only A-Z to lower case; other units, accented letters included, pass through. toLower, hash
// and the ignoreCase paths share it, so their idea of equal letters agrees.
char16_t fold(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Building a view straight from a null pointer would be undefined, so null becomes an empty view.
// Otherwise the view ends at the first NUL and borrows the caller's memory.
std::u16string_view viewOf(const char16_t* s) noexcept
{
    return s ? std::u16string_view(s) : std::u16string_view();
}

// Yields exactly -1, 0 or 1. With ignoreCase, units are ordered by their lower-case form, which
// matters for characters between the two letter ranges: 'Z' (0x5A) sorts before '_' (0x5F) in
// exact mode but after it once folded to 0x7A.
int compareViews(std::u16string_view a, std::u16string_view b, RWWString::caseCompare cmp) noexcept
{
    if (cmp == RWWString::exact) {
        int r = a.compare(b);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = fold(a[i]);
        char16_t y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The common prefix matched, so the shorter string sorts first: "AB" against "abc" gives -1.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::size_t search(std::u16string_view hay, std::u16string_view pat, std::size_t start,
                   RWWString::caseCompare cmp)
{
    // `start` is tested first so that the subtraction cannot wrap around.
    if (start > hay.size() || pat.size() > hay.size() - start)
        return RW_NPOS;
    if (cmp == RWWString::exact) {
        std::size_t p = hay.find(pat, start);
        return p == std::u16string_view::npos ? RW_NPOS : p;
    }
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(start), hay.end(), pat.begin(), pat.end(),
                          [](char16_t x, char16_t y) { return fold(x) == fold(y); });
    // Reaching the end means no match, except for an empty pattern, which matches right at
    // `start`: with a length of 3 and `start` 3 the answer is 3.
    return it == hay.end() && !pat.empty() ? RW_NPOS : static_cast<std::size_t>(it - hay.begin());
}

// A position equal to the length is accepted, so inserting there appends and removing there does
// nothing. `op` names the calling member in the message.
void checkPosition(std::size_t pos, std::size_t length, const char* op)
{
    if (pos > length)
        throw RWBoundsErr(std::string("RWWString::") + op + ": position " + std::to_string(pos) +
                          " past length " + std::to_string(length));
}

// Expects `cp` to be at most maxCodePoint; appendMultiByte filters out larger values and
// surrogates beforehand.
void appendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // The 20 bits left after the subtraction split into two halves of ten. U+1F600 leaves 0xF600,
    // whose high part 0x3D gives 0xD83D and low part 0x200 gives 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

} // namespace

RWWString::RWWString(const char16_t* s) : s_(viewOf(s)) {}

RWWString::RWWString(const char16_t* s, std::size_t len)
{
    if (s)
        s_.assign(s, len);
}

RWWString::RWWString(const char* s, multiByte_)
{
    if (s)
        appendMultiByte(s, std::strlen(s));
}

RWWString::RWWString(const char* s, std::size_t len, multiByte_)
{
    if (s)
        appendMultiByte(s, len);
}

RWWString::RWWString(const char* s, ascii_)
{
    if (!s)
        return;
    // The cast to unsigned char prevents sign extension where char is signed: byte 0xE9 must
    // become 0x00E9, not 0xFFE9.
    for (; *s; ++s)
        s_.push_back(static_cast<unsigned char>(*s));
}

// Decodes exactly `len` bytes, NULs included, onto the end of `s_`. Conversion state is local to
// the call, so a sequence split over two calls is not joined.
void RWWString::appendMultiByte(const char* s, std::size_t len)
{
    std::mbstate_t state{};
    s_.reserve(s_.size() + len);
    while (len > 0) {
        // Printable ASCII decodes to itself in the ASCII-compatible locales
        // (C, UTF-8, the single-byte sets), and the decoder costs far more
        // per byte than this.
        if (*s >= 0x20 && *s < 0x7F && std::mbsinit(&state)) {
            // The first byte already passed the test, so the run starts at 1. The shortcut applies
            // only in the initial shift state, because in a shifted state of a stateful encoding
            // these bytes may mean something else.
            std::size_t run = 1;
            while (run < len && s[run] >= 0x20 && s[run] < 0x7F)
                ++run;
            s_.append(s, s + run);
            s += run;
            len -= run;
            continue;
        }
        wchar_t wc = 0;
        std::size_t r = std::mbrtowc(&wc, s, len, &state);
        char32_t cp = static_cast<char32_t>(wc);
        // mbrtowc returns -1 for a bad sequence and -2 for one cut off by the end of the input.
        // The remaining tests reject values that have no valid UTF-16 form.
        bool invalid = r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2) ||
                       cp > maxCodePoint || isHighSurrogate(cp) || isLowSurrogate(cp);
        if (invalid) {
            // Take the byte as Latin-1 and restart decoding after it.
            cp = static_cast<unsigned char>(*s);
            // Consuming a single byte lets decoding pick up again at the next one. In a UTF-8
            // locale a lone final 0xC3 thus becomes U+00C3.
            r = 1;
            state = std::mbstate_t{};
        } else if (r == 0) {
            // mbrtowc reports 0 for a NUL, and without this step the loop would never advance.
            r = 1; // an embedded NUL inside an explicit length
        }
        appendCodePoint(s_, cp);
        s += r;
        len -= r;
    }
}

// Returns a reference into the string's storage, so it must not be kept across calls that change
// the length.
char16_t& RWWString::operator[](std::size_t i)
{
    if (i >= s_.size())
        throw RWBoundsErr("RWWString: index " + std::to_string(i) + " out of range " +
                          std::to_string(s_.size()));
    return s_[i];
}

char16_t RWWString::operator[](std::size_t i) const
{
    if (i >= s_.size())
        throw RWBoundsErr("RWWString: index " + std::to_string(i) + " out of range " +
                          std::to_string(s_.size()));
    return s_[i];
}

// When this holds, toAscii() loses nothing.
bool RWWString::isAscii() const noexcept
{
    return std::all_of(s_.begin(), s_.end(), [](char16_t c) { return c < 0x80; });
}

RWCString RWWString::toAscii() const
{
    // Sized once and filled in one pass: file names go through here for
    // every spooled page.
    std::string out(s_.size(), '\0');
    // Units map one to one, so positions in the result match positions here; a surrogate pair
    // therefore yields two question marks.
    std::transform(s_.begin(), s_.end(), out.begin(),
                   [](char16_t c) { return c < 0x80 ? static_cast<char>(c) : '?'; });
    return RWCString(std::move(out));
}

// Joins surrogate pairs into code points before encoding, since wcrtomb takes one whole character
// at a time.
RWCString RWWString::toMultiByte() const
{
    std::string out;
    out.reserve(s_.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (std::size_t i = 0; i < s_.size(); ++i) {
        char32_t cp = s_[i];
        if (isHighSurrogate(cp) && i + 1 < s_.size() && isLowSurrogate(s_[i + 1])) {
            // Reverses the split made in appendCodePoint: 0xD83D and 0xDE00 give 0x10000 + 0xF400
            // + 0x200 = 0x1F600. The extra increment then skips the low half already used.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(s_[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(cp) || isLowSurrogate(cp)) {
            out.push_back('?');
            continue;
        }
        std::size_t r = std::wcrtomb(buf, static_cast<wchar_t>(cp), &state);
        if (r == static_cast<std::size_t>(-1)) {
            out.push_back('?');
            // After a failed conversion the state is unspecified, so it must be reset before the
            // next character.
            state = std::mbstate_t{};
        } else {
            out.append(buf, r);
        }
    }
    // A stateful encoding ends in its initial shift state; drop the NUL that ends the reset.
    if (!std::mbsinit(&state)) {
        // Converting a NUL makes wcrtomb write any shift sequence needed to return to the initial
        // state, followed by the NUL itself, hence the r - 1.
        std::size_t r = std::wcrtomb(buf, L'\0', &state);
        if (r != static_cast<std::size_t>(-1) && r > 0)
            out.append(buf, r - 1);
    }
    return RWCString(std::move(out));
}

RWWString& RWWString::append(const RWWString& s)
{
    s_.append(s.s_);
    return *this;
}

RWWString& RWWString::append(const char16_t* s)
{
    s_.append(viewOf(s));
    return *this;
}

RWWString& RWWString::append(const char16_t* s, std::size_t len)
{
    if (s)
        s_.append(s, len);
    return *this;
}

RWWString& RWWString::append(char16_t c, std::size_t count)
{
    // std::u16string takes the count first, the reverse of this method's parameter order.
    s_.append(count, c);
    return *this;
}

RWWString& RWWString::prepend(const RWWString& s)
{
    s_.insert(0, s.s_);
    return *this;
}

RWWString& RWWString::prepend(const char16_t* s)
{
    s_.insert(0, viewOf(s));
    return *this;
}

RWWString& RWWString::insert(std::size_t pos, const RWWString& s)
{
    checkPosition(pos, s_.size(), "insert");
    s_.insert(pos, s.s_);
    return *this;
}

RWWString& RWWString::remove(std::size_t pos)
{
    checkPosition(pos, s_.size(), "remove");
    s_.erase(pos);
    return *this;
}

RWWString& RWWString::remove(std::size_t pos, std::size_t n)
{
    // Only `pos` is checked here; erase itself clips `n`, so removing 10 units from position 3 of
    // a 5-unit string removes 2.
    checkPosition(pos, s_.size(), "remove");
    s_.erase(pos, n);
    return *this;
}

RWWString& RWWString::replace(std::size_t pos, std::size_t n, const RWWString& s)
{
    checkPosition(pos, s_.size(), "replace");
    s_.replace(pos, n, s.s_);
    return *this;
}

std::size_t RWWString::index(const RWWString& pattern, std::size_t start, caseCompare cmp) const
{
    return search(s_, pattern.s_, start, cmp);
}

std::size_t RWWString::index(const char16_t* pattern, std::size_t start, caseCompare cmp) const
{
    return search(s_, viewOf(pattern), start, cmp);
}

bool RWWString::contains(const RWWString& pattern, caseCompare cmp) const
{
    return index(pattern, 0, cmp) != RW_NPOS;
}

bool RWWString::contains(const char16_t* pattern, caseCompare cmp) const
{
    return index(pattern, 0, cmp) != RW_NPOS;
}

std::size_t RWWString::first(char16_t c) const noexcept
{
    // The library's npos is translated to RW_NPOS, the value callers test for.
    std::size_t p = s_.find(c);
    return p == std::u16string::npos ? RW_NPOS : p;
}

std::size_t RWWString::last(char16_t c) const noexcept
{
    std::size_t p = s_.rfind(c);
    return p == std::u16string::npos ? RW_NPOS : p;
}

int RWWString::compareTo(const RWWString& other, caseCompare cmp) const noexcept
{
    return compareViews(s_, other.s_, cmp);
}

int RWWString::compareTo(const char16_t* other, caseCompare cmp) const noexcept
{
    return compareViews(s_, viewOf(other), cmp);
}

void RWWString::toLower() noexcept
{
    for (char16_t& c : s_)
        c = fold(c);
}

void RWWString::toUpper() noexcept
{
    // fold only goes towards lower case, so the opposite mapping is written out here, again for
    // ASCII letters alone.
    for (char16_t& c : s_)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - (u'a' - u'A'));
}

RWWString RWWString::strip(stripType where, char16_t c) const
{
    std::size_t from = 0;
    std::size_t to = s_.size();
    // The strip types are bit flags, and `both` (3) sets the two bits, so both loops run.
    if (where & leading)
        while (from < to && s_[from] == c)
            ++from;
    // Stopping at `from` keeps the range valid when the whole string consists of `c`: three blanks
    // stripped at both ends leave from = to = 3, an empty result.
    if (where & trailing)
        while (to > from && s_[to - 1] == c)
            --to;
    return RWWString(s_.substr(from, to - from));
}

RWWString RWWString::subString(std::size_t pos, std::size_t len) const
{
    checkPosition(pos, s_.size(), "subString");
    return RWWString(s_.substr(pos, len));
}

unsigned RWWString::hash(caseCompare cmp) const noexcept
{
    // FNV-1a over the two bytes of each unit, low byte first.
    std::uint32_t h = 2166136261u;
    // Bytes are taken by mask and shift rather than from memory, so the result does not depend on
    // the machine's byte order. Strings that compare equal under ignoreCase also hash alike when
    // hashed with it.
    for (char16_t c : s_) {
        char16_t u = cmp == ignoreCase ? fold(c) : c;
        h ^= static_cast<std::uint32_t>(u & 0xFF);
        h *= 16777619u;
        h ^= static_cast<std::uint32_t>(u >> 8);
        h *= 16777619u;
    }
    return h;
}

std::uint32_t RWWString::binaryStoreSize() const noexcept
{
    // A 3-unit string needs 4 + 6 = 10 bytes. Sizes beyond 32 bits are clamped instead of wrapping
    // to a small number.
    return rwbytes::clampTo<std::uint32_t>(4 + 2 * s_.size());
}

void RWWString::saveOn(RWvostream& s) const
{
    rwdetail::saveText<std::uint16_t>(s, s_);
}

void RWWString::saveOn(RWFile& f) const
{
    rwdetail::saveText<std::uint16_t>(f, s_);
}

void RWWString::restoreFrom(RWvistream& s)
{
    rwdetail::restoreText<std::uint16_t>(s, s_);
}

void RWWString::restoreFrom(RWFile& f)
{
    rwdetail::restoreText<std::uint16_t>(f, s_);
}

// `b` ends at its first NUL while the view of `a` keeps embedded ones, so a string containing a
// NUL unit equals no C string.
bool operator==(const RWWString& a, const char16_t* b) noexcept
{
    return a.view() == viewOf(b);
}

std::strong_ordering operator<=>(const RWWString& a, const RWWString& b) noexcept
{
    return a.view() <=> b.view();
}

std::strong_ordering operator<=>(const RWWString& a, const char16_t* b) noexcept
{
    return a.view() <=> viewOf(b);
}

RWWString operator+(const RWWString& a, const RWWString& b)
{
    return RWWString(a.str() + b.str());
}

RWWString operator+(const RWWString& a, const char16_t* b)
{
    RWWString r(a);
    r.append(b);
    return r;
}

RWWString operator+(const char16_t* a, const RWWString& b)
{
    // A null `a` starts the result as the empty string, leaving just a copy of `b`.
    RWWString r(a);
    r.append(b);
    return r;
}

RWvostream& operator<<(RWvostream& s, const RWWString& str)
{
    str.saveOn(s);
    return s;
}

RWvistream& operator>>(RWvistream& s, RWWString& str)
{
    str.restoreFrom(s);
    return s;
}

RWFile& operator<<(RWFile& f, const RWWString& str)
{
    str.saveOn(f);
    return f;
}

RWFile& operator>>(RWFile& f, RWWString& str)
{
    str.restoreFrom(f);
    return f;
}
