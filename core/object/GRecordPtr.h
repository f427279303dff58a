#pragma once
// Counted handle to a record of a disk-backed store (GRecord and its
// subclasses). Records are not GObjects, so they are not shared through
// GCountedPtr; this handle gives them the same rule: holding a target means
// holding one of its references, and the holder that drops the last one
// deletes the record. Counts are atomic; each handle is used by one thread
// at a time.

#include <cstddef>

class GRecord;

class GRecordPtr {
public:
    /// No target.
    GRecordPtr() noexcept = default;
    /// Takes `record` (null allowed), which gains one reference. A record
    /// that had none is from now on owned by its counted holders.
    GRecordPtr(GRecord* record) noexcept;
    GRecordPtr(const GRecordPtr& other) noexcept;
    /// Takes over the other's reference; the other is left empty.
    GRecordPtr(GRecordPtr&& other) noexcept;
    /// Drops this reference; deletes the record when it was the last.
    ~GRecordPtr();

    GRecordPtr& operator=(const GRecordPtr& other) noexcept;
    GRecordPtr& operator=(GRecordPtr&& other) noexcept;

    /// The record, still owned by its counted holders; null when none.
    GRecord* get() const noexcept { return target_; }
    GRecord* operator->() const noexcept { return target_; }
    GRecord& operator*() const noexcept { return *target_; }
    explicit operator bool() const noexcept { return target_ != nullptr; }
    bool operator==(const GRecordPtr& other) const noexcept { return target_ == other.target_; }

private:
    void drop() noexcept;

    GRecord* target_ = nullptr;
};
