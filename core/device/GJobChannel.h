#pragma once
// How the printer, its language and the PJL stage come by the output
// channel of a job at document start. A document start that already
// carries a channel lends it; otherwise the peripheral opens one through
// the provider registry (capability flags 0), owns it, attaches it to the
// command so that the later stages of the printer find it, and starts the
// job on it without PJL framing.

#include <cstdint>

class GCommandRef;
class GDocumentStart;
class GPeripheral;

class GJobChannel {
public:
    /// The code a document start gets when no usable channel could be had.
    static constexpr std::int16_t noChannel = 601;

    /// Drops a channel `peripheral` owns, then takes the job's channel for
    /// it as said above. 0 on success. 601 when the registry gives no
    /// channel, gives one that is not open, or gives one whose target turns
    /// out unusable when the job starts (a file that cannot be created): the
    /// channel is then deleted, and neither the peripheral nor the command
    /// keeps it. Another failure of the job's start returns the channel's
    /// own code, and the peripheral keeps the channel. A null command gives 601.
    static std::int16_t openFor(GPeripheral& peripheral, GDocumentStart* command);
    /// Deletes a channel `peripheral` owns (it holds none afterwards) and
    /// detaches it first from `documentStart` when that command still
    /// carries it, so that no command is left pointing at a deleted channel.
    /// `documentStart` holds nothing afterwards.
    static void release(GPeripheral& peripheral, GCommandRef& documentStart);

    GJobChannel() = delete;
};
