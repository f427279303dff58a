/*
 * Spools the pages of one document to temporary files and lists them until a filter emits them.
 * startDocument resets everything, finds the temporary folder and opens the output composite; each
 * page then runs through startPage, record for its commands, and endPage, which moves it from
 * current_ to pages_ and saves the font state beside it. The page being written and its file name
 * form a pair that dropCurrentPage clears together. A failed page write is reported to the session
 * and then discards the whole spool, finished pages included. Both endPage and discard release the
 * page lock.
 */
#include "GSpoolContext.h"

#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GDocumentStart.h"
#include "GDriverServerHook.h"
#include "GFontDatabase.h"
#include "GGraphicBundle.h"
#include "GNullCommand.h"
#include "GOSFactory.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GRasterGraphic.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "MOnDiskLock.h"
#include "MOnDiskRegistry.h"

#include <charconv>
#include <cstdlib>
#include <unistd.h>

namespace {

// How many suffixed names are tried before a page gives up.
constexpr int maxNameAttempts = 64;

constexpr const char* writeFailed = "a spooled page could not be written";

RWWString wide(const std::string& text)
{
    RWWString out;
    toWideString(RWCString(text.c_str()), out);
    return out;
}

bool exists(const RWWString& path)
{
    GOSFactory* platform = GOSFactory::instance();
    return platform && platform->fileExists(path) != 0;
}

} // namespace

GSpoolContext::GSpoolContext(const char16_t* pageExtension, const char16_t* fontExtension)
    : pageExtension_(pageExtension), fontExtension_(fontExtension)
{
}

GSpoolContext::~GSpoolContext()
{
    // A page still being written has a file that no list owns yet; discard removes it.
    discard();
}

std::string GSpoolContext::hex(std::uint32_t value)
{
    // Eight digits hold the largest value, ffffffff. to_chars writes no terminator or leading
    // zeros, so the string is built from the end pointer: 42 gives "2a".
    char text[8];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

std::uint32_t GSpoolContext::sessionHandle(GRenderSession* session)
{
    // No session gives handle 0, which still makes a usable file name; the driver hook's handle is
    // preferred over the session's job handle.
    if (!session)
        return 0;
    std::uint32_t handle = 0;
    if (GDriverServerHook::renderSessionHandle(session, handle))
        return handle;
    return session->jobHandle();
}

GCommandComposite* GSpoolContext::output() const noexcept
{
    return static_cast<GCommandComposite*>(output_.get());
}

GCommandComposite* GSpoolContext::newOutput()
{
    // Replaces any earlier output. output_ owns the composite, and the returned pointer is only
    // borrowed.
    auto* composite = new GCommandComposite();
    output_ = GCommandRef(composite);
    return composite;
}

GCommandRef GSpoolContext::takeOutput() noexcept
{
    GCommandRef out(std::move(output_));
    return out;
}

void GSpoolContext::startDocument(GDocumentStart* start)
{
    session_ = start ? start->session() : nullptr;
    pageCount_ = 0;
    lastFontPath_ = RWWString();
    pages_.clear();
    // Cleared together with pages_, since entry i of one list describes entry i of the other.
    spooledHere_.clear();
    handleAttribute_ = GCountedPtr();
    output_.release();
    dropCurrentPage();
    GOSFactory* platform = GOSFactory::instance();
    tempDirectory_ = platform ? platform->tempDirectory(session_) : RWWString();
    tempHostPath_.clear();
    tempResolved_.clear();
    if (platform && !tempDirectory_.isNull()) {
        tempHostPath_ = platform->hostPath(tempDirectory_);
        // Given a null buffer, realpath allocates the result, which must be freed. On failure
        // tempResolved_ stays empty and noteOwnPageFile does nothing.
        if (char* resolved = ::realpath(tempHostPath_.c_str(), nullptr)) {
            tempResolved_ = resolved;
            std::free(resolved);
        }
    }
    separator_ = RWWString(platform ? platform->pathSeparator() : u'\\');
    newOutput()->append(start);
}

bool GSpoolContext::claimNames(std::uint32_t number)
{
    GOSFactory* platform = GOSFactory::instance();
    if (!platform || tempDirectory_.isNull())
        return false;
    // Process 4660, session handle 42 and page 3 give "1234-2a-3"; if that is taken, the next
    // attempts are "1234-2a-3-1", "1234-2a-3-2" and so on.
    const std::string stem =
        hex(static_cast<std::uint32_t>(::getpid())) + "-" + hex(sessionHandle(session_)) + "-" + hex(number);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
        const RWWString name = wide(attempt == 0 ? stem : stem + "-" + std::to_string(attempt));
        RWWString base = tempDirectory_;
        if (base(base.length() - 1) != separator_(0))
            base.append(separator_);
        base.append(name);
        RWWString page = base;
        page.append(pageExtension_);
        RWWString font = base;
        font.append(fontExtension_);
        // Page and font file share one base name, because endPage tells the page only the
        // extension of its companion. An existing font file therefore rules out the whole name.
        if (exists(font))
            continue;
        // A failed creation has two meanings: if the file now exists, the name is taken and the
        // next is tried; if not, further names would fail as well.
        if (platform->createFile(page) == 0) {
            if (exists(page))
                continue;
            return false; // the directory takes no files
        }
        // The members change only once the page file exists, so a failed claim never leaves them
        // naming a file that was not made.
        pageName_ = name;
        pagePath_ = page;
        fontPath_ = font;
        pageHostPath_ = platform->hostPath(page);
        fontHostPath_ = platform->hostPath(font);
        noteOwnPageFile();
        return true;
    }
    return false;
}

void GSpoolContext::noteOwnPageFile()
{
    // Created exclusively, never through a link: the page file's resolved
    // path is the folder's and its own name.
    const std::string& dir = tempHostPath_;
    // With folder "/tmp" resolving to "/private/tmp", the page "/tmp/a.rpg" is noted as
    // "/private/tmp/a.rpg". If the page path does not begin with the folder, nothing is noted.
    if (tempResolved_.empty() || dir.empty() || pageHostPath_.compare(0, dir.size(), dir) != 0)
        return;
    std::string leaf = pageHostPath_.substr(dir.size());
    if (dir.back() != '/') {
        // A matching prefix is not enough: "/tmp" also begins "/tmpx/a", where the rest, "x/a",
        // lacks the leading slash.
        if (leaf.empty() || leaf.front() != '/')
            return;
        leaf.erase(0, 1);
    }
    // The rest must be one plain name; a further folder or a dot name could make the joined path
    // differ from the resolved one.
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos ||
        leaf.find('\0') != std::string::npos)
        return;
    std::string resolved = tempResolved_;
    if (resolved.back() != '/')
        resolved += '/';
    MOnDiskRegistry::instance().noteOwnFile(RWCString(pageHostPath_.c_str()), resolved + leaf);
}

GObject* GSpoolContext::handleAttribute()
{
    // Every page of a session names the same handle: one attribute serves
    // them all, so a waiting page keeps only its own file name.
    const RWCString text(hex(sessionHandle(session_)).c_str());
    const auto* shared = dynamic_cast<const GStringAttribute*>(handleAttribute_.get());
    // Made anew when the handle's text differs from the one held, so a changed session handle is
    // not written under the old value.
    if (!shared || shared->value() != text)
        handleAttribute_ = GCountedPtr(new GStringAttribute(text, SettingKey::sessionHandle));
    return handleAttribute_.get();
}

GCommandCompositeOnDisk* GSpoolContext::currentPage() const noexcept
{
    return static_cast<GCommandCompositeOnDisk*>(current_.get());
}

std::int16_t GSpoolContext::startPage(GPageStart* start, std::uint32_t number)
{
    dropCurrentPage();
    if (!claimNames(number)) {
        noteFailure(writeFailed, "no file could be made in the temporary folder " + tempHostPath_);
        discard();
        return spoolError;
    }
    auto* page = new GCommandCompositeOnDisk(wide(pageHostPath_), 1, 0u);
    current_ = GCommandRef(page);

    auto* bundle = new GGraphicBundle();
    bundle->append(new GStringAttribute(RWCString(fontHostPath_.c_str()), SettingKey::fontStateFile));
    bundle->append(handleAttribute());
    // A page already in error takes no state; the counted pointer then takes the new bundle and
    // drops it at once, so it does not leak.
    if (page->errorState() == 0)
        page->setState(bundle);
    else
        GCountedPtr dropped(bundle);
    if (page->errorState() == 0)
        page->appendRef(GCountedPtr(start));
    if (page->errorState() == 0)
        page->appendRef(GCountedPtr(new GNullCommand(0u)));
    // One check serves all the steps above, as each is skipped once the page is in error. The
    // cause has to be read before discard releases the page.
    if (page->errorState() != 0) {
        noteFailure(writeFailed, page->errorCause());
        discard();
        return spoolError;
    }
    return 0;
}

bool GSpoolContext::record(GCommand* command)
{
    GCommandCompositeOnDisk* page = currentPage();
    // With no page open the command is not stored, yet the answer is true: false is kept for a
    // failed write.
    if (!page || !command)
        return true;
    // The page was sound after its last change (its start or the record
    // before); a store in error would keep nothing, which the check after
    // finds. One hold of the on-disk lock for both: the handle, the store
    // and the check would each take it anew, once per command.
    {
        // Declared first, so it is released last, after the pixel shelf's writing scope. The block
        // ends before the failure handling, which runs without this hold.
        MOnDiskLock lock;
        const RWClassID id = command->isA();
        // Only these two kinds are cast to GRasterGraphic to reach their image; for the others the
        // shelf gets null.
        const bool raster = id == GClassId::GRasterGraphic || id == GClassId::GPreScaledRasterGraphic;
        const GBitmapPixelShelf::Writing bitmaps(
            &pixelShelf_, raster ? &static_cast<const GRasterGraphic*>(command)->image() : nullptr);
        page->appendRef(GCountedPtr(command));
        if (page->errorState() == 0)
            return true;
    }
    noteFailure(writeFailed, page->errorCause());
    discard();
    return false;
}

std::int16_t GSpoolContext::endPage(GPageEnd* end)
{
    std::int16_t result = 0;
    // A page end without an open page stores nothing and returns 0, but still releases the page
    // lock below.
    if (GCommandCompositeOnDisk* page = currentPage()) {
        if (page->errorState() == 0)
            page->appendRef(GCountedPtr(end));
        if (page->errorState() == 0) {
            // The reducing filter's walk can then pass a page it would
            // leave alone without opening its file.
            page->noteContents();
            page->detach();
        }
        if (page->errorState() != 0) {
            noteFailure(writeFailed, page->errorCause());
            discard();
            return spoolError;
        }
        // The list holds the page from now on; its files go with it.
        RWCString extension;
        toNarrowString(fontExtension_, extension);
        page->setCompanionExtension(extension.str());
        // Both lists grow in step, which markSpooledPagesPlayedOnce depends on.
        pages_.push_back(std::move(current_));
        spooledHere_.push_back(true);
        current_.release();
        // The file now belongs to the listed page; a name left here would let a later discard
        // unlink it a second time.
        pageHostPath_.clear();
        GFontDatabase* database = session_ ? session_->fontDatabase() : nullptr;
        if (database)
            result = saveFontState(*database);
    }
    pageLock_.release();
    return result;
}

std::int16_t GSpoolContext::saveFontState(GFontDatabase& database)
{
    // A state with the bytes of the page before's is that file again (a
    // link), read once when the pages are replayed one after the other.
    const int saved = database.saveToFileUnlessSame(fontPath_, lastFontPath_);
    if (saved != 1 && saved != 2) {
        // Forgotten on failure, so the next page is not compared with a font file that may be
        // missing or incomplete.
        lastFontPath_ = RWWString();
        noteFailure("a spooled page's font state could not be written",
                    "in the temporary folder " + tempHostPath_);
        return spoolError;
    }
    lastFontPath_ = fontPath_;
    return 0;
}

void GSpoolContext::noteFailure(const char* what, const std::string& cause)
{
    // The cause follows a colon when there is one; without a session the failure is not reported,
    // only returned by the caller.
    if (session_)
        session_->noteFailure(cause.empty() ? std::string(what) : std::string(what) + ": " + cause);
}

void GSpoolContext::dropCurrentPage() noexcept
{
    if (!current_)
        return;
    // The page is released before the unlink, whose result is ignored because the file may already
    // have gone with it.
    current_.release();
    // A store that never opened the file leaves it to its creator.
    if (!pageHostPath_.empty())
        (void)::unlink(pageHostPath_.c_str());
    pageHostPath_.clear();
}

void GSpoolContext::discard()
{
    lastFontPath_ = RWWString();
    pages_.clear();
    spooledHere_.clear();
    output_.release();
    dropCurrentPage();
    // dropCurrentPage returns early when no page is open, so a file name still noted at that point
    // is dealt with here.
    if (!pageHostPath_.empty())
        (void)::unlink(pageHostPath_.c_str());
    pageHostPath_.clear();
    pageLock_.release();
}

GPageStart* GSpoolContext::listBlankPage(const GObject* state)
{
    auto* blank = new GCommandComposite();
    GCommandRef listed(blank);
    // The state is deep-copied, so changes made through the returned page start do not reach the
    // caller's state. The listed composite owns that page start.
    auto* start = new GPageStart(state ? state->deepCopy() : nullptr, 0u);
    blank->append(start);
    blank->append(new GPageEnd(0u));
    pages_.push_back(listed);
    // A blank page lives in memory and has no file, so it is left out of the play-once marking.
    spooledHere_.push_back(false);
    return start;
}

void GSpoolContext::markSpooledPagesPlayedOnce() const noexcept
{
    // The type check is what makes the cast below valid; null entries and blank pages are passed
    // over.
    for (std::size_t i = 0; i < pages_.size() && i < spooledHere_.size(); ++i)
        if (spooledHere_[i] && pages_[i] && pages_[i]->isA() == GClassId::GCommandCompositeOnDisk)
            static_cast<GCommandCompositeOnDisk*>(pages_[i].get())->markPlayedOnce();
}
