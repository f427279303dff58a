// Replays a fuzz corpus through LLVMFuzzerTestOneInput without libFuzzer,
// so the corpus and the kept crashes run under CTest on every build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

static void runFile(const std::filesystem::path& p, int& count)
{
    std::ifstream in(p, std::ios::binary);
    // An empty file gives size 0 and a data pointer that may be null.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The target's result is ignored: a bad input shows itself by ending the process.
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++count;
}

int main(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            // Walks subdirectories too, in no specified order, so inputs must not depend on each
            // other.
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    runFile(e.path(), count);
        } else if (std::filesystem::exists(p)) {
            runFile(p, count);
        } else {
            // A missing path ends the run at once, leaving later arguments unreplayed.
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", count);
    // Replaying nothing fails, so an empty corpus directory cannot pass as a success.
    return count > 0 ? 0 : 1;
}
