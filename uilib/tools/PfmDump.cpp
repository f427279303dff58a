// Prints what the font installer takes from a PFM file on a printer of
// either language: face name, selection string and the entry record.
//   pfmdump [xl|5e] <file>
#include "GFontMetricsFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "xl") != 0 && std::strcmp(argv[1], "5e") != 0)) {
        std::fprintf(stderr, "usage: pfmdump xl|5e <pfm file>\n");
        return 2;
    }
    // The character that marks a string for the chosen language: '!' for xl and the byte 0x1B for
    // 5e. The lambda handed to parsePfm reports whether a string contains it.
    const char reservedChar = std::strcmp(argv[1], "xl") == 0 ? '!' : '\x1b';
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pfmdump: cannot open %s\n", argv[2]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const gfontmetrics::PfmFont font = gfontmetrics::parsePfm(
        bytes.data(), bytes.size(), [&](const std::string& s) { return s.find(reservedChar) != std::string::npos; });
    // Bytes outside 0x20 to 0x7E are written as \xNN, so 0x1B shows as \x1B instead of reaching
    // the terminal. The loop variable is unsigned, or bytes from 0x80 up could compare as
    // negative.
    auto escaped = [](const std::string& s) {
        std::string out;
        for (unsigned char c : s) {
            char buf[8];
            std::snprintf(buf, sizeof buf, c < 0x20 || c > 0x7E ? "\\x%02X" : "%c", c);
            out += buf;
        }
        return out;
    };
    std::printf("size %zu\n", bytes.size());
    std::printf("face %s\n", font.nameRead ? ("\"" + escaped(font.faceName) + "\"").c_str() : "(not read)");
    if (!font.parsed) {
        std::printf("refused%s\n", font.escapeReached ? ": the escape is of no use to this language" : "");
        return 1;
    }
    std::printf("selection kind %d \"%s\" (raw \"%s\")\n", font.selectionKind, escaped(font.selectionString).c_str(),
                escaped(font.rawSelection).c_str());
    const auto& r = font.record;
    // Both codes are 16-bit words with the low byte first, at offsets 26 and 28 of the record: the
    // bytes 34 12 print as 4660.
    std::printf("codes %u %u\nrecord", r[26] | r[27] << 8, r[28] | r[29] << 8);
    for (std::uint8_t b : r)
        std::printf(" %02X", b);
    std::printf("\n");
    return 0;
}
