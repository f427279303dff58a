/*
 * Fixes the ordered input stream to binary format and little-endian order.
 */
#include "RWbistream.h"

RWbistream::RWbistream(std::istream& is)
    : RWOrderedIStream(is, RWStreamFormat::binary, rwdetail::ByteOrder::little)
{
}
