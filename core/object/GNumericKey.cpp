/*
 * Holds the key's virtual destructor, defaulted outside the class definition.
 */
#include "GNumericKey.h"

GNumericKey::~GNumericKey() = default;
