// The key-service stand-in, loaded as keysvc32.dll: every call is appended
// to keysvc32.log in the stand-in's state directory, and the job handle a
// begin call answers is read from keysvc32.txt there ("handle=<n>").
#include "winshim/control.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Nothing here does real key work: a call turns its arguments into one line of text with text()
// and hex(), hands it to log() and answers at once. The begin calls read their answer through
// handleFromState() each time, so a changed state file counts from the next call. The page and job
// ends answer 1 whatever job they are given, and no state is kept in memory between calls.
constexpr std::size_t maxStateBytes = 4096;
constexpr std::size_t maxTextChars = 1024;

// A unit below 0x20 or from 0x80 up becomes '?', so a line break in a document name cannot split
// the log line. Null gives (null) without quotes, which keeps it apart from an empty string.
std::string text(const char16_t* s)
{
    if (!s)
        return "(null)";
    std::string out = "\"";
    for (std::size_t i = 0; s[i] != 0 && i < maxTextChars; ++i)
        out += s[i] < 0x80 && s[i] >= 0x20 ? static_cast<char>(s[i]) : '?';
    return out + "\"";
}

// The caller vouches for the length: the begin calls need a record of 32 bytes, ksEndPage one of
// 16. Bytes 0x0A, 0xFF give "0aff".
std::string hex(const std::uint8_t* bytes, std::size_t n)
{
    if (!bytes)
        return "(null)";
    std::string out;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += b;
    }
    return out;
}

void log(const std::string& line)
{
    // Opened for appending and closed again on every call, so the line has left the stream's
    // buffer when the call returns.
    std::ofstream out(winshim::stateDir() + "/keysvc32.log", std::ios::app);
    out << line << "\n";
}

// A missing file or key answers 1.
std::uint32_t handleFromState()
{
    std::ifstream in(winshim::stateDir() + "/keysvc32.txt");
    if (!in)
        return 1;
    std::string content(maxStateBytes, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Cut to the bytes really read, so the search does not run over the zero filling of a short
    // file.
    content.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t at = content.find("handle=");
    if (at == std::string::npos)
        return 1;
    // Skips the 7 characters of "handle=". Base 0 takes the C prefixes: "0x10" gives 16 and "010"
    // gives 8.
    const unsigned long value = std::strtoul(content.c_str() + at + 7, nullptr, 0);
    return static_cast<std::uint32_t>(value);
}

} // namespace

#define KEYSVC_API extern "C" __attribute__((visibility("default")))

KEYSVC_API std::uint32_t ksBeginJob(const char16_t* document, const char16_t* output, const char16_t* port,
                                    const std::uint8_t* record)
{
    const std::uint32_t handle = handleFromState();
    log("ksBeginJob(" + text(document) + "," + text(output) + "," + text(port) + "," + hex(record, 32) +
        ") = " + std::to_string(handle));
    return handle;
}

#ifndef KEYSVC_WITHOUT_EX
KEYSVC_API std::uint32_t ksBeginJobEx(const char16_t* application, const char16_t* document,
                                      const char16_t* printer, const char16_t* output, const char16_t* port,
                                      const std::uint8_t* record)
{
    const std::uint32_t handle = handleFromState();
    log("ksBeginJobEx(" + text(application) + "," + text(document) + "," + text(printer) + "," + text(output) +
        "," + text(port) + "," + hex(record, 32) + ") = " + std::to_string(handle));
    return handle;
}
#endif

KEYSVC_API std::uint32_t ksEndPage(std::uint32_t job, const std::uint8_t* record)
{
    log("ksEndPage(" + std::to_string(job) + "," + hex(record, 16) + ")");
    return 1;
}

KEYSVC_API std::uint32_t ksEndJob(std::uint32_t job, std::int32_t aborted)
{
    log("ksEndJob(" + std::to_string(job) + "," + std::to_string(aborted) + ")");
    return 1;
}
