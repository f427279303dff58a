#pragma once
// Binary virtual input stream, the reading twin of RWbostream.

#include "RWOrderedStreams.h"

class RWbistream : public RWOrderedIStream {
public:
    explicit RWbistream(std::istream& is);
};
