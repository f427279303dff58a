/*
 * Tracks which handles are attached to which store, how many handles and stores use each file
 * name, and which resolved paths are open. A store claims its file before opening it, reports a
 * successful open, and releases the claim after closing; handles report when they start and stop
 * using a name. Releases and removal requests end in removeIfUnused, which decides whether the
 * file is unlinked and forgets the name once nothing uses it.
 */
#include "MOnDiskRegistry.h"

#include "MOnDiskLock.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>

MOnDiskRegistry& MOnDiskRegistry::instance()
{
    // Never freed: handles held by other statics may detach during exit.
    static MOnDiskRegistry* registry = new MOnDiskRegistry;
    return *registry;
}

GCountedPtr MOnDiskRegistry::storeOf(const RWCString& name) const
{
    MOnDiskLock lock;
    for (const MOnDiskRegistryEntry& e : entries_)
        if (e.fileName == name)
            return e.store;
    return {};
}

void MOnDiskRegistry::add(const RWCString& name, const GCountedPtr& store, const void* owner)
{
    MOnDiskLock lock;
    auto after = entries_.end();
    // The scan runs to the end so that the last match wins: with entries a, a, b, a new a goes in
    // before b and the names stay grouped.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->fileName == name)
            after = std::next(it);
    entries_.insert(after, MOnDiskRegistryEntry{name, store, owner});
}

bool MOnDiskRegistry::remove(const void* owner)
{
    // The store reference is dropped inside the lock, so a store that
    // closes now has closed before anyone can attach to its file again.
    MOnDiskLock lock;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->owner == owner) {
            // Unlinked first: closing the store reaches the registry again.
            std::list<MOnDiskRegistryEntry> removed;
            // splice moves the node without copying it, so the store reference is dropped when the
            // local list is destroyed. That happens before the lock is left, because locals are
            // destroyed in reverse order.
            removed.splice(removed.begin(), entries_, it);
            return true;
        }
    }
    return false;
}

std::size_t MOnDiskRegistry::count(const RWCString& name) const
{
    MOnDiskLock lock;
    std::size_t n = 0;
    for (const MOnDiskRegistryEntry& e : entries_)
        if (e.fileName == name)
            ++n;
    return n;
}

std::vector<const void*> MOnDiskRegistry::owners(const RWCString& name,
                                                 std::vector<std::size_t>* positions) const
{
    MOnDiskLock lock;
    std::vector<const void*> result;
    std::size_t position = 0;
    for (const MOnDiskRegistryEntry& e : entries_) {
        if (e.fileName == name) {
            result.push_back(e.owner);
            if (positions)
                positions->push_back(position);
        }
        // Counts entries of other names too: for entries a, b, b, the positions of b are 1 and 2.
        ++position;
    }
    return result;
}

std::size_t MOnDiskRegistry::size() const
{
    MOnDiskLock lock;
    return entries_.size();
}

void MOnDiskRegistry::nameUsed(const RWCString& name)
{
    if (name.isNull())
        return;
    MOnDiskLock lock;
    ++names_[name.str()].handles;
}

void MOnDiskRegistry::nameReleased(const RWCString& name)
{
    if (name.isNull())
        return;
    MOnDiskLock lock;
    auto it = names_.find(name.str());
    if (it == names_.end())
        return;
    if (it->second.handles > 0)
        --it->second.handles;
    removeIfUnused(name.str());
}

void MOnDiskRegistry::removeWhenUnused(const RWCString& name, Asker asker)
{
    if (name.isNull())
        return;
    MOnDiskLock lock;
    // An unknown name gets a fresh record here. With no handles and no stores, removeIfUnused
    // erases it again at once and unlinks nothing, since opened is still false.
    NameUse& use = names_[name.str()];
    if (asker == Asker::program)
        use.removeWhenUnused = true;
    else
        use.removeIfCreated = true;
    removeIfUnused(name.str());
}

bool MOnDiskRegistry::removalPending(const RWCString& name) const
{
    MOnDiskLock lock;
    auto it = names_.find(name.str());
    return it != names_.end() && (it->second.removeWhenUnused || it->second.removeIfCreated);
}

void MOnDiskRegistry::removeIfUnused(const std::string& name)
{
    auto it = names_.find(name);
    if (it == names_.end() || it->second.handles > 0 || it->second.stores > 0)
        return;
    // Only a file that a store of this process accepted as a store file is
    // removed, and for stored data only one this process made; the result
    // is not needed (it may be gone already).
    const NameUse& use = it->second;
    if ((use.removeWhenUnused && use.opened) || (use.removeIfCreated && use.opened && use.created))
        ::unlink(name.c_str());
    // The whole record goes, whether or not a file was unlinked, so later use of the name starts
    // with clear flags and no noted path.
    names_.erase(it);
}

std::string MOnDiskRegistry::resolvedPath(const RWCString& name)
{
    const std::string& text = name.str();
    std::unique_ptr<char, decltype(&std::free)> full(::realpath(text.c_str(), nullptr), &std::free);
    if (full)
        return full.get();
    // Not there yet: resolve the directory and keep the last part.
    std::size_t slash = text.rfind('/');
    // For "data/new" the folder is "data" and the last part "new". For "/new" the slash is at 0,
    // so one character is kept and the folder is "/" rather than an empty string.
    std::string dir = slash == std::string::npos ? std::string(".") : text.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    std::unique_ptr<char, decltype(&std::free)> dirFull(::realpath(dir.c_str(), nullptr), &std::free);
    if (!dirFull)
        return text;
    std::string result = dirFull.get();
    // The root folder already ends in a slash, so none is added to it.
    if (result.empty() || result.back() != '/')
        result += '/';
    return result + base;
}

bool MOnDiskRegistry::claimFile(const RWCString& name, std::string& identity)
{
    MOnDiskLock lock;
    const auto known = names_.find(name.str());
    identity = known != names_.end() && !known->second.resolved.empty() ? known->second.resolved : resolvedPath(name);
    // The set insertion is both the test and the claim. A refused claim counts no store, and its
    // identity must not go to releaseFile, which would free the claim of the store that has the
    // file open.
    if (!openFiles_.insert(identity).second)
        return false;
    ++names_[name.str()].stores;
    return true;
}

void MOnDiskRegistry::noteOwnFile(const RWCString& name, const std::string& resolved)
{
    MOnDiskLock lock;
    names_[name.str()].resolved = resolved;
}

void MOnDiskRegistry::fileOpened(const RWCString& name, bool created)
{
    MOnDiskLock lock;
    NameUse& use = names_[name.str()];
    use.opened = true;
    if (created)
        use.created = true;
}

void MOnDiskRegistry::releaseFile(const RWCString& name, const std::string& identity)
{
    MOnDiskLock lock;
    // The path is freed even when the name has no record, so the file can be claimed again.
    openFiles_.erase(identity);
    auto it = names_.find(name.str());
    if (it == names_.end())
        return;
    if (it->second.stores > 0)
        --it->second.stores;
    removeIfUnused(name.str());
}

bool MOnDiskRegistry::isOpen(const RWCString& name) const
{
    MOnDiskLock lock;
    auto it = names_.find(name.str());
    return it != names_.end() && it->second.stores > 0;
}
