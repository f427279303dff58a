/*
 * Gives out PCL font ids on first request, records which banks have had their header sent, and
 * undoes a download through the back-end. An id of 0 means none was assigned, so unload deletes
 * only fonts whose id was asked for.
 */
#include "GPcl5eDownloadedFont.h"

#include "GPcl5e.h"

#include <atomic>

namespace {

// The last id handed out.
std::atomic<std::int32_t> lastId{GPcl5eDownloadedFont::firstPclFontId - 1};

} // namespace

GPcl5eDownloadedFont::GPcl5eDownloadedFont(GPcl5e* backEnd) noexcept
    : GDownloadedFont(backEnd), pcl5e_(backEnd)
{
}

std::int32_t GPcl5eDownloadedFont::nextPclFontId() noexcept
{
    std::int32_t current = lastId.load();
    std::int32_t next = 0;
    // A failed exchange reloads current, so next is recomputed from the value another thread
    // stored.
    do {
        // 1000 gives 1001 and 32766 gives 32767; 32767, or a value below 1000, restarts at 1001.
        next = current >= lastPclFontId || current < firstPclFontId - 1 ? firstPclFontId : current + 1;
    } while (!lastId.compare_exchange_weak(current, next));
    return next;
}

void GPcl5eDownloadedFont::resetPclFontIds(std::int32_t next) noexcept
{
    lastId.store(next - 1);
}

GPcl5e* GPcl5eDownloadedFont::pcl5e() const noexcept
{
    // The base forgets its back-end when the record is invalidated.
    return backEnd() ? pcl5e_ : nullptr;
}

void GPcl5eDownloadedFont::markBankSent(std::uint16_t code)
{
    banks_[code >> 8].sent = 1;
}

std::int32_t GPcl5eDownloadedFont::pclFontId()
{
    if (pclFontId_ == 0)
        pclFontId_ = nextPclFontId();
    return pclFontId_;
}

std::int32_t GPcl5eDownloadedFont::bankFontId(std::uint16_t code)
{
    Bank& bank = banks_[code >> 8];
    if (bank.id == 0)
        bank.id = nextPclFontId();
    return bank.id;
}

std::int32_t GPcl5eDownloadedFont::fontIdFor(std::uint16_t code)
{
    // Code 255 stays in the single font; 256 is byte 0 of bank 1.
    return code < 256 ? pclFontId() : bankFontId(code);
}

std::int32_t GPcl5eDownloadedFont::isBankSent(std::uint16_t code) const
{
    return banks_[code >> 8].sent;
}

void GPcl5eDownloadedFont::unload()
{
    if (memory() == 0)
        return;
    GPcl5e* backEnd = pcl5e();
    if (backEnd && kind() != residentFont) {
        if (pclFontId_ != 0) {
            backEnd->deleteFont(pclFontId_);
            pclFontId_ = 0;
        }
        for (Bank& bank : banks_)
            if (bank.id != 0) {
                backEnd->deleteFont(bank.id);
                bank.sent = 0;
            }
    }
    // Must precede clearDownload, which clears the amount memory() reports here.
    if (backEnd)
        backEnd->releasePrinterMemory(memory());
    clearDownload();
}
