/*
 * Builds the bytes of a directory file in memory, with values in little-endian order.
 * directoryBytes reserves the fixed head with its table of entry offsets, appends the strings and
 * entries, and patches each position into the reserved space once it is known. Positions in the
 * head count from the start of the file, those inside an entry from the start of that entry.
 * directorySeeds names one intact file and four variants for the reader's tests.
 */
#pragma once
// Writes mass-storage directory files the way the font installer lays them
// out (head, name and creator strings, entries each followed by its face
// name and selection string, "QVD"), with knobs that damage them.

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

// directorySeeds fills an entry by position, so a field moved or inserted here shifts the values
// given there.
struct DirectoryEntry {
    std::string face = "Univers";
    std::string selection = "(s1p#HEIGHTv0s0b4148T";
    std::uint16_t weight = 400;
    std::uint16_t italic = 0;
    std::uint8_t pitchAndFamily = 0x21; ///< bit 0: the writer's variable-pitch bit
    std::uint8_t kind = 2;
    bool hidden = false;
    std::int16_t height = 0;
    std::vector<std::uint16_t> codes{202, 5};
};

struct DirectoryFile {
    std::uint32_t stamp = 7;
    std::string name = "DIMM 1";
    std::string creator = "installer";
    std::vector<DirectoryEntry> entries;
    /// Replaces the computed head size when not 0.
    std::uint32_t headSizeOverride = 0;
    /// Cuts the file to this many bytes when not 0.
    std::size_t truncateTo = 0;
};

// Overwrites two bytes that must already exist, as the string is not grown; bits above the low 16
// are dropped.
inline void putU16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void putU32(std::string& out, std::size_t at, std::uint32_t v)
{
    putU16(out, at, v & 0xFFFF);
    putU16(out, at + 2, v >> 16);
}

inline std::string directoryBytes(const DirectoryFile& d)
{
    const std::size_t n = d.entries.size();
    // Even without entries the table keeps one slot, so the fixed part is at least 36 bytes. Two
    // entries make it 40, which puts the name "DIMM 1" at 40, the creator at 47 and the end of the
    // head at 57.
    const std::size_t fixed = std::max<std::size_t>(36, 32 + 4 * n);
    std::string out(fixed, '\0');
    const std::size_t nameAt = out.size();
    out += d.name + '\0';
    const std::size_t creatorAt = out.size();
    out += d.creator + '\0';
    const std::size_t headSize = out.size();
    // An override changes just this number; strings and entries stay where they are.
    putU32(out, 4, d.headSizeOverride ? d.headSizeOverride : static_cast<std::uint32_t>(headSize));
    putU32(out, 8, d.stamp);
    putU16(out, 12, static_cast<std::uint32_t>(d.name.size() + 1));
    putU32(out, 14, static_cast<std::uint32_t>(nameAt));
    putU16(out, 18, static_cast<std::uint32_t>(d.creator.size() + 1));
    putU32(out, 20, static_cast<std::uint32_t>(creatorAt));
    putU32(out, 24, 0x10000);
    putU32(out, 28, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const DirectoryEntry& e = d.entries[i];
        const std::size_t at = out.size();
        putU32(out, 32 + 4 * i, static_cast<std::uint32_t>(at));
        // An entry without codes still has room for one, while the count stored at 24 stays 0.
        const std::size_t codes = std::max<std::size_t>(e.codes.size(), 1);
        // Two codes give a record of 30 bytes, so the face name starts at 30 and, for "Univers"
        // with its terminator, the selection string at 38.
        const std::size_t record = 26 + 2 * codes;
        std::string entry(record, '\0');
        putU32(entry, 0, static_cast<std::uint32_t>(record));
        putU16(entry, 4, static_cast<std::uint32_t>(e.face.size() + 1));
        putU32(entry, 6, static_cast<std::uint32_t>(record));
        putU16(entry, 10, static_cast<std::uint32_t>(e.selection.size() + 1));
        putU32(entry, 12, static_cast<std::uint32_t>(record + e.face.size() + 1));
        putU16(entry, 16, e.weight);
        putU16(entry, 18, e.italic);
        entry[20] = static_cast<char>(e.pitchAndFamily);
        // The top bit marks a hidden entry and the low seven hold the kind: a hidden entry of kind
        // 2 gives 0x82.
        entry[21] = static_cast<char>((e.hidden ? 0x80 : 0) | (e.kind & 0x7F));
        putU16(entry, 22, static_cast<std::uint16_t>(e.height));
        putU16(entry, 24, static_cast<std::uint32_t>(e.codes.size()));
        for (std::size_t c = 0; c < e.codes.size(); ++c)
            putU16(entry, 26 + 2 * c, e.codes[c]);
        out += entry + e.face + '\0' + e.selection + '\0';
    }
    out += "QVD";
    if (d.truncateTo && d.truncateTo < out.size())
        out.resize(d.truncateTo);
    return out;
}

/// The seed fixtures of the directory reader, by name.
inline std::vector<std::pair<std::string, DirectoryFile>> directorySeeds()
{
    DirectoryFile normal;
    normal.entries = {DirectoryEntry{},
                      DirectoryEntry{"Garamond", "GARAMOND", 700, 1, 0x10, 1, false, 14, {999}}};
    DirectoryFile hidden = normal;
    hidden.entries[0].hidden = true;
    DirectoryFile truncated = normal;
    // The intact file has 166 bytes, so 146 remain. The second entry starts at 117 with a 28-byte
    // record, and the cut leaves one byte of its face name.
    truncated.truncateTo = directoryBytes(normal).size() - 20;
    DirectoryFile manyCodes;
    manyCodes.entries = {DirectoryEntry{}};
    manyCodes.entries[0].codes.assign(17, 202);
    DirectoryFile headPastEnd = normal;
    headPastEnd.headSizeOverride = 0x7FFFFFF0;
    return {{"normal", normal},
            {"hidden", hidden},
            {"truncated", truncated},
            {"17-codes", manyCodes},
            {"head-past-end", headPastEnd}};
}

} // namespace fonttest
