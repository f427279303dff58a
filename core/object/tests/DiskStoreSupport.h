#pragma once
// Helpers for the disk-backed composite tests: store files in a private
// directory (names unique per process), a leaf class that counts its live
// objects, readable listings of what a store gives back, and a look at a
// store file's B-tree from outside the store.

#include "GoldenBytes.h"
#include "MPersistentComposite.h"
#include "MPersistentCompositeOnDisk.h"
#include "MPersistentCompositeOnDiskImp.h"
#include "RWBTreeOnDisk.h"
#include "RWFileManager.h"
#include "TestLeaf.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace disktest {

/// A leaf that counts how many of its objects are alive, so a test can see
/// that a store keeps no objects in memory. Registered with the factory.
class CountedLeaf : public objtest::TestLeafT<61010> {
public:
    using Base = objtest::TestLeafT<61010>;
    CountedLeaf() { ++live; }
    explicit CountedLeaf(std::uint32_t key, std::uint32_t v = 0) : Base(key, v) { ++live; }
    CountedLeaf(const CountedLeaf& other) : Base(other) { ++live; }
    ~CountedLeaf() override { --live; }
    RWCollectable* newSpecies() const override { return new CountedLeaf; }
    RWCollectable* copy() const override { return new CountedLeaf(*this); }
    static inline std::atomic<int> live{0};
};

/// The errorState value of a store error.
constexpr std::int32_t code(MPersistentCompositeOnDiskImp::Error e) noexcept
{
    return static_cast<std::int32_t>(e);
}
using StoreError = MPersistentCompositeOnDiskImp::Error;

/// A directory of store files for one test, removed with everything in it.
class StoreDir {
public:
    StoreDir() : dir_(drvtest::makeTempDir("diskstore")) {}
    ~StoreDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    StoreDir(const StoreDir&) = delete;
    StoreDir& operator=(const StoreDir&) = delete;

    /// A file name not used before in this process.
    std::string name(const std::string& tag = "store")
    {
        static std::atomic<unsigned> counter{0};
        return dir_ + "/" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".dsk";
    }
    const std::string& path() const noexcept { return dir_; }

private:
    std::string dir_;
};

inline RWWString wide(const std::string& s)
{
    return RWWString(s.c_str(), RWWString::ascii);
}

inline bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

/// One line per object: "L<key>:<value>" for TestLeaf, "O..." for
/// OtherLeaf, "N..." for CountedLeaf, "C<key>{children}" for an in-memory
/// composite, "D<key>[<entries>]" for a disk-backed one.
std::string describe(const GObject* obj);

/// The top-level objects of a store in iteration order.
std::vector<std::string> listing(const MPersistentCompositeOnDisk& handle);

/// The keys of a closed store file's B-tree, read from outside the store
/// (sorted); empty when the file is no store file.
std::vector<std::string> fileKeys(const std::string& path);

/// Points a closed store file's index entry for the record `serial` at the
/// record of `targetSerial`, as a damaged file would. False, with the file
/// possibly half changed, when a key is missing or the index refuses.
bool pointKeyAt(const std::string& path, std::uint32_t serial, std::uint32_t targetSerial);

/// A new handle (attached, key 0, delete flag 0) on `path`.
inline std::unique_ptr<MPersistentCompositeOnDisk> openStore(const std::string& path,
                                                             std::int32_t deleteFlag = 0)
{
    return std::make_unique<MPersistentCompositeOnDisk>(wide(path), deleteFlag, 0u);
}

inline void add(MPersistentCompositeOnDisk& h, GObject* obj)
{
    h.appendRef(GCountedPtr(obj));
}

} // namespace disktest
