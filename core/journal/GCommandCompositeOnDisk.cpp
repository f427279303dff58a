/*
 * Keeps a page's commands as records of a disk file and plays them back through iterators.
 * Operations on the records go to handle_, but first write results waiting in the overlay into the
 * file, so that the file is current when it is read or changed; those that change records also
 * mark the noted class lists unknown. Playing ends in makeIterator, which reloads fonts, attaches
 * the handle and returns either a record iterator or one that yields an error. Copies share
 * copies_, whose count decides whether results may stay in memory.
 */
#include "GCommandCompositeOnDisk.h"

#include "GCommandCompositeOnDiskIterator.h"
#include "GDriverServerHook.h"
#include "GFontDatabase.h"
#include "GOSFactory.h"
#include "GPageOverlay.h"
#include "GPageLock.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "MOnDiskLock.h"
#include "MPersistentCompositeOnDiskImp.h"

#include <algorithm>

#include <cstdlib>
#include <unistd.h>

GOBJECT_DEFINE(GCommandCompositeOnDisk)

// Shared by the copies of a page: the last one removes the companion file.
struct GCommandCompositeOnDisk::CompanionFile {
    // Must bring its own dot: companionFile appends it to the page path's stem as it stands.
    std::string extension;
};

// Shared by the copies of a page, so that a change through one of them
// forgets the contents for all.
struct GCommandCompositeOnDisk::ContentsHolder {
    Contents contents;
    bool known = false;
};

namespace {

const GStringAttribute* stringAt(const GObject* state, std::uint32_t key)
{
    // A null state, a missing key and an attribute of another class all give null, so callers need
    // one test.
    return state ? dynamic_cast<const GStringAttribute*>(state->findByKey(key)) : nullptr;
}

// The hex handle of 408: digits up to the first non-digit, cut to 32 bits.
std::uint32_t parseHandle(const RWCString& text)
{
    // "1f4z" gives 0x1f4, which is 500; text that does not start with a number gives 0. Where long
    // has 64 bits, "100000001" is cut to 1.
    return static_cast<std::uint32_t>(std::strtoul(text.data(), nullptr, 16));
}

// Loads the page's font-state file into the database of the session named
// by the page's state. 0 when it loaded or had nothing to do; the error
// code when the file exists but did not load.
// The session a spooled page names (408), or null.
GRenderSession* pageSession(const GObject* state)
{
    const GStringAttribute* handle = stringAt(state, SettingKey::sessionHandle);
    if (!handle || handle->value().isNull())
        return nullptr;
    return GDriverServerHook::renderSession(parseHandle(handle->value()));
}

// Tries the load first and looks for the file only after a failure: a missing file passes as 0,
// while one that is there but does not load gives fontStateError.
std::uint16_t reloadPageFonts(const GObject* state)
{
    const GStringAttribute* file = stringAt(state, SettingKey::fontStateFile);
    if (!file || file->value().isNull())
        return 0;
    GRenderSession* session = pageSession(state);
    GFontDatabase* database = session ? session->fontDatabase() : nullptr;
    if (!database)
        return 0;
    RWWString path;
    toWideString(file->value(), path);
    // Held until the function returns, so the existence check and the failure note run under the
    // page lock too.
    GPageLock::Scope lock;
    if (database->loadFromFile(path) == 1)
        return 0;
    GOSFactory* platform = GOSFactory::instance();
    const bool exists =
        platform ? platform->fileExists(path) != 0 : ::access(file->value().data(), F_OK) == 0;
    if (!exists)
        return 0;
    // session cannot be null here: without one, database is null and the function has already
    // returned.
    session->noteFailure("a spooled page's font state could not be read back: " + file->value().str());
    return GCommandCompositeOnDisk::fontStateError;
}

} // namespace

GCommandCompositeOnDisk::GCommandCompositeOnDisk() = default;

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const RWWString& file, std::int32_t temporary,
                                                 const std::uint32_t& key)
    : GCommand(key), handle_(file, temporary, 0u)
{
}

GCommandCompositeOnDisk::GCommandCompositeOnDisk(const RWWString& file, GObject* state,
                                                 std::int32_t temporary, const std::uint32_t& key)
    : GCommand(state, key), handle_(file, temporary, 0u)
{
}

// playedOnce_ and overlay_ are not copied, so the copy starts unmarked and holds no results.
// Sharing copies_ raises its count above 1, which sends new playing iterators of either page to
// the file while both live.
GCommandCompositeOnDisk::GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other)
    : GCommand(other), handle_(other.handle_), companion_(other.companion_), contents_(other.contents_),
      restoredState_(other.restoredState_), copies_(other.copies_)
{
    // The store is shared: the copy reads what this writes.
    other.settleOverlay();
}

GCommandCompositeOnDisk& GCommandCompositeOnDisk::operator=(const GCommandCompositeOnDisk& other)
{
    if (this != &other) {
        // Both overlays must be written while each handle still names its own file; after the
        // handle's assignment this page's results would go into the wrong one.
        settleOverlay();
        other.settleOverlay();
        GCommand::operator=(other);
        // Reaches the old holder, which former copies may still share, before this page lets go of
        // it.
        forgetContents();
        handle_ = other.handle_;
        companion_ = other.companion_;
        contents_ = other.contents_;
        restoredState_ = other.restoredState_;
        playedOnce_ = false;
        copies_ = other.copies_;
    }
    return *this;
}

GCommandCompositeOnDisk::~GCommandCompositeOnDisk()
{
    // A count of 1 means no other copy is left. This runs before the members are destroyed, so the
    // page's name can still be read from handle_.
    if (companion_ && companion_.use_count() == 1) {
        const std::string path = companionFile();
        if (!path.empty())
            (void)::unlink(path.c_str());
    }
}

std::uint32_t GCommandCompositeOnDisk::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 4 is the u32 version word that saveParts writes between the command part and the
    // handle's record; a change to one needs the other.
    return GCommand::binaryStoreSize() + 4 + handle_.recursiveStoreSize();
}

template <typename Out> void GCommandCompositeOnDisk::saveParts(Out& out) const
{
    // The stored form has no place for the overlay, so its results must be in the file first.
    settleOverlay();
    GCommand::saveGuts(out);
    gstored::put(out, version());
    handle_.recursiveSaveOn(out);
}

template <typename In> void GCommandCompositeOnDisk::restoreParts(In& in)
{
    settleOverlay();
    GCommand::restoreGuts(in);
    forgetContents();
    contents_.reset();
    // From here on reloadFontState answers 0 without looking at the state, until setState gives
    // the page a new one.
    restoredState_ = true;
    playedOnce_ = false;
    // The command part is already restored at this point; only the handle falls back to its
    // default.
    if (!acceptVersion(in, version(), OnFailedRead::refuse)) {
        handle_ = MPersistentCompositeOnDisk();
        return;
    }
    RWCollectable::recursiveRestoreFrom(in, &handle_);
}

GSTORED_FORM_DEFINE(GCommandCompositeOnDisk)

int GCommandCompositeOnDisk::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GCommandCompositeOnDisk*>(other);
    // The cast also lets derived classes through, so the class ids are compared as well.
    if (!o || other->isA() != isA() || !GCommand::equalTo(other))
        return 0;
    return handle_.equalTo(&o->handle_);
}

void GCommandCompositeOnDisk::appendRef(const GCountedPtr& ref)
{
    settleOverlay();
    // Done before the object is tested: even a refused one leaves the noted contents unknown.
    forgetContents();
    const GObject* object = ref.get();
    if (!object || !object->isKindOf(GClassId::GCommand))
        return;
    handle_.appendRef(ref);
}

GCountedPtr GCommandCompositeOnDisk::extract(const GObject* object)
{
    settleOverlay();
    forgetContents();
    return handle_.extract(object);
}

GCountedPtr GCommandCompositeOnDisk::extractByKey(const std::uint32_t& key)
{
    settleOverlay();
    forgetContents();
    return handle_.extractByKey(key);
}

GCountedPtr GCommandCompositeOnDisk::extractByClassId(const RWClassID& id)
{
    settleOverlay();
    forgetContents();
    return handle_.extractByClassId(id);
}

int GCommandCompositeOnDisk::replaceStoredByKey(const std::uint32_t& key, const GObject* replacement)
{
    settleOverlay();
    forgetContents();
    return handle_.replaceStoredByKey(key, replacement);
}

int GCommandCompositeOnDisk::replaceStoredByClassId(const RWClassID& id, const GObject* replacement)
{
    settleOverlay();
    forgetContents();
    return handle_.replaceStoredByClassId(id, replacement);
}

int GCommandCompositeOnDisk::replaceStored(const GObject* old, const GObject* replacement)
{
    settleOverlay();
    forgetContents();
    return handle_.replaceStored(old, replacement);
}

GCountedPtr GCommandCompositeOnDisk::fetchByKey(const std::uint32_t& key) const
{
    // A read keeps the noted contents, unless there were results to write, in which case
    // settleOverlay forgets them itself.
    settleOverlay();
    return handle_.fetchByKey(key);
}

GCountedPtr GCommandCompositeOnDisk::fetchByClassId(const RWClassID& id) const
{
    settleOverlay();
    return handle_.fetchByClassId(id);
}

GCountedPtr GCommandCompositeOnDisk::fetch(const GObject* object) const
{
    settleOverlay();
    return handle_.fetch(object);
}

GObject* GCommandCompositeOnDisk::isComposite() const
{
    // handle_ is mutable, so a const page can give out a non-const pointer; the page still owns
    // it.
    return &handle_;
}

int GCommandCompositeOnDisk::entries() const
{
    settleOverlay();
    return handle_.entries();
}

int GCommandCompositeOnDisk::treeSize() const
{
    settleOverlay();
    return handle_.treeSize();
}

GObjectIterator* GCommandCompositeOnDisk::newIterator() const
{
    settleOverlay();
    // Without an overlay the Playing value makes no difference.
    return makeIterator(nullptr, Playing::last);
}

// The page itself accounts for one use of copies_, so a count above 1 means a copy lives. With two
// players, the first (passedOn) gets a new overlay and fills it, and the last takes from it; a
// lone last player finds no overlay and reads the file.
GObjectIterator* GCommandCompositeOnDisk::newPlayingIterator(Playing playing) const
{
    // A copy may read the file before this page goes: it must find the
    // results there, as without the overlay.
    if (!playedOnce() || copies_.use_count() > 1)
        return newIterator();
    // The overlay lives as long as the page: an iterator made before may
    // still hold it.
    if (playing == Playing::passedOn) {
        // Puts an earlier player's results into the file, where this player reads them as ordinary
        // records.
        settleOverlay();
        if (!overlay_)
            overlay_ = std::make_unique<GPageOverlay>();
    } else if (!overlay_) {
        return newIterator();
    }
    return makeIterator(overlay_.get(), playing);
}

void GCommandCompositeOnDisk::settleOverlay() const
{
    // Returning early keeps the noted contents of a page that has nothing to write.
    if (!overlay_ || overlay_->empty())
        return;
    forgetContents();
    overlay_->writeInto(handle_);
}

void GCommandCompositeOnDisk::finishPlaying()
{
    // Must come before the reset, or results not yet taken would be lost. Iterators hold a bare
    // pointer to the overlay, so none made with it may be used after this call.
    settleOverlay();
    overlay_.reset();
}

GObjectIterator* GCommandCompositeOnDisk::makeIterator(GPageOverlay* overlay, Playing playing) const
{
    // The iterator can replace or remove records without going through this page, so the noted
    // classes stop counting as soon as one is made.
    forgetContents();
    const std::uint16_t error = reloadFontState();
    if (handle_.state() != MPersistentCompositeOnDisk::attached)
        handle_.attach(handle_.name());
    // A font error goes before a page file error. The player meets one GErrorCommand with this
    // code and none of the records.
    if (error != 0)
        return new GCommandCompositeOnDiskIterator(error, &handle_);
    // A page file that cannot be read back (damaged, or gone) fails the job
    // rather than leaving its page out in silence.
    if (handle_.errorState() != 0 && !handle_.name().isNull()) {
        // Without a session the page still fails through the error iterator; only the cause goes
        // unreported.
        if (GRenderSession* session = pageSession(state()))
            session->noteFailure("a spooled page could not be read back: " + handle_.errorCause());
        return new GCommandCompositeOnDiskIterator(readBackError, &handle_);
    }
    using Use = GCommandCompositeOnDiskIterator::OverlayUse;
    // The handle is given twice: as the source of the records, and as the owner that the iterator
    // detaches when it goes.
    auto* records = new GCommandCompositeOnDiskIterator(handle_, &handle_, pageSession(state()), overlay,
                                                        playing == Playing::passedOn ? Use::keep : Use::handOver);
    // The last player reads the page right after: closing the file and
    // opening it again between them would read its record index anew.
    if (overlay && playing == Playing::passedOn)
        records->keepOwnerAttached();
    return records;
}

void GCommandCompositeOnDisk::setState(GObject* state)
{
    // A state set by a caller may name a font file to load again, unlike one read from a stored
    // form.
    restoredState_ = false;
    GCommand::setState(state);
}

void GCommandCompositeOnDisk::assignState(GCountedPtr& state)
{
    settleOverlay();
    // Taking the old record out before testing state means that an empty pointer clears the stored
    // state.
    forgetContents();
    (void)handle_.extractByKey(SettingKey::storedState);
    if (!state)
        return;
    // Written into the caller's own object, since the record is looked up by this key later.
    state->setKey(SettingKey::storedState);
    // Goes straight to the handle because this class's appendRef refuses anything but a command,
    // and a state may be of any class.
    handle_.appendRef(state);
}

GCountedPtr GCommandCompositeOnDisk::getState() const
{
    settleOverlay();
    forgetContents();
    // Although const, this removes the record from the file; fetchState reads it and leaves it
    // there.
    return handle_.extractByKey(SettingKey::storedState);
}

GCountedPtr GCommandCompositeOnDisk::fetchState() const
{
    settleOverlay();
    return handle_.fetchByKey(SettingKey::storedState);
}

std::int16_t GCommandCompositeOnDisk::accept(GPeripheral*)
{
    return 0;
}

void GCommandCompositeOnDisk::attach()
{
    if (handle_.state() != MPersistentCompositeOnDisk::attached)
        handle_.attach(handle_.name());
}

void GCommandCompositeOnDisk::detach()
{
    handle_.detach();
}

std::int32_t GCommandCompositeOnDisk::errorState() const
{
    return handle_.errorState();
}

std::string GCommandCompositeOnDisk::errorCause() const
{
    return handle_.errorCause();
}

void GCommandCompositeOnDisk::setCompanionExtension(const std::string& extension)
{
    // An empty extension unties the page from its companion file.
    companion_ = extension.empty() ? nullptr : std::make_shared<CompanionFile>(CompanionFile{extension});
}

std::string GCommandCompositeOnDisk::companionFile() const
{
    if (!companion_)
        return {};
    const std::string& page = handle_.name().str();
    const std::size_t slash = page.rfind('/');
    const std::size_t dot = page.rfind('.');
    // A dot counts only after the last slash. With ".rft", "/a/p1.dat" gives "/a/p1.rft", while
    // "/a.d/p1" has its only dot in the directory and gives "/a.d/p1.rft".
    const std::size_t stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? page.size() : dot;
    return page.substr(0, stem) + companion_->extension;
}

void GCommandCompositeOnDisk::forgetContents() const noexcept
{
    if (contents_)
        contents_->known = false;
}

void GCommandCompositeOnDisk::noteContents()
{
    settleOverlay();
    forgetContents();
    // This counted reference keeps the store, and with it the index walked below, alive to the
    // end.
    GCountedPtr store = handle_.imp();
    const auto* imp = dynamic_cast<const MPersistentCompositeOnDiskImp*>(store.get());
    // Nothing is noted from a failed store: contents() then answers null, and callers must go to
    // the file.
    if (!imp || handle_.errorState() != 0)
        return;
    MOnDiskLock lock;
    auto holder = std::make_shared<ContentsHolder>();
    const auto note = [](std::vector<RWClassID>& ids, RWClassID id) {
        // A linear search lists each id once and keeps the order in which they were met.
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    const GRecordComposite& index = imp->index();
    // An explicit stack: an index may nest deeply.
    std::vector<const GRecord*> pending;
    for (std::uint32_t i = 0; i < index.count(); ++i) {
        const GRecord* record = index.child(i);
        if (!record)
            continue;
        // Top-level records are also put on the stack, so their classes land in both lists.
        note(holder->contents.top, record->classId());
        pending.push_back(record);
    }
    // The last record pushed is visited first. With top-level classes A and B, and C below A, top
    // becomes A, B and all becomes B, A, C.
    while (!pending.empty()) {
        const GRecord* record = pending.back();
        pending.pop_back();
        note(holder->contents.all, record->classId());
        // The cast only allows the call to children(); the walk changes nothing. What it returns
        // is taken to be a GRecordComposite without a check.
        if (GRecord* children = const_cast<GRecord*>(record)->children()) {
            const auto& composite = static_cast<const GRecordComposite&>(*children);
            for (std::uint32_t i = 0; i < composite.count(); ++i)
                if (const GRecord* child = composite.child(i))
                    pending.push_back(child);
        }
    }
    // The lists stay in memory while the page is closed, so their spare capacity is given back.
    holder->contents.top.shrink_to_fit();
    holder->contents.all.shrink_to_fit();
    holder->known = true;
    contents_ = std::move(holder);
}

const GCommandCompositeOnDisk::Contents* GCommandCompositeOnDisk::contents() const noexcept
{
    // The pointer leads into the shared holder, so use it before the page is changed, noted again
    // or destroyed.
    return contents_ && contents_->known ? &contents_->contents : nullptr;
}

std::uint16_t GCommandCompositeOnDisk::reloadFontState() const
{
    return restoredState_ ? 0 : reloadPageFonts(state());
}
