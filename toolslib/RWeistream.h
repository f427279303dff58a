#pragma once
// Endian-neutral virtual input stream. Reads the header that RWeostream
// writes; a missing or unknown header leaves the stream failed.

#include "RWOrderedStreams.h"

class RWeistream : public RWOrderedIStream {
public:
    explicit RWeistream(std::istream& is);
};
