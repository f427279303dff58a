// A test's temporary folders go with the run however it ends: a run
// stopped by Ctrl-C, a kill or an abort takes its folders with it, and a
// child that dies leaves its parent's folders alone; threads making and
// removing folders at once (the rendering tests') leave each other's alone.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

TEST(TempDir, ARunEndedByASignalTakesItsFoldersWithIt)
{
    // Made before the fork, so the child inherits a copy of the live-folder table with this folder
    // in it, owned by the parent's process id.
    drvtest::TempDir parents{"signal-parent"};
    for (const int signal : {SIGINT, SIGTERM, SIGABRT}) {
        SCOPED_TRACE(signal);
        int link[2];
        ASSERT_EQ(::pipe(link), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must leave by the signal or by _exit. Returning from here would destroy its
        // copy of `parents` and so delete the parent's folder.
        if (child == 0) {
            ::close(link[0]);
            drvtest::TempDir folder{"signal-child"};
            const std::string managed = drvtest::makeTempDir("signal-managed");
            std::FILE* inside = std::fopen((folder / "file").c_str(), "w");
            if (inside)
                std::fclose(inside);
            const std::string told = folder.path() + "\n" + managed + "\n";
            // A short write exits with 3 and a survived signal with 2; both are normal exits, so
            // the WIFSIGNALED check fails for them.
            if (::write(link[1], told.data(), told.size()) != static_cast<ssize_t>(told.size()))
                ::_exit(3);
            ::raise(signal);
            ::_exit(2);
        }
        ::close(link[1]);
        std::string told;
        char buffer[512];
        // Reading stops at end of file, which comes once no write end is open: the parent has
        // closed its own above, and the child's closes when it dies.
        for (ssize_t n; (n = ::read(link[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, static_cast<std::size_t>(n));
        ::close(link[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        const std::size_t end = told.find('\n');
        ASSERT_NE(end, std::string::npos) << told;
        // Cuts off both newlines: for "/a\n/b\n", end is 2 and the size 6, so the second name is
        // substr(3, 2), "/b".
        const std::string folder = told.substr(0, end), managed = told.substr(end + 1, told.size() - end - 2);
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
        EXPECT_FALSE(std::filesystem::exists(managed)) << managed;
        EXPECT_TRUE(std::filesystem::is_directory(parents.path())) << "the child took its parent's folder";
    }
}

TEST(TempDir, ThreadsMakingAndRemovingFoldersAtOnceLeaveEachOthersAlone)
{
    std::vector<std::thread> threads;
    // One counter for each thread, sized before any starts, so the threads write to separate
    // elements and need no lock.
    std::vector<int> kept(8, 0);
    for (std::size_t t = 0; t < kept.size(); ++t)
        threads.emplace_back([&kept, t] {
            for (int round = 0; round < 600; ++round) {
                // Both folders share a tag with those of the other threads, so up to 16 such
                // folders are live at once and the table's places are constantly reused.
                drvtest::TempDir first{"threads"}, second{"threads"};
                kept[t] += std::filesystem::is_directory(first.path()) && std::filesystem::is_directory(second.path());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const int n : kept)
        EXPECT_EQ(n, 600);
}

} // namespace
