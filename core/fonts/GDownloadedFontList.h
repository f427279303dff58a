#pragma once
// The base of a printer-language back-end's bookkeeping of the fonts it has
// downloaded into printer memory: a list of entries in the order they were
// appended, each holding a handle to the download record and copies of the
// font's GFontInfo and GFontRequest, so that a later font with the same
// description finds the existing download. The list owns its entries and
// their handles; nobody frees them by hand. The printer-language base owns
// the back-end's list and deletes it through this base.
//
// Deleting the list (or clear) invalidates every record and lets go of the
// list's handles; fonts are neither unloaded nor removed from the printer
// then. A font implementation that still holds a record keeps it alive
// (invalid, without back-end) and downloads the font afresh next time.
//
// Not persistable: downloads live for one job.

#include "GFontInfo.h"
#include "GFontRequest.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class GDownloadedFontRef;
class GFont;

class GDownloadedFontList {
public:
    /// Empty.
    GDownloadedFontList() noexcept;
    /// As clear.
    virtual ~GDownloadedFontList();
    GDownloadedFontList(const GDownloadedFontList&) = delete;
    GDownloadedFontList& operator=(const GDownloadedFontList&) = delete;

    /// The number of entries.
    virtual std::uint32_t entries() const;
    /// Invalidates every entry's record, deletes the entries' handles and
    /// the entries; the list becomes empty.
    virtual void clear();
    /// The sum of the records' memory.
    virtual std::uint32_t memoryUsed() const;
    /// The handle the back-end made for a font with this description, or
    /// null (still owned by the list). Each back-end matches as it sees fit;
    /// the base finds nothing.
    virtual GDownloadedFontRef* findFor(const GFontInfo& info, const GFontRequest& request);
    /// Adds an entry at the end with copies of `info` and `request`; the
    /// list owns `reference` from the call on, also when the call throws
    /// (out of memory: the list is as before and `reference` is deleted).
    /// A null `reference` adds nothing.
    virtual void append(const GFontInfo& info, const GFontRequest& request, GDownloadedFontRef* reference);
    /// Unloads the download of kind 2 or 3 with memory and the smallest
    /// sequence (unsigned; the first in list order on a tie) and returns the
    /// memory it held; 0 and nothing changed when there is none.
    virtual std::uint32_t unloadOldest();
    /// Unloads every entry's record in list order; the entries stay.
    virtual void unloadAll();

    /// The font file a font's glyphs come from, as a number that differs
    /// between files (its TrueType reader's id); 0 when not known.
    static std::uint32_t fontSourceOf(const GFont& font);
    /// Whether a record can serve a font of this description, made from
    /// `fontSource`, for text in `textEncoding`: a resident font always; a
    /// download only when it came from the same font file where the face
    /// has no name to tell it by, and when it holds codes of the same
    /// encoding (or the encoding is not known on either side).
    static bool holdsGlyphsFor(const GDownloadedFontRef& ref, const GFontInfo& info, std::uint32_t fontSource,
                               std::int32_t textEncoding);

protected:
    struct Entry {
        std::unique_ptr<GDownloadedFontRef> reference; // never null
        GFontInfo info;
        GFontRequest request;
    };
    using Entries = std::list<Entry>;
    /// The entries in list order, for a back-end's findFor. Appending keeps
    /// every iterator; clear ends them all but end().
    const Entries& entryList() const noexcept { return entries_; }
    /// Whether two fonts render at the same size: height, requested italic
    /// and weight, direction, orientation angle and both scales equal.
    static bool sameFontSize(const GFontInfo& a, const GFontRequest& ra, const GFontInfo& b,
                             const GFontRequest& rb);
    /// How a resident font's description makes it serve any size.
    enum class ScalableRule { scalabilityOne, scalabilityNonZero };
    /// The first entry that serves a font of this description whose
    /// download kinds are `kinds` (GFontImp bits): same face, italic, weight
    /// and character set, and the kind the request calls for (resident when
    /// glyph preparation is off, else TrueType or bitmap). A resident one
    /// serves when scalable by `rule` or of the same size; a TrueType one
    /// when the font has TrueType data in the same direction; a bitmap one
    /// when the font has bitmap glyphs of the same size. Null when none.
    /// A download must also hold the glyphs the text needs (holdsGlyphsFor)
    /// when `fontSource` or `textEncoding` is given.
    const Entry* firstServing(const GFontInfo& info, const GFontRequest& request, std::uint16_t kinds,
                              ScalableRule rule, std::uint32_t fontSource = 0,
                              std::int32_t textEncoding = -1) const;

    /// unloadOldest among the downloads `eligible` answers true for; the
    /// bytes freed, 0 when none.
    std::uint32_t unloadOldestWhere(const std::function<bool(const GDownloadedFontRef&)>& eligible);

private:
    Entries entries_;
};
