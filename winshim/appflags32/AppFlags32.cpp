// The application-flags component stand-in: the flags of this program, as
// the state directory's appflags32.txt lists them.
#include "winshim/control.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Looks up one 32-bit number for the running executable in a text file of name=value lines.
// GetAppFlags reads the file anew on each call, cuts it into lines, cleans both sides of the '='
// with trimmed and converts the right side with parseFlags. An entry for the program's own short
// name beats the "*" entry, and 0 is the answer when neither is usable.
constexpr std::size_t maxFileBytes = 64 * 1024;

bool parseFlags(const std::string& text, std::uint32_t& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // Base 0 lets the prefix choose: "0x10" gives 16, "010" gives 8 and "10" gives 10. A leading
    // '-' needs its own test because strtoull negates in unsigned arithmetic, turning
    // "-18446744073709551615" into 1.
    if (errno != 0 || end == text.c_str() || *end != 0 || value > 0xFFFFFFFFull || text[0] == '-')
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t GetAppFlags()
{
    std::ifstream in(winshim::stateDir() + "/appflags32.txt", std::ios::binary);
    if (!in)
        return 0;
    std::string content(maxFileBytes, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));

    const std::string self = program_invocation_short_name ? program_invocation_short_name : "";
    bool haveOwn = false;
    bool haveAny = false;
    std::uint32_t own = 0;
    std::uint32_t any = 0;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find('\n', at);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = trimmed(content.substr(at, end - at));
        at = end + 1;
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos)
            continue;
        const std::string name = trimmed(line.substr(0, eq));
        std::uint32_t flags = 0;
        if (!parseFlags(trimmed(line.substr(eq + 1)), flags))
            continue;
        if (!self.empty() && name == self) {
            own = flags;
            haveOwn = true;
        } else if (name == "*") {
            any = flags;
            haveAny = true;
        }
    }
    // The two have switches keep an entry whose value is 0 apart from no entry, so a program's own
    // "=0" line overrides "*=5".
    return haveOwn ? own : haveAny ? any : 0;
}
