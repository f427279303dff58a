/*
 * Asks the agent about a printer through the printer's data values, in two phases. In phase 0 the
 * handlers overwrite the values with placeholders; run() then signals the agent, and in phase 1
 * the same handlers read the values back and store the answers in the configuration's objects.
 * dispatch() picks a handler by key and class, and modelGroup() sends its children through
 * dispatch() again. The printer handle is opened by the constructor and held until destruction,
 * while target_ is set only during run().
 */
#include "GPelorixQuery.h"

#include "GPelorixProvider.h"

#include "GAttributeComposite.h"
#include "GBin.h"
#include "GClassIds.h"
#include "GConfiguration.h"
#include "GDriverInstance.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GRangeAttribute.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GTray.h"
#include "GValueAttribute.h"

#include "winshim/spooler.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// Written to numeric values in phase 0. A value that still equals it in phase 1 was not answered.
constexpr DWORD unanswered = 6400;
// The same marker for strings, a single blank.
const std::u16string sentinel = u" ";
// Longer answers are not the agent's: a model or bin name is short.
constexpr DWORD maxStringBytes = 1024;
// A longer record makes readBinary() fail; it is not cut to fit.
constexpr DWORD maxBinaryBytes = 256;

// The format must hold exactly one %d. The ASCII result is widened character by character, so
// "MEDIA%d-NAME" with 2 gives "MEDIA2-NAME".
std::u16string numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Text that cannot be converted comes back empty.
std::string narrow(const std::u16string& text)
{
    RWCString out;
    if (!toNarrowString(RWWString(text), out))
        return {};
    return std::string(out.data(), out.length());
}

std::string lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::int16_t clamp16(std::uint32_t value)
{
    // Limits before narrowing: 40000 becomes 32767, where a bare cast would give -25536.
    return static_cast<std::int16_t>(std::min<std::uint32_t>(value, 0x7FFF));
}

// The input number a tray id reports under, 0 for none.
int inputNumberOfTray(int id)
{
    // Several ids may share an input: 1 and 2 both give 2, 4 and 13 both give 5. Ids 21 to 26 map
    // to 7 to 12.
    switch (id) {
    case 1:
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
    case 13:
        return 5;
    case 5:
        return 4;
    case 6:
        return 1;
    case 20:
        return 6;
    default:
        return id >= 21 && id <= 26 ? id - 14 : 0;
    }
}

// The variant a device record names: {1, n, ...} with n 1-4; 0 for none.
std::uint16_t variantOfRecord(const std::vector<std::uint8_t>& record)
{
    // A record shorter than three bytes is refused although only the first two are looked at. A
    // record starting {1, 3} gives variant 5.
    if (record.size() < 3 || record[0] != 1)
        return 0;
    switch (record[1]) {
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 5;
    case 4:
        return 2;
    default:
        return 0;
    }
}

template <typename T> T* as(GObject* item)
{
    return dynamic_cast<T*>(item);
}

} // namespace

// An entry applies only when both key and class id match, which is why handlers use the result of
// as<>() on their item without a null test. A new handler needs the class id that fits its cast,
// and the entry with the null handler must stay last because it ends the search.
const GPelorixQuery::HandlerEntry GPelorixQuery::handlers[] = {
    {228, GClassId::GAttributeComposite, &GPelorixQuery::modelGroup},
    {202, GClassId::GRangeAttribute, &GPelorixQuery::availableMemory},
    {204, GClassId::GValueAttribute, &GPelorixQuery::secondMediaPath},
    {201, GClassId::GValueAttribute, &GPelorixQuery::memorySize},
    {231, GClassId::GValueAttribute, &GPelorixQuery::zeltMode},
    {90, GClassId::GAttributeComposite, &GPelorixQuery::paperDevices},
    {701, GClassId::GAttributeComposite, &GPelorixQuery::mediaNames},
    {226, GClassId::GValueAttribute, &GPelorixQuery::diskCount},
    {441, GClassId::GValueAttribute, &GPelorixQuery::heldJobs},
    {0, 0, nullptr},
};

GPelorixQuery::GPelorixQuery(GPelorixProvider* provider, GDriverInstance* instance, const RWCString& providerName,
                             const RWWString& text)
    : GProviderQuery(provider, instance, text), providerName_(providerName)
{
    if (instance)
        printerName_ = instance->printerName();
    std::u16string name = printerName_.str();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, 0xF000C};
    // If the printer cannot be opened the handle stays null, and the read and write helpers below
    // then return false.
    if (name.empty() || !OpenPrinterW(name.data(), &printer_, &defaults))
        printer_ = nullptr;
    static_cast<void>(writeString(u"RegistryAgentName", u"QVPELORIX"));
    // Withdraws a request flag that may be left from before, until run() raises it again.
    static_cast<void>(writeDword(u"QvrdbUpdateRequest", 0));
    std::u16string model;
    // A model stored by an earlier exchange is taken over at once, so test() can succeed before
    // run(). The blank marker means that exchange was never answered.
    if (readString(u"MODEL_NAME", model) && model != sentinel)
        secondText() = RWCString(narrow(model).c_str());
}

GPelorixQuery::~GPelorixQuery()
{
    if (printer_)
        ClosePrinter(printer_);
}

int GPelorixQuery::test() const
{
    // Succeeds once a model name is known, either from the constructor or from modelGroup().
    return const_cast<GPelorixQuery*>(this)->secondText().isNull() ? 0 : 1;
}

// ---- Printer data ------------------------------------------------------------------------

bool GPelorixQuery::writeString(const std::u16string& name, const std::u16string& text)
{
    // The spooler call takes a non-const name pointer, so it is given a copy.
    std::u16string n = name;
    // Without the terminating NUL.
    return printer_ && SetPrinterDataW(printer_, n.data(), REG_SZ,
                                       reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.data())),
                                       static_cast<DWORD>(text.size() * 2)) == ERROR_SUCCESS;
}

bool GPelorixQuery::writeDword(const std::u16string& name, DWORD value)
{
    std::u16string n = name;
    return printer_ &&
           SetPrinterDataW(printer_, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) == ERROR_SUCCESS;
}

bool GPelorixQuery::writeBinary(const std::u16string& name, const std::vector<std::uint8_t>& bytes)
{
    std::u16string n = name;
    // Gives the call a valid pointer when the vector is empty; the size passed is still 0.
    BYTE none = 0;
    return printer_ && SetPrinterDataW(printer_, n.data(), REG_BINARY,
                                       bytes.empty() ? &none : const_cast<LPBYTE>(bytes.data()),
                                       static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool GPelorixQuery::readString(const std::u16string& name, std::u16string& text)
{
    if (!printer_)
        return false;
    std::u16string n = name;
    std::vector<BYTE> buffer(maxStringBytes);
    DWORD type = 0;
    DWORD needed = 0;
    // An answer larger than the buffer makes the call fail. The check on needed also keeps the
    // loop below inside the buffer. On failure the caller's text is untouched.
    if (GetPrinterDataW(printer_, n.data(), &type, buffer.data(), maxStringBytes, &needed) != ERROR_SUCCESS ||
        type != REG_SZ || needed > maxStringBytes)
        return false;
    text.clear();
    // Joins byte pairs, low byte first: 0x41, 0x00 gives 'A'. An odd last byte is dropped.
    for (DWORD i = 0; i + 1 < needed; i += 2)
        text.push_back(static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8));
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    // Text after an inner NUL is not part of the string.
    text = text.substr(0, text.find(u'\0'));
    return true;
}

bool GPelorixQuery::readDword(const std::u16string& name, DWORD& value)
{
    if (!printer_)
        return false;
    std::u16string n = name;
    DWORD data = 0;
    DWORD type = 0;
    DWORD needed = 0;
    // Type and size must both fit, and the caller's value changes only on success.
    if (GetPrinterDataW(printer_, n.data(), &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || needed != sizeof data)
        return false;
    value = data;
    return true;
}

bool GPelorixQuery::readBinary(const std::u16string& name, std::vector<std::uint8_t>& bytes)
{
    // Cleared first, so a failed read leaves an empty vector and not the caller's old bytes.
    bytes.clear();
    if (!printer_)
        return false;
    std::u16string n = name;
    std::vector<BYTE> buffer(maxBinaryBytes);
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer_, n.data(), &type, buffer.data(), maxBinaryBytes, &needed) != ERROR_SUCCESS ||
        type != REG_BINARY || needed > maxBinaryBytes)
        return false;
    bytes.assign(buffer.begin(), buffer.begin() + needed);
    return true;
}

std::vector<int> GPelorixQuery::numbers(std::uint32_t key) const
{
    std::vector<int> out;
    // Looks in the configuration of the current run(), so outside a run the list is empty. It is
    // also empty when the key is missing or is not a range.
    const auto* range = target_ ? as<GRangeAttribute>(target_->findByKey(key)) : nullptr;
    if (!range)
        return out;
    // Both ends are included: a range of 1 to 3 gives 1, 2, 3. maxNumbers bounds the list, and so
    // the number of printer values touched, however wide the range is.
    for (int n = range->minimum(); n <= range->maximum() && static_cast<int>(out.size()) < maxNumbers; ++n)
        out.push_back(n);
    return out;
}

// ---- Running -----------------------------------------------------------------------------

std::uint16_t GPelorixQuery::run(GConfiguration* target, std::uint32_t value)
{
    // Kept for the handlers: numbers() reads target_, and modelGroup() reads value_.
    target_ = target;
    value_ = value;
    // Clears target_ on every way out of run(), so no pointer to the caller's configuration
    // outlives the call.
    struct Forget {
        GPelorixQuery* q;
        ~Forget() { q->target_ = nullptr; }
    } forget{this};
    GObject* group = target ? target->findByKey(SettingKey::installedOptions) : nullptr;
    if (!group)
        return unreadable;
    // The placeholders must be in place before the agent is signalled; otherwise answers from an
    // earlier exchange could pass for new ones.
    const std::uint16_t asked = dispatch(group, 0);
    if (asked != done && asked != noHandler)
        return asked;
    auto* provider = dynamic_cast<GPelorixProvider*>(this->provider());
    // The request flag goes up before the two messages, 6 and then 1. The chain stops at the first
    // failure, and the flag is then taken down again.
    if (!writeDword(u"QvrdbUpdateRequest", 1) || !provider || !provider->signal(6) || !provider->signal(1)) {
        static_cast<void>(writeDword(u"QvrdbUpdateRequest", 0));
        return noAgent;
    }
    // Reading starts once the agent has returned 0 to both messages.
    return dispatch(group, 1);
}

std::uint16_t GPelorixQuery::dispatch(GObject* item, int phase)
{
    if (!item)
        return noHandler;
    const std::uint32_t key = item->key();
    const std::uint32_t id = item->isA();
    // The first entry with the same key and class wins. An item without one gives noHandler, which
    // children() and run() do not treat as a failure.
    for (const HandlerEntry* e = handlers; e->handler; ++e)
        if (e->key == key && e->classId == id)
            return (this->*(e->handler))(item, phase);
    return noHandler;
}

std::uint16_t GPelorixQuery::children(GObject* group, int phase)
{
    std::uint16_t result = done;
    // The children are collected before a handler runs, so the walk does not depend on what
    // handlers do to the tree.
    std::vector<GObject*> items;
    std::unique_ptr<GObjectIterator> it(group->newIterator());
    while (it && (*it)())
        items.push_back(it->key());
    for (GObject* child : items) {
        const std::uint16_t r = dispatch(child, phase);
        // A failing child does not stop the others. With several failures the last one is
        // returned.
        if (r != done && r != noHandler)
            result = r;
    }
    return result;
}

std::uint16_t GPelorixQuery::modelGroup(GObject* item, int phase)
{
    if (phase == 0) {
        // If even the model name cannot be marked, the children are not asked.
        if (!writeString(u"MODEL_NAME", sentinel))
            return unreadable;
        return children(item, 0);
    }
    // Status 2 means that the model was read and the children gave no failure; 1 means that
    // something could not be read.
    auto setStatus = [item](std::int16_t status) {
        if (auto* value = as<GValueAttribute>(item->findByKey(SettingKey::installedOptionsStatus)))
            static_cast<void>(value->setValue(status));
    };
    std::u16string model;
    // A blank that is still there means no agent answered for this printer, so the children are
    // not read.
    if (!readString(u"MODEL_NAME", model) || model == sentinel) {
        setStatus(1);
        return unreadable;
    }
    const std::string name = narrow(model);
    // A non-zero value_ demands that the model be in the accepted list, compared exactly and with
    // case. A missing list then refuses every model.
    if (value_ != 0) {
        bool accepted = false;
        if (GObject* list = item->findByKey(SettingKey::agentAcceptedModels)) {
            std::unique_ptr<GObjectIterator> it(list->newIterator());
            while (!accepted && it && (*it)())
                if (const auto* s = as<GStringAttribute>(it->key()))
                    accepted = std::string(s->value().data(), s->value().length()) == name;
        }
        if (!accepted)
            return modelRefused;
    }
    // The name is recorded before the children are read, so it stays known even if one of them
    // fails.
    secondText() = RWCString(name.c_str());
    if (auto* reported = as<GStringAttribute>(item->findByKey(SettingKey::agentModel)))
        reported->setValue(RWCString(name.c_str()));
    const std::uint16_t result = children(item, 1);
    setStatus(result == done ? 2 : 1);
    return result;
}

std::uint16_t GPelorixQuery::availableMemory(GObject* item, int phase)
{
    const std::u16string name = u"HOST-APPLICATION-AVAILABLE-MEMORY";
    if (phase == 0)
        return writeDword(name, unanswered) ? done : unreadable;
    DWORD value = 0;
    if (!readDword(name, value))
        return unreadable;
    // Without an answer the setting keeps its old value; a missing or mistyped value is a failure
    // instead.
    if (value != unanswered)
        as<GRangeAttribute>(item)->setValue(clamp16(value / memoryDivisor));
    return done;
}

std::uint16_t GPelorixQuery::secondMediaPath(GObject* item, int phase)
{
    const std::u16string name = u"prtMediaPathType2";
    if (phase == 0)
        return writeDword(name, unanswered) ? done : unreadable;
    DWORD value = unanswered;
    if (!readDword(name, value))
        return unreadable;
    // Here silence is itself an answer: an untouched placeholder sets 0, and any other number,
    // even 0, sets 1.
    static_cast<void>(as<GValueAttribute>(item)->setValue(value != unanswered ? 1 : 0));
    return done;
}

std::uint16_t GPelorixQuery::memorySize(GObject* item, int phase)
{
    const std::u16string name = u"hrMemorySize";
    if (phase == 0)
        return writeDword(name, unanswered) ? done : unreadable;
    // The shift divides by 1024, so 65536 is stored as 64. An unanswered value leaves the setting
    // alone.
    DWORD value = 0;
    if (!readDword(name, value))
        return unreadable;
    // Megabytes, kept within the setting's 16 bits.
    if (value != unanswered)
        static_cast<void>(as<GValueAttribute>(item)->setValue(clamp16(value >> 10)));
    return done;
}

std::uint16_t GPelorixQuery::zeltMode(GObject* item, int phase)
{
    const std::u16string name = u"ZELT_MODE";
    if (phase == 0)
        return writeDword(name, unanswered) ? done : unreadable;
    DWORD value = 0;
    if (!readDword(name, value))
        return unreadable;
    // Answers 3, 4 and 5 set 1 and other answers set 0, while no answer changes nothing.
    if (value != unanswered)
        static_cast<void>(as<GValueAttribute>(item)->setValue(value >= 3 && value <= 5 ? 1 : 0));
    return done;
}

std::uint16_t GPelorixQuery::mediaNames(GObject* item, int phase)
{
    const std::vector<int> media = numbers(SettingKey::agentMediaRange);
    if (phase == 0) {
        // A failed write is reported at the end, after the remaining names have been marked too.
        std::uint16_t result = done;
        for (const int n : media)
            if (!writeString(numbered("MEDIA%d-NAME", n), sentinel))
                result = unreadable;
        return result;
    }
    auto* list = as<GAttributeComposite>(item);
    // The list is rebuilt from nothing, and media without an answer are left out. Position is
    // therefore not the media number: with 1 and 3 answered and 2 not, the second entry is for
    // media 3.
    list->clear();
    for (const int n : media) {
        std::u16string text;
        if (readString(numbered("MEDIA%d-NAME", n), text) && text != sentinel)
            list->append(new GStringAttribute(narrow(text).c_str(), 0));
    }
    return done;
}

std::uint16_t GPelorixQuery::diskCount(GObject* item, int phase)
{
    const std::vector<int> disks = numbers(SettingKey::agentDiskRange);
    if (phase == 0) {
        std::uint16_t result = done;
        for (const int n : disks)
            if (!writeDword(numbered("hrDiskStorageMedia%d", n), unanswered))
                result = unreadable;
        return result;
    }
    auto* count = as<GValueAttribute>(item);
    // Counts from zero on each run, adding one for every disk of kind 3. Answers of 3, unanswered,
    // 3 give 2. An unreadable disk is passed over and does not fail the handler.
    static_cast<void>(count->setValue(0));
    for (const int n : disks) {
        DWORD kind = 0;
        if (readDword(numbered("hrDiskStorageMedia%d", n), kind) && kind == 3)
            static_cast<void>(count->setValue(static_cast<std::int16_t>(count->value() + 1)));
    }
    return done;
}

std::uint16_t GPelorixQuery::heldJobs(GObject* item, int phase)
{
    const std::u16string name = u"HELD-JOB-ENABLE";
    if (phase == 0)
        return writeDword(name, unanswered) ? done : unreadable;
    DWORD value = 0;
    if (!readDword(name, value))
        return unreadable;
    // 2 turns the setting on and 1 turns it off. Other numbers, the placeholder among them, leave
    // it as it was.
    if (value == 1 || value == 2)
        static_cast<void>(as<GValueAttribute>(item)->setValue(value == 2 ? 1 : 0));
    return done;
}

std::uint16_t GPelorixQuery::paperDevices(GObject* item, int phase)
{
    // Phase 0 marks the names, models, capacities and records. Phase 1 gathers the answers, uses
    // them to choose variants and installed options, and finally names the bins of the installed
    // output devices.
    const std::vector<int> outputs = numbers(SettingKey::agentOutputRange);
    const std::vector<int> inputs = numbers(SettingKey::agentInputRange);
    const std::vector<int> devices = numbers(SettingKey::agentDeviceRange);
    if (phase == 0) {
        // A failed write of an output name is ignored, unlike the failures for inputs and devices
        // below.
        for (const int n : outputs)
            static_cast<void>(writeString(numbered("prtOutputName%d", n), sentinel));
        std::uint16_t result = done;
        for (const int n : inputs)
            if (!writeString(numbered("prtInputModel%d", n), sentinel) ||
                !writeDword(numbered("prtInputMaxCapacity%d", n), unanswered))
                result = unreadable;
        // The record is marked by emptying it, so one from an earlier exchange cannot select a
        // variant later.
        for (const int n : devices)
            if (!writeString(numbered("PHD%d-MODEL", n), sentinel) ||
                !writeBinary(numbered("PHD%d-DEVICE-MEMORY", n), {}))
                result = unreadable;
        return result;
    }

    struct Reported {
        std::string model;
        std::vector<std::uint8_t> record;
    };
    std::vector<Reported> reported;
    for (const int n : devices) {
        std::u16string model;
        if (!readString(numbered("PHD%d-MODEL", n), model) || model == sentinel)
            continue;
        Reported r{narrow(model), {}};
        // A failed read leaves the record empty. The model can still match, but variantOfRecord()
        // then gives 0 and no variant is selected from it.
        static_cast<void>(readBinary(numbered("PHD%d-DEVICE-MEMORY", n), r.record));
        reported.push_back(std::move(r));
    }
    // One unreadable capacity skips the whole matching of devices, so selections and installed
    // flags stay as they were. The bins are still named.
    bool everyCapacity = true;
    std::vector<std::pair<int, DWORD>> capacities;
    for (const int n : inputs) {
        DWORD capacity = 0;
        if (!readDword(numbered("prtInputMaxCapacity%d", n), capacity)) {
            everyCapacity = false;
            continue;
        }
        // An unanswered capacity is kept as 0, which the tray comparison below accepts for any
        // tray.
        capacities.emplace_back(n, capacity == unanswered ? 0 : capacity);
    }
    const auto capacityOf = [&capacities](int number) -> DWORD {
        for (const auto& [n, c] : capacities)
            if (n == number)
                return c;
        return 0;
    };

    if (everyCapacity) {
        std::vector<GPaperHandlingDevice*> list;
        std::unique_ptr<GObjectIterator> it(item->newIterator());
        while (it && (*it)())
            if (auto* device = as<GPaperHandlingDevice>(it->key()))
                list.push_back(device);
        for (GPaperHandlingDevice* device : list) {
            // A fixed device with at most one variant leaves nothing to decide.
            if (!device->isOptional() && device->variantCount() <= 1)
                continue;
            bool matched = false;
            const std::int32_t mode = device->matchMode();
            // Mode 3 ignores the reported models and tries the variants one by one, comparing each
            // one's trays with the reported capacities. The first that agrees stays selected, so
            // the order of the ids matters.
            if (mode == 3 && device->type() == GPaperHandlingDevice::inputDevice) {
                const std::uint16_t previous = device->selectedId();
                std::vector<std::uint16_t> ids;
                device->ids(ids);
                for (const std::uint16_t id : ids) {
                    if (!device->select(id))
                        continue;
                    bool agrees = true;
                    std::unique_ptr<GObjectIterator> trays(device->newIterator());
                    while (agrees && trays && (*trays)()) {
                        const auto* tray = dynamic_cast<const GTray*>(trays->key());
                        const int number = tray ? inputNumberOfTray(tray->id()) : 0;
                        // A child that is not a tray, or a tray id without an input number, rules
                        // the variant out.
                        if (number == 0) {
                            agrees = false;
                            break;
                        }
                        // For tray id 3, input 3 is looked up: a report of 500 agrees with a tray
                        // of 500 and rejects one of 250, while 0 agrees with both.
                        const DWORD reportedCapacity = capacityOf(number);
                        agrees = reportedCapacity == 0 ||
                                 static_cast<std::int64_t>(reportedCapacity) == tray->capacity();
                    }
                    if (agrees) {
                        matched = true;
                        break;
                    }
                }
                // Undoes the trial selections when no variant agreed.
                if (!matched)
                    static_cast<void>(device->select(previous));
            } else if (mode == 1 || mode == 2) {
                // Both modes ignore case. Mode 1 accepts the device name anywhere inside the
                // reported model, and mode 2 wants the whole text equal.
                const std::string name = lower(std::string(device->name().data(), device->name().length()));
                for (const Reported& r : reported) {
                    const std::string model = lower(r.model);
                    if (mode == 1 ? model.find(name) != std::string::npos : model == name) {
                        matched = true;
                        if (device->selectMode() == 1) {
                            // A record naming no variant leaves the selection alone. If it names
                            // one the device does not contain, 0 is passed to select().
                            if (const std::uint16_t variant = variantOfRecord(r.record))
                                static_cast<void>(device->select(device->contains(variant) ? variant : 0));
                        }
                        // The first reported model that matches decides; later ones are not looked
                        // at.
                        break;
                    }
                }
            }
            // Must come before the bins are named, because that loop counts only the devices
            // installed now.
            if (device->isOptional())
                static_cast<void>(device->setInstalled(matched ? 1 : 0));
        }
    }

    std::vector<std::string> names;
    // All names or none: a single missing answer returns before a bin is renamed. Changes already
    // made to the devices stay.
    for (const int n : outputs) {
        std::u16string name;
        if (!readString(numbered("prtOutputName%d", n), name) || name == sentinel)
            return unreadable;
        names.push_back(narrow(name));
    }
    // Also guards outputs.front() below, which needs at least one output number.
    if (names.empty())
        return done;
    // Bins are numbered across the installed output devices from 1.
    int running = 0;
    std::vector<GObject*> list;
    std::unique_ptr<GObjectIterator> it(item->newIterator());
    while (it && (*it)())
        list.push_back(it->key());
    for (GObject* child : list) {
        auto* device = as<GPaperHandlingDevice>(child);
        if (!device || device->type() != GPaperHandlingDevice::outputDevice || !device->isInstalled())
            continue;
        std::unique_ptr<GObjectIterator> bins(device->newIterator());
        while (bins && (*bins)()) {
            auto* bin = dynamic_cast<GBin*>(bins->key());
            if (!bin)
                continue;
            // Every bin of an installed output device advances the count, even if it gets no name,
            // so later bins keep their numbers.
            ++running;
            // The first output number maps to the first name. With outputs 2 to 3, bin 1 gives
            // index -1 and keeps its name, and bin 2 gives 0 and takes the first.
            const int index = running - outputs.front();
            if (index >= 0 && index < static_cast<int>(names.size()))
                bin->setName(RWCString(names[static_cast<std::size_t>(index)].c_str()));
        }
    }
    return done;
}
