// The application-flags component stand-in: answers the flags a test puts
// in the environment.
#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) std::uint32_t GetAppFlags()
{
    const char* flags = std::getenv("QV_TEST_APPFLAGS");
    return flags ? static_cast<std::uint32_t>(std::strtoul(flags, nullptr, 0)) : 0;
}
