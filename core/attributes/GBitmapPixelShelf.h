#pragma once
// Large bitmap bits held once for the page files of one spooling run. A
// page file is written and read again by this process only, so a bitmap
// drawn on every page (a letter head, a logo) need not have its bits copied
// into every page file and out of it again: bits met on two pages running
// are held here, and later page files name them by a token instead. A
// restored bitmap shares the held bytes, which are never changed once held.
//
// Held bits are found again by comparing every byte. What is held is chosen
// by a sample of the bits (a bitmap like the one on the page before), so a
// job of a different image on every page holds none; a shelf holds at most
// `mostHeld` bitmaps and `mostHeldBytes` bytes, taken in the order met.
//
// Tokens come from a secret drawn once per process, so a page file made
// elsewhere names nothing held here (its bitmap fails to restore). Tokens
// are forgotten with the shelf; restored bitmaps keep their bytes alive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GBitmap;
class GBitmapImp;

/// Bytes held by a shelf: never changed once made.
struct GBitmapHeldPixels {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size = 0;
    std::uint64_t token = 0;
};

class GBitmapPixelShelf {
public:
    /// Bits smaller than this are stored whole: a token would save little.
    static constexpr std::uint32_t smallestHeld = 16u << 10;
    static constexpr std::size_t mostHeld = 4;
    static constexpr std::uint64_t mostHeldBytes = 32u << 20;

    GBitmapPixelShelf() noexcept;
    ~GBitmapPixelShelf();
    GBitmapPixelShelf(const GBitmapPixelShelf&) = delete;
    GBitmapPixelShelf& operator=(const GBitmapPixelShelf&) = delete;

    std::size_t heldCount() const noexcept { return held_.size(); }

    /// While alive, the bitmaps of a command stored on this thread use
    /// `shelf` (null: none): `bitmap`'s bits (null allowed) go as a token
    /// when they are held, or become held now, met again; others go whole.
    class Writing {
    public:
        Writing(GBitmapPixelShelf* shelf, const GBitmap* bitmap);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

    private:
        GBitmapPixelShelf* shelf_;
        GBitmapPixelShelf* previous_;
    };
    /// The token standing for `imp`'s bits in the command being stored on
    /// this thread, if any; the same answer however often it is asked.
    static std::optional<std::uint64_t> tokenFor(const GBitmapImp& imp);

    /// The held bytes named by `token` if they are `size` bytes long, or null.
    static std::shared_ptr<const GBitmapHeldPixels> find(std::uint64_t token, std::uint32_t size);

private:
    /// Finds or holds `imp`'s bits as the class comment says.
    std::optional<std::uint64_t> prepare(const GBitmapImp& imp);
    std::optional<std::uint64_t> hold(const std::uint8_t* bits, std::uint32_t size);

    std::vector<std::shared_ptr<const GBitmapHeldPixels>> held_;
    // The sample of the last bits met and not held (0: none).
    std::uint64_t lastSample_ = 0;
    // The bits of the command being stored and their answer.
    const std::uint8_t* preparedBits_ = nullptr;
    std::uint32_t preparedSize_ = 0;
    std::optional<std::uint64_t> preparedToken_;
    std::uint64_t heldBytes_ = 0;
    bool failed_ = false;
};
