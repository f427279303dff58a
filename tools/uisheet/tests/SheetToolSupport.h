#pragma once
// What the sheet tool's tests share: running a tool in its own process and
// reading and writing whole files.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace uisheet {

/// Runs `program arguments`; its exit status, with what it wrote to its
/// standard output and standard error in `said`.
inline int runProgram(const std::string& program, const std::string& arguments, std::string& said)
{
    said.clear();
    FILE* pipe = ::popen((program + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        said.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// Runs every script's sheet and job at once, for `QV_STRESS_ROUNDS` rounds
/// (else `defaultRounds`): each sheet run must leave in `folder/runI.dm` the
/// DEVMODE `folder/soloI.dm` holds and each job must print `soloTraces[I]`,
/// what they gave alone. `sheet(i, out, said)` and `job(i, said)` answer the
/// run's exit status.
template <class Sheet, class Job>
void expectRunsAtOnceAsAlone(const std::string& folder, const std::vector<std::string>& soloTraces,
                             int defaultRounds, Sheet sheet, Job job)
{
    const std::size_t count = soloTraces.size();
    const char* env = std::getenv("QV_STRESS_ROUNDS");
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : defaultRounds;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> said(count * 2);
        std::vector<int> status(count * 2, -1);
        std::vector<std::thread> runs;
        for (std::size_t i = 0; i < count; ++i) {
            runs.emplace_back([&, i] { status[i] = sheet(i, folder + "/run" + std::to_string(i) + ".dm", said[i]); });
            runs.emplace_back([&, i] { status[count + i] = job(i, said[count + i]); });
        }
        for (std::thread& t : runs)
            t.join();
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(status[i], 0) << said[i];
            EXPECT_EQ(readFile(folder + "/run" + std::to_string(i) + ".dm"),
                      readFile(folder + "/solo" + std::to_string(i) + ".dm"))
                << "script " << i;
            EXPECT_EQ(status[count + i], 0) << said[count + i];
            EXPECT_EQ(said[count + i], soloTraces[i]) << "job " << i;
        }
    }
}

} // namespace uisheet
