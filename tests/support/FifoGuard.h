#pragma once
// A time limit for tests that use a FIFO: opening one blocks until the
// other end opens, so a fault (a tool that never opens its FIFO output, a
// reader that opens a FIFO it should refuse) would hang the test. After the
// limit the guard opens both ends once and closes them, which lets any
// blocked open go on: the test then fails instead of hanging.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace drvtest {

class FifoGuard {
public:
    FifoGuard(std::string path, std::chrono::seconds limit) : path_(std::move(path))
    {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, limit, [this] { return stopped_; }))
                return;
            expired_ = true;
            release();
        });
    }
    ~FifoGuard()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    /// Lets a blocked open of the FIFO go now (a reader sees its end, a writer a closed pipe).
    void release() const
    {
        for (const int mode : {O_WRONLY, O_RDONLY}) {
            const int fd = ::open(path_.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    /// Whether the limit passed before the guard was done with.
    bool expired() const
    {
        std::lock_guard lock(mutex_);
        return expired_;
    }

private:
    std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool stopped_ = false;
    bool expired_ = false;
    std::thread thread_;
};

} // namespace drvtest
