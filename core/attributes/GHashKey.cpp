#include "GHashKey.h"

// Every operation is constexpr in the header; this unit checks the rule once.
static_assert(GHashKey::hash(GHashKey(2u * 65536u + 3u)) == 1);
static_assert(GHashKey::hash(GHashKey(0xFFFF0000u)) == 0xFFFF);
