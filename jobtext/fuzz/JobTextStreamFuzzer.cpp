// Reads arbitrary bytes as a job text a page at a time: the streaming
// reader must read exactly what the whole-text reader reads, in batches
// that each end at a page end or hold the most a batch holds (the last one
// excepted), and refuse the same line with the same message; checking the
// order as it reads refuses what the checking pass refuses.
#include "JobText.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const jobtext::JobText whole = jobtext::readJobText(text);

    std::istringstream in(text);
    jobtext::JobTextStream stream(in);
    std::vector<jobtext::JobEntry> batch;
    std::vector<jobtext::JobEntry> read;
    bool lastEnded = true;
    while (stream.next(batch)) {
        // Only the batch at the end of the text may stop short of a page
        // end before it is full.
        if (batch.empty() || !lastEnded)
            std::abort();
        lastEnded = batch.back().kind == jobtext::JobEntry::Kind::endPage ||
                    batch.size() >= jobtext::maxStreamEntries;
        read.insert(read.end(), batch.begin(), batch.end());
    }
    if (!batch.empty() || stream.next(batch))
        std::abort();
    if (stream.error() != whole.error)
        std::abort();
    if (whole.error.empty()) {
        if (read.size() != whole.entries.size())
            std::abort();
        for (std::size_t i = 0; i < read.size(); ++i)
            if (read[i] != whole.entries[i])
                std::abort();
    }

    // With the order checked as it reads, as a job file is played: read
    // page by page, or a page read and the rest only checked, it refuses
    // what checking the whole text refuses.
    std::istringstream checkedIn(text);
    jobtext::JobTextStream checked(checkedIn);
    checked.checkOrder(true);
    (void)checked.checkRest();
    if (whole.error.empty() && checked.error() != jobtext::checkJobOrder(whole.entries))
        std::abort();
    for (const bool restChecked : {false, true}) {
        std::istringstream orderedIn(text);
        jobtext::JobTextStream ordered(orderedIn);
        ordered.checkOrder(true);
        std::size_t count = 0;
        while (ordered.next(batch)) {
            count += batch.size();
            if (restChecked) {
                (void)ordered.checkRest();
                break;
            }
        }
        if (ordered.error() != checked.error())
            std::abort();
        if (!restChecked && checked.error().empty() && count != whole.entries.size())
            std::abort();
    }
    return 0;
}
