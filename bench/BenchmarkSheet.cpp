// The sheet tool as a user meets it: for each printer, `uisheet` opens the
// printer's document sheet, draws every one of its pages to PNG files
// (--pages) and closes it, as one whole process. Each run gets a fresh
// state folder, so every run opens the sheet as on a first start. The
// summary prints each printer's time (wall clock and the child's CPU) next
// to the budget: 0.5 s of CPU a printer, all pages drawn (about 0.2-0.3 s
// measured on a loaded machine).

#include "LeftOut.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double budgetSeconds = 0.5;
const char* const printers[] = {"mono-pclxl", "colour-pcl5e", "postscript"};

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One run of the tool in `folder`; false when it failed.
bool runSheet(const std::string& printer, const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(folder / "state", ec);
    std::filesystem::remove_all(folder / "pages", ec);
    const std::string state = (folder / "state").string(), pages = (folder / "pages").string();
    const std::string script = (folder / "close.sheet").string();
    std::vector<std::string> args = {DRV_UISHEET, "--state", state, "--printer",
                                     printer,     "--pages", pages, script};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, DRV_UISHEET, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void openAndDrawSheet(benchmark::State& state, const std::string& printer,
                      const std::filesystem::path& folder)
{
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state)
        if (!runSheet(printer, folder)) {
            state.SkipWithError("uisheet failed");
            return;
        }
    std::size_t drawn = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "pages"))
        drawn += entry.path().filename().string().rfind("page-", 0) == 0;
    state.counters["pages"] = double(drawn);
    state.counters["cpu_s"] = (childCpuSeconds() - cpuBefore) / double(state.iterations());
}

class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                cpu_[run.benchmark_name()] = run.counters.at("cpu_s").value;
    }
    bool printBudget() const
    {
        bool kept = true;
        std::printf("\nOpen the document sheet, draw all its pages, close (CPU of the whole process):\n");
        for (const auto& [name, cpu] : cpu_) {
            std::printf("  %-22s %.2f s (budget %.1f s)%s\n", name.c_str(), cpu, budgetSeconds,
                        cpu <= budgetSeconds ? "" : "  OVER BUDGET");
            kept = kept && cpu <= budgetSeconds;
        }
        return kept;
    }

private:
    std::map<std::string, double> cpu_;
};

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sheet-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "close.sheet") << "ok\n";
    for (const char* printer : printers)
        benchmark::RegisterBenchmark((std::string("sheet/") + printer).c_str(), openAndDrawSheet,
                                     std::string(printer), folder)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool kept = reporter.printBudget();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    benchnote::leftOut("nothing of the tool's own work; the figures are whole processes, start-up, loading "
                       "the interface modules and writing the PNG files included");
    return kept ? 0 : 2;
}
