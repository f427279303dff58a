#pragma once
// The font installer's view of the printer's DIMM images: one entry per
// listed image with its fonts and their enable states, the images removed
// in this run of the dialog, and the titles as of the last commit.

#include "GOptionBinding.h"
#include "RWWString.h"

#include <cstdint>
#include <utility>
#include <optional>
#include <vector>

class GDriverInstance;

class GFontLocationEntry {
public:
    GFontLocationEntry() = default;
    GFontLocationEntry(const RWWString& title, const RWWString& path, std::int32_t location)
        : title_(title), path_(path), location_(location)
    {
    }
    virtual ~GFontLocationEntry() = default;
    GFontLocationEntry(const GFontLocationEntry&) = default;
    GFontLocationEntry& operator=(const GFontLocationEntry&) = default;
    bool operator==(const GFontLocationEntry& other) const;

    /// Puts the font at the front unless it is listed; sets the changed flag.
    virtual void addFont(const RWWString& faceName, std::int32_t enabled);
    virtual bool setFontEnabled(const RWWString& faceName, std::int32_t enabled);
    /// The font's flag; 1 when it is not listed.
    virtual std::int32_t fontEnabled(const RWWString& faceName) const;
    virtual void setChanged(bool changed) { changed_ = changed; }

    bool changed() const noexcept { return changed_; }
    std::int32_t location() const noexcept { return location_; }
    /// The i-th font from the head: its name into `name`, its flag returned (0 past the end).
    std::int32_t fontAt(std::size_t i, RWWString& name) const;
    std::size_t fontCount() const noexcept { return fonts_.size(); }
    const RWWString& title() const noexcept { return title_; }
    const RWWString& path() const noexcept { return path_; }
    bool containsFont(const RWWString& faceName) const;

private:
    RWWString title_;
    RWWString path_;
    bool changed_ = false;
    std::int32_t location_ = 0;
    std::vector<std::pair<RWWString, std::int32_t>> fonts_; ///< newest first
};

class GFontInstallerStore : public GOptionBinding {
public:
    explicit GFontInstallerStore(GSettingsSession& session);
    ~GFontInstallerStore() override;

    virtual void addLocation(const GFontLocationEntry& entry);
    /// Disables the first current image with that title and moves it to
    /// the removed ones; false when none has it.
    virtual bool removeLocation(const RWWString& title);
    /// Writes changed enable states, takes the titles' snapshot and makes
    /// this run's removals final.
    virtual void commit();
    /// Puts every DIMM location's path and enable state back as the last
    /// commit (the dialog's opening) left them, and deletes the image files
    /// written since that no location names.
    virtual void revert();

    /// Rebuilds the entries from the image files of the enabled DIMM locations.
    void load();
    const GFontLocationEntry& entryAt(std::size_t i) const { return current_.at(i); }
    GFontLocationEntry& entryAt(std::size_t i) { return current_.at(i); }
    std::size_t entryCount() const noexcept { return current_.size(); }
    std::size_t removedCount() const noexcept { return removed_.size(); }
    /// The first free DIMM location; 10 when none.
    std::int32_t freeLocation();
    void hideImageFiles(bool hide);
    /// DIMM locations (bit per location) whose images a commit removed in
    /// this store's life and no later commit lists again.
    std::uint32_t removedLocations() const noexcept { return removedLocations_; }
    /// Titles of the images whose enable changes the last commit could not
    /// write.
    const std::vector<RWWString>& failedWrites() const noexcept { return failedWrites_; }
    /// An image file this run of the dialog wrote; a revert deletes it
    /// (and no other file), a commit keeps it.
    void noteCreatedFile(const RWWString& path) { created_.push_back(path); }

private:
    GDriverInstance* printer();
    void takeDimmSnapshot();

    /// A DIMM location's printer values as the last commit left them.
    struct DimmValues {
        RWWString storedPath; ///< the path value as stored; null when none
        RWWString path;       ///< the file it names
    };

    std::vector<GFontLocationEntry> current_;
    std::vector<GFontLocationEntry> removed_;
    std::vector<RWWString> snapshot_;
    std::vector<RWWString> created_;
    std::vector<DimmValues> dimms_;
    /// The stored "DisabledMSDs" value as the last commit left it; none
    /// when the printer had none.
    std::optional<std::uint32_t> storedMask_;
    std::vector<RWWString> failedWrites_;
    std::uint32_t pendingRemovals_ = 0;
    std::uint32_t removedLocations_ = 0;
};
