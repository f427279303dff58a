#pragma once
// Pieces shared by the stored forms of trays, bins and paper-handling
// devices (not installed; used by their sources only).

#include "GDisplayString.h"
#include "GStoredFields.h"
#include "RWCollectable.h"

namespace paperhandling {

/// Reads a display string record into `into` itself, so that a later
/// reference to it in the same restore reaches a live object. A nil
/// record leaves it as it was; a record of another class fails the input.
template <typename In> bool restoreDisplayString(In& in, GDisplayString& into)
{
    RWCollectable::recursiveRestoreFrom(in, &into);
    return gstored::good(in);
}

} // namespace paperhandling
