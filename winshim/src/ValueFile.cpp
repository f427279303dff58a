/*
 * Keeps an in-memory table of registry-style keys and typed values and converts it to and from
 * tab-separated text. Parsing splits the text into lines and fields, then feeds each good one
 * through the same insertion paths that callers use, so parents, duplicates and indexes are
 * handled in one place. Two vectors hold the entries in order, with their spelling; two indexes of
 * case-folded names point at them. Every change has to leave vectors and indexes in agreement.
 */
#include "ValueFile.h"

#include "WinText.h"

#include <charconv>
#include <optional>
#include <unordered_set>

namespace winshim {
namespace {


std::u16string parentOf(std::u16string_view key)
{
    const auto at = key.rfind(u'\\');
    return at == std::u16string_view::npos ? std::u16string() : std::u16string(key.substr(0, at));
}

} // namespace

ValueFile ValueFile::parse(std::string_view text)
{
    ValueFile file;
    for (const std::string_view line : splitLines(text)) {
        if (line.empty())
            continue;
        const auto f = splitFields(line, 4);
        if (f.size() == 1) {
            if (auto key = unescapeField(f[0]); key && !key->empty())
                file.addKey(*key);
            else
                ++file.skipped_;
            continue;
        }
        // A value line has exactly four fields, and a longer one arrives here as five. An odd
        // digit count cannot form whole bytes.
        if (f.size() != 4 || f[3].size() % 2 != 0 || f[3].size() / 2 > kValueLimit) {
            ++file.skipped_;
            continue;
        }
        ValueEntry entry;
        auto key = unescapeField(f[0]);
        auto name = unescapeField(f[1]);
        const auto [ptr, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), entry.type);
        // The number must fill its whole field: "1x" stops from_chars early and "" has no digits,
        // so both lines are skipped.
        bool ok = key && name && ec == std::errc() && ptr == f[2].data() + f[2].size() && !f[2].empty();
        entry.bytes.reserve(f[3].size() / 2);
        for (std::size_t i = 0; ok && i < f[3].size(); i += 2) {
            const int hi = hexDigit(f[3][i]);
            const int lo = hexDigit(f[3][i + 1]);
            ok = hi >= 0 && lo >= 0;
            // A bad digit pushes a meaningless byte here, but ok is then false and the whole entry
            // is dropped below.
            entry.bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        if (!ok) {
            ++file.skipped_;
            continue;
        }
        entry.key = std::move(*key);
        entry.name = std::move(*name);
        // A repeated key and name replaces the earlier entry, so the last line wins.
        file.set(std::move(entry));
    }
    return file;
}

std::string ValueFile::format() const
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    std::unordered_set<std::u16string> withValues;
    for (const auto& v : values_)
        withValues.insert(fold(v.key));
    // Only keys without values need their own line; parsing a value line adds its key again.
    for (const auto& key : keys_)
        if (withValues.count(fold(key)) == 0)
            out += escapeField(key) + "\n";
    std::size_t total = out.size();
    for (const auto& v : values_)
        total += v.bytes.size() * 2 + v.name.size() * 3 + 16;
    out.reserve(total);
    for (const auto& v : values_) {
        out += escapeField(v.key);
        out += '\t';
        out += escapeField(v.name);
        out += '\t';
        out += std::to_string(v.type);
        out += '\t';
        const std::size_t at = out.size();
        out.resize(at + v.bytes.size() * 2);
        // Taken after the resize, which may move the buffer.
        char* hex = out.data() + at;
        for (BYTE b : v.bytes) {
            *hex++ = digits[b >> 4];
            *hex++ = digits[b & 0xF];
        }
        out += '\n';
    }
    return out;
}

std::u16string ValueFile::indexName(std::u16string_view key, std::u16string_view name)
{
    // The U+0000 between the parts keeps ("ab", "c") apart from ("a", "bc").
    return fold(key) + u'\0' + fold(name);
}

void ValueFile::reindex()
{
    keyIndex_.clear();
    valueIndex_.clear();
    for (const auto& k : keys_)
        keyIndex_.insert(fold(k));
    // The index stores positions, so erasing from values_ makes the later ones stale until this
    // runs.
    for (std::size_t i = 0; i < values_.size(); ++i)
        valueIndex_[indexName(values_[i].key, values_[i].name)] = i;
}

bool ValueFile::hasKey(std::u16string_view key) const
{
    return key.empty() || keyIndex_.count(fold(key)) != 0;
}

bool ValueFile::addKey(std::u16string_view key)
{
    if (key.empty() || hasKey(key))
        return false;
    // Parents go in first: "A\B\C" adds "A", "A\B", then itself. The recursion ends at an empty or
    // known key.
    addKey(parentOf(key));
    keys_.emplace_back(key);
    keyIndex_.insert(fold(key));
    return true;
}

const ValueEntry* ValueFile::find(std::u16string_view key, std::u16string_view name) const
{
    const auto it = valueIndex_.find(indexName(key, name));
    // Points into values_, so a later set, remove or removeTree may invalidate it.
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void ValueFile::set(ValueEntry entry)
{
    addKey(entry.key);
    const auto [it, added] = valueIndex_.try_emplace(indexName(entry.key, entry.name), values_.size());
    if (added)
        values_.push_back(std::move(entry));
    else
        values_[it->second] = std::move(entry);
}

bool ValueFile::remove(std::u16string_view key, std::u16string_view name)
{
    const auto it = valueIndex_.find(indexName(key, name));
    if (it == valueIndex_.end())
        return false;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
    return true;
}

void ValueFile::removeTree(std::u16string_view key)
{
    // The trailing backslash keeps removal of "Soft" from taking "Software" too.
    const std::u16string prefix = fold(key) + u"\\";
    const auto inside = [&](std::u16string_view k) {
        return equalNoCase(k, key) || fold(k).compare(0, prefix.size(), prefix) == 0;
    };
    std::erase_if(values_, [&](const ValueEntry& v) { return inside(v.key); });
    std::erase_if(keys_, [&](const std::u16string& k) { return inside(k); });
    reindex();
}

} // namespace winshim
