#pragma once
// What the benchmarks that play whole job texts share: one job environment
// over a folder of its own, the process's CPU time, a job file written and
// played as the job tool plays it, and a main that runs the table and then
// the program's summary.

#include "JobRunner.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace jobbench {

/// The job environment over a state folder in `folder`. Its platform's and
/// spool's temporary folders are made in `folder` too, so that a run
/// stopped halfway (Ctrl-C) leaves nothing behind.
inline std::unique_ptr<jobtext::JobEnvironment> environmentIn(const drvtest::TempDir& folder)
{
    const std::string temporary = folder / "tmp";
    std::error_code ec;
    std::filesystem::create_directory(temporary, ec);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    return std::make_unique<jobtext::JobEnvironment>(folder.path() + "/state");
}

struct Fixture {
    drvtest::TempDir folder{"benchjobs"};
    std::unique_ptr<jobtext::JobEnvironment> environment = environmentIn(folder);
};

inline Fixture& fixture()
{
    static Fixture f;
    return f;
}

/// User and system seconds of `who` (RUSAGE_SELF or RUSAGE_CHILDREN).
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

/// Writes a job text into the fixture's folder; its path.
inline std::string jobFile(const std::string& name, const std::string& text)
{
    const std::string path = fixture().folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

/// Plays a job file as the job tool does; its output bytes, or -1 when
/// refused or failed.
inline long long play(const std::string& path, const char* printer)
{
    jobtext::JobOptions options;
    options.printer = printer;
    options.outputPath = fixture().folder / "out.bin";
    const jobtext::JobResult r = fixture().environment->runFile(path, options);
    if (!r.failure.ok()) {
        std::fprintf(stderr, "job failed: %s\n", r.failure.text().c_str());
        return -1;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(options.outputPath, ec);
    return ec ? -1 : static_cast<long long>(size);
}

/// Runs the benchmarks the command line asks for, then `summaries`.
template <typename... Summary> int runMain(int argc, char** argv, Summary... summaries)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!fixture().environment->error().empty()) {
        std::fprintf(stderr, "no job environment: %s\n", fixture().environment->error().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    (summaries(), ...);
    benchmark::Shutdown();
    return 0;
}

} // namespace jobbench
