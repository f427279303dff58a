#pragma once
// Endian-neutral virtual output stream. It starts with a 4-byte header,
// 'E' 'N' 1 and the byte order (0 little, 1 big), then writes every value
// in that order; the reader honours whatever order the header names.

#include "RWOrderedStreams.h"

class RWeostream : public RWOrderedOStream {
public:
    enum Endian : std::uint8_t { LittleEndian = 0, BigEndian = 1, HostEndian = 2 };
    /// Writes the header at once.
    explicit RWeostream(std::ostream& os, Endian order = HostEndian);
    static constexpr unsigned headerSize = 4;
};
