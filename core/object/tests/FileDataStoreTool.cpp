// A separate process for the store tests: "write <file>" fills a file data
// store with the sample values, "check <file>" verifies them. Exit status 0
// on success; what went wrong goes to stderr.
#include "FileDataStoreSample.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "usage: %s write|check <file>\n", argv[0]);
        return 2;
    }
    GFileDataStore store(RWWString(argv[2], RWWString::ascii));
    if (!store.isOpen()) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[2], GFileDataStore::statusText(store.status()));
        return 1;
    }
    if (std::strcmp(argv[1], "write") == 0) {
        if (!filestoresample::write(store)) {
            std::fprintf(stderr, "write failed: %s\n", GFileDataStore::statusText(store.status()));
            return 1;
        }
        return 0;
    }
    const std::string problems = filestoresample::check(store);
    if (!problems.empty()) {
        std::fprintf(stderr, "values differ: %s\n", problems.c_str());
        return 1;
    }
    return 0;
}
