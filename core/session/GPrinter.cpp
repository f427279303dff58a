/*
 * Feeds a job's commands to a PJL stage and a printer-language back-end, and opens, checks and
 * closes the output channel around them. dispatch is the hub: it picks an order of steps by the
 * command's class, and a step may replace the command by a child's result or by a GErrorCommand.
 * The children are cached as raw pointers, so bindChildren has to run again when the children
 * change, which configurationChanged and install see to. A document start opens the channel and is
 * remembered for a restart in mid-job; a document end or an abort closes the channel and forgets
 * it.
 */
#include "GPrinter.h"

#include "GCommand.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GJobChannel.h"
#include "GManualDuplexFirstHalf.h"
#include "GOutputChannel.h"
#include "GPJL.h"
#include "GPageEnd.h"
#include "GPcl5e.h"
#include "GPostScript.h"
#include "GPrinterLanguage.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStateSharing.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GZephrin.h"

GOBJECT_DEFINE(GPrinter)

namespace {

// Replaces `command` by a GErrorCommand for a non-zero code.
void failWith(GCommandRef& command, std::int16_t code)
{
    // The cast keeps the bit pattern, so a code of -1 is reported as 65535. Code 0 leaves the
    // command as the step before made it.
    if (code != 0)
        command = GCommandRef(new GErrorCommand(static_cast<std::uint16_t>(code), command.get(), 0));
}

// The child's applyStateChanges (when the command carries a state) and
// process, whose result replaces the command. A missing child is skipped.
void passTo(GPeripheral* child, GCommandRef& command, bool hasState, std::uint32_t key)
{
    if (!child)
        return;
    // Changes are applied before process, so the child plays the command under its new state.
    if (hasState)
        child->applyStateChanges(key);
    // Whatever process returns takes the command's place, null included, so a later step has to
    // test the reference before it looks inside.
    command = GCommandRef(child->process(command.get()));
}

// The job's structure commands for the back-end. Through a route (filters
// before the back-end), what the filters return (a spooled page's
// GNoCommand, a reordered document) is theirs to play: the PJL stage after
// it still gets the command itself, as it does from a back-end alone,
// unless the route failed it.
void passToBackEnd(GPeripheral* language, GPeripheral* route, GCommandRef& command, bool hasState,
                   std::uint32_t key)
{
    if (!route) {
        passTo(language, command, hasState, key);
        return;
    }
    // A second reference is overwritten by the route's result, which leaves `command` as it was
    // for the PJL stage.
    GCommandRef routed(command);
    passTo(route, routed, hasState, key);
    if (routed && routed->isA() == GClassId::GErrorCommand)
        command = routed;
}

} // namespace

// ---- Construction ---------------------------------------------------------------

GPrinter::GPrinter() : GPeripheralComposite()
{
    // Inside a constructor this virtual call runs GPrinter's own version, even when a derived
    // class overrides it.
    configurationChanged(this);
}

GPrinter::GPrinter(const std::uint32_t& key) : GPeripheralComposite(key)
{
    configurationChanged(this);
}

GPrinter::GPrinter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                   const std::uint32_t& key)
    : GPeripheralComposite(name, defaultState, configuration, key, 0, 6, 2)
{
    configurationChanged(this);
}

// The two document-start references are not copied: the new printer begins with no job to restart
// and no start to detach a channel from.
GPrinter::GPrinter(const GPrinter& other)
    : GPeripheralComposite(other), modeWord_(other.modeWord_), pjl_(other.pjl_), language_(other.language_),
      route_(other.route_)
{
}

GPrinter& GPrinter::operator=(const GPrinter& other)
{
    // Without this test a self-assignment would give up the printer's own channel.
    if (this == &other)
        return *this;
    // The channel goes first, while the base part still describes this printer and not `other`.
    releaseChannel();
    GPeripheralComposite::operator=(other);
    modeWord_ = other.modeWord_;
    // The pointers are looked up again instead of copied, so they name children this printer holds
    // after the assignment.
    bindChildren();
    return *this;
}

GPrinter::~GPrinter()
{
    // Has to happen here, while documentStart_ and the base part are both still alive.
    releaseChannel();
    pjl_ = nullptr;
    language_ = nullptr;
    route_ = nullptr;
}

// The key lookup may find the back-end below a direct child. With the children PJL and a model
// peripheral that holds a filter and the language, language_ is the nested object, and the scan
// makes the model peripheral the route_. When the scan meets the language itself as a direct
// child, it stops.
void GPrinter::bindChildren()
{
    pjl_ = dynamic_cast<GPeripheral*>(findByKey(SettingKey::pjl));
    language_ = dynamic_cast<GPeripheral*>(findByKey(SettingKey::printerLanguage));
    route_ = nullptr;
    if (!language_)
        return;
    for (std::uint32_t i = 0; GPeripheral* child = childAt(i); ++i) {
        if (child == language_)
            return;
        if (child->findByKey(SettingKey::printerLanguage) == language_)
            route_ = child;
    }
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPrinter::binaryStoreSize() const
{
    // Two 32-bit words, the version and the mode word; this must change together with what
    // saveParts writes.
    return GPeripheralComposite::binaryStoreSize() + 8;
}

template <typename Out> void GPrinter::saveParts(Out& out) const
{
    GPeripheralComposite::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, modeWord_);
}

// Reads in the order saveParts writes: chain part, version word, mode word.
template <typename In> void GPrinter::restoreParts(In& in)
{
    releaseChannel();
    GPeripheralComposite::restoreGuts(in);
    // The restored chain may no longer hold the children these pointed at. Clearing them before
    // the version test means a refused version leaves null pointers, not stale ones.
    pjl_ = nullptr;
    language_ = nullptr;
    route_ = nullptr;
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // A failed read keeps the mode word the printer had.
    std::int32_t mode = 0;
    if (gstored::get(in, mode))
        modeWord_ = mode;
    bindChildren();
}

GSTORED_FORM_DEFINE(GPrinter)

int GPrinter::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GPeripheral::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPrinter*>(other);
    return o && o->modeWord_ == modeWord_ ? 1 : 0;
}

// ---- Children ------------------------------------------------------------------------

void GPrinter::append(GObject* object)
{
    // The name enters the language's state before the child joins, so it is already there when the
    // states are merged. A language without a state joins without a name.
    if (auto* language = dynamic_cast<GPeripheral*>(object);
        language && language->isKindOf(GClassId::GPrinterLanguage))
        if (GState* state = language->state())
            state->append(new GStringAttribute(language->name(), SettingKey::languageName));
    GPeripheralComposite::append(object);
}

void GPrinter::forgetLanguageName(GObject* child)
{
    // The cast turns a failed lookup's null into null again, so the remove methods can pass on
    // what they found untested.
    auto* language = dynamic_cast<GPeripheral*>(child);
    if (!language || !language->isKindOf(GClassId::GPrinterLanguage))
        return;
    // The counted pointer takes the removed member and lets go of it as the statement ends.
    if (GState* state = language->state())
        GCountedPtr gone(state->removeByKey(SettingKey::languageName));
}

GObject* GPrinter::remove(const GObject* object)
{
    // The name goes before the child: the states are merged again as it leaves.
    if (dynamic_cast<const GPeripheral*>(object))
        forgetLanguageName(find(object));
    return GPeripheralComposite::remove(object);
}

GObject* GPrinter::removeByKey(const std::uint32_t& key)
{
    // Looked up before the removal, since afterwards the key would no longer lead to the child.
    forgetLanguageName(findByKey(key));
    return GPeripheralComposite::removeByKey(key);
}

GObject* GPrinter::removeByClassId(const RWClassID& id)
{
    forgetLanguageName(findByClassId(id));
    return GPeripheralComposite::removeByClassId(id);
}

std::int32_t GPrinter::modeIsOne() const
{
    return modeWord_ == 1 ? 1 : 0;
}

// ---- Peripheral ----------------------------------------------------------------------

GCommand* GPrinter::process(GCommand* command)
{
    return GPeripheral::process(command);
}

void GPrinter::mergeState(GAttribute* state)
{
    if (state && state->key() == SettingKey::graphicState)
        return;
    GPeripheralComposite::mergeState(state);
}

void GPrinter::applyStateChanges(const std::uint32_t&) {}

// The argument is ignored: whichever peripheral changed, the view, the bindings and the shared
// states are all redone.
void GPrinter::configurationChanged(GPeripheral*)
{
    rebuildConfigurationView();
    bindChildren();
    GStateSharing::shareMergedStates(*this);
}

GCommandRef GPrinter::dispatch(GCommandRef& command)
{
    // The steps below overwrite `command`, while the switch and the visits still need the command
    // that came in. The caller must therefore hold a reference of its own until dispatch returns.
    GCommand* original = command.get();
    if (!original)
        return command;
    auto* commandState = kindCast<GAttribute>(original->state(), GClassId::GAttribute);
    const bool hasState = commandState != nullptr;
    const std::uint32_t key = hasState ? commandState->key() : 0;
    // The ends of pages and documents reach the language (or its route)
    // and PJL with their state.
    const auto passEndWithState = [&] {
        // An end without an attribute state skips both children, and the printer's own visit alone
        // follows. The back-end comes before PJL here, the reverse of a document start, so the PJL
        // stage encloses the language's output.
        if (hasState) {
            passToBackEnd(language_, route_, command, true, key);
            passTo(pjl_, command, true, key);
        }
    };
    // After a document's end or an abort the next job may start, and the
    // add-ons a job loaded go.
    const auto endJob = [this] {
        // From here on panelMessageAt finds no start and does nothing until the next document
        // start.
        jobStart_.release();
        if (language_)
            language_->unloadAddOns();
        if (pjl_)
            pjl_->unloadAddOns();
    };

    switch (original->isA()) {
    case GClassId::GDocumentStart:
        if (pjl_)
            pjl_->loadAddOns();
        if (language_)
            language_->loadAddOns();
        // A failed open does not leave the case: with code 601 the children are handed a
        // GErrorCommand holding 601 in place of the start.
        failWith(command, visitDocumentStart(static_cast<GDocumentStart*>(original)));
        // Taken from `original`, because `command` may already be an error.
        jobStart_ = GCommandRef(original);
        // The header tells the printer what the route will make of the sheets.
        if (auto* pjl = dynamic_cast<GPJL*>(pjl_)) {
            pjl->setSheetRoute(route_ ? route_ : language_);
            passTo(pjl_, command, hasState, key);
            // The route is lent for this one call; a later install could replace the peripheral it
            // points at.
            pjl->setSheetRoute(nullptr);
        } else {
            passTo(pjl_, command, hasState, key);
        }
        passToBackEnd(language_, route_, command, hasState, key);
        break;
    case GClassId::GManualDuplexFirstHalf:
        if (!language_)
            break;
        if (route_)
            passTo(route_, command, false, 0);
        else
            failWith(command, original->accept(language_));
        // Runs after the back-end has taken the first half, as it ends the language's job.
        panelMessageAt(static_cast<GManualDuplexFirstHalf*>(original), command);
        break;
    case GClassId::GDocumentEnd:
        // The children go first: the visit closes an owned channel, and their closing output would
        // come too late for it.
        passEndWithState();
        failWith(command, visitDocumentEnd(static_cast<GDocumentEnd*>(original)));
        endJob();
        break;
    case GClassId::GJobAbort:
        // An abort's state is not applied, even when it carries one; the channel is again dealt
        // with after the children.
        passToBackEnd(language_, route_, command, false, 0);
        passTo(pjl_, command, false, 0);
        failWith(command, visitJobAbort(static_cast<GJobAbort*>(original)));
        endJob();
        break;
    case GClassId::GPageEnd:
        // The status is read after the children have had the page end, so it reflects what they
        // wrote for it.
        passEndWithState();
        failWith(command, visitPageEnd(static_cast<GPageEnd*>(original)));
        break;
    default:
        if (!language_)
            break;
        if (route_) {
            // The route merges the command's state on its way down.
            passTo(route_, command, false, 0);
            break;
        }
        // The language keeps sub-states of its own: the command's state is
        // merged there too, or a pen or brush would never reach it.
        if (hasState) {
            language_->mergeState(commandState);
            language_->applyStateChanges(key);
        }
        // On this direct path the command survives unless accept gives a non-zero code, whereas a
        // route's result replaces it.
        failWith(command, original->accept(language_));
        break;
    }
    return command;
}

void GPrinter::panelMessageAt(GManualDuplexFirstHalf* firstHalf, GCommandRef& result)
{
    auto* pjl = dynamic_cast<GPJL*>(pjl_);
    auto* start = dynamic_cast<GDocumentStart*>(jobStart_.get());
    if (!pjl || !start || (result && result->isA() == GClassId::GErrorCommand) ||
        !pjl->writesPanelMessage(firstHalf))
        return;
    // PJL can only speak between two jobs of the language: its job ends
    // before the message and a new one starts after it, for the second half.
    GCommandRef languageEnd(new GDocumentEnd());
    // The extra end and start go to the language itself, past any route, so the filters see one
    // unbroken document.
    passTo(language_, languageEnd, false, 0);
    GCommandRef message(firstHalf);
    passTo(pjl_, message, false, 0);
    GCommandRef languageStart(start);
    passTo(language_, languageStart, false, 0);
    // The three steps have all been played by now. The first failure in play order wins: if the
    // message and the restart both fail, the message's error is reported.
    for (GCommandRef* step : {&languageEnd, &message, &languageStart}) {
        if (*step && (*step)->isA() == GClassId::GErrorCommand) {
            result = *step;
            return;
        }
    }
}

void GPrinter::releaseChannel()
{
    GJobChannel::release(*this, documentStart_);
}

std::int16_t GPrinter::visitDocumentStart(GDocumentStart* command)
{
    // Drops a channel still owned from an earlier start that never saw its end.
    releaseChannel();
    const std::int16_t code = GJobChannel::openFor(*this, command);
    // Remembered before the code is tested, so that a start that failed with an owned channel can
    // still be detached from it. A channel that is not owned is not tracked.
    if (ownsOutputChannel())
        documentStart_ = GCommandRef(command);
    if (code != 0)
        return code;
    setInDocument();
    return 0;
}

std::int16_t GPrinter::visitDocumentEnd(GDocumentEnd*)
{
    setIdle();
    std::int16_t code = 0;
    // A channel owned elsewhere is left running and gives 0. The code is fetched before
    // releaseChannel, which deletes the channel.
    if (GOutputChannel* channel = outputChannel(); channel && ownsOutputChannel())
        code = static_cast<std::int16_t>(channel->endJob());
    releaseChannel();
    return code;
}

std::int16_t GPrinter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf*)
{
    return 0;
}

std::int16_t GPrinter::visitPageEnd(GPageEnd*)
{
    GOutputChannel* channel = outputChannel();
    // Unlike the document end, this also asks a channel the printer does not own.
    return channel ? static_cast<std::int16_t>(channel->status()) : noChannel;
}

std::int16_t GPrinter::visitJobAbort(GJobAbort*)
{
    setIdle();
    std::int16_t code = 0;
    if (GOutputChannel* channel = outputChannel(); channel && ownsOutputChannel())
        code = static_cast<std::int16_t>(channel->abort());
    releaseChannel();
    return code;
}

std::int16_t GPrinter::install(GPeripheral* copy, std::uint32_t key)
{
    if (!copy)
        return 0;
    // The source may have carried another key; bindChildren finds the copy by this one.
    copy->setKey(key);
    // The printer's own state may hold a member under the same key, and it goes along with the
    // child.
    if (GState* state = GPeripheral::state())
        GCountedPtr gone(state->removeByKey(key));
    GCountedPtr old(removeByKey(key));
    // Lets go of the old child before the copy joins, not at the end of the method.
    old = GCountedPtr();
    GPeripheral::setState(GPeripheral::state());
    append(copy);
    // Until this runs, language_ or pjl_ may still point at the child just removed.
    configurationChanged(this);
    return 0;
}

std::int16_t GPrinter::visitZephrin(GZephrin* language)
{
    return language ? install(new GZephrin(*language), SettingKey::printerLanguage) : 0;
}

std::int16_t GPrinter::visitPcl5e(GPcl5e* language)
{
    return language ? install(new GPcl5e(*language), SettingKey::printerLanguage) : 0;
}

std::int16_t GPrinter::visitPostScript(GPostScript* language)
{
    return language ? install(new GPostScript(*language), SettingKey::printerLanguage) : 0;
}

std::int16_t GPrinter::visitPJL(GPJL* pjl)
{
    return pjl ? install(new GPJL(*pjl), SettingKey::pjl) : 0;
}
