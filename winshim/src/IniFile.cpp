/*
 * Turns INI text into ordered sections of key and value strings, edits them and writes them back,
 * and keeps one parsed file for repeated reads. Lookups and edits all go through section(), so
 * they see only the first section of a name. An edit is parse, set or remove, then format;
 * comments, blank lines and skipped lines do not survive that trip. KeptIniFile::get() hands out a
 * shared read-only parse, and forget() makes the next call read the file again.
 */
#include "IniFile.h"

#include "WinText.h"

namespace winshim {
namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return goes only at this end, so a CRLF line that is otherwise blank becomes
    // empty.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    Section* current = nullptr;
    for (const std::string_view raw : splitLines(text)) {
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) {
                // The current section stays open: keys after a broken header still join the
                // section before it.
                ++ini.skipped_;
                continue;
            }
            // For "[ab] x" close is 3, so substr(1, 2) gives "ab"; text after the bracket is
            // dropped.
            ini.sections_.push_back({std::string(trim(line.substr(1, close - 1))), {}});
            // Taken anew after each push_back, which may move the sections and leave the old
            // pointer dangling.
            current = &ini.sections_.back();
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string_view::npos) {
            ++ini.skipped_;
            continue;
        }
        std::string_view value = trim(line.substr(eq + 1));
        // The size check keeps a lone quote from matching itself. Blanks inside the quotes stay,
        // as nothing is trimmed after this.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        current->entries.emplace_back(std::string(trim(line.substr(0, eq))), std::string(value));
    }
    return ini;
}

std::string IniFile::format() const
{
    std::string out;
    for (const auto& s : sections_) {
        out += "[" + s.name + "]\n";
        for (const auto& [k, v] : s.entries) {
            // Quoted when reading back would otherwise trim or unquote it.
            const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
            // A value "a" that has its own quotes is written as ""a"", and parse takes off just
            // the outer pair.
            const bool quote = !v.empty() && (blank(v.front()) || blank(v.back()) ||
                                              (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') &&
                                               v.back() == v.front()));
            out += k + "=" + (quote ? "\"" + v + "\"" : v) + "\n";
        }
    }
    return out;
}

IniFile::Section* IniFile::section(std::string_view name)
{
    for (auto& s : sections_)
        if (equalNoCase(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::section(std::string_view name) const
{
    return const_cast<IniFile*>(this)->section(name);
}

// The pointer leads into this object's entries, so a later set or remove may invalidate it.
const std::string* IniFile::find(std::string_view sectionName, std::string_view key) const
{
    if (const Section* s = section(sectionName))
        for (const auto& [k, v] : s->entries)
            if (equalNoCase(k, key))
                return &v;
    return nullptr;
}

std::vector<std::string> IniFile::keys(std::string_view sectionName) const
{
    std::vector<std::string> out;
    if (const Section* s = section(sectionName))
        for (const auto& e : s->entries)
            out.push_back(e.first);
    return out;
}

void IniFile::set(std::string_view sectionName, std::string_view key, std::string_view value)
{
    Section* s = section(sectionName);
    if (!s) {
        sections_.push_back({std::string(sectionName), {}});
        // Looked up after the push_back, so it points at the section's final place.
        s = &sections_.back();
    }
    // An existing key keeps its position and spelling; only the value changes. A new one goes last
    // in its section.
    for (auto& [k, v] : s->entries) {
        if (equalNoCase(k, key)) {
            v = value;
            return;
        }
    }
    s->entries.emplace_back(std::string(key), std::string(value));
}

bool IniFile::remove(std::string_view sectionName, std::string_view key)
{
    Section* s = section(sectionName);
    if (!s)
        return false;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (equalNoCase(it->first, key)) {
            s->entries.erase(it);
            return true;
        }
    }
    return false;
}

std::shared_ptr<const IniFile> KeptIniFile::get()
{
    // Asked on every profile read: the path is built in the thread's own room.
    std::string own;
    std::string& path = pathRoom<0>(own);
    statePathInto(path, name_);
    // Writers take the state lock: while this thread's hold keeps it, a
    // file checked once stays as it was (a locale asks some twenty values).
    const std::uint64_t hold = currentStateHold();
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Within one hold even the stamp check is skipped; the path must still match, as the state
        // directory may differ.
        if (checkedInCurrentHold(checkedInHold_) && path_ == path)
            return ini_;
    }
    // Stamped before the read and again after it: only equal stamps show that the text belongs to
    // this stamp. The mutex is free meanwhile, so two threads may both parse.
    const FileStamp before = stampOf(path);
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (path_ == path && stamp_ == before) {
            checkedInHold_ = hold;
            return ini_;
        }
    }
    const auto text = readStateFile(path, 1u << 20);
    auto ini = text ? std::make_shared<const IniFile>(IniFile::parse(*text)) : nullptr;
    // A file changed while it was read is read again next time.
    if (stampOf(path) == before) {
        // A null result is kept too, so an unreadable file is not read again until its stamp
        // changes.
        std::lock_guard<std::mutex> g(mutex_);
        path_ = path;
        stamp_ = before;
        checkedInHold_ = hold;
        ini_ = ini;
    }
    return ini;
}

void KeptIniFile::forget()
{
    std::lock_guard<std::mutex> g(mutex_);
    // With the path empty neither shortcut in get() matches. Callers still holding the old parse
    // keep it alive.
    path_.clear();
    ini_.reset();
}

} // namespace winshim
