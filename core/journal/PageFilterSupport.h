#pragma once
// Small steps the page filters share: reading settings values out of a
// command's state, turning a medium, and putting a filter's transform into
// the transform a command's state carries.

#include "GAttributeComposite.h"
#include "GTransformAttribute.h"

#include <cstdint>

class GCommand;
class GMedia;
class GObject;
class GRenderSession;
class GValueAttribute;

namespace pagefilter {

/// Page and document state keys the filters read.
inline constexpr std::uint32_t mediumKey = 259;
inline constexpr std::uint32_t orientationKey = 265;

/// The GValueAttribute under `key` (found depth first) of `state`, or null
/// (also for a null state).
const GValueAttribute* valueAt(const GObject* state, std::uint32_t key);
/// True when `state` holds `key` as a value equal to `value`.
bool hasValue(const GObject* state, std::uint32_t key, std::int16_t value);
/// The GMedia under `key` of `state`, or null.
const GMedia* mediumAt(const GObject* state, std::uint32_t key);
/// A new copy of `medium` (owned by the caller) turned to `angle` degrees:
/// through the session when there is one, else by exchanging width and
/// height (and the printable size and origin) for a quarter turn.
GMedia* turnedCopy(GRenderSession* session, const GMedia& medium, std::int32_t angle);
/// A transform with scale (1.0, 1.0), angle 0 and the printable origin of
/// `medium`: what a page without a transform of its own is drawn with.
GTransformAttribute defaultPageTransform(const GMedia& medium);

/// Which side of the composition the filter's transform takes.
enum class FilterSide : std::uint8_t {
    outer, ///< the command's transform is applied inside the filter's
    inner  ///< the filter's transform is applied inside the command's
};
/// When the state of `command` holds a transform (class id 103), replaces
/// it by its composition with `filterTransform` (same key). The command's
/// state is taken out and put back, so a state shared with other holders
/// is copied first and they keep theirs.
void composeIntoCommand(GCommand* command, const GTransformAttribute& filterTransform, FilterSide side);

} // namespace pagefilter
