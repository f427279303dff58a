#pragma once
// Sorting of port and output names into five kinds. Part of the core's
// exported interface; the core itself does not call it.

#include "RWWString.h"

/// The kinds classifyPortName returns.
namespace GPortNameKind {
inline constexpr int filePort = 1;     ///< "file:" in any case
inline constexpr int otherName = 2;    ///< anything else
inline constexpr int parallelPort = 3; ///< "lpt" + one digit, optionally followed by ':'
inline constexpr int serialPort = 4;   ///< "com" + one digit, optionally followed by ':'
inline constexpr int networkPath = 5;  ///< begins with two backslashes
} // namespace GPortNameKind

/// The kind of `name`, judged on its narrow form (toNarrowString) up to its
/// first NUL; "lpt", "com" and "file:" compare without regard to case.
int classifyPortName(const RWWString& name);
