/*
 * Reduces a visit log to one short string that a test can compare, and builds job texts whose
 * numbered rectangles show up in it.
 */
#include "TraceShape.h"

#include <sstream>

namespace drvtest {

std::string traceShape(const std::string& trace)
{
    std::string out;
    std::istringstream lines(trace);
    std::string line;
    // Lines are matched by prefix, except the panel message, which may stand anywhere in its line.
    // "Rect box=12,0" adds "12": the comma is at 11, less the 9 characters before the number.
    while (std::getline(lines, line)) {
        if (line.rfind("DocumentStart", 0) == 0)
            out += '<';
        else if (line.rfind("DocumentEnd", 0) == 0)
            out += '>';
        else if (line.rfind("PageStart", 0) == 0)
            out += '[';
        else if (line.rfind("PageEnd", 0) == 0)
            out += ']';
        else if (line.rfind("ManualDuplexFirstHalf", 0) == 0)
            out += '|';
        else if (line.find("@PJL OPMSG DISPLAY = ") != std::string::npos)
            out += '!';
        else if (line.rfind("Rect box=", 0) == 0)
            out += line.substr(9, line.find(',') - 9);
    }
    return out;
}

// A count of 0 or less gives an empty text.
std::string tracePages(int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += "page ; rect " + std::to_string(i) + " 1 100 100 ; endpage\n";
    return out;
}

} // namespace drvtest
