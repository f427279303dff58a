#pragma once
// The single place where conditions the core cannot recover from are sent:
// a lock that cannot be acquired (id 301) or released (302), memory that
// cannot be found (101), a handle the driver server does not know (501).
//
// Severities:
//   1      the process ends at once;
//   2      the driver server (when one is installed, GDriverServerHook) is
//          put into shutdown, then the process ends;
//   other  nothing happens and the call returns.
// The process ends through std::abort. Before that one report goes to the
// standard error stream: the message meant for the user, then a line
//   fatal error: id=<id> severity=<severity> source=<file> line=<line>
// The reporter allocates no memory (it may run because memory ran out).
//
// A fatal error raised while another report is in progress (for instance by
// a lock the server's shutdown takes) ends the process at once, without a
// second shutdown, so a failing lock cannot recurse without end.

#include "RWCString.h"

#include <cstdint>

/// Reports a fatal condition; returns only for severities other than 1 and
/// 2. `sourceFile` is the short name of the reporting source; `text` is
/// extra text for the report (empty everywhere in the core).
void reportFatalError(std::int32_t severity, std::uint16_t id, RWCString sourceFile, std::int32_t line,
                      RWCString text);

/// A process may end on its own terms instead of aborting: `end` is called
/// with the error id once the report is written (and the server is shut
/// down), in place of abort; abort follows when it returns. It must
/// allocate nothing. Null puts abort back.
void setFatalErrorEnd(void (*end)(std::uint16_t id)) noexcept;
