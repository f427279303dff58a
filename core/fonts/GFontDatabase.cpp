#include "GFontDatabase.h"

#include "GFatalError.h"
#include "GFontFilePool.h"
#include "GFontImp.h"
#include "GFontStateWriting.h"
#include "GIdDictionary.h"
#include "GLock.h"
#include "GOSFactory.h"
#include "GRenderSession.h"
#include "GStringConversion.h"
#include "RWByteOrder.h"
#include "RWFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<std::uint32_t> uniqueIdCounter{0};
std::atomic<GLock*> fontDatabaseLock{nullptr};

constexpr const char* sourceName = "ftdtabse";

std::string fileSystemName(const RWWString& path)
{
    if (GOSFactory* platform = GOSFactory::instance())
        return platform->hostPath(path);
    RWCString narrow;
    toNarrowString(path, narrow);
    std::string name = narrow.str();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// True when both names lead to one existing file (links included).
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

GFontImp* asFont(GObject* object) noexcept
{
    return dynamic_cast<GFontImp*>(object);
}

} // namespace

GFontDatabase::GFontDatabase(GRenderSession* session)
    : dictionary_(std::make_unique<GIdDictionary>(&GFontDatabase::resolveConflict)), session_(session)
{
}

GFontDatabase::~GFontDatabase()
{
    clear();
}

// ---- Unique ids ---------------------------------------------------------------------

std::uint32_t GFontDatabase::nextUniqueId() noexcept
{
    GLock* lock = fontDatabaseLock.load(std::memory_order_acquire);
    if (lock && lock->acquire() != 0)
        reportFatalError(2, 301, sourceName, 862, "");
    const std::uint32_t id = uniqueIdCounter.fetch_add(1, std::memory_order_relaxed);
    if (lock && lock->release() == GLock::releaseFailed)
        reportFatalError(2, 302, sourceName, 866, "");
    return id;
}

void GFontDatabase::setUniqueIdCounter(std::uint32_t next) noexcept
{
    uniqueIdCounter.store(next, std::memory_order_relaxed);
}

void GFontDatabase::createLock()
{
    if (fontDatabaseLock.load(std::memory_order_acquire))
        return;
    if (GOSFactory* factory = GOSFactory::instance())
        factory->ensureLock(fontDatabaseLock);
}

void GFontDatabase::destroyLock() noexcept
{
    delete fontDatabaseLock.exchange(nullptr, std::memory_order_acq_rel);
}

// ---- Implementations ------------------------------------------------------------------

int GFontDatabase::registerImplementation(GFontImp* implementation)
{
    ++changes_;
    if (!implementation)
        return 0;
    if (dictionary_->insert(implementation->uniqueId(), implementation))
        implementation->addShare();
    return 1;
}

GFontImp* GFontDatabase::findImplementation(std::uint32_t id, std::uint32_t glyphCount)
{
    ++changes_;
    GFontImp* implementation = asFont(dictionary_->find(id));
    if (!implementation || static_cast<std::uint32_t>(implementation->glyphCount()) < glyphCount)
        return nullptr;
    implementation->addShare();
    return implementation;
}

GFontImp* GFontDatabase::removeImplementation(std::uint32_t id)
{
    ++changes_;
    GObject* object = dictionary_->remove(id);
    GFontImp* implementation = asFont(object);
    if (object && !implementation)
        delete object;
    return implementation;
}

int GFontDatabase::releaseImplementation(std::uint32_t id)
{
    ++changes_;
    GObject* object = dictionary_->remove(id);
    if (!object)
        return 0;
    GFontImp* implementation = asFont(object);
    if (!implementation || implementation->releaseShare() <= 0)
        delete object;
    return 1;
}

int GFontDatabase::contains(std::uint32_t id) const
{
    return dictionary_->contains(id);
}

std::uint32_t GFontDatabase::entries() const
{
    return dictionary_->entries();
}

// ---- Callbacks ------------------------------------------------------------------------

int GFontDatabase::resolveConflict(GObject* first, GObject* second, int operation)
{
    switch (operation) {
    case GIdDictionary::purgeQuery: {
        GFontImp* held = asFont(second);
        if (!held)
            return second ? 1 : 0; // not a font: nobody can hold it
        if (held->shareCount() != 1)
            return 0;
        held->setShareCount(0);
        return 1;
    }
    case GIdDictionary::inserted: {
        GFontImp* entered = asFont(first);
        if (!entered)
            return 0;
        entered->setShareCount(1);
        return 1;
    }
    case GIdDictionary::conflict: {
        GFontImp* read = asFont(first);
        GFontImp* held = asFont(second);
        if (!read || !held)
            return held ? 0 : 1;
        if (static_cast<std::uint32_t>(held->glyphCount()) >= static_cast<std::uint32_t>(read->glyphCount()))
            return 0;
        if (held->shareCount() > 1) {
            // Handles share the held one: it takes the larger glyph set.
            held->adoptResources(read);
            held->setGlyphCount(read->glyphCount());
            return 0;
        }
        held->releaseShare();
        read->setShareCount(1);
        return 1;
    }
    default:
        return 0;
    }
}

int GFontDatabase::selectMarked(GObject* value, int operation, void*)
{
    GFontImp* implementation = asFont(value);
    if (!implementation)
        return 0;
    switch (operation) {
    case GIdDictionary::filterCount:
    case GIdDictionary::filterBefore:
        return implementation->markedForSaving() == 1 ? 1 : 0;
    case GIdDictionary::filterAfter:
        if (!GFontStateWriting::keepsMarks())
            implementation->clearMarkForSaving();
        return 0;
    default:
        return 0;
    }
}

// ---- Font-state files -------------------------------------------------------------------

std::uint32_t GFontDatabase::sessionHandle()
{
    if (session_)
        handle_ = session_->jobHandle();
    return handle_;
}

template <typename Out> int GFontDatabase::saveSections(Out& out)
{
    ++changes_; // marks are consumed
    const std::uint32_t handle = sessionHandle();
    GFontFilePool* pool = GFontFilePool::instance();
    if (!pool)
        return 0;
    if (const int result = pool->save(out, handle); result != 1)
        return result;
    return dictionary_->save(out, &GFontDatabase::selectMarked, nullptr);
}

int GFontDatabase::saveTo(RWFile& f)
{
    int result = saveSections(f);
    // What only the database holds goes only once it is on disk.
    if (result == 1 && !f.Flush())
        result = 0;
    if (result == 1)
        purgeUnused();
    return result;
}

int GFontDatabase::saveToStream(RWvostream& s)
{
    return saveSections(s);
}

void GFontDatabase::forgetLoadedIfSame(const RWWString& path, const std::string& name)
{
    if (!loadedFile_.isNull() && (loadedFile_ == path || sameFile(name, fileSystemName(loadedFile_))))
        loadedFile_ = RWWString();
}

void GFontDatabase::rememberSaved(const RWWString& path, const std::string& name)
{
    if (savedNames_.insert(name).second)
        savedFiles_.push_back({path, name});
}

int GFontDatabase::saveToFile(const RWWString& path)
{
    const std::string name = fileSystemName(path);
    forgetLoadedIfSame(path, name);
    RWFile file(name.c_str(), "wb");
    if (!file.isValid())
        return 0;
    const int result = saveTo(file);
    rememberSaved(path, name);
    return result;
}

namespace {
// Writes `size` bytes as the new file `name`: a link under that name is
// replaced, never written through. False on any failure.
bool writeNewFile(const std::string& name, const std::uint8_t* bytes, std::size_t size)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && std::remove(name.c_str()) == 0)
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    while (ok && size != 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok) {
            bytes += put;
            size -= static_cast<std::size_t>(put);
        }
    }
    ok = ::close(fd) == 0 && ok;
    // Nothing half written stays behind under a name nobody remembers.
    if (!ok)
        (void)std::remove(name.c_str());
    return ok;
}

// Makes `name` another name of the file `from`; a file under that name goes.
bool linkAs(const std::string& from, const std::string& name)
{
    if (::link(from.c_str(), name.c_str()) == 0)
        return true;
    return errno == EEXIST && std::remove(name.c_str()) == 0 && ::link(from.c_str(), name.c_str()) == 0;
}
} // namespace

void GFontDatabase::dropMarks()
{
    ++changes_;
    if (GFontFilePool* pool = GFontFilePool::instance())
        pool->dropSavingMarks(sessionHandle());
    const std::vector<std::uint32_t> ids = dictionary_->ids();
    for (const std::uint32_t id : ids)
        if (GFontImp* implementation = asFont(dictionary_->find(id)))
            implementation->clearMarkForSaving();
}

std::vector<std::uint8_t> GFontDatabase::stateDigest(GFontStateWriting::Mode mode)
{
    const GFontStateWriting writing(mode);
    RWFile image(RWFile::InMemory{});
    std::size_t size = 0;
    const std::uint8_t* bytes = nullptr;
    if (saveSections(image) == 1 && image.Flush())
        bytes = image.heldBytes(size);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

int GFontDatabase::saveToFileUnlessSame(const RWWString& path, const RWWString& previous)
{
    const std::string name = fileSystemName(path);
    forgetLoadedIfSame(path, name);
    // The digest first, which leaves the marks: when it is that of the file
    // saved last, so are the bytes, and only the marks are consumed.
    std::vector<std::uint8_t> digest = stateDigest(GFontStateWriting::Mode::digest);
    const bool sameDigest = !digest.empty() && !previous.isNull() && previous == lastSavedPath_ &&
                            !lastSavedBytes_.empty() && digest == lastSavedDigest_;
    if (sameDigest)
        dropMarks();
    // Otherwise the state is saved in memory (its marks are consumed by the
    // save, so it runs once): only bytes that differ from the file saved
    // last make a file.
    RWFile image(RWFile::InMemory{});
    int result = 1;
    if (!sameDigest) {
        result = saveSections(image);
        if (result == 1 && !image.Flush())
            result = 0;
    }
    std::size_t size = 0;
    const std::uint8_t* bytes = sameDigest ? nullptr : image.heldBytes(size);
    if (!bytes)
        size = 0;
    const bool same = sameDigest || (result == 1 && !previous.isNull() && previous == lastSavedPath_ &&
                                     size == lastSavedBytes_.size() &&
                                     std::equal(bytes, bytes + size, lastSavedBytes_.begin()));
    if (same) {
        // The file of the same bytes again, as a link: nothing to write.
        bool linked = linkAs(fileSystemName(previous), name);
        if (!linked)
            linked = writeNewFile(name, lastSavedBytes_.data(), lastSavedBytes_.size());
        purgeUnused();
        rememberSaved(path, name);
        lastSavedPath_ = linked ? path : RWWString();
        // The bytes are the file's: so is this digest from now on.
        if (!sameDigest)
            lastSavedDigest_ = std::move(digest);
        return linked ? 2 : 0;
    }
    // A failed save still leaves its file, as far as it got.
    if (!writeNewFile(name, bytes, size)) {
        // Nothing was made under that name: nothing to remember.
        lastSavedBytes_.clear();
        lastSavedDigest_.clear();
        lastSavedPath_ = RWWString();
        return 0;
    }
    if (result == 1) {
        lastSavedBytes_.assign(bytes, bytes + size);
        lastSavedDigest_ = std::move(digest);
    } else {
        lastSavedBytes_.clear();
        lastSavedDigest_.clear();
    }
    lastSavedPath_ = result == 1 && !lastSavedBytes_.empty() ? path : RWWString();
    if (result == 1)
        purgeUnused();
    rememberSaved(path, name);
    // Any failure is 0 here: 2 means the link.
    return result == 1 ? 1 : 0;
}

template <typename In> int GFontDatabase::loadSections(In& in)
{
    ++changes_;
    purgeUnused();
    GFontFilePool* pool = GFontFilePool::instance();
    if (!pool)
        return 0;
    if (const int result = pool->restore(in); result != 1)
        return result;
    const int result = dictionary_->restore(in);
    const int clean = dropStrayEntries();
    return result == 1 && clean == 1 ? 1 : 0;
}

int GFontDatabase::loadFrom(RWFile& f)
{
    return loadSections(f);
}

int GFontDatabase::loadFromStream(RWvistream& s)
{
    return loadSections(s);
}

int GFontDatabase::loadFromFile(const RWWString& path)
{
    if (!loadedFile_.isNull() && loadedFile_ == path)
        return 1;
    const std::string name = fileSystemName(path);
    // Another name of the file loaded last (spooled pages of one font
    // state share their file as links) is that file.
    if (!loadedFile_.isNull() && sameFile(name, fileSystemName(loadedFile_))) {
        loadedFile_ = path;
        return 1;
    }
    RWFile file(name.c_str(), "rb");
    if (!file.isValid())
        return 0;
    std::size_t size = 0;
    const std::uint8_t* bytes = file.heldBytes(size);
    if (bytes && sameAsLastLoad(bytes, size)) {
        loadedFile_ = path;
        return 1;
    }
    file.ClearErr();
    const int result = loadFrom(file);
    loadedFile_ = result == 1 ? path : RWWString();
    rememberLoad(result == 1 ? bytes : nullptr, size);
    return result;
}

std::uint64_t GFontDatabase::entriesPrint() const
{
    // Shares and glyph counts also move without the database (a handle
    // that lets its implementation go): they are part of the print.
    std::uint64_t print = 1469598103934665603ull;
    const auto mix = [&print](std::uint64_t v) { print = (print ^ v) * 1099511628211ull; };
    const std::vector<std::uint32_t> ids = dictionary_->ids();
    const auto n = rwbytes::clampTo<std::uint32_t>(ids.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        GObject* object = dictionary_->find(ids[i]);
        mix(ids[i]);
        mix(reinterpret_cast<std::uintptr_t>(object));
        if (const GFontImp* font = asFont(object)) {
            mix(static_cast<std::uint16_t>(font->shareCount()));
            mix(static_cast<std::uint32_t>(font->glyphCount()));
            mix(static_cast<std::uint32_t>(font->markedForSaving()));
            mix(font->uniqueId());
        }
    }
    return print;
}

void GFontDatabase::rememberLoad(const std::uint8_t* bytes, std::size_t size)
{
    lastLoad_.valid = false;
    GFontFilePool* pool = GFontFilePool::instance();
    if (!bytes || !pool) {
        lastLoad_.bytes.clear();
        return;
    }
    lastLoad_.bytes.assign(bytes, bytes + size);
    lastLoad_.changes = changes_;
    lastLoad_.pool = pool;
    lastLoad_.poolChanges = pool->changeStamp();
    lastLoad_.entries = entriesPrint();
    lastLoad_.handle = handle_;
    lastLoad_.valid = true;
}

bool GFontDatabase::sameAsLastLoad(const std::uint8_t* bytes, std::size_t size)
{
    // A load purges what only the database holds and restores the file's
    // entries; right after a load of the same bytes that gives back what is
    // there (equal entries, the held ones kept), so it may be left out.
    if (!lastLoad_.valid || lastLoad_.changes != changes_ || size != lastLoad_.bytes.size())
        return false;
    GFontFilePool* pool = GFontFilePool::instance();
    if (!pool || pool != lastLoad_.pool || pool->changeStamp() != lastLoad_.poolChanges)
        return false;
    if (sessionHandle() != lastLoad_.handle || entriesPrint() != lastLoad_.entries)
        return false;
    return size == 0 || std::memcmp(bytes, lastLoad_.bytes.data(), size) == 0;
}

int GFontDatabase::dropStrayEntries()
{
    const std::vector<std::uint32_t> ids = dictionary_->ids();
    const auto n = rwbytes::clampTo<std::uint32_t>(ids.size());
    int clean = 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        GObject* object = dictionary_->find(ids[i]);
        GFontImp* implementation = asFont(object);
        if (implementation && implementation->uniqueId() == ids[i])
            continue;
        // Only a restore enters such an entry, and nothing holds it yet.
        clean = 0;
        delete dictionary_->remove(ids[i]);
    }
    return clean;
}

void GFontDatabase::purgeUnused()
{
    ++changes_;
    dictionary_->purge();
    const std::uint32_t handle = sessionHandle();
    if (GFontFilePool* pool = GFontFilePool::instance(); pool && handle != 0)
        pool->releaseSession(handle);
}

void GFontDatabase::clear()
{
    ++changes_;
    const std::vector<std::uint32_t> ids = dictionary_->ids();
    const auto n = rwbytes::clampTo<std::uint32_t>(ids.size());
    for (std::uint32_t i = 0; i < n; ++i)
        (void)releaseImplementation(ids[i]);
    // The session is not asked here: clear also runs from the session's
    // destructor. The handle is the one the pool last heard from this
    // database.
    if (GFontFilePool* pool = GFontFilePool::instance(); pool && handle_ != 0)
        pool->releaseSession(handle_);
    for (const SavedFile& saved : savedFiles_)
        (void)std::remove(saved.hostPath.c_str());
    savedFiles_.clear();
    savedNames_.clear();
    loadedFile_ = RWWString();
    lastLoad_ = LastLoad();
    lastSavedPath_ = RWWString();
    lastSavedBytes_.clear();
    lastSavedDigest_.clear();
    ++clears_;
}

std::vector<RWWString> GFontDatabase::savedFiles() const
{
    std::vector<RWWString> paths;
    paths.reserve(savedFiles_.size());
    for (const SavedFile& saved : savedFiles_)
        paths.push_back(saved.path);
    return paths;
}
