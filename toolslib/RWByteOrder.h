#pragma once
// The class library's name for the byte-order helpers, which live below it
// (include/byteorder) so the Windows stand-in shares them without
// depending on the class library.
#include "../include/byteorder/RWByteOrder.h"
