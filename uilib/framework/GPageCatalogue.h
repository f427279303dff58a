#pragma once
// The property pages of the library, in the order they enter the host's
// page array: their templates, help base ids and when they are built. A
// page's controls come from its builder (the page-contents tables). The
// table itself lives with the pages it names (pages/GPageCatalogue.cpp),
// so the framework reads without them.

#include <cstdint>
#include <span>

class GPropertyPage;
class GSettingsSession;
struct UI_CONTEXT;

class GPageCatalogue {
public:
    /// The printer's language: which pages and quality details are built.
    /// The PCL classes (767, 788) take quality details 9000, PostScript
    /// (768) 13000; any other language has no details dialog.
    enum class Language : std::uint8_t { other, pcl, postScript };

    /// Fills a built page with its controls.
    using Builder = void (*)(GPropertyPage& page, GSettingsSession& session, Language language);

    enum class Kind : std::uint8_t {
        document,           ///< built when page kinds has bit 0 or 1
        documentPostScript, ///< the same, and only for a PostScript printer
        device,             ///< built when page kinds has bit 2
    };

    struct Entry {
        std::uint16_t templateId; ///< also the page's id
        std::uint16_t helpBaseId;
        Kind kind;
        Builder build; ///< null: the page stays empty
    };

    /// The page that holds the pages-per-sheet option and its rule.
    static constexpr std::uint16_t layoutPage = 3000;

    /// Every page in array order.
    static std::span<const Entry> pages() noexcept;
    /// Whether `entry` is built for the page kinds and printer.
    static bool isBuilt(const Entry& entry, std::uint32_t pageKinds, Language language) noexcept;
    /// The number of pages built.
    static std::int16_t pageCount(std::uint32_t pageKinds, Language language) noexcept;
};
