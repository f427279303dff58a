#pragma once
// The locks the module's platform services hand out: Windows semaphores
// with default security. Every lock of the core and of the module is one
// of these; a printer's stored data has a named one, shared by every
// process that works on the printer.

#include "GLock.h"
#include "RWWString.h"

#include "winshim/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// A semaphore of count 1 (maximum 1); not re-entrant.
class GSemaphoreLock : public GLock {
public:
    /// Unnamed: this process only.
    GSemaphoreLock();
    /// Named: the one semaphore of that name, for every process.
    explicit GSemaphoreLock(const std::u16string& name);
    ~GSemaphoreLock() override;
    GSemaphoreLock(const GSemaphoreLock&) = delete;
    GSemaphoreLock& operator=(const GSemaphoreLock&) = delete;
    /// 0, or -2 when the semaphore cannot be released (not held).
    std::int32_t release() override;
    /// 0, or -1 when the wait fails (or the semaphore could not be made).
    std::int32_t acquire() override;
    bool valid() const noexcept { return semaphore_ != nullptr; }

private:
    HANDLE semaphore_;
};

/// Holds the lock of one printer's stored data for its lifetime: a value
/// stored in many calls (a binary value's chunks, a stored object read,
/// merged and written back) is seen whole by every other process. Re-entrant
/// within a thread, so a holder may call what takes it again.
class GPrinterDataLock {
public:
    explicit GPrinterDataLock(const RWWString& printerName);
    /// The lock when the process's platform services are the Windows ones
    /// (whose printer data other processes share); none for any other. Not
    /// on the heap: every stored-group read and write takes it.
    static std::optional<GPrinterDataLock> ofPlatform(const RWWString& printerName);
    ~GPrinterDataLock();
    GPrinterDataLock(const GPrinterDataLock&) = delete;
    GPrinterDataLock& operator=(const GPrinterDataLock&) = delete;
    /// False when the lock could not be had (no semaphore could be made):
    /// the holder must not write.
    bool held() const noexcept { return held_; }

    struct Entry;

private:
    Entry* entry_ = nullptr;
    bool held_ = false;
};
