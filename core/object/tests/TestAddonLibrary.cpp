// A small add-on library for the dynamic-library tests: entry points that
// take one argument block, and a call counter that starts again at 0 each
// time the library is loaded afresh.

#include <cstdint>

namespace {

std::uintptr_t calls = 0;

} // namespace

extern "C" {

// Block: two pointer-sized slots; returns their sum.
__attribute__((visibility("default"))) std::uintptr_t TestAddonSum(const void* block)
{
    const auto* slots = static_cast<const std::uintptr_t*>(block);
    return slots[0] + slots[1];
}

// Block: a record of mixed fields; returns the text's length times the factor.
struct TestAddonRecord {
    std::int32_t factor;
    const char* text;
};

__attribute__((visibility("default"))) std::uintptr_t TestAddonRecordCall(const void* block)
{
    const auto* record = static_cast<const TestAddonRecord*>(block);
    std::uintptr_t n = 0;
    while (record->text[n])
        ++n;
    return n * static_cast<std::uintptr_t>(record->factor);
}

// No block; counts calls since the library was loaded.
__attribute__((visibility("default"))) std::uintptr_t TestAddonCount(const void*)
{
    return ++calls;
}

} // extern "C"
