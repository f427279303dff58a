#pragma once
// One recorded change of a setting: a deep copy of the attribute as it was
// before the change, and optionally the keys of the groups leading from
// the document settings to the composite that holds it. Every change this
// library records has no key path; a restore then finds the key from the
// settings root.

#include <cstdint>
#include <memory>
#include <vector>

class GAttribute;

using GKeyPath = std::vector<std::uint32_t>;

class GChangeRecord {
public:
    /// Adopts both; `previous` must not be null.
    GChangeRecord(GAttribute* previous, std::unique_ptr<GKeyPath> keyPath);
    virtual ~GChangeRecord();
    GChangeRecord(const GChangeRecord&) = delete;
    GChangeRecord& operator=(const GChangeRecord&) = delete;

    GAttribute* previous() const noexcept { return previous_.get(); }
    std::uint32_t key() const noexcept;
    const GKeyPath* keyPath() const noexcept { return keyPath_.get(); }

    /// Both records hold the same attribute object and equal key paths.
    virtual bool isEqual(const GChangeRecord& other) const;
    /// Both absent; or both present with the same number of keys and the
    /// same first key (two present empty paths are not equal).
    static bool keyPathsEqual(const GKeyPath* a, const GKeyPath* b) noexcept;

private:
    std::unique_ptr<GAttribute> previous_;
    std::unique_ptr<GKeyPath> keyPath_;
};
