// Prints a font-image file as the core reads it: the header block and
// every entry, disabled ones included.
//   qvddump <file>
#include "GMassStorageDirectory.h"
#include "RWByteOrder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using rwbytes::le32;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvddump <font-image file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvddump: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    gmassstorage::MemorySource source(bytes.data(), bytes.size());
    const std::vector<std::uint8_t> head = gmassstorage::readHead(source);
    if (head.empty()) {
        std::printf("no header (%zu bytes)\n", bytes.size());
        return 1;
    }
    std::printf("header %u bytes, revision %u, format 0x%08X, %u entries\n", le32(head, 4), le32(head, 8),
                le32(head, 24), le32(head, 28));
    // The size test has to come first: with fewer than three bytes the subtractions would wrap
    // around and index far outside the vector. A file without the trailer is reported, and its
    // entries are still listed.
    const bool trailer = bytes.size() >= 3 && bytes[bytes.size() - 3] == 'Q' && bytes[bytes.size() - 2] == 'V' &&
                         bytes[bytes.size() - 1] == 'D';
    std::printf("trailer %s\n", trailer ? "QVD" : "missing");
    // The result is printed at the end, where it can be held against the entry count from the
    // header.
    const std::uint32_t read = gmassstorage::forEachEntry(source, head, false, [](const gmassstorage::Entry& e) {
        std::printf("entry \"%s\" selection \"", e.faceName.c_str());
        // The selection string is printed byte by byte with its length taken from the string, so
        // an embedded NUL or control byte shows as \xNN. The face name goes through c_str() and
        // ends at its first NUL.
        for (unsigned char c : e.selectionString)
            std::printf(c < 0x20 || c > 0x7E ? "\\x%02X" : "%c", c);
        std::printf("\" kind %u%s weight %u italic %u pitch-family 0x%02X height %d codes", e.kind,
                    e.hidden ? " disabled" : "", e.weight, e.italic, e.pitchAndFamily, e.height);
        for (std::uint16_t code : e.codes)
            std::printf(" %u", code);
        std::printf("\n");
    });
    std::printf("%u entries read\n", read);
    return 0;
}
