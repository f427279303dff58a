/*
 * Keeps copies of large bitmap bits and hands out a 64-bit token for each, through one
 * process-wide map behind a mutex. A Writing object runs prepare once for a command's bitmap and
 * leaves the answer in the shelf, where tokenFor picks it up through a thread-local pointer. find
 * goes the other way, from token to bytes. The map holds weak pointers, so the bytes are owned by
 * the shelf and by whoever received them from find.
 */
#include "GBitmapPixelShelf.h"

#include "GBitmap.h"
#include "GBitmapImp.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <unordered_map>

namespace {

// The SplitMix64 step. Each operation can be undone, so different inputs give different results.
std::uint64_t mix(std::uint64_t z) noexcept
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t drawSecret() noexcept
{
    std::uint64_t secret =
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        secret ^= (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // The clock alone: still unknown to anyone writing page files ahead.
    }
    return secret;
}

// `lock` guards `tokens` and `issued`; the fields of a shelf itself have no lock.
struct Registry {
    std::mutex lock;
    std::unordered_map<std::uint64_t, std::weak_ptr<const GBitmapHeldPixels>> tokens;
    std::uint64_t secret = drawSecret();
    std::uint64_t issued = 0;
};

Registry& registry()
{
    static Registry* r = new Registry(); // outlives every shelf, whatever the order of exit
    return *r;
}

thread_local GBitmapPixelShelf* writingShelf = nullptr;

// A few words spread over the bits and the size: enough to tell a bitmap
// like the last one from another; never taken as their equality.
std::uint64_t sample(const std::uint8_t* bits, std::uint32_t size) noexcept
{
    constexpr std::uint32_t words = 64;
    std::uint64_t h = mix(size);
    // Needs size of at least 8, or the subtraction wraps; prepare lets through 16384 and more. For
    // 16384 the step is 16376 / 63 = 259, so the last word covers bytes 16317 to 16324.
    const std::uint32_t step = (size - 8) / (words - 1);
    for (std::uint32_t i = 0; i < words; ++i) {
        std::uint64_t w = 0;
        std::memcpy(&w, bits + std::size_t{i} * step, 8);
        h = mix(h ^ w);
    }
    return h | 1; // never 0, which stands for none
}

} // namespace

GBitmapPixelShelf::GBitmapPixelShelf() noexcept = default;

GBitmapPixelShelf::~GBitmapPixelShelf()
{
    if (held_.empty())
        return;
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& pixels : held_)
        r.tokens.erase(pixels->token);
}

std::optional<std::uint64_t> GBitmapPixelShelf::prepare(const GBitmapImp& imp)
{
    const std::uint8_t* bits = imp.bits();
    const std::uint32_t size = imp.bitsSize();
    if (!bits || size < smallestHeld)
        return std::nullopt;
    // Identity comes first: an imp already sharing held bytes is answered without reading them.
    for (const auto& pixels : held_)
        if (pixels.get() == imp.heldPixels())
            return pixels->token;
    for (const auto& pixels : held_)
        if (pixels->size == size && std::memcmp(pixels->bytes.get(), bits, size) == 0)
            return pixels->token;
    const std::uint64_t seen = sample(bits, size);
    const bool again = seen == lastSample_;
    lastSample_ = seen;
    // Only two meetings in a row count: A, A holds A on the second, while A, B, A, B holds
    // neither.
    if (!again || failed_ || held_.size() >= mostHeld || heldBytes_ + size > mostHeldBytes)
        return std::nullopt;
    lastSample_ = 0;
    return hold(bits, size);
}

std::optional<std::uint64_t> GBitmapPixelShelf::hold(const std::uint8_t* bits, std::uint32_t size)
{
    try {
        auto pixels = std::make_shared<GBitmapHeldPixels>();
        pixels->bytes.reset(new std::uint8_t[size]);
        std::memcpy(pixels->bytes.get(), bits, size);
        pixels->size = size;
        // Room is made before the token is published, so push_back cannot throw and leave a map
        // entry without its owner.
        held_.reserve(held_.size() + 1);
        Registry& r = registry();
        const std::lock_guard<std::mutex> guard(r.lock);
        do
            pixels->token = mix(r.secret + ++r.issued);
        while (pixels->token == 0 || r.tokens.count(pixels->token) != 0);
        r.tokens.emplace(pixels->token, pixels);
        held_.push_back(pixels);
    } catch (const std::bad_alloc&) {
        // From here on the shelf takes nothing new, but bits it already holds still get their
        // tokens.
        failed_ = true;
        return std::nullopt;
    }
    heldBytes_ += size;
    return held_.back()->token;
}

// Nested objects must end in reverse order on the same thread, since each puts back the shelf it
// found. A null shelf hides the outer one meanwhile.
GBitmapPixelShelf::Writing::Writing(GBitmapPixelShelf* shelf, const GBitmap* bitmap)
    : shelf_(shelf), previous_(writingShelf)
{
    writingShelf = shelf;
    if (!shelf)
        return;
    shelf->preparedBits_ = nullptr;
    shelf->preparedToken_.reset();
    if (const GBitmapImp* imp = bitmap ? bitmap->imp() : nullptr) {
        shelf->preparedToken_ = shelf->prepare(*imp);
        shelf->preparedBits_ = imp->bits();
        shelf->preparedSize_ = imp->bitsSize();
    }
}

GBitmapPixelShelf::Writing::~Writing()
{
    writingShelf = previous_;
    if (shelf_) {
        shelf_->preparedBits_ = nullptr;
        shelf_->preparedToken_.reset();
    }
}

std::optional<std::uint64_t> GBitmapPixelShelf::tokenFor(const GBitmapImp& imp)
{
    const GBitmapPixelShelf* shelf = writingShelf;
    // Matched by address and size, not content, so the bits must stay in place and unchanged while
    // the Writing object lives.
    if (!shelf || !shelf->preparedToken_ || !imp.bits() || imp.bits() != shelf->preparedBits_ ||
        imp.bitsSize() != shelf->preparedSize_)
        return std::nullopt;
    return shelf->preparedToken_;
}

std::shared_ptr<const GBitmapHeldPixels> GBitmapPixelShelf::find(std::uint64_t token, std::uint32_t size)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    const auto at = r.tokens.find(token);
    if (at == r.tokens.end())
        return nullptr;
    // lock() gives null once the last owner is gone; otherwise the result keeps the bytes alive
    // after the mutex is released.
    std::shared_ptr<const GBitmapHeldPixels> pixels = at->second.lock();
    return pixels && pixels->size == size ? pixels : nullptr;
}
