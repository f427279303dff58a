#pragma once
// How this thread is writing a font state. A page end first writes the
// state as a digest: the large caches (TrueType tables, glyph outlines and
// images) stand there as their revision, and the marks the save would
// consume stay. When that digest equals the one of the file written last,
// the state has that file's bytes, and the page takes that file without the
// whole state being written again.
//
// A cache's revision is taken from one process-wide counter when the cache
// is made and again at every change of its contents, so two digests hold
// the same revision only for the same contents.

#include <atomic>
#include <cstdint>

class GFontStateWriting {
public:
    enum class Mode : std::uint8_t {
        whole,  ///< every byte; marks consumed (the default)
        digest, ///< caches as revisions; marks kept
    };

    /// Sets `mode` on this thread until the scope ends.
    explicit GFontStateWriting(Mode mode) noexcept : previous_(current()) { current() = mode; }
    ~GFontStateWriting() { current() = previous_; }
    GFontStateWriting(const GFontStateWriting&) = delete;
    GFontStateWriting& operator=(const GFontStateWriting&) = delete;

    static Mode mode() noexcept { return current(); }
    static bool cachesAsRevisions() noexcept { return mode() == Mode::digest; }
    static bool keepsMarks() noexcept { return mode() == Mode::digest; }
    /// A revision no cache had before; safe from any thread.
    static std::uint64_t nextRevision() noexcept
    {
        static std::atomic<std::uint64_t> revisions{1};
        return revisions.fetch_add(1, std::memory_order_relaxed);
    }

private:
    static Mode& current() noexcept
    {
        static thread_local Mode mode = Mode::whole;
        return mode;
    }

    Mode previous_;
};
