// Expands arbitrary bytes as an LZW stream; the output is counted, not
// kept, and capped so a stream of ever longer strings stays quick.
#include "GLzwCodec.h"
#include "RWSpanIStream.h"

#include <ostream>
#include <streambuf>

namespace {
struct CappedSink : std::streambuf {
    std::size_t taken = 0;
    int_type overflow(int_type c) override { return ++taken > (1u << 22) ? traits_type::eof() : traits_type::not_eof(c); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RWSpanIStream in(data, size);
    CappedSink sink;
    std::ostream out(&sink);
    GLzwCodec codec;
    (void)codec.expand(in, out);
    return 0;
}
