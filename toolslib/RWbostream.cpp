/*
 * Fixes the ordered output stream to the binary format in little-endian order.
 */
#include "RWbostream.h"

RWbostream::RWbostream(std::ostream& os)
    : RWOrderedOStream(os, RWStreamFormat::binary, rwdetail::ByteOrder::little)
{
}
