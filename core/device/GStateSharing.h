#pragma once
// One state and one default state for a chain and all its children: the
// printer and the PJL stage share their job's settings this way, so that
// a document state merged into one of them is what every child reads.

class GPeripheralComposite;

class GStateSharing {
public:
    /// Builds a new state and a new
    /// default state (empty GStates with key 243) by merging the chain's own
    /// state and own default state, then each child's state and default
    /// state in chain order; holds them as the chain's peripheral state and
    /// default state (its own states stay as they are, the sub-states are
    /// forgotten); gives both to every child; and tells the chain's observers.
    static void shareMergedStates(GPeripheralComposite& chain);

    GStateSharing() = delete;
};
