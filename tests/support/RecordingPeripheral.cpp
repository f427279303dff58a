/*
 * Implements the visits as a log with scripted answers. The visit overrides are generated by three
 * macros, which first call the base peripheral, then append the visit through note and return the
 * code found there. The opaque kind records no key, the command kind lets a base result through
 * when the chosen answer is 0, and the attribute kind can also reset the changed flag. The
 * remaining methods identify the class to the factory and format the log.
 */
#include "RecordingPeripheral.h"

#include "GClassRegistration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GEnumAttribute.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GManualDuplexFirstHalf.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GRangeAttribute.h"
#include "GStringAttribute.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"

namespace drvtest {

namespace {

// Creator handed to the class registration; the object it makes has an empty log and default
// answers.
RWCollectable* createRecordingPeripheral()
{
    return new RecordingPeripheral;
}

const char factoryName[] = "RecordingPeripheral";

} // namespace

RecordingPeripheral::RecordingPeripheral() = default;

RecordingPeripheral::RecordingPeripheral(const std::uint32_t& key) : GPeripheral(key) {}

// Only the base is copied. The other members take their default initialisers, so a copy clears
// changed flags again even when the source had that switched off.
RecordingPeripheral::RecordingPeripheral(const RecordingPeripheral& other) : GPeripheral(other) {}

RecordingPeripheral::~RecordingPeripheral() = default;

// Registers under the id that isA answers, and unregisterFromFactory passes the same id and name,
// so the three must change together.
void RecordingPeripheral::registerWithFactory()
{
    GClassRegistration::add(&createRecordingPeripheral, testClassId, factoryName);
}

void RecordingPeripheral::unregisterFromFactory()
{
    GClassRegistration::remove(testClassId, factoryName);
}

RWCollectable* RecordingPeripheral::newSpecies() const
{
    return new RecordingPeripheral;
}

RWCollectable* RecordingPeripheral::copy() const
{
    return new RecordingPeripheral(*this);
}

RWClassID RecordingPeripheral::isA() const
{
    return testClassId;
}

std::uint32_t RecordingPeripheral::effectFlags() const
{
    return 0;
}

std::vector<std::string> RecordingPeripheral::operations() const
{
    std::vector<std::string> names;
    for (const Visit& v : visits_)
        names.push_back(v.operation);
    return names;
}

std::vector<std::string> RecordingPeripheral::log() const
{
    std::vector<std::string> lines;
    // A key of 0 leaves the bare name: a page end with key 12 gives "visitPageEnd 12", while an
    // opaque visit or a null object gives the name alone.
    for (const Visit& v : visits_)
        lines.push_back(v.key ? v.operation + " " + std::to_string(v.key) : v.operation);
    return lines;
}

// Logs first, so the visit is kept whatever the answer is. The lookup then goes from object to
// operation to default. With answerEverything(5) and answerOperation("visitPageStart", 0), a page
// start answers 0 and a page end 5, because an entry of 0 still counts as found.
std::int16_t RecordingPeripheral::note(const char* operation, const void* object, std::uint32_t key)
{
    visits_.push_back({operation, object, key});
    if (auto it = byObject_.find(object); it != byObject_.end())
        return it->second;
    if (auto it = byOperation_.find(operation); it != byOperation_.end())
        return it->second;
    return byDefault_;
}

std::int16_t RecordingPeripheral::noteAttribute(const char* operation, GAttribute* attribute)
{
    std::int16_t code = note(operation, attribute, attribute ? attribute->key() : 0);
    // A null attribute has been logged with key 0 and has no flag to reset. Otherwise the flag is
    // reset whatever code was chosen, a non-zero answer included.
    if (attribute && clearsChangedFlags_)
        attribute->setChanged(0);
    return code;
}

// Classes the fake cannot look into are recorded by address only.
#define DRVTEST_OPAQUE_VISIT(Operation, Type)                                                                \
    std::int16_t RecordingPeripheral::Operation(Type* object)                                                \
    {                                                                                                        \
        (void)GPeripheral::Operation(object);                                                                \
        return note(#Operation, object, 0);                                                                  \
    }

// The base result counts only when the chosen answer is 0: base 3 with answer 0 returns 3, base 3
// with answer 5 returns 5. Answering 0 therefore cannot hide a non-zero base result.
#define DRVTEST_COMMAND_VISIT(Operation, Type)                                                               \
    std::int16_t RecordingPeripheral::Operation(Type* object)                                                \
    {                                                                                                        \
        std::int16_t base = GPeripheral::Operation(object);                                                  \
        std::int16_t code = note(#Operation, object, object ? object->key() : 0);                            \
        return code != 0 ? code : base;                                                                      \
    }

// The base runs before noteAttribute, so it still sees the changed flag as the caller left it. Its
// result is dropped and only the chosen answer is returned.
#define DRVTEST_ATTRIBUTE_VISIT(Operation, Type)                                                             \
    std::int16_t RecordingPeripheral::Operation(Type* object)                                                \
    {                                                                                                        \
        (void)GPeripheral::Operation(object);                                                                \
        return noteAttribute(#Operation, object);                                                            \
    }

// The macros turn the method name into the logged string, so answerOperation needs exactly this
// spelling. Command and attribute visits use the object's members or base class and need its full
// definition, hence the includes above; an opaque visit only passes the pointer on, for which a
// declaration is enough.
DRVTEST_OPAQUE_VISIT(visitArcGraphic, GArcGraphic)
DRVTEST_OPAQUE_VISIT(visitChordGraphic, GChordGraphic)
DRVTEST_OPAQUE_VISIT(visitEllipseGraphic, GEllipseGraphic)
DRVTEST_OPAQUE_VISIT(visitEndScanLine, GEndScanLine)
DRVTEST_OPAQUE_VISIT(visitPathGraphic, GPathGraphic)
DRVTEST_OPAQUE_VISIT(visitPieGraphic, GPieGraphic)
DRVTEST_OPAQUE_VISIT(visitPolyBezierGraphic, GPolyBezierGraphic)
DRVTEST_OPAQUE_VISIT(visitPolyBezierToGraphic, GPolyBezierToGraphic)
DRVTEST_OPAQUE_VISIT(visitPolyLineGraphic, GPolyLineGraphic)
DRVTEST_OPAQUE_VISIT(visitPolyLineToGraphic, GPolyLineToGraphic)
DRVTEST_OPAQUE_VISIT(visitPolygonGraphic, GPolygonGraphic)
DRVTEST_OPAQUE_VISIT(visitRectangleGraphic, GRectangleGraphic)
DRVTEST_OPAQUE_VISIT(visitRasterGraphic, GRasterGraphic)
DRVTEST_OPAQUE_VISIT(visitRoundedRectangleGraphic, GRoundedRectangleGraphic)
DRVTEST_OPAQUE_VISIT(visitScanLineGraphic, GScanLineGraphic)
DRVTEST_OPAQUE_VISIT(visitStartScanLine, GStartScanLine)
DRVTEST_OPAQUE_VISIT(visitTextStringGraphic, GTextStringGraphic)
DRVTEST_OPAQUE_VISIT(visitDownloadFace, GDownloadFace)
DRVTEST_COMMAND_VISIT(visitDocumentStart, GDocumentStart)
DRVTEST_COMMAND_VISIT(visitDocumentEnd, GDocumentEnd)
DRVTEST_COMMAND_VISIT(visitManualDuplexFirstHalf, GManualDuplexFirstHalf)
DRVTEST_COMMAND_VISIT(visitPageStart, GPageStart)
DRVTEST_COMMAND_VISIT(visitPageEnd, GPageEnd)
DRVTEST_COMMAND_VISIT(visitJobAbort, GJobAbort)
DRVTEST_COMMAND_VISIT(visitErrorCommand, GErrorCommand)
DRVTEST_COMMAND_VISIT(visitPassThroughCommand, GPassThroughCommand)
DRVTEST_OPAQUE_VISIT(visitDownloadHeaderCommand, GDownloadHeaderCommand)
DRVTEST_OPAQUE_VISIT(visitTextGraphic, GTextGraphic)
DRVTEST_OPAQUE_VISIT(visitReserved, GObject)
DRVTEST_OPAQUE_VISIT(visitBrush, GBrush)
DRVTEST_OPAQUE_VISIT(visitCap, GCap)
DRVTEST_OPAQUE_VISIT(visitClipToPage, GClipToPage)
DRVTEST_OPAQUE_VISIT(visitClipToPath, GClipToPath)
DRVTEST_OPAQUE_VISIT(visitClipToRectangle, GClipToRectangle)
DRVTEST_OPAQUE_VISIT(visitClipToSingleRectangle, GClipToSingleRectangle)
DRVTEST_OPAQUE_VISIT(visitColorMap, GColorMap)
DRVTEST_OPAQUE_VISIT(visitDashedPen, GDashedPen)
DRVTEST_OPAQUE_VISIT(visitFillMode, GFillMode)
DRVTEST_OPAQUE_VISIT(visitHalftone, GHalftone)
DRVTEST_OPAQUE_VISIT(visitJoint, GJoint)
DRVTEST_OPAQUE_VISIT(visitMiterJoint, GMiterJoint)
DRVTEST_OPAQUE_VISIT(visitNoBrush, GNoBrush)
DRVTEST_OPAQUE_VISIT(visitNoPen, GNoPen)
DRVTEST_OPAQUE_VISIT(visitPen, GPen)
DRVTEST_OPAQUE_VISIT(visitRasterOperation, GRasterOperation)
DRVTEST_ATTRIBUTE_VISIT(visitValueAttribute, GValueAttribute)
DRVTEST_ATTRIBUTE_VISIT(visitStringAttribute, GStringAttribute)
DRVTEST_ATTRIBUTE_VISIT(visitEnumAttribute, GEnumAttribute)
DRVTEST_ATTRIBUTE_VISIT(visitRangeAttribute, GRangeAttribute)
DRVTEST_OPAQUE_VISIT(visitZephrin, GZephrin)
DRVTEST_OPAQUE_VISIT(visitPcl5e, GPcl5e)
DRVTEST_OPAQUE_VISIT(visitPostScript, GPostScript)
DRVTEST_OPAQUE_VISIT(visitPJL, GPJL)
DRVTEST_OPAQUE_VISIT(visitMedia, GMedia)
DRVTEST_OPAQUE_VISIT(visitTray, GTray)
DRVTEST_ATTRIBUTE_VISIT(visitTransformAttribute, GTransformAttribute)

} // namespace drvtest
