#pragma once
// The reader of a mass-storage directory file: the head and the font
// entries, read from any byte source so that the same code serves the
// device's file and in-memory input. Every value is little-endian and
// comes from outside: nothing is read beyond the bytes loaded or the end
// of the source.
//
// Head: +4 head size, +8 version stamp, +28 entry count n, +32 n entry
// offsets; the head holds max(36, 32 + 4n) bytes and never more than the
// file. Entry: +4/+6 face name length/offset, +10/+12 selection string
// length/offset (offsets from the entry), +16 weight, +18 italic, +20
// pitch and family, +21 hidden bit 7 and kind, +22 height, +24 code
// count, +26 the codes (at most 16 are read).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gmassstorage {

/// The smallest file that is a directory.
inline constexpr std::uint32_t minimumFileSize = 36;
/// The fixed part of an entry and the most codes the reader takes.
inline constexpr std::uint32_t entryFixedSize = 28;
inline constexpr std::uint32_t maxCodes = 16;
/// An entry's bytes as handed to a callback: the fixed part and 16 codes.
inline constexpr std::uint32_t entryRecordSize = 26 + 2 * maxCodes;

/// Random access to the directory's bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// The bytes the source holds.
    virtual std::uint64_t size() = 0;
    /// Exactly `n` bytes from `offset`; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) = 0;
};

/// A source over bytes in memory (not copied).
class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
    std::uint64_t size() override { return size_; }
    bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

/// Loads the head: empty when the source is shorter than 36 bytes, a read
/// fails, or the stated head size is beyond the source or too small for
/// the fixed part and the offset table.
std::vector<std::uint8_t> readHead(ByteSource& source);
/// The version stamp of a loaded head (0 for an empty one).
std::uint32_t headVersion(const std::vector<std::uint8_t>& head) noexcept;

/// One entry as read.
struct Entry {
    std::uint8_t record[entryRecordSize] = {}; ///< fixed part and codes (zeros past the count)
    std::string faceName;                      ///< up to its first zero
    std::string selectionString;
    bool hidden = false;
    std::uint8_t kind = 0;
    std::uint8_t pitchAndFamily = 0;
    std::uint16_t weight = 0;
    std::uint16_t italic = 0;
    std::int16_t height = 0;
    std::vector<std::uint16_t> codes; ///< at most 16
};

/// Reads every entry of a loaded head in order and hands it to `visit`
/// (with `skipHidden`, hidden entries are passed over once their fixed
/// part is read); stops at the first read that fails. Returns the entries
/// visited.
std::uint32_t forEachEntry(ByteSource& source, const std::vector<std::uint8_t>& head, bool skipHidden,
                           const std::function<void(const Entry&)>& visit);

/// The encoding id of a directory symbol-set code; 0 for unknown codes.
std::int32_t encodingOfCode(std::uint16_t code) noexcept;

} // namespace gmassstorage
