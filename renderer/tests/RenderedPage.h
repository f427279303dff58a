#pragma once
// The first page of a printer's output file as an outside interpreter
// renders it: Ghostscript for PostScript, the PCL interpreter of the
// oracles for PCL XL and PCL 5 (GPCL6 in the environment, else
// ../shared/oracles/gpcl6 beside the project or beside its worktrees).

#include "TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace renderer::test {

struct GreyPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey; ///< rows top down, 0 black

    bool empty() const noexcept { return width == 0 || height == 0; }
    std::uint8_t at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? grey[static_cast<std::size_t>(y) * width + x] : 255;
    }
};

/// The interpreter's command, or empty when it is not on this machine.
inline std::string interpreterFor(bool postScript)
{
    if (postScript)
        return std::system("gs --version >/dev/null 2>&1") == 0 ? std::string("gs -dSAFER") : std::string();
    if (const char* v = std::getenv("GPCL6"); v && *v)
        return v;
    for (const char* up : {"/../shared/oracles/gpcl6", "/../../shared/oracles/gpcl6"}) {
        std::error_code ec;
        const std::filesystem::path p = std::filesystem::weakly_canonical(std::string(DRV_SOURCE_DIR) + up, ec);
        if (!ec && std::filesystem::exists(p, ec))
            return p.string();
    }
    return {};
}

/// Page 1 of `file` at `dpi` in grey; empty when it did not render.
inline GreyPage renderFirstPage(const std::string& interpreter, const std::string& file, int dpi)
{
    drvtest::TempDir dir("render");
    const std::string page = dir / "page.pgm";
    const std::string command = interpreter + " -q -dNOPAUSE -dBATCH -sDEVICE=pgmraw -dFirstPage=1 -dLastPage=1 -r" +
                                std::to_string(dpi) + " -sOutputFile='" + page + "' '" + file + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(page, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // "P5", then width, height and maximum, with comment lines in between.
    std::size_t at = 2;
    int fields[3] = {};
    for (int& f : fields) {
        while (at < bytes.size() && (bytes[at] == '#' || std::isspace(static_cast<unsigned char>(bytes[at])))) {
            if (bytes[at] == '#')
                at = bytes.find('\n', at);
            if (at == std::string::npos)
                return {};
            ++at;
        }
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            f = f * 10 + (bytes[at++] - '0');
    }
    ++at;
    GreyPage out;
    if (bytes.rfind("P5", 0) != 0 || fields[2] != 255 || fields[0] <= 0 || fields[1] <= 0 ||
        bytes.size() < at + static_cast<std::size_t>(fields[0]) * fields[1])
        return {};
    out.width = fields[0];
    out.height = fields[1];
    out.grey.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at) + out.width * out.height);
    return out;
}

} // namespace renderer::test
