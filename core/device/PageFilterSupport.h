#pragma once
// Small steps the page filters share: reading settings values out of a
// command's state, turning a medium, putting a filter's transform into the
// transform a command's state carries, and handing job-control commands to
// the filter's visits.

#include "GAttributeComposite.h"
#include "GCommandRef.h"
#include "GTransformAttribute.h"

#include <cstdint>
#include <memory>
#include <optional>

class GCommand;
class GMedia;
class GObject;
class GPeripheral;
class GRenderSession;
class GValueAttribute;

namespace pagefilter {

/// The GValueAttribute under `key` (found depth first) of `state`, or null
/// (also for a null state).
const GValueAttribute* valueAt(const GObject* state, std::uint32_t key);
/// valueAt for a state whose value the caller changes.
GValueAttribute* valueToChange(GObject* state, std::uint32_t key);
/// True when `state` holds `key` as a value equal to `value`.
bool hasValue(const GObject* state, std::uint32_t key, std::int16_t value);
/// The GMedia under `key` of `state`, or null.
const GMedia* mediumAt(const GObject* state, std::uint32_t key);
/// A new copy of `medium` turned to `angle` degrees:
/// through the session when there is one, else by exchanging width and
/// height (and the printable size and origin) for a quarter turn.
std::unique_ptr<GMedia> turnedCopy(GRenderSession* session, const GMedia& medium, std::int32_t angle);
/// turnedCopy to the orientation (key 265) `pageState` holds, or to the
/// medium's own orientation when it holds none.
std::unique_ptr<GMedia> turnedToPage(GRenderSession* session, const GMedia& medium, const GObject* pageState);
/// A transform with scale (1.0, 1.0), angle 0 and the printable origin of
/// `medium`: what a page without a transform of its own is drawn with.
GTransformAttribute defaultPageTransform(const GMedia& medium);

/// Which side of the composition the filter's transform takes.
enum class FilterSide : std::uint8_t {
    outer, ///< the command's transform is applied inside the filter's
    inner  ///< the filter's transform is applied inside the command's
};
/// When `state` holds a transform (class id 103), replaces it by its
/// composition with `filterTransform` (same key, now the last child) and
/// returns it (owned by `state`); else null and `state` is left alone.
GTransformAttribute* composeIntoState(GObject& state, const GTransformAttribute& filterTransform,
                                      FilterSide side);
/// composeIntoState on the state of `command`. The state is taken out and
/// put back, so a state shared with other holders is copied first and they
/// keep theirs; a command without a transform keeps its state untouched.
void composeIntoCommand(GCommand* command, const GTransformAttribute& filterTransform, FilterSide side);
/// Replaces the page transform of a page start's `state` (its transform of
/// class id 103, else defaultPageTransform(`medium`)) by its composition
/// inside `outerTransform`, keeping the page transform's key (now the last
/// child). A null
/// `outerTransform` puts the page transform back as it is.
void replacePageTransform(GObject& state, const GMedia& medium, const GTransformAttribute* outerTransform);

/// `v` truncated toward zero into 32 bits, clamped at the ends; 0 for a
/// value that is not finite.
std::int32_t truncatedLength(double v);

/// `command`'s visit entry on `filter`; the command itself, or a new
/// GErrorCommand in its place for a non-zero code (a null command stays).
GCommandRef visitOrError(GPeripheral& filter, GCommandRef& command);
/// For a document start or end, a manual-duplex first half or a job abort:
/// the command's visit entry on `filter`, then the command itself, or a new
/// GErrorCommand in its place for a non-zero code. Nothing for any other
/// command (or none).
std::optional<GCommandRef> visitJobControl(GPeripheral& filter, GCommandRef& command);

} // namespace pagefilter
