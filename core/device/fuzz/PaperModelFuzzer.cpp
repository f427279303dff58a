// Restores media pools, paper-handling devices and the other paper-model
// records from arbitrary bytes; a size that differs from the bytes written
// is a finding too.
#include "PaperModelExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!paperfuzz::restoreAndExercise(data, size))
        __builtin_trap();
    return 0;
}
