/*
 * Answers bounds from the stored rectangle instead of asking the source.
 */
#include "GRectStage.h"

GRect GRectStage::bounds() const
{
    return rect_;
}
