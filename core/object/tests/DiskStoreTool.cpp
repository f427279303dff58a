// A small program for the two-process test of the disk-backed store:
//   diskstore_tool write FILE COUNT   stores COUNT leaves and one composite
//   diskstore_tool list FILE          prints one line per stored object
// Exit status 0 on success, 1 when the store reports an error, 2 on usage.

#include "DiskStoreSupport.h"
#include "MPersistentComposite.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    using namespace disktest;
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "write" && argc == 4) {
        auto h = openStore(argv[2]);
        const auto count = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
        for (std::uint32_t i = 0; i < count; ++i)
            add(*h, new objtest::TestLeaf(i, i * 11));
        auto* composite = new MPersistentComposite(1000);
        composite->append(new objtest::TestLeaf(1001, 1));
        composite->append(new objtest::OtherLeaf(1002, 2));
        add(*h, composite);
        return h->errorState() == 0 ? 0 : 1;
    }
    if (mode == "list" && argc == 3) {
        auto h = openStore(argv[2]);
        for (const std::string& line : listing(*h))
            std::printf("%s\n", line.c_str());
        return h->errorState() == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: diskstore_tool write FILE COUNT | list FILE\n");
    return 2;
}
