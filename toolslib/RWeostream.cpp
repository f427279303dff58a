/*
 * Emits the header from the constructor, ahead of any value, with HostEndian already resolved to a
 * concrete order.
 */
#include "RWeostream.h"

static rwdetail::ByteOrder resolve(RWeostream::Endian e)
{
    switch (e) {
    case RWeostream::LittleEndian: return rwdetail::ByteOrder::little;
    case RWeostream::BigEndian: return rwdetail::ByteOrder::big;
    default: return rwdetail::hostOrder;
    }
}

RWeostream::RWeostream(std::ostream& os, Endian order)
    : RWOrderedOStream(os, RWStreamFormat::endianNeutral, resolve(order))
{
    // The fourth byte is ByteOrder's own numeric value.
    const char header[headerSize] = {'E', 'N', 1, static_cast<char>(resolve(order))};
    emit(header, headerSize);
}
