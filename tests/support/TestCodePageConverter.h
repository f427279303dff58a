#pragma once
// The platform's CodePageConverter under the name the tests use.

#include "CodePageConverter.h"

namespace drvtest {

using TestCodePageConverter = qvplatform::CodePageConverter;

} // namespace drvtest
