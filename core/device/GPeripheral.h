#pragma once
// The abstract stage a print job passes through: the peripheral chain, the
// add-on proxy, the printer and its language, the PJL stage, the page
// filters and the printer-language back-ends are all peripherals.
//
// A peripheral receives journal commands one at a time through process. It
// keeps the state the commands carry (graphic, page and document sub-states
// inside its current state), passes the state members that changed to
// itself, and handles each command and attribute in the visit operation
// reserved for its class. That is double dispatch: a command's or an
// attribute's accept calls exactly one visit operation with itself, and the
// peripheral's override of it does the work. The base answers 0 (success)
// to every visit.
//
// Results: every visit and accept returns a 16-bit code, 0 for success and
// anything else an error code. A non-zero visit result never stops the
// job by itself: the command is replaced in the stream by a GErrorCommand
// carrying the code and the failed command, and chains stop at it. A
// command that fails inside a composite makes the composite's result a
// GErrorCommand with that code too, so a failed page never looks printed.
//
// A peripheral is itself an attribute: it carries a key naming its role in
// a chain and is stored and restored through the class factory, so whole
// chains are stored configuration. GPeripheral itself is abstract and never
// registered.
//
// Peripherals are used by one thread at a time.
//
// Stored form (version 1): the GAttribute part; u32 version; the default
// state, the state and the configuration, each as its counted holder's
// record (the target as one polymorphic record inside); the observer list:
// u8 ':' (0x3A), u32 count, then for each observer a reference record to
// the observer when it is stored by the same operation, else the null
// record (an observer is a link, never an owner, so it is never stored as
// an object of its own); the name (u32 length and bytes); u32 add-on list
// key; i32 proxy kind; i32 proxy mode. The job in progress (channel, job
// mode, sub-states) is not stored.

#include "GAttribute.h"
#include "GCommandRef.h"
#include "GCountedPtr.h"
#include "GScaleFactors.h"
#include "GSettingKeys.h"
#include "RWCString.h"

#include <cstdint>
#include <optional>
#include <vector>

class GAttributeComposite;
class GCommand;
class GConfiguration;
class GObjectIterator;
class GOutputChannel;
class GRenderSession;
class GState;
class GArcGraphic;
class GBrush;
class GCap;
class GChordGraphic;
class GClipToPage;
class GClipToPath;
class GClipToRectangle;
class GClipToSingleRectangle;
class GColorMap;
class GDashedPen;
class GDocumentEnd;
class GDocumentStart;
class GDownloadFace;
class GDownloadHeaderCommand;
class GEllipseGraphic;
class GEndScanLine;
class GEnumAttribute;
class GErrorCommand;
class GFillMode;
class GHalftone;
class GJobAbort;
class GJoint;
class GManualDuplexFirstHalf;
class GMedia;
class GMiterJoint;
class GNoBrush;
class GNoPen;
class GPJL;
class GPageEnd;
class GPageStart;
class GPassThroughCommand;
class GPathGraphic;
class GPcl5e;
class GPen;
class GPieGraphic;
class GPolyBezierGraphic;
class GPolyBezierToGraphic;
class GPolyLineGraphic;
class GPolyLineToGraphic;
class GPolygonGraphic;
class GPostScript;
class GRangeAttribute;
class GRasterGraphic;
class GRasterOperation;
class GRectangleGraphic;
class GRoundedRectangleGraphic;
class GScanLineGraphic;
class GStartScanLine;
class GStringAttribute;
class GTextGraphic;
class GTextStringGraphic;
class GTransformAttribute;
class GTray;
class GValueAttribute;
class GZephrin;

class GPeripheral : public GAttribute {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GPeripheral; }

    /// Job modes.
    enum : std::int32_t { idle = 0, inDocument = 1, inPage = 2 };

    /// Whether a peripheral deletes the channel it holds.
    enum class ChannelOwnership : std::uint8_t { borrowed, owned };

    /// Key 0 (or the given key), changed flag 1, empty name, no channel, no
    /// observers, job mode idle, add-on list key 64, proxy kind 6, proxy
    /// mode 2, active; state and default state new empty GStates with key
    /// 243, configuration a new empty GConfiguration with key 198.
    GPeripheral();
    explicit GPeripheral(const std::uint32_t& key);
    /// The fields as above with the given values, then in this order:
    /// setConfiguration (a new empty one for null), setDefaultState (a new
    /// empty one for null), setState with a new empty GState, and reset.
    /// The peripheral adopts the state and configuration it is given.
    GPeripheral(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                std::int32_t proxyMode);
    /// Copies the GAttribute part, the name, the add-on list key, proxy kind
    /// and mode and the active flag, and shares the state, default state and
    /// configuration. No channel, no sub-states, job mode idle, and no
    /// observers: the peripherals that observe `other` do not know the copy,
    /// so it must not notify them (its own parents register themselves).
    GPeripheral(const GPeripheral& other);
    /// Deletes an owned channel and releases the three states.
    ~GPeripheral() override;

    // ---- Collectable protocol ---------------------------------------------------

    /// The GAttribute part + 4 + the three holders' record sizes + 5 + 6 per
    /// observer + the name's stored size + 12: exactly the bytes saveGuts
    /// writes in the binary form.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GAttribute part and
    /// leaves the rest as it was. A stored state or default state that is
    /// missing becomes a new empty GState (key 243); a stored configuration
    /// may be missing. Afterwards the sub-states are cleared and the job
    /// mode is idle. Damaged input (a holder of another class than expected,
    /// a broken observer list) fails the source as a short read does, and
    /// nothing is thrown; the record restore then drops the peripheral.
    /// A stored observer link that would close a cycle (the observer, through
    /// its own observers, already reaches this peripheral) is dropped.
    GSTORED_FORM
    /// 1 for 760, 753 and 751.
    int isKindOf(RWClassID id) const override;
    /// The keys equal, and the name, job mode, add-on list key, proxy kind and
    /// mode, active flag and observers (same peripherals, same order) agree,
    /// and each of default state, state and configuration is null on both
    /// sides or equal on both sides.
    int equalTo(const GObject* other) const override;
    /// copy() holding deep copies of the state, default state and
    /// configuration (each unshared), with no sub-states. Owned by the caller.
    GObject* deepCopy() const override;
    /// Also clears the serials of the objects held beside the children.
    void clearEmbeddedSerials() override;

    // ---- Attribute ----------------------------------------------------------------

    /// Hands every member of the current state to `peripheral` (the member's
    /// accept), keeping the last non-zero result, then clears this
    /// peripheral's changed flag. A null peripheral gives 0.
    std::int16_t accept(GPeripheral* peripheral) override;

    // ---- Playing commands -------------------------------------------------------

    /// Plays one command and returns the command that comes out. Hold
    /// `command` in a GCommandRef across the call, and hold the result in one
    /// too: a command that comes out new is handed over without references,
    /// and a replaced command without another holder is deleted.
    ///   - Null, or an inactive peripheral: `command` is returned unchanged.
    ///   - A composite is played through processComposite first.
    ///   - A leaf other than GNoCommand and GErrorCommand: its state (if any)
    ///     is merged (mergeState), the changed members of that sub-state are
    ///     passed on (applyStateChanges), and the command is dispatched.
    virtual GCommand* process(GCommand* command);
    /// Stamps key 243 into `state` and adopts it as the default state (a
    /// new empty GState for null).
    virtual void setDefaultState(GState* state);
    /// Stamps key 243 into `state`, adopts it as the current state (a new
    /// empty GState for null) and forgets the sub-states. Always 0.
    virtual std::int32_t setState(GState* state);
    /// Adopts `configuration` (null allowed), then configurationChanged(this).
    virtual void setConfiguration(GConfiguration* configuration);
    /// Put a new empty object (key 243, or 198 for the configuration) in the
    /// slot and hand the old one to the caller: the object itself when this
    /// peripheral held its last reference, else a copy (the shared object
    /// stays with its other holders). takeState also forgets the sub-states;
    /// takeConfiguration then calls configurationChanged(this).
    virtual GState* takeDefaultState();
    virtual GState* takeState();
    virtual GConfiguration* takeConfiguration();
    /// Activates, replaces the current state by a deep copy of the default
    /// state, forgets the sub-states, calls configurationChanged(this) and
    /// deletes an owned channel (holding none afterwards).
    virtual void reset();
    virtual void setName(RWCString name);
    /// Calls the command's accept with this peripheral. A non-zero result
    /// puts a new GErrorCommand (that code, the failed command, key 0) in
    /// `command`'s place. Returns the (possibly replaced) command.
    virtual GCommandRef dispatch(GCommandRef& command);
    /// Plays the children of a composite command in order, while the
    /// peripheral stays active; a child that comes out as another or an
    /// unequal command, or as a modified GCommandComposite, is put back in
    /// its place (written back into the file for a disk-backed composite).
    /// The first child that comes out as a GErrorCommand ends the loop: the
    /// child stays as it was, later children are not played, and the result
    /// is a new GErrorCommand with that code and the composite as failed
    /// command. Otherwise the composite is returned.
    virtual GCommandRef processComposite(GCommandRef& command);
    /// True when a leaf command of class `id` would leave this peripheral,
    /// as things stand, exactly as it came, changing nothing here: a walk
    /// over a disk-backed composite then passes such a child without
    /// reading it back. Default: false.
    virtual bool passesUnread(RWClassID id) const;
    /// The same for a stored composite of class `id` at `at`, whose record
    /// tells which classes it may hold (GObjectIterator::currentMayHold).
    /// Default: false.
    virtual bool passesUnreadComposite(RWClassID id, const GObjectIterator& at) const;
    /// Merges `state` (null ignored) into the sub-state of its key
    /// (stateFor); appends it to the current state when there is none.
    virtual void mergeState(GAttribute* state);
    /// Passes the changed members of the sub-state of `key` to this
    /// peripheral (each member's accept), in member order; their changed
    /// flags stay as they are (the visit clears what it has sent). For the
    /// graphic state (244) a changed GTransformAttribute goes first: it is
    /// passed on, every member is marked changed, and the transform's flag is
    /// cleared, so a new transform re-sends every graphic attribute.
    virtual void applyStateChanges(const std::uint32_t& key);
    /// Appends `observer` (not owned; duplicates allowed). Parents register
    /// here to hear of configuration changes.
    virtual void addObserver(GPeripheral* observer);
    /// Removes the first occurrence of `observer`; nothing when absent.
    virtual void removeObserver(GPeripheral* observer);
    /// `changed` (a peripheral whose configuration changed) is reported to
    /// every observer in list order (configurationChanged(this)). A report
    /// that reaches this peripheral again while it is still telling its
    /// observers (observers that observe each other) is not passed on, so a
    /// cycle of observers ends instead of recursing without end.
    virtual void configurationChanged(GPeripheral* changed);
    /// For 244, 256 and 246 the graphic, page or document sub-state: the
    /// remembered one, else the current state's member with that key, else a
    /// new empty GState with that key appended to the current state; the
    /// result is remembered. Any other key gives the current state itself.
    /// Owned by the current state.
    virtual GAttribute* stateFor(const std::uint32_t& key);
    /// Job mode inDocument, inPage, idle.
    virtual void setInDocument();
    virtual void setInPage();
    virtual void setIdle();
    /// The held objects, owned by their counted holders (no reference taken).
    virtual GState* state() const;
    virtual GState* defaultState() const;
    virtual GConfiguration* configuration() const;
    /// A copy of the name.
    virtual RWCString name() const;
    virtual int isInDocument() const;
    virtual int isInPage() const;
    /// 0: the base cannot say how it scales pages.
    virtual int canReportPageScale() const;
    /// The request kinds `word` of pageScale carries: the render session
    /// asks with pageScaleAsked; a filter that has answered for the page
    /// sets pageScaleAnswered, and the layout filters after it answer (0, 0).
    enum : std::uint32_t { pageScaleAsked = 0, pageScaleAnswered = 3 };
    /// The scale this peripheral applies to a page; the base answers (0, 0).
    virtual GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                                    std::uint32_t pageNumber, std::uint32_t* word);
    /// What the peripheral does to a job, as bits; every concrete class says.
    virtual std::uint32_t effectFlags() const = 0;
    /// The two-sided setting (253) the sheets of a document with these
    /// settings carry after this peripheral, given the value that reaches it
    /// (empty: none). Asked before the document starts, so that the job
    /// header can say what the body will do; the base passes it on.
    virtual std::optional<std::int16_t> sheetDuplex(GAttributeComposite* documentSettings, GRenderSession* session,
                                                   std::optional<std::int16_t> duplex);

    // ---- Visit operations ---------------------------------------------------
    // Each is called by the accept of the class it names (and of the classes
    // noted beside it), with that object; the object stays its holder's. The
    // base returns 0; the document, page and abort visits also keep the job
    // mode.

    virtual std::int16_t visitArcGraphic(GArcGraphic* graphic);
    virtual std::int16_t visitChordGraphic(GChordGraphic* graphic);
    virtual std::int16_t visitEllipseGraphic(GEllipseGraphic* graphic);
    virtual std::int16_t visitEndScanLine(GEndScanLine* command);
    /// The whole path in one call.
    virtual std::int16_t visitPathGraphic(GPathGraphic* path);
    virtual std::int16_t visitPieGraphic(GPieGraphic* graphic);
    virtual std::int16_t visitPolyBezierGraphic(GPolyBezierGraphic* graphic);
    virtual std::int16_t visitPolyBezierToGraphic(GPolyBezierToGraphic* graphic);
    virtual std::int16_t visitPolyLineGraphic(GPolyLineGraphic* graphic);
    virtual std::int16_t visitPolyLineToGraphic(GPolyLineToGraphic* graphic);
    virtual std::int16_t visitPolygonGraphic(GPolygonGraphic* graphic);
    virtual std::int16_t visitRectangleGraphic(GRectangleGraphic* graphic);
    /// Also called for pre-scaled raster graphics.
    virtual std::int16_t visitRasterGraphic(GRasterGraphic* graphic);
    virtual std::int16_t visitRoundedRectangleGraphic(GRoundedRectangleGraphic* graphic);
    virtual std::int16_t visitScanLineGraphic(GScanLineGraphic* graphic);
    virtual std::int16_t visitStartScanLine(GStartScanLine* command);
    virtual std::int16_t visitTextStringGraphic(GTextStringGraphic* graphic);
    virtual std::int16_t visitDownloadFace(GDownloadFace* command);
    /// Job mode inDocument; 0.
    virtual std::int16_t visitDocumentStart(GDocumentStart* command);
    /// Job mode idle; 0.
    virtual std::int16_t visitDocumentEnd(GDocumentEnd* command);
    virtual std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command);
    /// Job mode inPage; 0.
    virtual std::int16_t visitPageStart(GPageStart* command);
    /// Job mode inDocument; 0.
    virtual std::int16_t visitPageEnd(GPageEnd* command);
    /// Job mode idle. When the peripheral owns its channel, the channel's
    /// abort result (the channel is kept); else 0.
    virtual std::int16_t visitJobAbort(GJobAbort* command);
    virtual std::int16_t visitErrorCommand(GErrorCommand* command);
    virtual std::int16_t visitPassThroughCommand(GPassThroughCommand* command);
    virtual std::int16_t visitDownloadHeaderCommand(GDownloadHeaderCommand* command);
    virtual std::int16_t visitTextGraphic(GTextGraphic* graphic);
    /// Called by no class.
    virtual std::int16_t visitReserved(GObject* object);
    virtual std::int16_t visitBrush(GBrush* brush);
    virtual std::int16_t visitCap(GCap* cap);
    virtual std::int16_t visitClipToPage(GClipToPage* clip);
    virtual std::int16_t visitClipToPath(GClipToPath* clip);
    virtual std::int16_t visitClipToRectangle(GClipToRectangle* clip);
    virtual std::int16_t visitClipToSingleRectangle(GClipToSingleRectangle* clip);
    virtual std::int16_t visitColorMap(GColorMap* colorMap);
    virtual std::int16_t visitDashedPen(GDashedPen* pen);
    virtual std::int16_t visitFillMode(GFillMode* fillMode);
    virtual std::int16_t visitHalftone(GHalftone* halftone);
    virtual std::int16_t visitJoint(GJoint* joint);
    virtual std::int16_t visitMiterJoint(GMiterJoint* joint);
    virtual std::int16_t visitNoBrush(GNoBrush* brush);
    virtual std::int16_t visitNoPen(GNoPen* pen);
    virtual std::int16_t visitPen(GPen* pen);
    virtual std::int16_t visitRasterOperation(GRasterOperation* rop);
    virtual std::int16_t visitValueAttribute(GValueAttribute* attribute);
    virtual std::int16_t visitStringAttribute(GStringAttribute* attribute);
    /// Also called for media pools: an enumeration arrives as a whole.
    virtual std::int16_t visitEnumAttribute(GEnumAttribute* attribute);
    virtual std::int16_t visitRangeAttribute(GRangeAttribute* attribute);
    /// The printer-language back-ends, handed over as attributes.
    virtual std::int16_t visitZephrin(GZephrin* language);
    virtual std::int16_t visitPcl5e(GPcl5e* language);
    virtual std::int16_t visitPostScript(GPostScript* language);
    /// Reached only through its exported forwarder; GPJL has no accept of its own.
    virtual std::int16_t visitPJL(GPJL* pjl);
    virtual std::int16_t visitMedia(GMedia* media);
    virtual std::int16_t visitTray(GTray* tray);
    virtual std::int16_t visitTransformAttribute(GTransformAttribute* transform);

    // ---- Exported visit entries ----------------------------------------------
    // Non-virtual: each hands its object to the visit operation of its class
    // on this peripheral and returns that operation's answer (overrides
    // included). Hosts outside the core use them; nothing in the core calls
    // them. The object stays its holder's.

    std::int16_t visit(GArcGraphic* object);
    std::int16_t visit(GChordGraphic* object);
    std::int16_t visit(GEllipseGraphic* object);
    std::int16_t visit(GEndScanLine* object);
    std::int16_t visit(GPathGraphic* object);
    std::int16_t visit(GPieGraphic* object);
    std::int16_t visit(GPolyBezierGraphic* object);
    std::int16_t visit(GPolyBezierToGraphic* object);
    std::int16_t visit(GPolyLineGraphic* object);
    std::int16_t visit(GPolyLineToGraphic* object);
    std::int16_t visit(GPolygonGraphic* object);
    std::int16_t visit(GRectangleGraphic* object);
    std::int16_t visit(GRasterGraphic* object);
    std::int16_t visit(GRoundedRectangleGraphic* object);
    std::int16_t visit(GScanLineGraphic* object);
    std::int16_t visit(GStartScanLine* object);
    std::int16_t visit(GTextStringGraphic* object);
    std::int16_t visit(GDownloadFace* object);
    std::int16_t visit(GDocumentStart* object);
    std::int16_t visit(GDocumentEnd* object);
    std::int16_t visit(GManualDuplexFirstHalf* object);
    std::int16_t visit(GPageStart* object);
    std::int16_t visit(GPageEnd* object);
    std::int16_t visit(GJobAbort* object);
    std::int16_t visit(GErrorCommand* object);
    std::int16_t visit(GPassThroughCommand* object);
    std::int16_t visit(GDownloadHeaderCommand* object);
    std::int16_t visit(GTextGraphic* object);
    /// The entry of visitReserved, which no class calls.
    std::int16_t reservedVisit(GObject* object);
    std::int16_t visit(GBrush* object);
    std::int16_t visit(GCap* object);
    std::int16_t visit(GClipToPage* object);
    std::int16_t visit(GClipToPath* object);
    std::int16_t visit(GClipToRectangle* object);
    std::int16_t visit(GClipToSingleRectangle* object);
    std::int16_t visit(GColorMap* object);
    std::int16_t visit(GDashedPen* object);
    std::int16_t visit(GFillMode* object);
    std::int16_t visit(GHalftone* object);
    std::int16_t visit(GJoint* object);
    std::int16_t visit(GMiterJoint* object);
    std::int16_t visit(GNoBrush* object);
    std::int16_t visit(GNoPen* object);
    std::int16_t visit(GPen* object);
    std::int16_t visit(GRasterOperation* object);
    std::int16_t visit(GValueAttribute* object);
    std::int16_t visit(GStringAttribute* object);
    std::int16_t visit(GEnumAttribute* object);
    std::int16_t visit(GRangeAttribute* object);
    std::int16_t visit(GZephrin* object);
    std::int16_t visit(GPcl5e* object);
    std::int16_t visit(GPostScript* object);
    std::int16_t visit(GPJL* object);
    std::int16_t visit(GMedia* object);
    std::int16_t visit(GTray* object);
    std::int16_t visit(GTransformAttribute* object);

    // ---- Non-virtual operations ---------------------------------------------------

    int isActive() const noexcept { return active_ != 0 ? 1 : 0; }
    void activate() noexcept { active_ = 1; }
    /// An inactive peripheral lets every command through unchanged.
    void deactivate() noexcept { active_ = 0; }
    std::int32_t jobMode() const noexcept { return jobMode_; }

    std::uint32_t addOnListKey() const noexcept { return addOnListKey_; }
    void setAddOnListKey(std::uint32_t key) noexcept { addOnListKey_ = key; }
    std::int32_t proxyKind() const noexcept { return proxyKind_; }
    void setProxyKind(std::int32_t kind) noexcept { proxyKind_ = kind; }
    std::int32_t proxyMode() const noexcept { return proxyMode_; }
    void setProxyMode(std::int32_t mode) noexcept { proxyMode_ = mode; }
    /// Add-ons of a chain (see GPeripheralComposite); nothing for a
    /// peripheral that is no chain.
    void loadAddOns();
    void unloadAddOns();

    /// The observers in order (not owned).
    const std::vector<GPeripheral*>& observers() const noexcept { return observers_; }

    /// The output channel the peripheral holds, or null.
    GOutputChannel* outputChannel() const noexcept { return channel_; }
    /// 1 when the peripheral ends and deletes the channel it holds.
    std::int32_t ownsOutputChannel() const noexcept { return ownsChannel_; }
    /// Holds `channel` (null allowed); an owned channel held before is
    /// deleted unless it is `channel` itself.
    void setOutputChannel(GOutputChannel* channel, ChannelOwnership ownership);
    /// Deletes an owned channel; holds none afterwards.
    void dropOutputChannel() noexcept;

    /// Words nothing in the system reads; 0 after every constructor, never
    /// compared, copied or stored.
    void incrementCount() noexcept { ++count_; }
    void clearCount() noexcept { count_ = 0; }
    void setMark() noexcept { mark_ = 1; }
    void clearMark() noexcept { mark_ = 0; }

protected:
    /// Nothing when `other` is equal. Otherwise copies what the copy
    /// constructor copies and shares the three states, keeps this
    /// peripheral's own observers, deletes an owned channel and holds none,
    /// forgets the sub-states and sets the job mode to idle.
    GPeripheral& operator=(const GPeripheral& other);
    /// processComposite's walk. `lastPlayer`: nothing after this
    /// peripheral reads what it returns (the back-end), so a page marked
    /// GCommandCompositeOnDisk::playedOnce gets no write-back.
    GCommandRef playComposite(GCommandRef& command, bool lastPlayer);

private:
    template <typename In> void restoreObservers(In& in);
    /// True when `this` can be reached from `from` through observer links.
    bool reachableFrom(const GPeripheral* from) const;
    void forgetSubStates() noexcept;
    GCountedPtr* subStateSlot(std::uint32_t key) noexcept;

    RWCString name_;
    GOutputChannel* channel_ = nullptr;
    std::int32_t ownsChannel_ = 0;
    std::vector<GPeripheral*> observers_;
    // Caches of the current state's sub-states. Counted, so that a member
    // replaced in the current state never leaves a dangling cache.
    GCountedPtr graphicState_;
    GCountedPtr pageState_;
    GCountedPtr documentState_;
    std::int32_t jobMode_ = idle;
    std::uint32_t addOnListKey_ = 64;
    std::int32_t proxyKind_ = 6;
    std::int32_t proxyMode_ = 2;
    GCountedPtr state_;
    GCountedPtr defaultState_;
    GCountedPtr configuration_;
    std::int32_t active_ = 1;
    // Set while configurationChanged tells the observers; never copied or stored.
    bool notifying_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t mark_ = 0;
};

/// Advances `iterator` (over a disk-backed command composite, or any other)
/// one element at a time until it has stepped past the first element equal
/// to `command` (equalTo): the iterator then stands on that element, and
/// its next step goes to the one after it. Without such an element the
/// iterator runs to its end. Stored elements are compared as read back
/// (current), others as held (key).
void skipPastCommand(GObjectIterator& iterator, const GCommand* command);
