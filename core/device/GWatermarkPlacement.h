#pragma once
// A watermark placed on many pages. Its drawing is recorded once, under the
// printer language's own save and restore, and the same bytes go out again
// on each page that asks for the same run in the same state while the
// printer still holds the fonts the bytes name. The back-end's tracked
// state never takes the watermark in, so the page around it is sent as it
// would be without one. PCL XL and PostScript keep nothing of it in the
// printer; PCL 5e, which saves and restores its state only around a macro
// call, stores the bytes as a macro once a job and calls it.

#include "GCommandRef.h"

#include <cstdint>
#include <utility>
#include <vector>

class GCommand;

class GWatermarkPlacement {
public:
    /// The key the watermark filter gives its graphic; stored forms keep
    /// it, a copy made by another filter does not (that copy is drawn).
    static constexpr std::uint32_t commandKey = 0x57544D4Bu;
    static bool marks(const GCommand* command) noexcept;

    /// The bytes two alike recordings of a command equal to `command` came
    /// to, when the printer's fonts are still at `fontGeneration`; null when
    /// the command must be drawn and recorded.
    const std::vector<std::uint8_t>* bytesFor(const GCommand& command, std::uint64_t fontGeneration);
    /// Keeps the bytes a drawing of `command` came to. The first recording
    /// may carry what the printer keeps (a font sent with it): only a second
    /// one alike makes them ready to be sent again.
    void recorded(const GCommand& command, std::vector<std::uint8_t> bytes, std::uint64_t fontGeneration);
    /// Records a drawing of `command`: `draw` sends it while the bytes sent
    /// are also taken into `capture`, and they are kept unless the drawing
    /// failed or `sentWhole` (given the bytes) says not all of it went out
    /// or the bytes cannot be sent again as they stand.
    template <typename Draw, typename SentWhole>
    void record(GCommandRef& command, std::vector<std::uint8_t>*& capture, std::uint64_t fontGeneration,
                Draw draw, SentWhole sentWhole)
    {
        const GCommandRef leaf(command);
        std::vector<std::uint8_t> bytes;
        capture = &bytes;
        // Whatever way the drawing ends, nothing is taken after it.
        struct Release {
            std::vector<std::uint8_t>*& capture;
            ~Release() { capture = nullptr; }
        } release{capture};
        draw();
        capture = nullptr;
        if (leaf && drewWhole(command) && sentWhole(std::as_const(bytes)))
            recorded(*leaf.get(), std::move(bytes), fontGeneration);
    }
    void clear() noexcept { entries_.clear(); }

    /// Drawings kept at once: a page size or orientation each, or an N-up
    /// cell each.
    static constexpr std::size_t capacity = 8;

private:
    struct Entry {
        GCommandRef command; ///< a copy, with a state of its own
        std::vector<std::uint8_t> bytes;
        std::uint64_t fontGeneration = 0;
        bool ready = false;
    };
    Entry* find(const GCommand& command);
    static bool drewWhole(const GCommandRef& drawn) noexcept;

    // Most recently used first.
    std::vector<Entry> entries_;
};
