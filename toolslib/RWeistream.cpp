/*
 * Consumes the four header bytes during construction, then switches from the provisional host
 * order to the one the header names.
 */
#include "RWeistream.h"

RWeistream::RWeistream(std::istream& is)
    : RWOrderedIStream(is, RWStreamFormat::endianNeutral, rwdetail::hostOrder)
{
    char header[4];
    if (!take(header, sizeof header))
        return;
    if (header[0] != 'E' || header[1] != 'N' || header[2] != 1 || (header[3] != 0 && header[3] != 1)) {
        setFail();
        return;
    }
    setOrder(header[3] == 0 ? rwdetail::ByteOrder::little : rwdetail::ByteOrder::big);
}
