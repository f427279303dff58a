#pragma once
// A time limit for tests that use a FIFO: opening one blocks until the
// other end opens, so a fault (a tool that never opens its FIFO output, a
// reader that opens a FIFO it should refuse) would hang the test. After the
// limit the guard opens both ends once and closes them, which lets any
// blocked open go on: the test then fails instead of hanging. The FIFO is
// reached through a handle taken first, so a fault that renamed a file over
// its name still lets a reader of the FIFO go.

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
    FifoGuard(const std::string& path, std::chrono::seconds limit)
        : handle_(::open(path.c_str(), O_PATH | O_CLOEXEC)), path_("/proc/self/fd/" + std::to_string(handle_))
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
        if (handle_ >= 0)
            ::close(handle_);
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
    int handle_;
    std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool stopped_ = false;
    bool expired_ = false;
    std::thread thread_;
};

} // namespace drvtest
