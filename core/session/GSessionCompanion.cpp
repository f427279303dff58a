/*
 * Empty defaults, so a platform companion overrides only what it needs.
 */
#include "GSessionCompanion.h"

GSessionCompanion::~GSessionCompanion() = default;

void GSessionCompanion::release() {}
