/*
 * Finds translations, strings and fixed data in a version resource. load reads the raw block with
 * the Windows calls; loadBlock settles whether it has the 16-bit or 32-bit layout, locates the
 * translation array and selects entry 0. String lookups then walk the node tree in the raw block
 * through findValue, which depends on the layout in fileType_, while the string table searched
 * depends on the selected language and code page. Offsets are therefore valid only for the block
 * currently held.
 */
#include "GVersionInfo.h"

#include "RWByteOrder.h"
#include "winshim/version.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kMaxPath = 260;

using rwbytes::le16;

// Nodes, values and children start on four-byte boundaries counted from the block's start: 38
// becomes 40, and 40 stays 40.
std::size_t align4(std::size_t at)
{
    return (at + 3) & ~std::size_t{3};
}

char16_t fold(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

/// One node of the block, checked against its parent's end.
struct Node {
    std::size_t start = 0;
    std::size_t end = 0;
    std::u16string key;
    std::size_t valueOffset = 0;
    std::size_t valueLength = 0;
    bool text = false;
    std::size_t childrenOffset = 0;
};

/// Reads the node at `at` that must end by `limit`; false when it does not fit.
bool readNode(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t limit, bool wide, Node& node)
{
    // A 32-bit node starts with three words (length, value length, type); a 16-bit node has no
    // type word, so its key begins at byte 4.
    const std::size_t head = wide ? 6 : 4;
    // Testing the start first keeps the unsigned subtraction from wrapping when align4 has moved a
    // child's start past the limit.
    if (at > limit || limit - at < head)
        return false;
    const std::size_t length = le16(b, at);
    if (length < head || length > limit - at)
        return false;
    node.start = at;
    node.end = at + length;
    const std::uint16_t valueLength = le16(b, at + 2);
    const bool text = wide && le16(b, at + 4) == 1;
    node.key.clear();
    std::size_t p = at + head;
    for (;;) {
        // The key has no stored length, so its terminating zero must turn up inside the node.
        if (p + (wide ? 2 : 1) > node.end)
            return false;
        const char16_t c = wide ? static_cast<char16_t>(le16(b, p)) : static_cast<char16_t>(b[p]);
        p += wide ? 2 : 1;
        if (c == 0)
            break;
        node.key.push_back(c);
    }
    node.valueOffset = std::min(align4(p), node.end);
    // A text value's length counts characters; some writers count bytes, so
    // the node's end bounds it either way.
    std::size_t bytes = text ? std::size_t{valueLength} * 2 : valueLength;
    // Six characters counted as 12 bytes would claim 24 bytes here; the cut at the node's end
    // stops the value from reaching into the next sibling.
    bytes = std::min(bytes, node.end - node.valueOffset);
    node.valueLength = bytes;
    node.text = text || !wide;
    node.childrenOffset = std::min(align4(node.valueOffset + bytes), node.end);
    return true;
}

bool sameKey(const std::u16string& a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

struct CodePageName {
    std::uint16_t codePage;
    const char16_t* name;
};
constexpr CodePageName kCodePages[] = {
    {0, u"7-bit ASCII"},
    {932, u"Windows, Japan (Shift - JIS X-0208)"},
    {949, u"Windows, Korea (Shift - KSC 5601)"},
    {950, u"Windows, Taiwan (GB5)"},
    {1200, u"Unicode"},
    {1250, u"Windows, Latin-2 (Eastern European)"},
    {1251, u"Windows, Cyrillic (Latin-6?)"},
    {1252, u"Windows, Multilingual"},
    {1253, u"Windows, Greek"},
    {1254, u"Windows, Turkish (Latin-5?)"},
    {1255, u"Windows, Hebrew"},
    {1256, u"Windows, Arabic"},
};

} // namespace

GVersionInfo::GVersionInfo(HINSTANCE__* module)
{
    char16_t name[kMaxPath + 1] = {};
    const DWORD length = GetModuleFileNameW(module, name, kMaxPath);
    if (length > 0 && length <= kMaxPath)
        load(RWWString(name, length));
}

GVersionInfo::GVersionInfo(const RWWString& path)
{
    load(path);
}

GVersionInfo::GVersionInfo(const char16_t* path)
{
    if (path != nullptr)
        load(RWWString(path));
}

// Forgets the block and everything derived from it but keeps path_, so path() still names the file
// after a failed load.
void GVersionInfo::release()
{
    block_.clear();
    translationsOffset_ = 0;
    translationCount_ = 0;
    current_ = 0;
    language_ = 0;
    codePage_ = 0;
    fileType_ = 0;
}

bool GVersionInfo::load(const RWWString& path)
{
    release();
    path_ = path;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &handle);
    if (size == 0)
        return false;
    std::vector<std::uint8_t> block(size);
    if (!GetFileVersionInfoW(path.data(), handle, size, block.data()))
        return false;
    DWORD type = 0;
    const std::int32_t binaryType = GetBinaryTypeW(path.data(), &type) ? static_cast<std::int32_t>(type) : -1;
    return loadBlock(std::move(block), binaryType);
}

bool GVersionInfo::loadBlock(std::vector<std::uint8_t> block, std::int32_t binaryType)
{
    release();
    block_ = std::move(block);
    // The layout must be settled before findValue runs, since fileType_ selects the header size.
    // With no binary kind the word at byte 4 decides: in a 32-bit block it is the type, 0 or 1; in
    // a 16-bit block it is the key's first two letters, VS, which read as 0x5356.
    if (binaryType >= 0)
        fileType_ = binaryType == SCS_32BIT_BINARY ? 2 : 1;
    else if (block_.size() >= 6)
        fileType_ = le16(block_, 4) <= 1 ? 2 : 1;
    else
        fileType_ = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
    bool text = false;
    // A block without at least one translation is dropped entirely, so a loaded object has a
    // language and code page selected.
    if (fileType_ == 0 || !findValue(u"\\VarFileInfo\\Translation", offset, length, text) || length < 4) {
        release();
        return false;
    }
    translationsOffset_ = offset;
    // Each translation is a language word and a code page word: 8 bytes give two translations, and
    // a partial one at the end is dropped.
    translationCount_ = static_cast<int>(length / 4);
    selectTranslation(0);
    return true;
}

// Descends from the root, matching one path part per level among the children of the node found so
// far. The outputs are written only on success, and a path without parts gives the root's own
// value.
bool GVersionInfo::findValue(const std::u16string& path, std::size_t& offset, std::size_t& length, bool& text) const
{
    if (block_.empty())
        return false;
    const bool wide = fileType_ == 2;
    Node node;
    if (!readNode(block_, 0, block_.size(), wide, node))
        return false;
    std::size_t from = 0;
    while (from < path.size()) {
        if (path[from] == u'\\') {
            ++from;
            continue;
        }
        std::size_t to = path.find(u'\\', from);
        if (to == std::u16string::npos)
            to = path.size();
        const std::u16string_view name(path.data() + from, to - from);
        bool found = false;
        Node child;
        // Siblings follow each other at aligned offsets. A child that does not fit ends the search
        // of this level, as its length is needed to find the next one.
        for (std::size_t at = node.childrenOffset; at < node.end; at = align4(child.end)) {
            if (!readNode(block_, at, node.end, wide, child) || child.end == at)
                break;
            if (sameKey(child.key, name)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        node = child;
        from = to;
    }
    offset = node.valueOffset;
    length = node.valueLength;
    text = node.text;
    return true;
}

bool GVersionInfo::selectTranslation(int index)
{
    Translation t;
    if (index < 0 || index >= translationCount_ || !translation(t, index))
        return false;
    // The fields change only once the entry has been read, so a bad index leaves the earlier
    // selection in force.
    current_ = index;
    language_ = t.language;
    codePage_ = t.codePage;
    return true;
}

bool GVersionInfo::translation(Translation& out, int index) const
{
    if (index < 0)
        index = current_;
    if (block_.empty() || index >= translationCount_)
        return false;
    const std::size_t at = translationsOffset_ + static_cast<std::size_t>(index) * 4;
    if (at + 4 > block_.size())
        return false;
    out.language = le16(block_, at);
    out.codePage = le16(block_, at + 2);
    return true;
}

bool GVersionInfo::queryString(RWWString& text, const RWWString& name) const
{
    text = RWWString();
    if (block_.empty())
        return false;
    char prefix[40];
    // Language 0x0409 with code page 1252 gives \StringFileInfo\040904E4\, the path of that
    // translation's string table; with its zero it takes 26 of the 40 bytes.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", language_, codePage_);
    std::u16string path(prefix, prefix + std::strlen(prefix));
    path.append(name.data(), name.length());
    std::size_t offset = 0;
    std::size_t length = 0;
    bool isText = false;
    if (!findValue(path, offset, length, isText))
        return false;
    std::u16string value;
    if (fileType_ == 2) {
        // Stops at the first zero, since the length may reach past the text; an odd last byte is
        // ignored.
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            const char16_t c = static_cast<char16_t>(le16(block_, offset + i));
            if (c == 0)
                break;
            value.push_back(c);
        }
    } else {
        for (std::size_t i = 0; i < length && block_[offset + i] != 0; ++i)
            value.push_back(static_cast<char16_t>(block_[offset + i]));
    }
    text = RWWString(std::move(value));
    return true;
}

bool GVersionInfo::allStrings(Strings& out, int index) const
{
    // Working on a copy lets another translation be selected without disturbing this object. A
    // missing string comes back empty and does not make the call fail.
    GVersionInfo view(*this);
    if (index >= 0 && !view.selectTranslation(index))
        return false;
    if (!view.translation(out.translation, -1))
        return false;
    view.comments(out.comments);
    view.companyName(out.companyName);
    view.fileDescription(out.fileDescription);
    view.fileVersion(out.fileVersion);
    view.internalName(out.internalName);
    view.legalCopyright(out.legalCopyright);
    view.legalTrademarks(out.legalTrademarks);
    view.originalFilename(out.originalFilename);
    view.privateBuild(out.privateBuild);
    view.productName(out.productName);
    view.productVersion(out.productVersion);
    view.specialBuild(out.specialBuild);
    return true;
}

const std::uint8_t* GVersionInfo::fixedInfoPointer() const
{
    // The fixed information is the root's value, after the aligned key VS_VERSION_INFO: 6 + 32 =
    // 38 gives 40 in a 32-bit block, 4 + 16 = 20 in a 16-bit one. The pointer goes into block_ and
    // lasts only until the next load or release.
    const std::size_t at = fileType_ == 2 ? 40 : 20;
    if (block_.empty() || block_.size() < at + fixedInfoSize)
        return nullptr;
    return block_.data() + at;
}

bool GVersionInfo::fixedInfo(std::uint8_t (&out)[fixedInfoSize]) const
{
    const std::uint8_t* info = fixedInfoPointer();
    if (info == nullptr)
        return false;
    std::memcpy(out, info, fixedInfoSize);
    return true;
}

bool GVersionInfo::languageName(RWWString& name) const
{
    name = RWWString();
    if (!isLoaded())
        return false;
    char16_t buffer[256] = {};
    const DWORD length = VerLanguageNameW(language_, buffer, 256);
    // A length of 256 or more means the name did not fit, so the buffer is not used.
    if (length == 0 || length >= 256) {
        name = RWWString();
        return false;
    }
    name = RWWString(buffer, length);
    return true;
}

bool GVersionInfo::codePageName(RWWString& name) const
{
    name = RWWString();
    if (!isLoaded())
        return false;
    for (const CodePageName& entry : kCodePages)
        if (entry.codePage == codePage_) {
            name = RWWString(entry.name);
            return true;
        }
    name = RWWString();
    return false;
}
