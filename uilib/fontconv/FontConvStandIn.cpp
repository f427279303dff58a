// A converter for tests: answers what it was told to and remembers how it
// was called.
#include <cstdint>
#include <cstring>
#include <string>

#define FONTCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::int32_t answer = 0;
std::uint32_t answerDetail = 0;
std::string answerName;
bool fillWholeBuffer = false;

std::string lastPath;
std::int32_t lastSize = 0;
std::int32_t lastAddPointSize = -1;
bool lastBufferWasZero = false;
std::int32_t calls = 0;

} // namespace

/// The next answers: result, detail code, name (copied into the buffer);
/// with `fillAll` the whole buffer is filled and no zero byte is left.
FONTCONV_EXPORT void fontconv_standin_configure(std::int32_t result, std::uint32_t detail, const char* name,
                                                std::int32_t fillAll)
{
    answer = result;
    answerDetail = detail;
    answerName = name ? name : "";
    fillWholeBuffer = fillAll != 0;
    calls = 0;
}

/// The last call: its path (copied, cut to `pathSize`), buffer size,
/// point-size flag and whether the buffer came zero-filled; the call count.
FONTCONV_EXPORT std::int32_t fontconv_standin_last(char* path, std::int32_t pathSize, std::int32_t* size,
                                                   std::int32_t* addPointSize, std::int32_t* bufferWasZero)
{
    if (path && pathSize > 0) {
        std::strncpy(path, lastPath.c_str(), static_cast<std::size_t>(pathSize - 1));
        path[pathSize - 1] = 0;
    }
    *size = lastSize;
    *addPointSize = lastAddPointSize;
    *bufferWasZero = lastBufferWasZero ? 1 : 0;
    return calls;
}

FONTCONV_EXPORT std::int32_t PFMToFont(const char* pfmPath, char* name, std::int32_t size, std::uint32_t* detail,
                                       std::int32_t addPointSize)
{
    ++calls;
    lastPath = pfmPath ? pfmPath : "";
    lastSize = size;
    lastAddPointSize = addPointSize;
    lastBufferWasZero = true;
    for (std::int32_t i = 0; i < size; ++i)
        lastBufferWasZero = lastBufferWasZero && name[i] == 0;
    if (fillWholeBuffer) {
        std::memset(name, 'N', static_cast<std::size_t>(size));
    } else if (size > 0) {
        std::strncpy(name, answerName.c_str(), static_cast<std::size_t>(size - 1));
    }
    *detail = answerDetail;
    return answer;
}
