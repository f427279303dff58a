#pragma once
// Binary virtual output stream: little-endian memory images, as the stored
// forms of the original platform.

#include "RWOrderedStreams.h"

class RWbostream : public RWOrderedOStream {
public:
    explicit RWbostream(std::ostream& os);
};
