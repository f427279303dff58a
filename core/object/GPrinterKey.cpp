/*
 * Answers 0 for every pair, even a key and itself.
 */
#include "GPrinterKey.h"

GPrinterKey::~GPrinterKey() = default;

int GPrinterKey::isSame(const GPrinterKey&) const
{
    return 0;
}
