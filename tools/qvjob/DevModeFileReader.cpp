/*
 * Loads a whole DEVMODE file into memory, from standard input or a path, and checks its header
 * before handing it back. Failures to open or read go through one lambda that empties the bytes
 * and sets fileProblem; a header fault keeps the bytes and leaves fileProblem false, so a caller
 * can tell the two apart.
 */
#include "DevModeFileReader.h"

#include "GDevModeFileHeader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace qvjob {
namespace {

constexpr std::size_t mostBytes = sizeof(GDevModeFileHeader) + devModeFileMaxSize;

// All of `in` up to the limit, read in pieces: a buffer of the largest
// size, zeroed, costs more than reading a file of the usual size.
bool readAll(std::istream& in, std::vector<std::uint8_t>& bytes)
{
    char piece[4096];
    while (in) {
        in.read(piece, sizeof piece);
        const auto n = static_cast<std::size_t>(in.gcount());
        // The bytes held never exceed mostBytes, so this subtraction cannot wrap, and an oversized
        // input stops before the piece is stored.
        if (n > mostBytes - bytes.size())
            return false;
        bytes.insert(bytes.end(), piece, piece + n);
    }
    // A short last read sets fail along with eof, so fail alone is no error.
    return in.eof() && !in.bad();
}

} // namespace

DevModeFileRead readDevModeFileBytes(const std::string& path)
{
    DevModeFileRead out;
    const auto unreadable = [&out](const std::string& why) {
        out.bytes.clear();
        out.error = "cannot read the file: " + why;
        out.fileProblem = true;
        return out;
    };
    bool read = false;
    if (path == "-") {
        read = readAll(std::cin, out.bytes);
    } else {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return unreadable(std::strerror(errno));
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
            return unreadable("not a file");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return unreadable(std::strerror(errno));
        read = readAll(in, out.bytes);
    }
    if (!read)
        return unreadable("unreadable, or larger than " + std::to_string(mostBytes) + " bytes");
    if (const char* fault = devModeFileFault(out.bytes.data(), out.bytes.size()))
        out.error = fault;
    return out;
}

} // namespace qvjob
