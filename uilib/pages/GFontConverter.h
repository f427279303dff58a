#pragma once
// The outside font converter that gives a converted PFM font its final
// face name, and the screen-font check that goes with it.

#include "RWWString.h"

#include <cstdint>
#include <string>

class GInterfaceSession;

namespace gfontconv {

/// The converter's export: (PFM path, name buffer, its size, out detail
/// code, add-point-size flag) -> 0 on success.
using PfmToFont = std::int32_t (*)(const char* pfmPath, char* name, std::int32_t nameSize, std::uint32_t* detail,
                                   std::int32_t addPointSize);
inline constexpr std::int32_t nameBufferSize = 128;
inline constexpr const char16_t* defaultLibraryName = u"fontconv.DLL";

struct Result {
    bool called = false;      ///< the library and its export were found
    std::int32_t result = 0;  ///< the export's answer
    std::uint32_t detail = 0; ///< its detail code
    std::string name;         ///< the name it gave, up to its zero byte
};

/// Runs the converter on `pfmPath`. When the library or its export is
/// missing, says so once per process.
Result convert(const RWWString& pfmPath, GInterfaceSession* session);
/// Whether Windows has a screen font family of exactly this name.
bool hasScreenFont(const RWWString& faceName);
/// Lets the missing-converter notice show again (for tests).
void resetMissingNotice();

} // namespace gfontconv
