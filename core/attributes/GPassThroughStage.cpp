/*
 * Forwards row reads and skips to the source without a buffer of its own, so the caller's row must
 * have room for what the source writes.
 */
#include "GPassThroughStage.h"

std::int32_t GPassThroughStage::readRow(std::uint8_t* row, std::int16_t& rowNumber, std::uint32_t& byteCount,
                                        std::uint8_t& repeatCount, std::uint8_t& coveredRows)
{
    if (!source_) {
        byteCount = 0;
        return 0;
    }
    return source_->readRow(row, rowNumber, byteCount, repeatCount, coveredRows);
}

void GPassThroughStage::skipRows(std::uint16_t count)
{
    if (source_)
        source_->skipRows(count);
}
