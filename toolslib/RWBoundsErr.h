#pragma once
// Raised on an index or iterator position outside a container.

#include "RWxmsg.h"

class RWBoundsErr : public RWxmsg {
public:
    explicit RWBoundsErr(std::string message) : RWxmsg(std::move(message)) {}
};
