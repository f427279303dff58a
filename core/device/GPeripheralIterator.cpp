/*
 * Gives the abstract iterator's virtual destructor its one out-of-line definition.
 */
#include "GPeripheralIterator.h"

GPeripheralIterator::~GPeripheralIterator() = default;
