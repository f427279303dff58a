#include "GColorSettingAttribute.h"

GColorSettingAttribute::~GColorSettingAttribute() = default;
