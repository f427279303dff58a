// The store's file: opening with a check of the whole tree, keys, and the
// two block operations every value goes through.
#include "GFileDataStore.h"

#include "GClassRegistration.h"
#include "GOSFactory.h"
#include "GObject.h"
#include "GStringConversion.h"
#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

int compareKeys(const void* a, const void* b, std::size_t n)
{
    return std::memcmp(a, b, n);
}

// What a walk over the whole tree found.
struct TreeScan {
    std::vector<RWoffset> values;
    std::vector<char> previous;
    bool ordered = true;
};

void scanEntry(const char* key, RWoffset value, void* user)
{
    auto& scan = *static_cast<TreeScan*>(user);
    if (!scan.previous.empty() && std::memcmp(scan.previous.data(), key, GFileDataStore::keyLength) >= 0)
        scan.ordered = false;
    scan.previous.assign(key, key + GFileDataStore::keyLength);
    scan.values.push_back(value);
}

// First bytes of a new-object record in the binary form: u16 tag 1.
constexpr std::uint8_t objectRecordTag[2] = {1, 0};

} // namespace

GFileDataStore::GFileDataStore() = default;

GFileDataStore::GFileDataStore(const RWWString& fileName)
{
    (void)open(fileName);
}

GFileDataStore::~GFileDataStore()
{
    close();
}

const char* GFileDataStore::statusText(Status s) noexcept
{
    switch (s) {
    case Status::ok:
        return "ok";
    case Status::closed:
        return "store not open";
    case Status::badName:
        return "unusable file name";
    case Status::cannotOpen:
        return "file cannot be opened";
    case Status::damagedFile:
        return "damaged file allocator";
    case Status::damagedTree:
        return "damaged index tree";
    case Status::notFound:
        return "no value under the key";
    case Status::wrongKind:
        return "value of another kind";
    case Status::damagedValue:
        return "damaged value block";
    case Status::bufferTooSmall:
        return "buffer too small";
    case Status::tooLarge:
        return "value too large";
    case Status::writeFailed:
        return "write failed";
    }
    return "unknown status";
}

int GFileDataStore::fail(Status s) noexcept
{
    status_ = s;
    return 0;
}

int GFileDataStore::succeed() noexcept
{
    status_ = Status::ok;
    return 1;
}

bool GFileDataStore::fileFailed() const noexcept
{
    return !file_ || !tree_ || file_->Error() || !tree_->isValid();
}

// ---- Opening and closing -----------------------------------------------------------

int GFileDataStore::open(const RWWString& fileName)
{
    close();
    // A null character would open a file of another name.
    if (fileName.isNull() || fileName.view().find(u'\0') != std::u16string_view::npos)
        return fail(Status::badName);

    std::string path;
    if (const GOSFactory* platform = GOSFactory::instance()) {
        path = platform->hostPath(fileName);
    } else {
        RWCString narrow;
        toNarrowString(fileName, narrow);
        path = narrow.str();
    }
    if (path.empty() || path.find('\0') != std::string::npos)
        return fail(Status::badName);

    auto file = std::make_unique<RWFileManager>(path.c_str());
    if (!file->RWFile::isValid())
        return fail(Status::cannotOpen);
    if (!file->isValid() || file->Error())
        return fail(Status::damagedFile);

    auto tree =
        std::make_unique<RWBTreeOnDisk>(*file, 10, RWBTreeOnDisk::autoCreate, keyLength, 1, RWNIL, 0, 10, 10);
    tree->setComparison(&compareKeys);
    if (!tree->isValid())
        return fail(file->Error() ? Status::cannotOpen : Status::damagedTree);

    file_ = std::move(file);
    tree_ = std::move(tree);
    name_ = fileName;
    if (!validateTree()) {
        tree_.reset();
        file_.reset();
        name_ = RWWString();
        return fail(Status::damagedTree);
    }
    return succeed();
}

// Nodes are checked as they are read, but a damaged tree could still hold
// keys out of order (lookups would miss them and inserts duplicate them) or
// values that name no block or one block twice (freeing one value would
// free the other's). One walk at opening rules all of that out, so later
// operations never act on such a tree.
bool GFileDataStore::validateTree()
{
    TreeScan scan;
    if (!tree_->applyToKeyAndValue(&scanEntry, &scan) || fileFailed())
        return false;
    if (!scan.ordered || scan.values.size() != tree_->entries())
        return false;
    std::sort(scan.values.begin(), scan.values.end());
    // Each block must end before the next one's 8-byte header begins.
    std::uint64_t end = 0;
    for (RWoffset at : scan.values) {
        if (at == RWNIL || at == tree_->baseLocation() || static_cast<std::uint64_t>(at) < end + 8)
            return false;
        const std::uint32_t size = file_->blockSize(at);
        if (size == 0)
            return false;
        end = static_cast<std::uint64_t>(at) + size;
    }
    return !fileFailed();
}

int GFileDataStore::close()
{
    // The tree flushes in its destructor and must go before its file. Every
    // setter flushed, so the close writes nothing more; it reports nothing.
    tree_.reset();
    if (file_)
        (void)file_->Close();
    file_.reset();
    name_ = RWWString();
    status_ = Status::closed;
    return 1;
}

int GFileDataStore::isOpen() const noexcept
{
    return file_ ? 1 : 0;
}

RWWString GFileDataStore::fileName() const
{
    return file_ ? name_ : RWWString();
}

// ---- Keys --------------------------------------------------------------------------

GFileDataStore::Key GFileDataStore::nameKey(const RWWString& name) noexcept
{
    Key key{};
    const std::u16string_view units = name.view();
    for (std::size_t i = 0; i < nameKeyUnits && i < units.size() && units[i] != u'\0'; ++i) {
        key[2 * i] = static_cast<char>(units[i] & 0xFF);
        key[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return key;
}

GFileDataStore::Key GFileDataStore::numberKey(std::uint32_t number) noexcept
{
    Key key{};
    // Ten digits at most, so the text always fits.
    (void)std::to_chars(key.data(), key.data() + key.size(), number);
    return key;
}

// ---- Blocks ------------------------------------------------------------------------

bool GFileDataStore::writeBlock(const GObject& object, std::uint32_t size, RWoffset at)
{
    if (!file_->SeekTo(at))
        return false;
    // The block has exactly the size the object reports: a record that runs
    // longer fails here instead of overwriting the next block.
    file_->pushLimit(static_cast<std::uint64_t>(at) + size);
    static_cast<RWFile&>(*file_) << static_cast<const RWCollectable*>(&object);
    file_->popLimit();
    return !file_->Error() && file_->Flush() && !file_->Error();
}

// A block is freed only when it starts like a value record; a damaged tree
// whose value names one of its own nodes must not have that node freed.
bool GFileDataStore::isValueBlock(RWoffset at)
{
    std::uint8_t head[2] = {};
    return file_->readBlock(at, std::span<std::uint8_t>(head)) && std::memcmp(head, objectRecordTag, 2) == 0;
}

int GFileDataStore::storeAt(const Key& key, const GObject* object)
{
    if (!file_)
        return fail(Status::closed);
    if (!object)
        return fail(Status::writeFailed);
    if (fileFailed())
        return fail(Status::writeFailed);

    const std::uint32_t size = object->recursiveStoreSize();
    if (size < RWCollectable::objectHeaderSize)
        return fail(Status::tooLarge); // the 32-bit size wrapped
    const RWoffset at = file_->allocate(size);
    if (at == RWNIL) {
        file_->ClearErr(); // a refused allocation leaves the file as it was
        return fail(Status::writeFailed);
    }

    // Write the new block and point the key at it before the old block is
    // freed: until the key moves, the old value stays readable.
    bool ok = writeBlock(*object, size, at);
    RWoffset old = RWNIL;
    bool replacing = false;
    if (ok) {
        replacing = tree_->findKeyAndValue(key.data(), nullptr, old) != 0;
        ok = replacing ? tree_->replaceValue(key.data(), at) != 0
                       : tree_->insertKeyAndValue(key.data(), at) == 1;
        ok = ok && !fileFailed();
    }
    if (!ok) {
        // The tree prepares a change fully before it writes, so a refused
        // change left it as it was; only the new block has to go.
        file_->ClearErr();
        (void)file_->deallocate(at);
        file_->ClearErr();
        return fail(Status::writeFailed);
    }
    // A damaged old block is left allocated rather than freed: the new value
    // is stored either way.
    if (replacing && isValueBlock(old))
        (void)file_->deallocate(old);
    // Every setter writes through: a value that did not reach the file is
    // not stored.
    if (!file_->Flush())
        return fail(Status::writeFailed);
    return succeed();
}

GObject* GFileDataStore::fetchAt(const Key& key)
{
    if (!file_) {
        fail(Status::closed);
        return nullptr;
    }
    RWoffset at = RWNIL;
    if (fileFailed() || !tree_->findKeyAndValue(key.data(), nullptr, at)) {
        fail(fileFailed() ? Status::damagedTree : Status::notFound);
        return nullptr;
    }
    const std::uint32_t size = file_->blockSize(at);
    if (size == 0 || !file_->SeekTo(at)) {
        file_->ClearErr();
        fail(Status::damagedValue);
        return nullptr;
    }
    // The record cannot be read past its own block.
    file_->pushLimit(static_cast<std::uint64_t>(at) + size);
    GObject* object = GClassRegistration::restoreAs<GObject>(*file_);
    file_->popLimit();
    if (file_->Error()) {
        // The failure came from this block's contents; the file itself is
        // sound, so later operations go on.
        delete object;
        object = nullptr;
        file_->ClearErr();
    }
    if (!object) {
        fail(Status::damagedValue);
        return nullptr;
    }
    succeed();
    return object;
}
