// A binary printer value of 62 KB (the size of a pool of a thousand quick
// sets) stored as the module stores it: a count and 248-byte chunks, each
// a SetPrinterDataW call of the Windows stand-in. Alone, every call rewrites
// the printer's data file; inside a StateHold (as the module's platform
// services store a value) the file is written once. The goal: storing the
// value inside a hold takes well under a millisecond per kilobyte, and a
// small value's store runs at least 1,000 times a second.

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class Printer {
public:
    Printer()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-printer-data-XXXXXX";
        if (::mkdtemp(pattern.data()))
            dir_ = pattern;
        winshim::setStateDir(dir_);
        winshim::PrinterSetup setup;
        setup.name = u"QV Bench";
        setup.userIsAdmin = true;
        winshim::addPrinter(setup);
        std::u16string name = setup.name;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(name.data(), &handle_, &all);
    }
    ~Printer()
    {
        ClosePrinter(handle_);
        winshim::setStateDir("");
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

    bool store(std::size_t size, bool held)
    {
        std::vector<BYTE> bytes(size, 0x5A);
        const auto body = [&] {
            DWORD count = static_cast<DWORD>(size / 248 + 1);
            std::u16string name = u"Pool";
            if (SetPrinterDataW(handle_, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&count), 4) != 0)
                return false;
            for (DWORD i = 0; i < count; ++i) {
                std::u16string chunk = name + u":";
                for (char c : std::to_string(i))
                    chunk += static_cast<char16_t>(c);
                const std::size_t at = std::size_t{i} * 248;
                const DWORD n = static_cast<DWORD>(std::min<std::size_t>(248, size - at));
                BYTE empty = 0;
                if (SetPrinterDataW(handle_, chunk.data(), REG_BINARY, n ? bytes.data() + at : &empty, n) != 0)
                    return false;
            }
            return true;
        };
        if (!held)
            return body();
        winshim::StateHold hold;
        return body() && hold.commit();
    }

private:
    std::string dir_;
    HANDLE handle_ = nullptr;
};

void storeValue(benchmark::State& state, bool held)
{
    Printer printer;
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        if (!printer.store(size, held))
            state.SkipWithError("the store failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void StoreInHold(benchmark::State& state)
{
    storeValue(state, true);
}

void StoreCallByCall(benchmark::State& state)
{
    storeValue(state, false);
}

} // namespace

BENCHMARK(StoreInHold)->Arg(600)->Arg(62 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreCallByCall)->Arg(600)->Arg(62 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
