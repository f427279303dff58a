// Arbitrary templates through the interpreter, into the stream and into a
// small caller buffer: every run must end inside its bounds. The first four
// bytes set variables A and B.
#include "TplBuffer.h"
#include "TplInterpreter.h"

#include <cstring>
#include <string>

namespace {
struct Sink : TplFlushCallback {
    void flushBuffer(TplBuffer*, std::uint32_t, const std::uint8_t*, std::int32_t) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TplInterpreter t;
    tplInit(&t);
    if (size >= 4) {
        t.variables[0] = static_cast<std::int16_t>(data[0] | data[1] << 8);
        t.variables[1] = static_cast<std::int16_t>(data[2] | data[3] << 8);
        data += 4;
        size -= 4;
    }
    const std::string text(reinterpret_cast<const char*>(data), size); // ends in a NUL
    Sink sink;
    TplBuffer* buffer = tplCreateBuffer(64, &sink, 0);
    t.buffer = buffer;
    t.templateText = text.c_str();
    tplRunToStream(&t);
    std::uint8_t small[16];
    tplRunToBuffer(&t, small, sizeof small);
    tplDeleteBuffer(buffer);
    return 0;
}
