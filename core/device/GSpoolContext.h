#pragma once
// What the page filters that hold back whole pages share (reverse order,
// booklet, manual duplex): each page is recorded into a temporary
// disk-backed composite, the page file, and the session's font state at
// the end of the page into a second temporary file, the font-state file.
// At document end (or at the first half of a manual-duplex job) the filter
// appends the listed pages in its own order to the output composite, which
// started with the document start, and emits that.
//
// A spooled page is a temporary GCommandCompositeOnDisk holding, in order,
// the page's GPageStart, a GNullCommand (key 0), every command recorded
// while the page is open, and the GPageEnd. Its in-memory state is a
// GGraphicBundle with 407 (the font-state file's path) and 408 (the
// session's handle in lowercase hex, one attribute shared by the
// document's pages), so whoever plays the page reloads the fonts its text
// refers to.
//
// File names. Each page gets a name unique in the process, the session and
// the page: "<process id>-<session handle>-<page number>" in lowercase hex,
// with "-<n>" added when a file of that name is already there (a name in
// use is never deleted). The page file is created exclusively before the
// store opens it. The page file goes with the last copy of its page, the
// font-state file with it (and with the session's font database); a page
// that could not be set up leaves no file behind. A page whose font state
// has the very bytes of the page before's gets its font-state file as a
// link to that page's (nothing written; replaying them one after another
// loads the file once).
//
// A raster command's large bitmap met again on the next page (a letter
// head) is held once for the context's life (GBitmapPixelShelf) and named
// by a token in later page files, so its bits are not copied every page.
//
// The page lock: pageLock is this context's holding of the process-wide
// page lock. startPage and endPage expect the filter to have taken it;
// endPage and discard release it.
//
// Used by one thread at a time (the thread playing the job).

#include "GBitmapPixelShelf.h"
#include "GCommandRef.h"
#include "GCountedPtr.h"
#include "GPageLock.h"
#include "RWWString.h"

#include <cstdint>
#include <string>
#include <vector>

class GCommand;
class GCommandComposite;
class GCommandCompositeOnDisk;
class GDocumentStart;
class GFontDatabase;
class GPageEnd;
class GPageStart;
class GRenderSession;

class GSpoolContext {
public:
    /// The result of a failed spooling step.
    static constexpr std::int16_t spoolError = 2;

    /// The extensions of page and font-state files, e.g. u".rpg", u".rft".
    GSpoolContext(const char16_t* pageExtension, const char16_t* fontExtension);
    /// Discards whatever is left.
    ~GSpoolContext();
    GSpoolContext(const GSpoolContext&) = delete;
    GSpoolContext& operator=(const GSpoolContext&) = delete;

    /// Engages for a document: remembers `start`'s session, page count 0,
    /// pages of an earlier document dropped, the temporary directory taken
    /// from the platform, a new output composite holding `start`.
    void startDocument(GDocumentStart* start);
    /// Counts one more page and returns its number (the first page is 1).
    std::uint32_t countPage() noexcept { return ++pageCount_; }
    /// Opens page `number` of the document: names and creates the page
    /// file, gives the page its 407/408 state and stores `start` and a
    /// GNullCommand. 0, or spoolError after discarding every page.
    std::int16_t startPage(GPageStart* start, std::uint32_t number);
    /// Records `command` in the open page (nothing without one). False when
    /// the page file failed; every page is then discarded.
    bool record(GCommand* command);
    /// Closes the open page with `end`, lists it and saves the session's
    /// font state next to it; releases the page lock. 0, or spoolError
    /// (a failed page file discards every page; a failed font-state save
    /// keeps the page listed).
    std::int16_t endPage(GPageEnd* end);
    /// Drops every listed page (their files go with them), the output
    /// composite and the open page, and releases the page lock.
    void discard();
    /// Forgets the session.
    void forgetSession() noexcept { session_ = nullptr; }

    /// Appends `page` to the list (pages taken from an incoming composite).
    void listPage(const GCommandRef& page)
    {
        pages_.push_back(page);
        spooledHere_.push_back(false);
    }
    /// Lists a blank page (a page start with a copy of `state`, or with no
    /// state for null, and a page end) and returns its page start.
    GPageStart* listBlankPage(const GObject* state);
    /// The listed pages in page order.
    const std::vector<GCommandRef>& pages() const noexcept { return pages_; }
    /// Marks the listed pages that this context spooled for one playing
    /// (GCommandCompositeOnDisk::markPlayedOnce): for a filter that hands
    /// them on and keeps no link to them.
    void markSpooledPagesPlayedOnce() const noexcept;
    /// Drops the list (the output composite keeps what it holds).
    void dropPages() noexcept
    {
        lastFontPath_ = RWWString();
        pages_.clear();
        spooledHere_.clear();
    }
    /// The output composite (null when none).
    GCommandComposite* output() const noexcept;
    /// Replaces the output composite by a new empty one.
    GCommandComposite* newOutput();
    /// Hands the output composite over (the context forgets it).
    GCommandRef takeOutput() noexcept;
    /// Deletes the output composite.
    void dropOutput() noexcept { output_.release(); }

    GRenderSession* session() const noexcept { return session_; }
    std::uint32_t pageCount() const noexcept { return pageCount_; }
    void setPageCount(std::uint32_t count) noexcept { pageCount_ = count; }
    bool isRecording() const noexcept { return static_cast<bool>(current_); }
    GCommandCompositeOnDisk* currentPage() const noexcept;
    GPageLock& pageLock() noexcept { return pageLock_; }

    const RWWString& tempDirectory() const noexcept { return tempDirectory_; }
    const RWWString& pageExtension() const noexcept { return pageExtension_; }
    const RWWString& fontExtension() const noexcept { return fontExtension_; }
    /// Name and paths of the page opened last (system form).
    const RWWString& pageName() const noexcept { return pageName_; }
    const RWWString& pagePath() const noexcept { return pagePath_; }
    const RWWString& fontPath() const noexcept { return fontPath_; }

    /// The handle that names `session` in spooled pages: the one the driver
    /// server registered it under, else its job handle; 0 for none.
    static std::uint32_t sessionHandle(GRenderSession* session);
    /// `value` in lowercase hexadecimal without leading zeros.
    static std::string hex(std::uint32_t value);

private:
    /// Picks a free stem, creates the page file and sets the names and
    /// paths; false when no file could be created.
    bool claimNames(std::uint32_t number);
    void dropCurrentPage() noexcept;
    /// Tells the session what failed and why ("what: cause"), for the job's message.
    void noteFailure(const char* what, const std::string& cause);
    /// Tells the store registry the page file's resolved path.
    void noteOwnPageFile();
    /// Saves the font state of the page just closed (a link to the page
    /// before's file when the state is the same). 0 or spoolError.
    std::int16_t saveFontState(GFontDatabase& database);
    /// The 408 attribute of the session, shared by its pages.
    GObject* handleAttribute();

    RWWString tempDirectory_;
    RWWString separator_;
    RWWString pageExtension_;
    RWWString fontExtension_;
    RWWString pageName_;
    RWWString pagePath_;
    RWWString fontPath_;
    // The temporary directory in host form, and resolved once a document,
    // so a page file made in it is claimed without resolving it again.
    std::string tempHostPath_;
    std::string tempResolved_;
    std::string pageHostPath_;
    std::string fontHostPath_;
    std::vector<GCommandRef> pages_;
    // Per listed page: spooled by this context (else taken from an incoming composite).
    std::vector<bool> spooledHere_;
    GCommandRef current_;
    GCommandRef output_;
    GCountedPtr handleAttribute_;
    // The font-state file saved last in this document.
    RWWString lastFontPath_;
    std::uint32_t pageCount_ = 0;
    GRenderSession* session_ = nullptr;
    GPageLock pageLock_;
    // Declared last: gone after the pages that name its bits.
    GBitmapPixelShelf pixelShelf_;
};
