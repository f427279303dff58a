#pragma once
// Raised on a broken invariant of the class library (for example a bad tag
// inside a stored collection). Restore boundaries catch it.

#include "RWxmsg.h"

class RWInternalErr : public RWxmsg {
public:
    explicit RWInternalErr(std::string message) : RWxmsg(std::move(message)) {}
};
