// A store written by one process and listed by others: the record index
// written at close brings the objects back in their order, and nothing of
// the writer's memory is needed.

#include "DiskStoreSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

using namespace disktest;

namespace {

int run(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (output)
            output->append(buffer, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DiskStoreProcesses, AStoreWrittenByOneProcessIsListedInOrderByAnother)
{
    StoreDir dir;
    const std::string path = dir.name();
    const std::string tool = DRV_DISKSTORE_TOOL;
    ASSERT_EQ(run(tool + " write " + path + " 25"), 0);
    const std::vector<std::string> keys = fileKeys(path);
    EXPECT_EQ(keys.size(), 25u + 3u + 1u) << "one block per object, and the index";
    EXPECT_NE(std::find(keys.begin(), keys.end(), "IndexOfRecords"), keys.end());

    std::string expected;
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < 25; ++i)
        lines.push_back("L" + std::to_string(i) + ":" + std::to_string(i * 11));
    lines.push_back("C1000{L1001:1,O1002:2}");
    for (const std::string& line : lines)
        expected += line + "\n";

    std::string listed;
    ASSERT_EQ(run(tool + " list " + path, &listed), 0);
    EXPECT_EQ(listed, expected);
    // And a third process, this one, reads the same.
    EXPECT_EQ(listing(*openStore(path)), lines);
}

} // namespace
