/*
 * Turns stored objects into short texts that tests can compare, and reads or edits the B-tree of a
 * store file without going through a store. A listing walks a handle and describes one object at a
 * time, recursing into in-memory composites. The functions taking a path open the file themselves
 * and expect the store on it to be closed.
 */
#include "DiskStoreSupport.h"

#include "GClassRegistration.h"
#include "GRecord.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentCompositeOnDisk.h"

#include <algorithm>

namespace disktest {
namespace {

RWCollectable* createCountedLeaf()
{
    return new CountedLeaf;
}

// Built during static initialisation, before the tests run. The id must equal the template
// argument of CountedLeaf's base class, or stored leaves could not be matched to this creator.
const GClassRegistration countedLeafRegistration(&createCountedLeaf, 61010, "CountedLeaf");

void collectKey(const char* key, RWoffset, void* user)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(key);
}

} // namespace

std::string describe(const GObject* obj)
{
    if (!obj)
        return "null";
    const std::string k = std::to_string(obj->key());
    if (auto* leaf = dynamic_cast<const objtest::TestLeaf*>(obj))
        return "L" + k + ":" + std::to_string(leaf->value);
    if (auto* other = dynamic_cast<const objtest::OtherLeaf*>(obj))
        return "O" + k + ":" + std::to_string(other->value);
    if (auto* counted = dynamic_cast<const CountedLeaf*>(obj))
        return "N" + k + ":" + std::to_string(counted->value);
    // Tested ahead of isComposite so that a nested store is given as a count and never walked; two
    // stores holding handles of each other would otherwise recurse without end.
    if (auto* disk = dynamic_cast<const MPersistentCompositeOnDisk*>(obj))
        return "D" + k + "[" + std::to_string(disk->entries()) + "]";
    if (obj->isComposite()) {
        std::string s = "C" + k + "{";
        std::unique_ptr<GObjectIterator> it(obj->newIterator());
        bool first = true;
        while ((*it)()) {
            s += (first ? "" : ",") + describe(it->key());
            first = false;
        }
        return s + "}";
    }
    return "?" + k;
}

std::vector<std::string> listing(const MPersistentCompositeOnDisk& handle)
{
    std::vector<std::string> out;
    MAttachedCompositeIterator it(handle);
    while (it())
        out.push_back(describe(it.current().get()));
    return out;
}

std::vector<std::string> fileKeys(const std::string& path)
{
    std::vector<std::string> keys;
    RWFileManager file(path.c_str(), "rb");
    if (!file.isValid())
        return keys;
    RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16, 0, RWNIL, 0, 10, 10);
    // Keys compare as text, so 10 sorts before 2.
    tree.setComparison(static_cast<RWdiskTreeCompareFunction>(&std::strncmp));
    if (tree.isValid())
        tree.applyToKeyAndValue(&collectKey, &keys);
    return keys;
}

bool pointKeyAt(const std::string& path, std::uint32_t serial, std::uint32_t targetSerial)
{
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file, 10, RWBTreeOnDisk::autoCreate, 16, 0, RWNIL, 0, 10, 10);
    tree.setComparison(static_cast<RWdiskTreeCompareFunction>(&std::strncmp));
    const RWCString key = GRecord::keyTextOf(serial), targetKey = GRecord::keyTextOf(targetSerial);
    RWoffset targetAt = RWNIL, oldAt = RWNIL;
    // The target is looked up first, so a missing one leaves the file untouched. The old entry
    // goes before the new one is inserted under the same key; if that insert fails, the key stays
    // removed.
    return tree.findKeyAndValue(targetKey.data(), nullptr, targetAt) &&
           tree.removeKeyAndValue(key.data(), oldAt) && tree.insertKeyAndValue(key.data(), targetAt);
}

} // namespace disktest
