#pragma once
// The INI text of win.ini, system.ini and printer.ini. Section and key
// names ignore case; the first of duplicates wins, as on Windows. Read as
// untrusted: lines that are not a section or a key are ignored.

#include "StateStore.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winshim {

class IniFile {
public:
    static IniFile parse(std::string_view text);
    std::string format() const;

    /// The value with surrounding blanks (and one pair of matching quotes)
    /// removed, or null when missing.
    const std::string* find(std::string_view section, std::string_view key) const;
    /// The keys of the first section of that name, in order.
    std::vector<std::string> keys(std::string_view section) const;
    void set(std::string_view section, std::string_view key, std::string_view value);
    /// Lines parse left out: neither blank, a comment, a section nor a key.
    std::size_t skipped() const noexcept { return skipped_; }
    bool remove(std::string_view section, std::string_view key);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    Section* section(std::string_view name);
    const Section* section(std::string_view name) const;

    std::vector<Section> sections_;
    std::size_t skipped_ = 0;
};

/// An INI file of the state directory parsed, kept while its file's stamp
/// stays the same: the stand-in asks win.ini and system.ini far more often
/// than they change.
class KeptIniFile {
public:
    explicit KeptIniFile(const char* name) : name_(name) {}

    /// The parsed file; null when it is missing, unreadable or over 1 MB.
    std::shared_ptr<const IniFile> get();
    /// Drops the kept text, after the stand-in's own write.
    void forget();

private:
    const char* name_;
    std::mutex mutex_;
    std::string path_;
    FileStamp stamp_;
    std::uint64_t checkedInHold_ = 0; ///< currentStateHold() when the stamp was last checked
    std::shared_ptr<const IniFile> ini_;
};

} // namespace winshim
