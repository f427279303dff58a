/*
 * Compares two texts line by line and returns a unified diff, or an empty string when they are
 * equal. unifiedDiff() sets the common head and tail aside, matches the middle, and records
 * everything as one list of Edit entries from which the hunks are then cut.
 */
#include "DumpDiff.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace drvtest {

namespace {

// A newline at the very end adds no empty last line, and an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

struct Edit {
    char kind;     // ' ', '-', '+'
    std::size_t a; // line index in expected (for ' ' and '-')
    std::size_t b; // line index in actual (for ' ' and '+')
};

} // namespace

std::string unifiedDiff(const std::string& expected, const std::string& actual,
                        const std::string& expectedName, const std::string& actualName, int context)
{
    if (expected == actual)
        return {};
    auto a = splitLines(expected);
    auto b = splitLines(actual);

    // Common head and tail first, so the quadratic table covers only the middle.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    // Bounded by what the head left over, so no line is counted in both: for "x" against "x", "x"
    // the head takes one and the tail none.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::size_t n = a.size() - head - tail, m = b.size() - head - tail;

    std::vector<Edit> edits;
    for (std::size_t k = 0; k < head; ++k)
        edits.push_back({' ', k, k});
    // The table holds (n + 1) * (m + 1) counters of four bytes, about 100 MB for 5000 by 5000
    // lines.
    if (n * m <= 25'000'000) {
        // Longest common subsequence of the middle lines.
        std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * (m + 1) + j]; };
        // Filled from the end, as each cell needs its right and lower neighbours; the extra row
        // and column stay 0.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) =
                    a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        std::size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                edits.push_back({' ', head + i++, head + j++});
            } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
                edits.push_back({'+', head + i, head + j++});
            } else {
                edits.push_back({'-', head + i++, head + j});
            }
        }
    } else {
        // Too large to match: the whole middle is shown as removed, then added.
        for (std::size_t i = 0; i < n; ++i)
            edits.push_back({'-', head + i, head});
        for (std::size_t j = 0; j < m; ++j)
            edits.push_back({'+', head + n, head + j});
    }
    for (std::size_t k = 0; k < tail; ++k)
        edits.push_back({' ', head + n + k, head + m + k});

    std::ostringstream out;
    out << "--- " << expectedName << "\n+++ " << actualName << "\n";
    std::size_t k = 0;
    auto ctx = static_cast<std::size_t>(context);
    while (k < edits.size()) {
        while (k < edits.size() && edits[k].kind == ' ')
            ++k;
        if (k == edits.size())
            break;
        std::size_t from = k > ctx ? k - ctx : 0;
        // Extend the hunk while changes lie within 2 x context of each other.
        std::size_t to = k;
        std::size_t quiet = 0;
        while (to < edits.size() && quiet <= 2 * ctx) {
            quiet = edits[to].kind == ' ' ? quiet + 1 : 0;
            ++to;
        }
        // With a context of 3 the scan stops after 7 unchanged lines and gives 4 back, leaving 3
        // below the last change. The next hunk therefore cannot overlap this one.
        to = std::min(edits.size(), to - (quiet > ctx ? quiet - ctx : 0));
        std::size_t aCount = 0, bCount = 0;
        for (std::size_t e = from; e < to; ++e) {
            // Unchanged lines count on both sides.
            aCount += edits[e].kind != '+';
            bCount += edits[e].kind != '-';
        }
        out << "@@ -" << edits[from].a + 1 << "," << aCount << " +" << edits[from].b + 1 << "," << bCount
            << " @@\n";
        for (std::size_t e = from; e < to; ++e)
            out << edits[e].kind << (edits[e].kind == '+' ? b[edits[e].b] : a[edits[e].a]) << "\n";
        k = to;
    }
    return out.str();
}

} // namespace drvtest
