/*
 * Keeps a DEVMODE in one flat byte buffer and moves settings between its two halves: the public
 * fields that applications read and write, and a private area holding a compressed, serialized
 * settings tree. copyFrom merges a foreign DEVMODE field by field and takes its private settings
 * when the headers agree. storeSettings writes a tree into the public fields and then packs it;
 * restoreSettings unpacks it and lays the public fields over it. A public field counts when its
 * bit in dmFields is on, so value and bit have to be kept in step. GNT40DevMode adds the spooler's
 * form names and the adoption of the DEVMODE stored with the printer.
 */
#include "GDevMode.h"

#include "GAttributeComposite.h"
#include "GCapabilities.h"
#include "GChildWalk.h"
#include "GClassIds.h"
#include "GConfiguration.h"
#include "GDriverInstance.h"
#include "GFormToTrayDatabase.h"
#include "GInputStreamHolder.h"
#include "GKeptTrees.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GOutputStreamHolder.h"
#include "GPaperSizeCode.h"
#include "GPeripheral.h"
#include "GPrinterUI.h"
#include "GRangeAttribute.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GSettingKeys.h"
#include "GStreamCompressor.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "MPersistentAssociation.h"
#include "RWCollectable.h"
#include "RWSpanIStream.h"
#include "RWSpanOStream.h"

#include "winshim/spooler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <memory>
#include <span>
#include <vector>

namespace {

using View = GDevModeView;
using D = GDriverDevMode;

// Either of these two application flags makes GNT40DevMode::copyTo hand out the public part alone.
constexpr std::uint32_t shortDevModeBits = 0x40100;
// The application flag on which applyColorAppFlag turns colour into monochrome.
constexpr std::uint32_t monochromeFlag = 0x80;
// Passed both when a tree is written and when it is restored; the two sides have to agree, or
// stored settings could not be read back.
constexpr int portableFormat = 0;

// The tray setting that leaves the choice to the source name. readPublicFields stores it beside
// the name, and writePublicFields lets the name decide when it finds this value or no tray at all.
constexpr std::int16_t namedSource = 19;
// The Windows source code for "by form". sourceTest accepts it when the form-to-tray database has
// assignments.
constexpr std::int16_t formSource = 15;

// The texts the output-bin processing list offers for setting 240.
constexpr const char* offeredJobTexts[] = {"", "@PJL SET OUTBINPROCESS =0 \r\n"};

// A null container, an unknown key and an object of another class all give null, so lookups can be
// nested without a check between them.
template <typename T> T* findAs(const GObject* in, std::uint32_t key)
{
    return in ? dynamic_cast<T*>(in->findByKey(key)) : nullptr;
}

// A number held by a value or range attribute.
bool readNumber(const GObject* in, std::uint32_t key, std::int16_t& out)
{
    // On failure out keeps its old value, so callers set it beforehand and go by the return value.
    GObject* found = in ? in->findByKey(key) : nullptr;
    if (const auto* v = dynamic_cast<const GValueAttribute*>(found)) {
        out = v->value();
        return true;
    }
    if (const auto* r = dynamic_cast<const GRangeAttribute*>(found)) {
        out = r->value();
        return true;
    }
    return false;
}

// The fallback also covers a null tree. A fallback that no real value uses, such as -32768 for a
// resolution, keeps an entry without the attribute from matching a search.
std::int16_t numberOr(const GObject* in, std::uint32_t key, std::int16_t fallback)
{
    std::int16_t v = fallback;
    return readNumber(in, key, v) ? v : fallback;
}

bool has(const GObject* in, std::uint32_t key)
{
    std::int16_t v = 0;
    return readNumber(in, key, v);
}

// Changes an attribute that exists and creates none: a setting the tree does not hold is passed
// over silently. That lets readPublicFields write its values without first asking whether the tree
// has a place for them.
void writeNumber(GObject* in, std::uint32_t key, std::int16_t value)
{
    GObject* found = in ? in->findByKey(key) : nullptr;
    if (auto* v = dynamic_cast<GValueAttribute*>(found))
        v->setValue(value);
    else if (auto* r = dynamic_cast<GRangeAttribute*>(found))
        r->setValue(value);
}

// The configuration's resolution group: item 249 when it has one, else the
// first entry of the resolution list.
const GObject* resolutionGroup(const GObject* config)
{
    if (const GObject* g = config ? config->findByKey(SettingKey::resolution) : nullptr)
        return g;
    const GObject* first = nullptr;
    // Returning false stops the walk, so the first child is the one taken. If no child is visited
    // the result stays null, which readNumber and numberOr accept.
    forEachCompositeChild(config ? config->findByKey(SettingKey::resolutionList) : nullptr,
                          [&first](GObject* e) {
                              first = e;
                              return false;
                          });
    return first;
}

// Both ends belong to the range. Without a range attribute no value holds, so a printer with no
// configuration has its copies and duplex values turned down.
bool rangeHolds(const GObject* config, std::uint32_t key, std::int16_t value)
{
    const auto* range = findAs<GRangeAttribute>(config, key);
    return range && value >= range->minimum() && value <= range->maximum();
}

bool hasAssignments(const GObject* config)
{
    const auto* db = findAs<GFormToTrayDatabase>(config, SettingKey::formToTray);
    return db && db->hasAssignments();
}

// The setting value of a Windows duplex code at an orientation.
std::int16_t duplexSetting(std::int16_t dmDuplex, bool portrait)
{
    // Code 2 flips on the long edge and code 3 on the short edge, and the setting for each swaps
    // with the orientation: code 2 is setting 2 in portrait but 1 in landscape. Simplex and
    // unknown codes give 0. writePublicFields holds the inverse of this table, so the two must
    // change together.
    switch (dmDuplex) {
    case 2:
        return portrait ? 2 : 1;
    case 3:
        return portrait ? 1 : 2;
    default:
        return 0;
    }
}

// Folds one UTF-16 unit to one unit, so the length stays the same and sameIgnoringCase can compare
// the sizes first.
char16_t folded(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool sameIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

// Settings trees hold attributes only; nothing of the device side (a
// peripheral, a proxy naming a library, a disk store, a provider) may be
// made from a DEVMODE's bytes. The list is worked out while compiling, so
// the module refers to no shared class table at run time (which would keep
// it from unloading).
constexpr bool isSettingsClass(RWClassID id)
{
    // Two classes outside the attributes are admitted by name. The peripheral test cuts that
    // branch out again where it derives from GAttribute.
    return id == GClassId::GCountedPtr || id == GClassId::GDisplayString ||
           (GClassTable::isKindOf(id, GClassId::GAttribute) && !GClassTable::isKindOf(id, GClassId::GPeripheral));
}

constexpr std::size_t settingsClassCount()
{
    std::size_t n = 0;
    for (const GClassInfo& row : GClassTable::rows)
        if (isSettingsClass(row.id))
            ++n;
    return n;
}

// The table is walked twice with the same test, first for the size and then for the content, so no
// slot is left over. A spare slot would hold the id 0 and let that id through the filter.
constexpr std::array<RWClassID, settingsClassCount()> settingsClasses = [] {
    std::array<RWClassID, settingsClassCount()> out{};
    std::size_t n = 0;
    for (const GClassInfo& row : GClassTable::rows)
        if (isSettingsClass(row.id))
            out[n++] = row.id;
    return out;
}();


// Drops every text of setting 240 that the printer does not offer.
void dropForeignJobTexts(GAttributeComposite& tree)
{
    // The texts are collected first and removed after the walk, since removing a child while its
    // composite is being walked would disturb the iteration.
    std::vector<const GObject*> foreign;
    // The lambda gets itself as its first argument so that it can recurse; texts are found at any
    // depth, not just among the top-level children.
    const auto visit = [&foreign](const auto& self, const GObject* node) -> void {
        forEachCompositeChild(node, [&](GObject* child) {
            if (child->key() == SettingKey::pjlText) {
                // A child with this key that is not a string attribute gives a null text, matches
                // no offer and is dropped too.
                const auto* text = dynamic_cast<const GStringAttribute*>(child);
                bool offered = false;
                for (const char* t : offeredJobTexts)
                    if (text && text->value() == RWCString(t))
                        offered = true;
                if (!offered)
                    foreign.push_back(child);
            }
            self(self, child);
            return true;
        });
    };
    visit(visit, &tree);
    // remove detaches the object from the tree and hands it back, so it has to be deleted here.
    for (const GObject* f : foreign)
        delete tree.remove(f);
}

} // namespace

// Answers 1 for a class that may be created while settings are restored and 0 for the rest. The
// context argument is not used.
int settingsClassFilter(RWClassID id, void*)
{
    for (const RWClassID allowed : settingsClasses)
        if (allowed == id)
            return 1;
    return 0;
}

// Restores one object from the bytes and hands it to the caller, who owns it. The result is null
// when the stream does not open, when nothing is restored, or when the root is not a composite; in
// the last case the unique_ptr frees the object.
GAttributeComposite* restoreSettingsGroup(GOSFactory& factory, const std::uint8_t* data, std::size_t length,
                                          int format)
{
    std::unique_ptr<GInputStreamHolder> holder(factory.openInputStream(data, length, format));
    if (!holder || !holder->stream() || !holder->stream()->good())
        return nullptr;
    std::unique_ptr<GObject> object;
    {
        // The inner block ends the filter's life straight after the restore, so it applies to this
        // tree and not to what is restored later.
        RWCollectable::ClassFilterScope filter(&settingsClassFilter, nullptr);
        object.reset(GObject::restoreChild(*holder->stream(), GObject::Holding::owned));
    }
    if (!object || !object->isKindOf(GClassId::GAttributeComposite))
        return nullptr;
    return static_cast<GAttributeComposite*>(object.release());
}

// ---- GDevMode ----------------------------------------------------------------------

GDevMode::GDevMode(GDriverInstance* instance)
    : instance_(instance), buffer_(new std::uint8_t[devmode::totalSize]())
{
}

// The copy gets a buffer of its own, zeroed first, so a shorter source leaves zeros behind its
// end. The instance pointer is shared and the adopted mark is carried over.
GDevMode::GDevMode(const GDevMode& other)
    : instance_(other.instance_), buffer_(new std::uint8_t[devmode::totalSize]()), adopted_(other.adopted_)
{
    std::memcpy(buffer_.get(), other.buffer_.get(), std::min(other.bufferSize_, std::size_t{devmode::totalSize}));
}

GDevMode::~GDevMode() = default;

// ---- GDriverDevMode: buffer fields ------------------------------------------------------

GDriverDevMode::GDriverDevMode(GDriverInstance* instance) : GDevMode(instance)
{
    // Fills in the private header alone. The public fields and the data capacity stay zero until
    // setDefaults or a copy fills them, and with a capacity of 0 restoreSettings gives null.
    devmode::PrivateHeader& h = privateArea().header;
    h.totalSize.set(devmode::totalSize);
    h.headerSize.set(devmode::headerSize);
    h.applicationFlags.set(0);
    h.utcOffset.set(0);
    h.privateFormat.set(devmode::privateFormat);
    h.settingsFormat.set(devmode::settingsFormatNumber);
    privateArea().data.length.set(0);
}

GDriverDevMode::~GDriverDevMode() = default;

// Puts the value together from bytes, low byte first, so the offset needs no alignment and the
// host's byte order plays no part: 2C 01 reads as 300. The offset and the byte after it must lie
// inside the buffer.
std::int16_t GDriverDevMode::field16(std::size_t offset) const
{
    const std::uint8_t* b = buffer() + offset;
    return static_cast<std::int16_t>(b[0] | b[1] << 8);
}

void GDriverDevMode::setField16(std::size_t offset, std::int16_t value)
{
    std::uint8_t* b = buffer() + offset;
    const auto v = static_cast<std::uint16_t>(value);
    b[0] = static_cast<std::uint8_t>(v & 0xFF);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint32_t GDriverDevMode::field32(std::size_t offset) const
{
    // The halves are cast to unsigned before they are widened; otherwise a low half of 0x8000
    // would be sign-extended and set the whole upper half.
    return static_cast<std::uint16_t>(field16(offset)) |
           static_cast<std::uint32_t>(static_cast<std::uint16_t>(field16(offset + 2))) << 16;
}

void GDriverDevMode::setField32(std::size_t offset, std::uint32_t value)
{
    setField16(offset, static_cast<std::int16_t>(value & 0xFFFF));
    setField16(offset + 2, static_cast<std::int16_t>(value >> 16));
}

// Touches the named bits of dmFields and nothing else. Switching a bit off leaves the old value in
// its field, which is why readers must test the bit before they use the value.
void GDriverDevMode::setBits(std::uint32_t bits, bool on)
{
    setFields(on ? fields() | bits : fields() & ~bits);
}

std::u16string GDriverDevMode::name(std::size_t offset) const
{
    return view().name(offset);
}

void GDriverDevMode::setName(std::size_t offset, const std::u16string& text)
{
    // Writes the full width of the field: the text is cut to nameLength - 1 units and the rest is
    // zeroed. The name is thus terminated, and nothing of a longer old name stays behind it.
    for (std::size_t i = 0; i < View::nameLength; ++i)
        setField16(offset + 2 * i,
                   static_cast<std::int16_t>(i + 1 < View::nameLength && i < text.size() ? text[i] : 0));
}

// Lies at the fixed offset publicSize, whatever dmSize says, so this holds for the own buffer. The
// private area of a foreign DEVMODE has to be found through GDevModeView.
devmode::PrivateArea& GDriverDevMode::privateArea()
{
    return *reinterpret_cast<devmode::PrivateArea*>(buffer() + devmode::publicSize);
}

const devmode::PrivateArea& GDriverDevMode::privateArea() const
{
    return *reinterpret_cast<const devmode::PrivateArea*>(buffer() + devmode::publicSize);
}

// Null without an instance or a model. Callers pass the result straight to the lookup helpers,
// which accept null.
GObject* GDriverDevMode::configuration() const
{
    GPeripheral* model = instance_ ? instance_->modelPeripheral() : nullptr;
    return model ? model->configuration() : nullptr;
}

// ---- GDriverDevMode: operations ---------------------------------------------------------

void GDriverDevMode::refreshModelName()
{
    // Built in a zeroed array and copied whole, so a shorter name leaves nothing of the old one.
    // The low byte of each UTF-16 unit is kept and the last byte stays 0. copyFrom compares these
    // bytes to tell whether a DEVMODE belongs to the same model.
    std::uint8_t wanted[devmode::modelNameSize] = {};
    if (instance_) {
        const std::u16string& driver = instance_->driverName().str();
        for (std::size_t i = 0; i + 1 < devmode::modelNameSize && i < driver.size(); ++i)
            wanted[i] = static_cast<std::uint8_t>(driver[i] & 0xFF);
    }
    std::memcpy(privateArea().header.modelName, wanted, sizeof wanted);
}

// The model name in the header has to follow the instance, or copyFrom would compare incoming
// DEVMODEs with the name of the previous one.
std::int32_t GDriverDevMode::bind(GDriverInstance* instance)
{
    instance_ = instance;
    refreshModelName();
    return 1;
}

// The caller must provide publicSize bytes at out. GNT40DevMode::copyTo relies on no more than
// that being written when it hands out the public part alone.
std::int32_t GDriverDevMode::copyPublicTo(void* out)
{
    std::memcpy(out, buffer(), devmode::publicSize);
    return 1;
}

std::int32_t GDriverDevMode::copyPublicFrom(const void* in)
{
    std::memcpy(buffer(), in, devmode::publicSize);
    return 1;
}

std::int32_t GDriverDevMode::copyBytesOut(void* to, const void* from, std::size_t length)
{
    std::memcpy(to, from, length);
    return 1;
}

std::int32_t GDriverDevMode::copyBytesIn(void* to, const void* from, std::size_t length)
{
    std::memcpy(to, from, length);
    return 1;
}

// Copies the public part, the private header and the data field, so out needs room for totalSize
// bytes. Null gives 0 and nothing is written.
std::int32_t GDriverDevMode::copyTo(DEVMODEW* out)
{
    if (!out)
        return 0;
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    copyPublicTo(bytes);
    auto* area = reinterpret_cast<devmode::PrivateArea*>(bytes + devmode::publicSize);
    area->header = privateArea().header;
    // Forces an end to the name, so that a reader of the copy stops inside the array even if all
    // its bytes were in use.
    area->header.modelName[devmode::modelNameSize - 1] = 0;
    area->data.length = privateArea().data.length;
    area->data.capacity = privateArea().data.capacity;
    // The capacity word is data; the field is never longer than 902.
    const std::size_t n = std::min(std::size_t{privateArea().data.capacity.get()}, std::size_t{devmode::dataCapacity});
    copyBytesOut(area->data.data, privateArea().data.data, n);
    return 1;
}

// Takes over the buffer's content in the way copyTo hands it out. The instance and the adopted
// mark of this object stay as they are.
void GDriverDevMode::assign(const GDriverDevMode& other)
{
    std::memcpy(buffer(), other.buffer(), devmode::publicSize);
    privateArea().header = other.privateArea().header;
    privateArea().header.modelName[devmode::modelNameSize - 1] = 0;
    privateArea().data.length = other.privateArea().data.length;
    privateArea().data.capacity = other.privateArea().data.capacity;
    const std::size_t n = std::min(std::size_t{other.privateArea().data.capacity.get()}, std::size_t{devmode::dataCapacity});
    copyBytesIn(privateArea().data.data, other.privateArea().data.data, n);
}

// Returns 0 for a null input and 1 once the merge was tried; 1 does not say that the private
// settings were taken. That takes three more steps: matching versions and sizes, a matching
// private header, and a data length that fits.
std::int32_t GDriverDevMode::copyFrom(const DEVMODEW* in)
{
    if (!in)
        return 0;
    std::uint32_t total = 0;
    // For a DEVMODE of another version or size the usable public fields are merged by now, and its
    // private bytes are not looked at.
    if (mergePublicFields(in, total) != 1)
        return 1;
    const View v = View::of(in);
    const devmode::PrivateArea* theirs = v.privateArea();
    if (!theirs)
        return 1;
    devmode::PrivateHeader& mine = privateArea().header;
    // Called ahead of the header comparison, so the two reserved fields are taken even when the
    // private settings are then refused.
    const auto copyReserved = [&] {
        setField32(View::offReserved1, v.field32(View::offReserved1));
        setField32(View::offReserved2, v.field32(View::offReserved2));
    };
    copyReserved();
    // The search is bounded: a name without a zero counts as modelNameSize long, so the memcmp
    // below stays inside both arrays.
    const auto modelLength = [](const std::uint8_t* n) {
        return static_cast<std::size_t>(std::find(n, n + devmode::modelNameSize, 0) - n);
    };
    const std::size_t a = modelLength(theirs->header.modelName);
    const std::size_t b = modelLength(mine.modelName);
    // The model names are compared up to their zero, so whatever follows it plays no part. The
    // application flags and the UTC offset are not compared, so a difference there does not stop
    // the settings from being taken.
    const bool sameHeader = theirs->header.totalSize.get() == mine.totalSize.get() &&
                            theirs->header.headerSize.get() == mine.headerSize.get() && a == b &&
                            std::memcmp(theirs->header.modelName, mine.modelName, a) == 0 &&
                            theirs->header.privateFormat.get() == mine.privateFormat.get() &&
                            theirs->header.settingsFormat.get() == mine.settingsFormat.get() &&
                            theirs->data.capacity.get() == privateArea().data.capacity.get();
    if (!sameHeader)
        return 1;
    copyReserved();
    // total is what the incoming DEVMODE declares, dmSize plus dmDriverExtra. Below totalSize the
    // copy would read past its end, and a length above dataCapacity could not lie in the data
    // field. In both cases the own settings stay.
    if (total < devmode::totalSize || theirs->data.length.get() > devmode::dataCapacity)
        return 1;
    privateArea().data.length = theirs->data.length;
    const std::size_t n = std::min(std::size_t{privateArea().data.capacity.get()}, std::size_t{devmode::dataCapacity});
    // The settings taken carry the source; one no bin code names (the
    // printer's own choice) leaves the field out, and this DEVMODE's old bin
    // must not be read back over it.
    if (!(v.fields() & DM_DEFAULTSOURCE))
        setBits(DM_DEFAULTSOURCE, false);
    return copyBytesIn(privateArea().data.data, theirs->data.data, n);
}

// Writes the public fields first and then packs the tree. serializeSettings touches the data field
// once the packed bytes are complete, so a failure there keeps the old data and length, while the
// public fields have already changed.
std::int32_t GDriverDevMode::storeSettings(GAttributeComposite* settings)
{
    if (!settings || writePublicFields(settings, buffer()) != 1 || bufferSize() < devmode::totalSize)
        return 0;
    privateArea().header.privateFormat.set(devmode::privateFormat);
    privateArea().header.settingsFormat.set(devmode::settingsFormatNumber);
    const std::size_t n = serializeSettings(privateArea().data.data, devmode::dataCapacity, settings);
    if (n == 0)
        return 0;
    privateArea().data.length.set(static_cast<std::uint16_t>(n));
    return 1;
}

// Works in two stages: the tree is streamed into a scratch block of streamBlockSize bytes, and the
// part in use is then compressed into a second buffer of the given capacity. Returns the packed
// length, or 0 on any failure. out is written at the very end, so a failed call leaves it alone.
std::size_t GDriverDevMode::serializeSettings(std::uint8_t* out, std::size_t capacity, const GObject* tree)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!out || !tree || !factory)
        return 0;
    std::vector<std::uint8_t> block(streamBlockSize);
    std::int64_t written = 0;
    {
        std::unique_ptr<GOutputStreamHolder> holder(factory->openOutputStream(block.data(), block.size(),
                                                                              portableFormat));
        if (!holder || !holder->stream() || !holder->stream()->good())
            return 0;
        *holder->stream() << static_cast<const RWCollectable*>(tree);
        // Flushed before the state and the position are read, so that bytes still held back are
        // counted and a late write error is noticed.
        holder->stream()->flush();
        if (!holder->stream()->good())
            return 0;
        written = holder->position();
    }
    // The position becomes the length of the input to the compressor, so it has to be positive and
    // within the block.
    if (written <= 0 || static_cast<std::size_t>(written) > block.size())
        return 0;
    std::vector<std::uint8_t> packed(capacity);
    RWSpanIStream in(block.data(), static_cast<std::size_t>(written));
    RWSpanOStream packedOut(packed.data(), packed.size());
    GStreamCompressor compressor;
    if (!compressor.compressStream(in, packedOut))
        return 0;
    const std::streamoff n = packedOut.tellp();
    if (n <= 0 || static_cast<std::size_t>(n) > capacity)
        return 0;
    std::memcpy(out, packed.data(), static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

namespace {
GObject* restoreSettingsTree(GOSFactory& factory, const std::uint8_t* data, std::size_t length);
} // namespace

// Gives the caller a tree of its own, or null when there is nothing to read, no factory, or bytes
// that do not restore. The uncompressing and the class filter sit in restoreSettingsTree, which
// runs when the kept trees have no answer for these bytes.
GAttributeComposite* GDriverDevMode::deserializeSettings(const std::uint8_t* data, std::size_t length)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!data || length == 0 || !factory)
        return nullptr;
    // Every request restores the printer's own settings bytes again; the
    // tree depends on the bytes alone.
    static GKeptTrees kept(4);
    GObject* tree = kept.restore(std::span<const std::uint8_t>(data, length), [data, length, factory] {
        return restoreSettingsTree(*factory, data, length);
    });
    // The kept trees hand back a plain GObject, so the type is tested before the cast; an object
    // of another kind belongs to this function by now and is freed.
    if (tree && !tree->isKindOf(GClassId::GAttributeComposite)) {
        delete tree;
        return nullptr;
    }
    return static_cast<GAttributeComposite*>(tree);
}

namespace {

// The inverse of serializeSettings: uncompresses into a block of the same size and restores the
// tree under the class filter. The unpacked length is checked before it is used as an index for
// the closing NUL.
GObject* restoreSettingsTree(GOSFactory& factory, const std::uint8_t* data, std::size_t length)
{
    // One byte beyond the block for the NUL after a full 4,096 bytes.
    std::vector<std::uint8_t> block(GDriverDevMode::streamBlockSize + 1);
    RWSpanIStream in(data, length);
    RWSpanOStream out(block.data(), GDriverDevMode::streamBlockSize);
    GStreamCompressor compressor;
    if (!compressor.uncompressStream(in, out))
        return nullptr;
    const std::streamoff n = out.tellp();
    if (n <= 0 || static_cast<std::size_t>(n) > GDriverDevMode::streamBlockSize)
        return nullptr;
    block[static_cast<std::size_t>(n)] = 0;
    return restoreSettingsGroup(factory, block.data(), static_cast<std::size_t>(n), portableFormat);
}

} // namespace

// Unpacks the stored tree, brings it into today's shape, lays the public fields over it and drops
// job texts the printer does not offer. The caller owns the result. Null means there are no usable
// settings.
GAttributeComposite* GDriverDevMode::restoreSettings()
{
    const devmode::PrivateData& d = privateArea().data;
    const std::size_t length = d.length.get();
    // Three signs that nothing can be read: a capacity of 0 from a buffer that was not filled yet,
    // a first byte of 0 as setDefaults leaves it, and a length beyond the data field.
    if (d.capacity.get() == 0 || d.data[0] == 0 || length > devmode::dataCapacity)
        return nullptr;
    std::unique_ptr<GAttributeComposite> tree(deserializeSettings(d.data, length));
    if (!tree)
        return nullptr;
    // Trees stored before the document part held the group keep it at top.
    keepResolutionInDocumentPart(*tree);
    // A refused read may have changed part of the tree, so the tree is made anew from the bytes.
    // The new one has the stored shape again, which is why the resolution group has to be moved a
    // second time.
    if (readPublicFields(buffer(), tree.get()) == 0) {
        tree.reset(deserializeSettings(d.data, length));
        if (!tree)
            return nullptr;
        keepResolutionInDocumentPart(*tree);
    }
    dropForeignJobTexts(*tree);
    return tree.release();
}

// Moves the first resolution group found at the top into the first page-setup group. Direct
// children alone are looked at. If either group is absent the tree stays as it is, so a second
// call on the same tree does nothing.
void GDriverDevMode::keepResolutionInDocumentPart(GAttributeComposite& tree)
{
    GAttributeComposite* top = nullptr;
    GAttributeComposite* document = nullptr;
    for (int i = 0; i < tree.entries(); ++i) {
        auto* group = dynamic_cast<GAttributeComposite*>(tree.at(static_cast<std::uint32_t>(i)));
        if (group && group->key() == SettingKey::resolution && !top)
            top = group;
        else if (group && group->key() == SettingKey::pageSetupGroup && !document)
            document = group;
    }
    if (!top || !document)
        return;
    // The group is detached before it is appended, so it has one owner at a time. If the document
    // part already has a resolution of its own, that one stands and the detached group is freed on
    // return.
    std::unique_ptr<GObject> moved(tree.remove(top));
    bool held = false;
    for (int i = 0; i < document->entries(); ++i)
        if (const GAttribute* a = document->at(static_cast<std::uint32_t>(i));
            a && a->key() == SettingKey::resolution)
            held = true;
    if (!held)
        document->append(moved.release());
}

RWWString GDriverDevMode::deviceName() const
{
    return RWWString(name(0));
}

// Widens each byte to one UTF-16 unit, the counterpart of the narrowing in refreshModelName, and
// stops at the first zero or the end of the array.
RWWString GDriverDevMode::modelName() const
{
    std::u16string out;
    for (std::uint8_t c : privateArea().header.modelName) {
        if (c == 0)
            break;
        out.push_back(static_cast<char16_t>(c));
    }
    return RWWString(out);
}

// Points into the own buffer, so it is valid as long as this object lives.
DEVMODEW* GDriverDevMode::devMode()
{
    return reinterpret_cast<DEVMODEW*>(buffer());
}

std::int16_t GDriverDevMode::printQuality() const
{
    return field16(View::offPrintQuality);
}

// Stores a quality code as it is, whereas setPrintQuality turns a negative code it can resolve
// into dots per inch. Which of the two fits depends on whether the printer's resolution entries
// carry codes.
void GDriverDevMode::setPrintQualityCode(std::int16_t value)
{
    setField16(View::offPrintQuality, value);
}

void GDriverDevMode::setPrintQuality(std::int16_t value)
{
    std::int16_t x = 0, y = 0, index = 0;
    if (value < 0 && resolveQuality(value, x, y, index))
        value = x;
    setField16(View::offPrintQuality, value);
}

// A positive dmPrintQuality already is the horizontal resolution. A code is looked up in the
// resolution list; one that does not resolve comes back unchanged, so the result can be zero or
// negative.
std::int16_t GDriverDevMode::xResolution()
{
    const std::int16_t q = printQuality();
    if (q > 0)
        return q;
    std::int16_t x = 0, y = 0, index = 0;
    return resolveQuality(q, x, y, index) ? x : q;
}

std::int32_t GDriverDevMode::resolveQuality(std::int16_t code, std::int16_t& x, std::int16_t& y,
                                            std::int16_t& index)
{
    // One walk, no list: the paper and merge code asks this many times a
    // request. The first entry says whether entries carry quality codes;
    // without, a code counts from -4 and past the end means the last entry.
    const GObject* chosen = nullptr;
    bool byCode = false;
    std::size_t seen = 0;
    const std::size_t wanted = code >= -4 && code <= -1 ? static_cast<std::size_t>(code + 4) : SIZE_MAX;
    forEachCompositeChild(findAs<GObject>(configuration(), SettingKey::resolutionList), [&](GObject* e) {
        if (seen++ == 0)
            byCode = has(e, SettingKey::qualityCode);
        // With codes in the list an exact match is needed: the walk goes on until it finds one,
        // and without one nothing is chosen.
        if (byCode) {
            if (std::int16_t c = 0; readNumber(e, SettingKey::qualityCode, c) && c == code) {
                chosen = e;
                return false;
            }
            return true;
        }
        if (wanted == SIZE_MAX)
            return false;
        // Trace for code -3: wanted is 1. After entry 0 seen is 1 and the walk goes on; after
        // entry 1 seen is 2 and it stops with entry 1 chosen. If the list ends earlier, the last
        // entry visited stays chosen.
        chosen = e;
        return seen <= wanted;
    });
    if (!chosen)
        return 0;
    x = numberOr(chosen, SettingKey::resolutionX, 0);
    y = numberOr(chosen, SettingKey::resolutionY, 0);
    index = numberOr(chosen, SettingKey::resolutionIndex, 0);
    return 1;
}

// The reverse of resolveQuality: finds the code of the first entry that has this horizontal
// resolution and a code. The vertical resolution is not compared, so a caller that cares about it
// has to resolve the code again. code is left alone when nothing is found.
std::int32_t GDriverDevMode::findQualityCode(std::int16_t x, std::int16_t& code)
{
    std::int32_t found = 0;
    forEachCompositeChild(findAs<GObject>(configuration(), SettingKey::resolutionList), [&](GObject* e) {
        std::int16_t c = 0;
        if (numberOr(e, SettingKey::resolutionX, -32768) == x && readNumber(e, SettingKey::qualityCode, c)) {
            code = c;
            found = 1;
        }
        return found == 0;
    });
    return found;
}

// There is no list of forms at this level, so any name is refused. GNT40DevMode looks it up among
// the spooler's forms.
std::int32_t GDriverDevMode::checkFormName(const std::u16string&, std::int16_t&, std::int16_t, std::int16_t,
                                           std::int32_t)
{
    return 0;
}

std::int32_t GDriverDevMode::reservedCheck()
{
    return 0;
}

// Goes from a name to a bin code in two steps: the configuration's associations give the media
// type number for the name, and the mappings give the system code for that number. The first
// association with the name decides, and code is set when the result is 1.
std::int32_t GDriverDevMode::findSourceByName(GObject* config, const RWCString& name, std::int16_t& code)
{
    std::int16_t mediaType = 0;
    bool named = false;
    forEachCompositeChild(findAs<GObject>(config, SettingKey::namedSources), [&](GObject* child) {
        const auto* a = dynamic_cast<const MPersistentAssociation*>(child);
        const auto* id = a ? dynamic_cast<const GValueAttribute*>(a->key()) : nullptr;
        const auto* text = a ? dynamic_cast<const GStringAttribute*>(a->value()) : nullptr;
        if (id && text && text->value() == name) {
            mediaType = id->value();
            named = true;
        }
        return !named;
    });
    if (!named || !instance_)
        return 0;
    if (const GResourceMappingList* m = instance_->mediaTypeMappings())
        if (const GResourceMapping* mapping = m->findByDriverId(mediaType)) {
            code = static_cast<std::int16_t>(mapping->systemId());
            return 1;
        }
    // The custom mappings are asked when the instance's own list does not know the media type. The
    // list is local, so the code is copied out before the mapping goes away with it.
    GResourceMappingList user;
    instance_->addCustomMediaTypeMappings(user);
    if (const GResourceMapping* mapping = user.findByDriverId(mediaType)) {
        code = static_cast<std::int16_t>(mapping->systemId());
        return 1;
    }
    return 0;
}

// The way back from a bin code to a name. If the instance's own list knows the code, the
// configuration's associations alone decide, even when they hold no name for it. The custom
// mappings are asked for codes that list does not know.
std::int32_t GDriverDevMode::findNamedSource(GObject* config, std::int16_t code, RWCString& name)
{
    if (!instance_)
        return 0;
    const auto system = static_cast<std::uint16_t>(code);
    if (const GResourceMappingList* m = instance_->mediaTypeMappings())
        if (const GResourceMapping* mapping = m->findBySystemId(system)) {
            std::int32_t found = 0;
            forEachCompositeChild(findAs<GObject>(config, SettingKey::namedSources), [&](GObject* child) {
                const auto* a = dynamic_cast<const MPersistentAssociation*>(child);
                const auto* id = a ? dynamic_cast<const GValueAttribute*>(a->key()) : nullptr;
                const auto* text = a ? dynamic_cast<const GStringAttribute*>(a->value()) : nullptr;
                if (id && text && id->value() == mapping->driverId()) {
                    name = text->value();
                    found = 1;
                }
                return found == 0;
            });
            return found;
        }
    GResourceMappingList user;
    const GObject* names = instance_->addCustomMediaTypeMappings(user);
    std::vector<const GStringAttribute*> texts;
    forEachCompositeChild(names, [&texts](GObject* child) {
        // The names run parallel to the mappings in user: name i belongs to mapping i. A child
        // that is no string is therefore kept as a null entry instead of being skipped, or the
        // names after it would move to the wrong mapping.
        texts.push_back(dynamic_cast<const GStringAttribute*>(child));
        return true;
    });
    std::size_t i = 0;
    std::int32_t found = 0;
    forEachCompositeChild(&user, [&](GObject* child) {
        const auto* mapping = dynamic_cast<const GResourceMapping*>(child);
        if (i < texts.size() && mapping && mapping->systemId() == system && texts[i]) {
            name = texts[i]->value();
            found = 1;
        }
        // Counts children that did not match as well, to keep the index in step with texts; the
        // walk ends early once the names run out.
        ++i;
        return found == 0 && i < texts.size();
    });
    return found;
}

// ---- Defaults and the colour and collate adjustments --------------------------------------

void GDriverDevMode::setDefaults()
{
    setName(0, instance_ ? instance_->printerName().str() : std::u16string());
    setField16(View::offSpecVersion, static_cast<std::int16_t>(specVersion()));
    setField16(View::offDriverVersion, static_cast<std::int16_t>(driverVersion()));
    setField16(View::offSize, static_cast<std::int16_t>(devmode::publicSize));
    setField16(View::offDriverExtra, static_cast<std::int16_t>(devmode::driverExtra));

    // Starts from an empty set of bits. The paper size is written as 1 but its bit stays off, so
    // the form name "Letter" is what names the paper in the defaults.
    setFields(0);
    setField16(View::offPaperSize, 1);
    setField16(View::offPaperLength, 0);
    setField16(View::offPaperWidth, 0);
    setName(View::offFormName, u"Letter");
    setBits(DM_FORMNAME, true);
    setField16(View::offCollate, 0);

    // Every field from dmBitsPerPel on is cleared first; the colour-matching
    // pair is then written when the printer matches colours.
    setField16(View::offScale, 100);
    setField16(View::offTTOption, 0);
    setField16(View::offLogPixels, 0);
    std::memset(buffer() + View::offBitsPerPel, 0, devmode::publicSize - View::offBitsPerPel);
    GObject* config = configuration();
    if (numberOr(config, SettingKey::colourMatching, 0) == 1) {
        // Indexed by the settings' values 0 to 3: intent 0 goes out as 2 and intent 1 as 1. An
        // absent or unknown value gets what index 0 would give, method 1 and intent 2.
        static constexpr std::uint32_t methods[] = {1, 2, 3, 4};
        static constexpr std::uint32_t intents[] = {2, 1, 3, 4};
        const std::int16_t m = numberOr(config, SettingKey::colourMatchingMethod, -1);
        const std::int16_t i = numberOr(config, SettingKey::colourMatchingIntent, -1);
        setField32(View::offICMMethod, m >= 0 && m <= 3 ? methods[m] : 1);
        setField32(View::offICMIntent, i >= 0 && i <= 3 ? intents[i] : 2);
        setBits(DM_ICMMETHOD | DM_ICMINTENT, true);
    }

    if (numberOr(config, SettingKey::colourSettingPresent, 0) != 0 && instance_ &&
        instance_->colorCapability() != 1) {
        // Monochrome is written with its bit off, so readPublicFields will leave the colour mode
        // of a settings tree alone. The other branch writes colour and states it.
        setField16(View::offColor, 1);
        setBits(DM_COLOR, false);
    } else {
        setField16(View::offColor, 2);
        setBits(DM_COLOR, true);
    }
    setBits(DM_DUPLEX, true);
    setField16(View::offDuplex, 1);

    devmode::PrivateArea& p = privateArea();
    p.header.totalSize.set(devmode::totalSize);
    p.header.headerSize.set(devmode::headerSize);
    p.header.applicationFlags.set(0);
    p.header.utcOffset.set(0);
    refreshModelName();
    p.header.privateFormat.set(devmode::privateFormat);
    p.header.settingsFormat.set(devmode::settingsFormatNumber);
    p.data.capacity.set(devmode::dataCapacity);
    // A zero first byte marks the settings as absent. restoreSettings and adoptPrinterDevMode both
    // test for it.
    p.data.data[0] = 0;
    // Has to come after the colour field is written, since it acts when that field holds 2.
    applyColorAppFlag();
}

// Acts when the application flag is set, the colour field says 2 and the printer's colour
// capability is 0 or 2. Unlike the monochrome case in setDefaults the bit is switched on, so the
// change reaches the settings tree. A second call finds the field at 1 and does nothing, so it may
// be called after each way of filling the buffer.
void GDriverDevMode::applyColorAppFlag()
{
    if (!instance_ || (instance_->applicationFlags() & monochromeFlag) == 0 || field16(View::offColor) != 2)
        return;
    const std::int32_t capability = instance_->colorCapability();
    if (capability == 0 || capability == 2) {
        setField16(View::offColor, 1);
        setBits(DM_COLOR, true);
    }
}

void GDriverDevMode::adjustCollate()
{
    const auto spec = static_cast<std::uint16_t>(field16(View::offSpecVersion));
    const auto size = static_cast<std::uint16_t>(field16(View::offSize));
    // Collate sits in the later part of the public fields, so just the two versions and sizes
    // known to include it are touched.
    if (spec < 0x30A || size < 68 || size < devmode::publicSize || (spec != 0x400 && spec != 0x401))
        return;
    // With collate support the field ends up set and valid: a value of 0 or 1 is kept, while 5, or
    // a field whose bit was off, becomes 1. Without support both the bit and the value are
    // cleared.
    if (numberOr(configuration(), SettingKey::collateSupport, 0) != 0) {
        if (fields() & DM_COLLATE) {
            const std::int16_t c = field16(View::offCollate);
            if (c != 0 && c != 1)
                setField16(View::offCollate, 1);
        } else {
            setBits(DM_COLLATE, true);
            setField16(View::offCollate, 1);
        }
    } else {
        setBits(DM_COLLATE, false);
        setField16(View::offCollate, 0);
    }
}

// ---- Settings to public fields and back ---------------------------------------------------

std::int32_t GDriverDevMode::writePublicFields(GAttributeComposite* settings, std::uint8_t* target)
{
    // Only the own buffer is ever written.
    if (target != buffer() || !settings)
        return 0;
    GObject* config = configuration();

    // 0 and 180 are both portrait, 90 and 270 both landscape. dmOrientation cannot express the
    // turned variants; readPublicFields recovers them from the angle the tree still holds. This
    // has to come before the duplex part, which reads the orientation written here.
    if (std::int16_t angle = 0; readNumber(settings, SettingKey::orientation, angle)) {
        if (angle == 0 || angle == 180)
            setField16(View::offOrientation, 1);
        else if (angle == 90 || angle == 270)
            setField16(View::offOrientation, 2);
        setBits(DM_ORIENTATION, true);
    } else {
        setBits(DM_ORIENTATION, false);
    }

    std::uint16_t system = 0;
    // The bit is switched on when the instance can translate the driver's paper code into a
    // Windows one. The call in the condition is what fills system.
    if (std::int16_t code = 0; instance_ && readNumber(settings, SettingKey::paperSize, code) &&
                               instance_->systemPaperCode(code, system)) {
        setField16(View::offPaperSize, static_cast<std::int16_t>(system));
        setBits(DM_PAPERSIZE, true);
    } else {
        setBits(DM_PAPERSIZE, false);
    }

    if (std::int16_t copies = 0; readNumber(settings, SettingKey::copies, copies)) {
        setField16(View::offCopies, copies);
        setBits(DM_COPIES, true);
    } else {
        setBits(DM_COPIES, false);
    }

    // Cleared first, because either of the two steps below may switch it on: the tray's bin
    // mapping, then the source name, which overrides the tray's code.
    setBits(DM_DEFAULTSOURCE, false);
    std::int16_t source = 0;
    const bool hasSource = readNumber(settings, SettingKey::paperSource, source);
    if (hasSource && instance_ && instance_->inputBinMappings())
        if (const GResourceMapping* m = instance_->inputBinMappings()->findByDriverId(source)) {
            setField16(View::offDefaultSource, static_cast<std::int16_t>(m->systemId()));
            setBits(DM_DEFAULTSOURCE, true);
        }
    // The name is the media type as well: it names the source only when the
    // settings leave the tray to it, else a tray chosen by the user (the
    // manual slot for transparencies) would go out as the name's bin.
    if (const auto* sourceName = findAs<GStringAttribute>(settings, SettingKey::sourceName);
        sourceName != nullptr && (!hasSource || source == namedSource)) {
        std::int16_t code = 0;
        if (findSourceByName(config, sourceName->value(), code)) {
            setField16(View::offDefaultSource, code);
            setBits(DM_DEFAULTSOURCE, true);
        }
    }

    // Both numbers have to be in the group. Otherwise both bits go off together, as
    // readPublicFields uses the pair or nothing.
    const GObject* group = settings->findByKey(SettingKey::resolution);
    std::int16_t x = 0, y = 0;
    if (readNumber(group, SettingKey::resolutionX, x) && readNumber(group, SettingKey::resolutionY, y)) {
        std::int16_t quality = 0;
        if (readNumber(group, SettingKey::qualityCode, quality) && quality <= 0) {
            // Without a quality level, the code of the resolution the
            // settings hold (the level's rule gives -2, which names no
            // entry): a sheet changes the resolution, not the code, and the
            // public part must name it or reading it back undoes the change.
            std::int16_t code = 0, cx = 0, cy = 0, index = 0;
            // The code is found by x alone, so it is resolved back and compared with both numbers.
            // If the list holds 600x600 before 600x1200, a search for 600 gives the code of the
            // first; settings of 600x1200 then fail the test for y and go by the quality level.
            if (!has(settings, SettingKey::qualityLevel) && findQualityCode(x, code) &&
                resolveQuality(code, cx, cy, index) && cx == x && cy == y) {
                setPrintQualityCode(code);
            } else {
                // Level 0 goes out as -3, level 1 as -4 and anything else as -2. readPublicFields
                // turns -3 and -4 back into 0 and 1 and writes -1 for other values.
                const std::int16_t level = numberOr(settings, SettingKey::qualityLevel, -1);
                setPrintQualityCode(level == 0 ? -3 : level == 1 ? -4 : -2);
            }
        } else {
            setPrintQuality(x);
        }
        setField16(View::offYResolution, y);
        setBits(DM_PRINTQUALITY | DM_YRESOLUTION, true);
    } else {
        setBits(DM_PRINTQUALITY | DM_YRESOLUTION, false);
    }

    // An absent colour setting counts as 0 and goes out as colour. Where there is one, modes 1 and
    // 3 are monochrome and the others colour, and the bit follows the printer's capability: with
    // 2, for instance, the value is written but not stated.
    if (numberOr(settings, SettingKey::colourSettingPresent, 0) == 0) {
        setField16(View::offColor, 2);
        setBits(DM_COLOR, true);
    } else if (std::int16_t mode = 0; readNumber(settings, SettingKey::colourMode, mode)) {
        setField16(View::offColor, mode == 1 || mode == 3 ? 1 : 2);
        const std::int32_t capability = instance_ ? instance_->colorCapability() : 0;
        setBits(DM_COLOR, capability == 0 || capability == 1);
    } else {
        setBits(DM_COLOR, false);
    }

    // Three cases: no attribute switches the method bit off, a value other than 1 states method 1
    // (no matching), and 1 takes method and intent from the settings. The intent bit is changed in
    // the last case alone.
    if (std::int16_t icm = 0; !readNumber(settings, SettingKey::colourMatching, icm)) {
        setBits(DM_ICMMETHOD, false);
    } else if (icm != 1) {
        setField32(View::offICMMethod, 1);
        setBits(DM_ICMMETHOD, true);
    } else {
        setBits(DM_ICMMETHOD, true);
        const std::int16_t method = numberOr(settings, SettingKey::colourMatchingMethod, -1);
        if (method == 0) {
            setField32(View::offICMMethod, 1);
        } else if (method >= 1 && method <= 3) {
            // Methods 1 to 3 all go out as 2. The intent 2 written beside it is a preset that the
            // table below replaces when the settings name an intent from 0 to 3.
            setField32(View::offICMMethod, 2);
            setField32(View::offICMIntent, 2);
        } else {
            setBits(DM_ICMMETHOD, false);
        }
        static constexpr std::uint32_t intents[] = {2, 1, 3, 4};
        const std::int16_t intent = numberOr(settings, SettingKey::colourMatchingIntent, -1);
        if (intent >= 0 && intent <= 3) {
            setField32(View::offICMIntent, intents[intent]);
            setBits(DM_ICMINTENT, true);
        } else {
            setBits(DM_ICMINTENT, false);
        }
    }

    // The same setting means different Windows codes in portrait and landscape, so without a
    // stated orientation duplex is not stated either. Setting 1 gives 3 in portrait and 2 in
    // landscape, the inverse of duplexSetting.
    if (std::int16_t duplex = 0;
        readNumber(settings, SettingKey::duplex, duplex) && (fields() & DM_ORIENTATION)) {
        const bool portrait = field16(View::offOrientation) == 1;
        setField16(View::offDuplex, duplex == 1 ? (portrait ? 3 : 2) : duplex == 2 ? (portrait ? 2 : 3) : 1);
        setBits(DM_DUPLEX, true);
    } else {
        setBits(DM_DUPLEX, false);
    }

    // Whether the bit is on depends on the printer's configuration, and the value on the settings;
    // a setting other than 1 goes out as 0.
    if (numberOr(config, SettingKey::collateSupport, 0) != 0) {
        setBits(DM_COLLATE, true);
        setField16(View::offCollate, numberOr(settings, SettingKey::collate, 0) == 1 ? 1 : 0);
    } else {
        setBits(DM_COLLATE, false);
        setField16(View::offCollate, 0);
    }
    return 1;
}

// Lays the public fields over a settings tree. source must be the own buffer, because the values
// are read through the member accessors and not through the pointer. Fields whose bit is off are
// passed over, except collate, which is then written as 0.
std::int32_t GDriverDevMode::readPublicFields(const std::uint8_t* source, GAttributeComposite* settings)
{
    if (source != buffer() || !settings)
        return 0;
    GObject* config = configuration();
    const std::uint32_t bits = fields();
    const std::int16_t orientation = field16(View::offOrientation);

    if ((bits & DM_ORIENTATION) && (orientation == 1 || orientation == 2)) {
        const std::int16_t a = numberOr(settings, SettingKey::orientation, 0);
        // r says whether the page is to be turned by 180 degrees. An angle of 180 switched to
        // landscape becomes 270, and 270 switched to portrait becomes 180. With keepRotation a
        // change of orientation counts as turned as well: 0 switched to landscape gives 270
        // instead of 90.
        bool r = a == 180 || a == 270;
        if (numberOr(config, SettingKey::keepRotation, 0) != 0)
            r = r || (orientation == 1 ? (a == 90 || a == 270) : (a == 180 || a == 0));
        const std::int16_t target = orientation == 1 ? (r ? 180 : 0) : (r ? 270 : 90);
        const std::int16_t fallback = orientation == 1 ? 0 : 90;
        // The printer's list of angles has the last word: the target is taken if listed, else the
        // unturned angle if that is listed, else the tree keeps the angle it has.
        bool targetListed = false, fallbackListed = false;
        forEachCompositeChild(findAs<GObject>(config, SettingKey::orientationAngles), [&](GObject* child) {
            if (const auto* v = dynamic_cast<const GValueAttribute*>(child)) {
                targetListed = targetListed || v->value() == target;
                fallbackListed = fallbackListed || v->value() == fallback;
            }
            return true;
        });
        if (targetListed)
            writeNumber(settings, SettingKey::orientation, target);
        else if (fallbackListed)
            writeNumber(settings, SettingKey::orientation, fallback);
    }

    if ((bits & DM_PAPERSIZE) && instance_) {
        const auto system = static_cast<std::uint16_t>(field16(View::offPaperSize));
        std::int16_t code = 0;
        if (!instance_->driverPaperCode(system, code)) {
            // A user form is known by the spooler's list, which a job's
            // instance does not read: the settings' own custom size stands.
            if (std::int16_t current = 0; !readNumber(settings, SettingKey::paperSize, current) ||
                                          current < GPaperSizeCode::firstCustom)
                writeNumber(settings, SettingKey::paperSize, instance_->defaultPaperSize());
        } else {
            const std::int32_t angle = orientation == 1 ? 0 : 90;
            const auto x = static_cast<std::uint16_t>(xResolution());
            // The strict question comes first. The looser one is asked where the configuration
            // allows unchecked sizes, the same two steps as in paperTest. A paper that passes
            // neither is replaced by the default size.
            if (instance_->isPaperAvailable(angle, x, 1, system) == 1) {
                writeNumber(settings, SettingKey::paperSize, code);
            } else if (numberOr(config, SettingKey::uncheckedPaperSizes, 0) != 0 &&
                       instance_->isPaperAvailable(angle, x, 0, system) == 1) {
                writeNumber(settings, SettingKey::paperSize, code);
                // Acts when the tree has the output-paper switch and it is off, so an output paper
                // already in use stays as it is. Turning the switch on also needs an output size
                // to go with it, which is chosen from the paper code.
                if (std::int16_t on = 0; readNumber(settings, SettingKey::outputPaperSwitch, on) && on == 0) {
                    writeNumber(settings, SettingKey::outputPaperSwitch, 1);
                    const std::int16_t fitted = code == 21 || code == 39 ? 1
                                                : code == 22              ? 23
                                                : code == 44              ? 43
                                                                          : instance_->defaultPaperSize();
                    writeNumber(settings, SettingKey::outputPaperSize, fitted);
                    // Sets the page layout back to neutral values when the output paper is
                    // switched on. Writing just the values that differ leaves the attributes
                    // already at their target untouched.
                    const auto reset = [settings](std::uint32_t key, std::int16_t v) {
                        if (std::int16_t now = 0; readNumber(settings, key, now) && now != v)
                            writeNumber(settings, key, v);
                    };
                    reset(SettingKey::pagesPerSheet, 1);
                    reset(SettingKey::scalePercent, 100);
                    reset(SettingKey::booklet, 0);
                    const auto* layout = findAs<GCapabilities>(
                        findAs<GObject>(config, SettingKey::capabilities), SettingKey::layoutCapability);
                    // The layout option may stay when the printer's layout capability has bit 0;
                    // without that capability it is cleared.
                    if (numberOr(settings, SettingKey::layoutOption, 0) != 0 && !(layout && layout->test(0)))
                        writeNumber(settings, SettingKey::layoutOption, 0);
                }
            } else {
                writeNumber(settings, SettingKey::paperSize, instance_->defaultPaperSize());
            }
        }
    }

    if (bits & DM_COPIES)
        writeNumber(settings, SettingKey::copies, field16(View::offCopies));

    if ((bits & DM_DEFAULTSOURCE) && instance_) {
        const std::int16_t code = field16(View::offDefaultSource);
        const GResourceMappingList* bins = instance_->inputBinMappings();
        RWCString sourceName;
        // The fixed bins are tried first, then the named sources, which are stored as a tray value
        // of 19 plus the name. A code that neither knows leaves the tree's tray as it is.
        if (const GResourceMapping* m = bins ? bins->findBySystemId(static_cast<std::uint16_t>(code)) : nullptr) {
            writeNumber(settings, SettingKey::paperSource, m->driverId());
        } else if (findNamedSource(config, code, sourceName)) {
            writeNumber(settings, SettingKey::paperSource, namedSource);
            // The one setting here that is created when absent: without the name a tray value of
            // 19 would point at nothing. The tree must have a tray setting to go with it.
            if (auto* text = findAs<GStringAttribute>(settings, SettingKey::sourceName))
                text->setValue(sourceName);
            else if (GObject* group = settings->findByKey(SettingKey::paperSource); group)
                settings->append(new GStringAttribute(sourceName, SettingKey::sourceName));
        }
    }

    if ((bits & DM_PRINTQUALITY) && (bits & DM_YRESOLUTION)) {
        GObject* group = settings->findByKey(SettingKey::resolution);
        const std::int16_t quality = printQuality();
        const std::int16_t x = xResolution();
        // With a quality code the vertical resolution is taken equal to the horizontal one and
        // dmYResolution is not read: a code that resolves to 600 writes 600x600 into the group.
        const std::int16_t y = quality < 0 ? x : field16(View::offYResolution);
        writeNumber(group, SettingKey::qualityCode, quality);
        writeNumber(settings, SettingKey::qualityLevel, quality == -4 ? 1 : quality == -3 ? 0 : -1);
        writeNumber(group, SettingKey::resolutionX, x);
        writeNumber(group, SettingKey::resolutionY, y);
        // The resolution index has to fit the resolution just written. It stays if an entry with
        // the same x and y carries it; otherwise the index of the last such entry is taken, or 1
        // when there is none.
        const std::int16_t index = numberOr(group, SettingKey::resolutionIndex, 0);
        bool exact = false;
        std::int16_t lastMatch = 1;
        forEachCompositeChild(findAs<GObject>(config, SettingKey::resolutionList), [&](GObject* e) {
            if (numberOr(e, SettingKey::resolutionX, -32768) == x &&
                numberOr(e, SettingKey::resolutionY, -32768) == y) {
                const std::int16_t i = numberOr(e, SettingKey::resolutionIndex, 0);
                if (i == index)
                    exact = true;
                lastMatch = i;
            }
            return true;
        });
        if (!exact)
            writeNumber(group, SettingKey::resolutionIndex, lastMatch);
    }

    // The mode written depends on the capability: monochrome is mode 3 with capability 2 and mode
    // 1 otherwise; colour is 0 with capability 1, 1 with capability 0, and 3 otherwise.
    if ((bits & DM_COLOR) && numberOr(settings, SettingKey::colourSettingPresent, 0) == 1 &&
        has(settings, SettingKey::colourMode) && instance_) {
        const std::int16_t color = field16(View::offColor);
        const std::int32_t capability = instance_->colorCapability();
        if (color == 1)
            writeNumber(settings, SettingKey::colourMode, capability == 2 ? 3 : 1);
        else if (color == 2)
            writeNumber(settings, SettingKey::colourMode, capability == 1 ? 0 : capability == 0 ? 1 : 3);
    }

    if ((bits & DM_ICMMETHOD) && numberOr(settings, SettingKey::colourMatching, 0) == 1) {
        const std::uint32_t m = field32(View::offICMMethod);
        // Windows methods 2 to 4 all become setting 1 and the rest 0. As settings 1 to 3 go out as
        // method 2, the exact number does not survive a round trip through the public fields.
        writeNumber(settings, SettingKey::colourMatchingMethod, m >= 2 && m <= 4 ? 1 : 0);
    }
    if ((bits & DM_ICMINTENT) && numberOr(settings, SettingKey::colourMatching, 0) == 1) {
        const std::uint32_t i = field32(View::offICMIntent);
        // Undoes the intent table of writePublicFields: 1 becomes 1, 3 becomes 2, 4 becomes 3, and
        // 2 or an unknown value becomes 0.
        writeNumber(settings, SettingKey::colourMatchingIntent, i == 1 ? 1 : i == 3 ? 2 : i == 4 ? 3 : 0);
    }

    // Needs both bits, since a duplex code cannot be turned into a setting without a stated
    // orientation.
    if ((bits & DM_DUPLEX) && (bits & DM_ORIENTATION))
        writeNumber(settings, SettingKey::duplex, duplexSetting(field16(View::offDuplex), orientation == 1));

    const std::int16_t collate = field16(View::offCollate);
    const bool collateSupported = numberOr(config, SettingKey::collateSupport, 0) != 0;
    // 1 is taken when it is stated and the printer can collate. A clear bit, a value of 0 or no
    // support writes 0. Any other stated value on a printer with support leaves the setting alone.
    if ((bits & DM_COLLATE) && collate == 1 && collateSupported)
        writeNumber(settings, SettingKey::collate, 1);
    else if (!(bits & DM_COLLATE) || collate == 0 || !collateSupported)
        writeNumber(settings, SettingKey::collate, 0);
    return 1;
}

// ---- Merge ------------------------------------------------------------------------------

std::int32_t GDriverDevMode::paperTest(std::int32_t angle, std::int16_t x, std::uint16_t code, GObject* config)
{
    if (!instance_)
        return 0;
    const auto dpi = static_cast<std::uint16_t>(x);
    // Available under the strict test is enough. The looser test counts where the configuration
    // allows unchecked paper sizes, so mergePaperSize and validate accept the same papers that
    // readPublicFields keeps.
    if (instance_->isPaperAvailable(angle, dpi, 1, code) == 1)
        return 1;
    return numberOr(config, SettingKey::uncheckedPaperSizes, 0) != 0 &&
                   instance_->isPaperAvailable(angle, dpi, 0, code) == 1
               ? 1
               : 0;
}

// Selection by form and fixed bins exclude each other. With form-to-tray assignments 15 is the one
// source accepted; without them 15 is refused, and a code passes when the instance has that bin or
// maps it to a media type.
std::int32_t GDriverDevMode::sourceTest(std::int16_t source, GObject* config)
{
    const bool assigned = hasAssignments(config);
    if (source == formSource)
        return assigned ? 1 : 0;
    if (assigned || !instance_)
        return 0;
    const auto code = static_cast<std::uint16_t>(source);
    return instance_->hasInputBin(code) == 1 || instance_->isMediaTypeMapped(code) == 1 ? 1 : 0;
}

// The pattern the merges of quality, source, copies, colour, duplex and collate follow too: the
// field is considered when its bit is on in both DEVMODEs. 1 means merged or nothing to do; 0
// means the value was turned down and the own one stays.
std::int32_t GDriverDevMode::mergeOrientation(const View& in, GObject*)
{
    if (!(fields() & in.fields() & DM_ORIENTATION))
        return 1;
    const std::int16_t o = in.field16(View::offOrientation);
    if (o != 1 && o != 2)
        return 0;
    setField16(View::offOrientation, o);
    return 1;
}

std::int32_t GDriverDevMode::mergePrintQuality(const View& in, GObject* config)
{
    if (!(fields() & in.fields() & DM_PRINTQUALITY))
        return 1;
    const GObject* g = resolutionGroup(config);
    std::int16_t groupCode = 0;
    // Decides how the quality is kept: where the configured resolution carries a code,
    // dmPrintQuality is stored as a code, otherwise as dots per inch.
    const bool withCodes = readNumber(g, SettingKey::qualityCode, groupCode);
    const std::int16_t q = in.field16(View::offPrintQuality);
    std::int16_t x = 0, y = 0, index = 0;
    // A code the list does not know falls back to the configured resolution, so this branch ends
    // with a vertical resolution from the same source as the quality and reports success.
    if (q < 0) {
        if (resolveQuality(q, x, y, index)) {
            if (withCodes)
                setPrintQualityCode(q);
            else
                setPrintQuality(x);
        } else {
            x = numberOr(g, SettingKey::resolutionX, 0);
            y = numberOr(g, SettingKey::resolutionY, 0);
            std::int16_t code = 0;
            if (!withCodes)
                setPrintQuality(x);
            else if (findQualityCode(x, code))
                setPrintQualityCode(code);
        }
        setField16(View::offYResolution, y);
        return 1;
    }
    // A resolution in dots per inch is turned into the code of the entry with that x, and the
    // vertical resolution is set to the same number. One that no entry has falls back to the
    // configured code and that code's own vertical resolution.
    if (withCodes) {
        std::int16_t code = 0;
        if (findQualityCode(q, code)) {
            setPrintQualityCode(code);
            setField16(View::offYResolution, q);
        } else {
            setPrintQualityCode(groupCode);
            if (resolveQuality(groupCode, x, y, index))
                setField16(View::offYResolution, y);
        }
        return 1;
    }
    // The incoming y counts when both sides state it, the version is at least 0x30A and it is
    // positive; otherwise x stands in for it. A request for 600x1200 is tried as such, then as
    // 600x600, and if neither is supported the own resolution stays.
    const bool theirY = (fields() & in.fields() & DM_YRESOLUTION) && in.specVersion() >= 0x30A &&
                        in.field16(View::offYResolution) > 0;
    const std::int16_t wantY = theirY ? in.field16(View::offYResolution) : q;
    if (instance_ && instance_->isResolutionSupported(q, wantY)) {
        setPrintQuality(q);
        setField16(View::offYResolution, wantY);
        return 1;
    }
    if (instance_ && instance_->isResolutionSupported(q, q)) {
        setPrintQuality(q);
        setField16(View::offYResolution, q);
        return 1;
    }
    return 0;
}

// Unlike the other merges this one does not ask for the own bit, which is off while a form name
// stands for the paper. The test uses the own orientation and resolution, so both must have been
// merged before. A form name that comes without a size clears the bit, which leaves the paper to
// mergeFormName.
std::int32_t GDriverDevMode::mergePaperSize(const View& in, GObject* config)
{
    if (in.fields() & DM_PAPERSIZE) {
        const std::int32_t angle = field16(View::offOrientation) == 1 ? 0 : 90;
        const auto code = static_cast<std::uint16_t>(in.field16(View::offPaperSize));
        if (!paperTest(angle, xResolution(), code, config))
            return 0;
        setField16(View::offPaperSize, static_cast<std::int16_t>(code));
        setBits(DM_PAPERSIZE, true);
        return 1;
    }
    if (in.fields() & DM_FORMNAME)
        setBits(DM_PAPERSIZE, false);
    return 1;
}

std::int32_t GDriverDevMode::mergeDefaultSource(const View& in, GObject* config)
{
    if (!(fields() & in.fields() & DM_DEFAULTSOURCE))
        return 1;
    const std::int16_t source = in.field16(View::offDefaultSource);
    if (!sourceTest(source, config))
        return 0;
    // Selection by form passes the test but is not stored: the own bin stays in the field.
    if (source != formSource)
        setField16(View::offDefaultSource, source);
    return 1;
}

std::int32_t GDriverDevMode::mergeCopies(const View& in, GObject* config)
{
    if (!(fields() & in.fields() & DM_COPIES))
        return 1;
    const std::int16_t copies = in.field16(View::offCopies);
    if (!rangeHolds(config, SettingKey::copyRange, copies))
        return 0;
    setField16(View::offCopies, copies);
    return 1;
}

std::int32_t GDriverDevMode::mergeColorMatching(const View& in, GObject* config)
{
    // Reset before anything is tested, so an input without a usable method ends with 1, no
    // matching, and not with the method held before.
    setField32(View::offICMMethod, 1);
    std::int32_t result = 1;
    if ((fields() & in.fields() & DM_ICMMETHOD) && numberOr(config, SettingKey::colourMatching, 0) == 1) {
        const std::uint32_t m = in.field32(View::offICMMethod);
        if (m < 1 || m > 4) {
            result = 0;
        } else if (const auto* bits = findAs<GCapabilities>(findAs<GObject>(config, SettingKey::capabilities),
                                                            SettingKey::colourMatchingCapability)) {
            // Method 1 needs no support from the printer; methods 2 to 4 are tested as capability
            // bits 0 to 2.
            const auto available = [bits](std::uint32_t method) { return method == 1 || bits->test(method - 2) != 0; };
            std::uint32_t chosen = m;
            if (!available(m)) {
                // The order in which substitutes are tried: an unavailable 4 tries 3, then 2, then
                // 1. Each list ends with 1, which is always available, so the loop finds one.
                static constexpr std::uint32_t after4[] = {3, 2, 1}, after3[] = {4, 2, 1}, after2[] = {4, 3, 1};
                const std::uint32_t* order = m == 4 ? after4 : m == 3 ? after3 : after2;
                for (int i = 0; i < 3; ++i)
                    if (available(order[i])) {
                        chosen = order[i];
                        break;
                    }
            }
            setField32(View::offICMMethod, chosen);
        }
    }
    if (fields() & in.fields() & DM_ICMINTENT) {
        const std::uint32_t i = in.field32(View::offICMIntent);
        if (i >= 1 && i <= 4)
            setField32(View::offICMIntent, i);
        else
            result = 0;
    }
    return result;
}

std::int32_t GDriverDevMode::mergeColor(const View& in, GObject*)
{
    if (!(fields() & in.fields() & DM_COLOR))
        return 1;
    const std::int16_t c = in.field16(View::offColor);
    if (c != 1 && c != 2)
        return 0;
    setField16(View::offColor, c);
    return 1;
}

std::int32_t GDriverDevMode::mergeDuplex(const View& in, GObject* config)
{
    if (!(fields() & in.fields() & DM_DUPLEX))
        return 1;
    const std::int16_t d = in.field16(View::offDuplex);
    // The range is given in settings values, so the Windows code is translated first, using the
    // orientation just merged: code 3 in portrait is tested as 1. A value outside the range is
    // dropped but still answered with 1.
    const std::int16_t setting = d == 1 ? 0 : duplexSetting(d, field16(View::offOrientation) == 1);
    if (rangeHolds(config, SettingKey::duplexRange, setting))
        setField16(View::offDuplex, d);
    return 1;
}

std::int32_t GDriverDevMode::mergeCollate(const View& in, GObject*)
{
    if (!(fields() & in.fields() & DM_COLLATE))
        return 1;
    const std::int16_t c = in.field16(View::offCollate);
    if (c != 0 && c != 1)
        return 0;
    setField16(View::offCollate, c);
    return 1;
}

// Without a list of forms an incoming name cannot be taken, so it is turned down; GNT40DevMode
// replaces this with a lookup among the spooler's forms.
std::int32_t GDriverDevMode::mergeFormName(const View& in, GObject*)
{
    return (in.fields() & DM_FORMNAME) ? 0 : 1;
}

std::int32_t GDriverDevMode::mergePublicFields(const DEVMODEW* input, std::uint32_t& total)
{
    total = 0;
    const View in = View::of(input);
    // Older or shorter DEVMODEs are not merged at all, and total stays 0.
    if (in.empty() || in.specVersion() < 0x300 || in.size() < 64)
        return 0;
    total = std::uint32_t{in.size()} + in.driverExtra();
    GObject* config = configuration();
    // The order matters: paper and duplex are judged by the orientation, and paper also by the
    // resolution, so those two come first. The results are not looked at, since a field that is
    // turned down keeps its own value and must not stop the ones after it.
    mergeOrientation(in, config);
    mergePrintQuality(in, config);
    mergePaperSize(in, config);
    mergeDefaultSource(in, config);
    mergeCopies(in, config);
    mergeColor(in, config);
    mergeDuplex(in, config);
    const auto own = static_cast<std::uint16_t>(field16(View::offSpecVersion));
    // Collate, form name and colour matching need the full public part of the same version. The
    // form name comes after the paper size because it settles conflicts between the two.
    if (in.specVersion() == own && in.size() >= devmode::publicSize && (own == 0x400 || own == 0x401)) {
        mergeCollate(in, config);
        mergeFormName(in, config);
        mergeColorMatching(in, config);
    }
    // 1 tells copyFrom that the layout is this driver's and the private area may be examined. The
    // public fields have been merged either way.
    return in.specVersion() == own && in.driverVersion() == static_cast<std::uint16_t>(field16(View::offDriverVersion)) &&
                   in.size() == devmode::publicSize &&
                   in.driverExtra() == static_cast<std::uint16_t>(field16(View::offDriverExtra))
               ? 1
               : 0;
}

// ---- Validation -------------------------------------------------------------------------

std::int32_t GDriverDevMode::validate(std::int32_t, const DEVMODEW* input, std::int32_t checkAll, std::uint32_t& mask)
{
    // mask gathers the dmFields bits of the fields that were found wanting. With checkAll the
    // checks go on after a failure and mask names them all; without it the first failure ends
    // them.
    mask = 0;
    const View in = View::of(input);
    if (in.empty() || in.specVersion() < 0x30A || in.size() < 68)
        return 0;
    GObject* config = configuration();
    const std::uint32_t bits = in.fields();
    std::int32_t result = 1;
    const auto fail = [&](std::uint32_t m) {
        result = 0;
        mask |= m;
    };
    const auto checking = [&] { return checkAll != 0 || result != 0; };

    const std::int16_t orientation = in.field16(View::offOrientation);
    if ((bits & DM_ORIENTATION) && orientation != 1 && orientation != 2)
        fail(DM_ORIENTATION);

    std::int16_t groupCode = 0;
    // A resolution held in dots per inch is turned into its code when the printer works with
    // codes, so this call may change the own quality field. If there is no code for it, the bit
    // goes into mask but the result is not lowered.
    if (printQuality() > 0 && readNumber(resolutionGroup(config), SettingKey::qualityCode, groupCode)) {
        std::int16_t code = 0;
        if (findQualityCode(printQuality(), code))
            setPrintQualityCode(code);
        else
            mask |= DM_PRINTQUALITY;
    }
    const std::int16_t x = xResolution();
    const std::int16_t y = in.field16(View::offYResolution) != 0 ? in.field16(View::offYResolution) : x;

    if (checking() && (bits & DM_PRINTQUALITY)) {
        std::int16_t rx = 0, ry = 0, ri = 0;
        if (bits & DM_YRESOLUTION) {
            if (!instance_ || !instance_->isResolutionSupported(x, y))
                fail(DM_PRINTQUALITY | DM_YRESOLUTION);
        } else if (!resolveQuality(x, rx, ry, ri)) {
            fail(DM_PRINTQUALITY);
        }
    }
    // A free length or width is refused whatever its value.
    if (checking() && (bits & (DM_PAPERLENGTH | DM_PAPERWIDTH)))
        fail(DM_PAPERLENGTH | DM_PAPERWIDTH);
    if (checking() && (bits & DM_PAPERSIZE) &&
        !paperTest(orientation == 1 ? 0 : 90, x, static_cast<std::uint16_t>(in.field16(View::offPaperSize)), config))
        fail(DM_PAPERSIZE);
    if (checking() && (bits & DM_DEFAULTSOURCE) && !sourceTest(in.field16(View::offDefaultSource), config))
        fail(DM_DEFAULTSOURCE);
    if (checking() && (bits & DM_COPIES) &&
        !rangeHolds(config, SettingKey::copyRange, in.field16(View::offCopies)))
        fail(DM_COPIES);
    if (checking() && (bits & DM_COLOR)) {
        const std::int16_t c = in.field16(View::offColor);
        if (c != 1 && c != 2)
            fail(DM_COLOR);
    }
    if (checking() && (bits & DM_DUPLEX)) {
        // The code is first held to 1 to 3, because duplexSetting would turn an unknown one into 0
        // and let it pass as simplex.
        const std::int16_t d = in.field16(View::offDuplex);
        if (d < 1 || d > 3)
            fail(DM_DUPLEX);
        else if (!rangeHolds(config, SettingKey::duplexRange,
                             d == 1 ? 0 : duplexSetting(d, field16(View::offOrientation) == 1)))
            fail(DM_DUPLEX);
    }
    if (in.size() >= devmode::publicSize && (in.specVersion() == 0x400 || in.specVersion() == 0x401)) {
        const std::int16_t collate = in.field16(View::offCollate);
        // 0 passes on any printer, 1 needs collate support, and other values fail.
        if (checking() && (bits & DM_COLLATE) && collate != 0 &&
            !(collate == 1 && numberOr(config, SettingKey::collateSupport, 0) != 0))
            fail(DM_COLLATE);
        std::int16_t code = 0;
        if (checking() && (bits & DM_FORMNAME) &&
            !checkFormName(in.name(View::offFormName), code, x, y, orientation == 1 ? 0 : 90))
            fail(DM_FORMNAME);
    }
    return result;
}

// ---- GNT40DevMode -----------------------------------------------------------------------

GNT40DevMode::GNT40DevMode(GPrinterUI* ui, HANDLE printer) : GDriverDevMode(ui), ui_(ui)
{
    // The DEVMODE stored with the printer is preferred. The defaults are used without a handle or
    // when the stored one cannot be taken whole; its public part may still have been kept for
    // storedPublicPart.
    if (printer)
        adoptPrinterDevMode(printer);
    if (!adopted_)
        setDefaults();
    applyColorAppFlag();
}

GNT40DevMode::~GNT40DevMode() = default;

std::int32_t GNT40DevMode::bind(GDriverInstance* instance)
{
    GDriverDevMode::bind(instance);
    // Has to follow the instance. For one that is no GPrinterUI the pointer becomes null, and form
    // names are then no longer found.
    ui_ = dynamic_cast<GPrinterUI*>(instance);
    const std::u16string printer = instance ? instance->printerName().str() : std::u16string();
    // Compared with the name as setName would cut it; against the full text a long printer name
    // would differ on each call and be written again.
    if (name(0) != printer.substr(0, View::nameLength - 1))
        setName(0, printer);
    return 1;
}

std::int32_t GNT40DevMode::copyTo(DEVMODEW* out)
{
    if (!out)
        return 0;
    // With one of the short-DEVMODE flags publicSize bytes are written and dmDriverExtra is set to
    // 0, so the receiver does not look for a private area. Without them out needs room for
    // totalSize bytes.
    if (!instance_ || (instance_->applicationFlags() & shortDevModeBits) == 0)
        return GDriverDevMode::copyTo(out);
    copyPublicTo(out);
    out->dmDriverExtra = 0;
    out->dmSize = static_cast<WORD>(devmode::publicSize);
    return 1;
}

std::int32_t GNT40DevMode::writePublicFields(GAttributeComposite* settings, std::uint8_t* target)
{
    if (GDriverDevMode::writePublicFields(settings, target) != 1)
        return 0;
    std::uint16_t system = 0;
    std::int16_t code = 0;
    if (ui_ && readNumber(settings, SettingKey::paperSize, code) && ui_->systemPaperCode(code, system) &&
        system > 0) {
        // kept holds on to the list for as long as forms refers to it.
        const GPrinterUI::SpoolerFormList kept = ui_->keptSpoolerForms();
        const std::vector<GPrinterUI::SpoolerForm>& forms = *kept;
        // The Windows paper code doubles as a position in the spooler's list, counted from 1: code
        // 9 needs at least nine forms and takes forms[8]. If the list is shorter the form name bit
        // goes off below.
        if (forms.size() >= system) {
            setName(View::offFormName, forms[system - 1].name);
            setBits(DM_FORMNAME, true);
            return 1;
        }
    }
    setBits(DM_FORMNAME, false);
    return 1;
}

std::int32_t GNT40DevMode::readPublicFields(const std::uint8_t* source, GAttributeComposite* settings)
{
    if (GDriverDevMode::readPublicFields(source, settings) != 1)
        return 0;
    if ((fields() & DM_FORMNAME) && instance_) {
        std::int16_t form = 0;
        std::int16_t code = 0;
        // The limits are checked unless the configuration allows unchecked paper sizes.
        const std::int32_t checkLimits =
            numberOr(configuration(), SettingKey::uncheckedPaperSizes, 0) != 0 ? 0 : 1;
        // Runs after the base class has set the paper from dmPaperSize, so a stated form name
        // overrides it. A name that is unknown, not usable or without a driver code leads to the
        // default paper.
        if (findFormPaperCode(name(View::offFormName), form, checkLimits) &&
            instance_->driverPaperCode(static_cast<std::uint16_t>(form), code))
            writeNumber(settings, SettingKey::paperSize, code);
        else
            writeNumber(settings, SettingKey::paperSize, instance_->defaultPaperSize());
    }
    return 1;
}

std::int32_t GNT40DevMode::mergeFormName(const View& in, GObject* config)
{
    const std::int32_t checkLimits = numberOr(config, SettingKey::uncheckedPaperSizes, 0) != 0 ? 0 : 1;
    const std::uint32_t own = fields();
    const std::int16_t ownPaper = field16(View::offPaperSize);
    // Paper size has been merged by this point, so equal values mean that the size the input asked
    // for is the one now held. This decides below whether size or form name gives way.
    const bool theirPaperIsOurs = (in.fields() & DM_PAPERSIZE) && in.field16(View::offPaperSize) == ownPaper;
    if (in.fields() & DM_FORMNAME) {
        const std::u16string formName = in.name(View::offFormName);
        std::int16_t code = 0;
        if (!findFormPaperCode(formName, code, checkLimits))
            return 0;
        // If no size is stated or both mean the same paper, the name is taken. If they differ and
        // the incoming size was accepted, the size wins: with size 9 held and a name that is form
        // 1, the name becomes that of form 9. Otherwise the incoming name wins, its code is
        // written to the size field and the size bit goes off.
        if (!(own & DM_PAPERSIZE) || code == ownPaper) {
            setName(View::offFormName, formName);
            setBits(DM_FORMNAME, true);
        } else if (theirPaperIsOurs) {
            const GPrinterUI::SpoolerFormList kept =
                ui_ ? ui_->keptSpoolerForms() : std::make_shared<const std::vector<GPrinterUI::SpoolerForm>>();
            const std::vector<GPrinterUI::SpoolerForm>& forms = *kept;
            if (ownPaper > 0 && forms.size() >= static_cast<std::size_t>(ownPaper)) {
                setName(View::offFormName, forms[static_cast<std::size_t>(ownPaper) - 1].name);
                setBits(DM_FORMNAME, true);
            }
        } else {
            setField16(View::offPaperSize, code);
            setName(View::offFormName, formName);
            setBits(DM_FORMNAME, true);
            setBits(DM_PAPERSIZE, false);
        }
        return 1;
    }
    if (!(own & DM_FORMNAME))
        return 1;
    // The input names no form, but an own name is still held and must not contradict the paper. It
    // is dropped if the spooler no longer offers it or if the input set a different size; if the
    // input had no part in the size, the size field follows the name.
    std::int16_t code = 0;
    if (!findFormPaperCode(name(View::offFormName), code, checkLimits))
        setBits(DM_FORMNAME, false);
    else if (code == ownPaper)
        ;
    else if (theirPaperIsOurs)
        setBits(DM_FORMNAME, false);
    else {
        setField16(View::offPaperSize, code);
        setBits(DM_PAPERSIZE, false);
    }
    return 1;
}

std::int32_t GNT40DevMode::checkFormName(const std::u16string& formName, std::int16_t& code, std::int16_t x,
                                         std::int16_t y, std::int32_t angle)
{
    const std::int32_t checkLimits =
        numberOr(configuration(), SettingKey::uncheckedPaperSizes, 0) != 0 ? 0 : 1;
    return findForm(formName, code, x, y, angle, checkLimits);
}

std::int32_t GNT40DevMode::adoptPrinterDevMode(HANDLE printer)
{
    // Into the room the last record took, asked twice only when it grew:
    // every DEVMODE a request makes adopts the printer's own.
    thread_local std::vector<std::uintptr_t> block;
    const auto room = [] { return static_cast<DWORD>(block.size() * sizeof(std::uintptr_t)); };
    DWORD needed = 0;
    // The first call on a thread passes a room of 0 and fails with needed set, which leads to the
    // second call. A failure that leaves needed at 0 is not about space, so there is nothing to
    // retry.
    if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(block.data()), room(), &needed)) {
        if (needed == 0)
            return 0;
        // Rounded up to whole words, so that the block is aligned for the pointers in the record:
        // 1001 bytes take 126 words of 8 bytes. Pointers in the record lead into this block, which
        // the next call on the same thread overwrites.
        block.assign((needed + sizeof(std::uintptr_t) - 1) / sizeof(std::uintptr_t), 0);
        if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(block.data()), room(), &needed))
            return 0;
    }
    const auto* record = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    // Emptied before the record is judged, so storedPublicPart speaks of this read alone.
    storedPublic_.clear();
    // Only a DEVMODE of exactly this driver's kind is taken whole.
    if (!isOwnDevMode(record->pDevMode)) {
        keepPublicPart(record->pDevMode);
        return 0;
    }
    // ...and only with settings that read: the job settings of a DEVMODE
    // without them would be the defaults under its own paper and copies.
    const devmode::PrivateData& stored = View::of(record->pDevMode).privateArea()->data;
    const std::size_t length = stored.length.get();
    const bool settingsThere = length != 0 && stored.data[0] != 0;
    // The restore is a trial: the tree is freed at once, and what counts is whether one came out.
    // Settings that are simply absent are not reported as damaged, while those that are there but
    // do not read are.
    if (!settingsThere || length > devmode::dataCapacity ||
        !std::unique_ptr<GAttributeComposite>(deserializeSettings(stored.data, length))) {
        if (settingsThere)
            ReportDamagedPrinterDevModeW(printer, "its driver's settings do not read; its public part (paper, "
                                                  "orientation, copies) is kept, the driver's settings are the "
                                                  "printer's defaults");
        keepPublicPart(record->pDevMode);
        return 0;
    }
    // The full size can be copied because isOwnDevMode has checked dmSize and dmDriverExtra
    // against this layout.
    std::memcpy(buffer(), record->pDevMode, devmode::totalSize);
    privateArea().header.modelName[devmode::modelNameSize - 1] = 0;
    adopted_ = 1;
    applyColorAppFlag();
    return 1;
}

void GNT40DevMode::keepPublicPart(const DEVMODEW* stored)
{
    const View v = View::of(stored);
    // dmFields must lie within the stored part, since without it no reader could tell which of the
    // fields count.
    if (!stored || v.size() < View::offFields + 4)
        return;
    // The spooler hands over dmSize + dmDriverExtra bytes; the public part
    // alone is kept, declared so.
    const std::size_t size = std::min<std::size_t>(v.size(), devmode::publicSize);
    // Zeroed at full size first, so a shorter public part is followed by zeros, while dmSize below
    // still gives the bytes actually taken over.
    storedPublic_.assign(devmode::publicSize, 0);
    std::memcpy(storedPublic_.data(), stored, size);
    storedPublic_[View::offSize] = static_cast<std::uint8_t>(size & 0xFF);
    storedPublic_[View::offSize + 1] = static_cast<std::uint8_t>(size >> 8);
    storedPublic_[View::offDriverExtra] = 0;
    storedPublic_[View::offDriverExtra + 1] = 0;
}

// Null when nothing was kept, for instance after the printer's DEVMODE was adopted whole. The
// pointer leads into this object's own storage and is good until the next adoption.
const DEVMODEW* GNT40DevMode::storedPublicPart() const noexcept
{
    return storedPublic_.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(storedPublic_.data());
}

std::int32_t GNT40DevMode::isOwnDevMode(const DEVMODEW* devMode) const
{
    const View v = View::of(devMode);
    // Compared with the layout's constants and not with the own public fields: the constructor
    // asks before setDefaults has run, when those fields are still zero.
    const devmode::PrivateArea* area = v.privateArea();
    return area && v.specVersion() == devmode::specVersion && v.driverVersion() == devmode::driverVersion &&
                   v.size() == devmode::publicSize && v.driverExtra() == devmode::driverExtra &&
                   area->header.totalSize.get() == devmode::totalSize &&
                   area->header.headerSize.get() == devmode::headerSize &&
                   area->header.privateFormat.get() == devmode::privateFormat &&
                   area->header.settingsFormat.get() == devmode::settingsFormatNumber &&
                   area->data.capacity.get() == devmode::dataCapacity
               ? 1
               : 0;
}

// Looks a form up by name, ignoring case, and returns its position counted from 1, which is also
// its Windows paper code. The first form with the name decides: if it is not usable the answer is
// 0 and the search ends. code is written on success alone.
std::int32_t GNT40DevMode::findForm(const std::u16string& formName, std::int16_t& code, std::int16_t x,
                                    std::int16_t y, std::int32_t angle, std::int32_t checkLimits)
{
    if (!ui_)
        return 0;
    const GPrinterUI::SpoolerFormList kept = ui_->keptSpoolerForms();
    const std::vector<GPrinterUI::SpoolerForm>& forms = *kept;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (!sameIgnoringCase(forms[i].name, formName))
            continue;
        if (ui_->isFormUsable(forms, i, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), angle,
                              checkLimits) != 1)
            return 0;
        code = static_cast<std::int16_t>(i + 1);
        return 1;
    }
    return 0;
}

std::int32_t GNT40DevMode::findFormPaperCode(const std::u16string& formName, std::int16_t& code,
                                             std::int32_t checkLimits)
{
    // An orientation that is neither 1 nor 2 counts as portrait here. Angle and resolution come
    // from the own fields, so in a merge they have to be settled before a form is looked up.
    const std::int32_t angle = field16(View::offOrientation) == 1 ? 0 : field16(View::offOrientation) == 2 ? 90 : 0;
    return findForm(formName, code, xResolution(), field16(View::offYResolution), angle, checkLimits);
}
