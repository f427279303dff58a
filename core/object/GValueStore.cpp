/*
 * Defines the virtual destructor through which stores are deleted by interface pointer.
 */
#include "GValueStore.h"

GValueStore::~GValueStore() = default;
