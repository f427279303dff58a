#pragma once
// The text form of registry hives and printer data: one line per value,
// "key<TAB>name<TAB>type<TAB>hex bytes", and one line holding only the key
// for a key without values. Names are UTF-8 with '%', tab, CR and LF
// escaped as %XX; REG_SZ bytes are UTF-16LE as written, so byte counts
// survive. The file is read as untrusted: a line that does not parse is
// skipped and counted, and nothing else is lost.

#include "winshim/types.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace winshim {

/// Values larger than this are refused as damaged.
constexpr std::size_t kValueLimit = 1u << 20;

struct ValueEntry {
    std::u16string key;      ///< key path, '\'-separated ("" for printer data)
    std::u16string name;     ///< value name
    DWORD type = 0;          ///< REG_* type
    std::vector<BYTE> bytes; ///< value bytes
};

class ValueFile {
public:
    /// Reads the text; never fails (damaged lines count in `skipped`).
    static ValueFile parse(std::string_view text);
    std::string format() const;

    /// Key paths compare without case, as do value names.
    bool hasKey(std::u16string_view key) const;
    /// Records the key and every parent; true when it was new.
    bool addKey(std::u16string_view key);
    const ValueEntry* find(std::u16string_view key, std::u16string_view name) const;
    void set(ValueEntry entry);
    bool remove(std::u16string_view key, std::u16string_view name);
    /// Removes a key, its sub-keys and their values.
    void removeTree(std::u16string_view key);

    const std::vector<ValueEntry>& values() const noexcept { return values_; }
    const std::vector<std::u16string>& keys() const noexcept { return keys_; }
    std::size_t skipped() const noexcept { return skipped_; }

private:
    static std::u16string indexName(std::u16string_view key, std::u16string_view name);
    void reindex();

    std::vector<std::u16string> keys_;
    std::unordered_set<std::u16string> keyIndex_;
    std::unordered_map<std::u16string, std::size_t> valueIndex_;
    std::vector<ValueEntry> values_;
    std::size_t skipped_ = 0;
};

} // namespace winshim
