/*
 * Gives the lock interface's virtual destructor its one out-of-line definition.
 */
#include "GLock.h"

GLock::~GLock() = default;
