#pragma once
// The add-fonts dialog's binding: the title of the image being made, the
// DIMM location it goes to, the file names the user chose and what adding
// them collects for the result dialog.

#include "GOptionBinding.h"
#include "RWWString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GDirectoryScan;
class GInterfaceSession;

/// The three result lists of an add, in the order collected.
class GAddFontsResults {
public:
    /// Files that could not be read (image files: their path).
    void addUnreadable(const RWWString& text) { unreadable_.push_back(text); }
    /// Files whose face name was read but whose font could not be used.
    void addUnusable(const RWWString& text) { unusable_.push_back(text); }
    /// Installed fonts the screen has no font for.
    void addWithoutScreenFont(const RWWString& text) { withoutScreenFont_.push_back(text); }

    std::size_t unreadableCount() const noexcept { return unreadable_.size(); }
    std::size_t unusableCount() const noexcept { return unusable_.size(); }
    std::size_t withoutScreenFontCount() const noexcept { return withoutScreenFont_.size(); }
    /// Empty past the end.
    RWWString unreadableAt(std::size_t i) const { return at(unreadable_, i); }
    RWWString unusableAt(std::size_t i) const { return at(unusable_, i); }
    RWWString withoutScreenFontAt(std::size_t i) const { return at(withoutScreenFont_, i); }
    bool resultsEmpty() const noexcept
    {
        return unreadable_.empty() && unusable_.empty() && withoutScreenFont_.empty();
    }
    void clearResults();

private:
    static RWWString at(const std::vector<RWWString>& list, std::size_t i)
    {
        return i < list.size() ? list[i] : RWWString();
    }

    std::vector<RWWString> unreadable_;
    std::vector<RWWString> unusable_;
    std::vector<RWWString> withoutScreenFont_;
};

class GAddFontsStore : public GOptionBinding, public GAddFontsResults {
public:
    /// Takes the first free DIMM location from the printer.
    explicit GAddFontsStore(GSettingsSession& session);
    ~GAddFontsStore() override;

    /// Adds the chosen files among those in `directory` matching `pattern`:
    /// image files are copied, metrics files are converted into one new
    /// image. 1 when at least one file was used.
    virtual std::int32_t addFiles(const RWWString& directory, const RWWString& pattern);

    void setTitle(const RWWString& title) { title_ = title; }
    const RWWString& title() const noexcept { return title_; }
    /// The location the next image goes to; 10 when none is free (the
    /// printer is asked again while it is 10).
    std::int32_t nextFreeLocation();
    /// Asks the printer for the free location afresh.
    void refreshFreeLocation();
    void addSelectedName(const RWWString& name);
    bool isSelected(const RWWString& name) const;
    std::size_t selectedCount() const noexcept { return selected_.size(); }
    /// Forgets the chosen names and the result lists.
    void clearAll();

    /// Copies a ready-made image file into the driver directory under a
    /// fresh name (never over an existing file) and gives it the next
    /// location. A failure puts the path in the unreadable list and leaves
    /// no copy behind. 1 on success.
    std::int32_t installImageFile(const RWWString& path, const RWWString& name);

    /// The files written since the last forgetCreatedFiles, for an undo.
    const std::vector<RWWString>& createdFiles() const noexcept { return created_; }
    void forgetCreatedFiles() { created_.clear(); }

private:
    GInterfaceSession* printer() const;
    std::int32_t convertFiles(const GDirectoryScan& scan, bool cartridges);

    RWWString title_{u"New Font Dimm"};
    std::int32_t nextLocation_ = 10;
    std::vector<RWWString> selected_; ///< upper-cased
    std::vector<RWWString> created_;
};
