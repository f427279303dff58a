// Reads arbitrary bytes as a job text: the reader must refuse what it
// cannot read with a line number and never read out of bounds.
#include "JobText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const jobtext::JobText job =
        jobtext::readJobText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!job.error.empty() && (!job.entries.empty() || job.error.line == 0))
        std::abort();
    for (const jobtext::JobEntry& e : job.entries)
        if (e.line == 0 || jobtext::jobEntryName(e.kind)[0] == '?')
            std::abort();
    return 0;
}
