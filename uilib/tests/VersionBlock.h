/*
 * Builds version blocks in memory from a tree of nodes, so that a test can choose each field
 * itself. A node is written depth first: header, key, value, then its children, with the length
 * filled in last because it covers them. Alignment is counted from the start of the buffer, so a
 * block has to begin in an empty one.
 */
#pragma once
// Hand-built version blocks for the version reader's tests and fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

/// One node of a 32-bit version block.
struct VersionNode {
    std::u16string key;
    std::vector<std::uint8_t> value; ///< bytes as stored
    bool text = false;               ///< wType 1, length in characters
    std::vector<VersionNode> children;
};

// Overwrites two bytes that must already exist, low byte first; it does not grow the buffer.
inline void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t w)
{
    out[at] = static_cast<std::uint8_t>(w & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

inline void pad4(std::vector<std::uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

inline void writeNode(std::vector<std::uint8_t>& out, const VersionNode& node)
{
    pad4(out);
    const std::size_t start = out.size();
    // Room for the three header words. They are reached by index and not by pointer, because the
    // appends below may move the buffer.
    out.resize(start + 6);
    // Text counts characters with the closing null: eight letters are stored as 18 bytes and give
    // 9. Binary values count bytes.
    putWord(out, start + 2, static_cast<std::uint16_t>(node.text ? node.value.size() / 2 : node.value.size()));
    putWord(out, start + 4, node.text ? 1 : 0);
    for (char16_t c : node.key) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children)
        writeNode(out, child);
    // Padding between children falls inside the parent's length, but padding after a node does not
    // enter its own. The field has 16 bits, so a node must stay below 65536 bytes.
    putWord(out, start, static_cast<std::uint16_t>(out.size() - start));
}

inline std::vector<std::uint8_t> textValue(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text + u'\0') {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

/// A block with two translations (0409/04E4 and 0411/03A4), strings for
/// the first, and fixed information whose signature is 0xFEEF04BD.
inline std::vector<std::uint8_t> sampleVersionBlock()
{
    std::vector<std::uint8_t> fixed(52, 0);
    const std::uint32_t words[] = {0xFEEF04BDu, 0x00010000u, 0x00020000u, 0x0003000Fu};
    // Fills the first 16 of the 52 bytes, low byte first, so the signature is stored as BD 04 EF
    // FE; the other fields stay zero.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t b = 0; b < 4; ++b)
            fixed[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    VersionNode root{u"VS_VERSION_INFO", fixed, false, {}};
    VersionNode table{u"040904E4", {}, true, {}};
    table.children.push_back({u"CompanyName", textValue(u"Quorvane"), true, {}});
    table.children.push_back({u"FileDescription", textValue(u"Test resources"), true, {}});
    table.children.push_back({u"Comments", {}, true, {}});
    root.children.push_back({u"StringFileInfo", {}, true, {table}});
    root.children.push_back(
        {u"VarFileInfo", {}, true, {{u"Translation", {0x09, 0x04, 0xE4, 0x04, 0x11, 0x04, 0xA4, 0x03}, false, {}}}});
    std::vector<std::uint8_t> out;
    writeNode(out, root);
    return out;
}

} // namespace uitest
