// Watermark lists as any application's DEVMODE or the printer's stored data
// may bring them: the bytes become list 378 (definitions with children of
// any kind, key and value, and stray children of other kinds) and the
// selection (382, 383), then every step below runs over one settings
// session. Whatever the list, nothing faults, only composites 380 are
// listed, a face for a LOGFONTW ends within its 32 characters and the limit
// holds at 31. The sheet preview then paints the outcome. The same bytes
// are also read as the printer's stored watermark group (data value "366",
// attribute classes only), and what that gives goes through the same steps.
// One host over the fixture printer is built once (installing the printer
// was most of an input's time); each session gets a fresh copy of the
// host's default settings, so no input sees what another left.
#include "GWatermark.h"
#include "GFinishingPreview.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GClassRegistration.h"
#include "GResourceModule.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "RWCollectable.h"
#include "RWSpanIStream.h"
#include "RWbistream.h"
#include "TempDir.h"
#include "UiTestHost.h"

#include "winshim/control.h"
#include "winshim/gdi.h"
#include "winshim/uicontrol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" const char winshim_resource_source[];

namespace {

/// Reads the input front to back; past the end every read answers 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int16_t value() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }
    RWCString text()
    {
        const std::size_t n = byte() % 48;
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>(byte()));
        return RWCString(std::move(s));
    }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Keys a child may take: the definition's own, a few neighbours, anything.
std::uint32_t keyOf(Reader& in)
{
    static constexpr std::uint32_t keys[] = {384, 385, 386, 387, 388, 389, 390, 392, 393,
                                             394, 396, 397, 398, 399, 400, 403, 378, 380};
    const std::uint8_t k = in.byte();
    return k < sizeof keys / sizeof keys[0] ? keys[k] : k + 300u;
}

GAttribute* child(Reader& in, int depth)
{
    const std::uint8_t kind = in.byte() % 4;
    const std::uint32_t key = keyOf(in);
    if (kind == 0)
        return new GStringAttribute(in.text(), key);
    if (kind == 1 || depth > 2)
        return new GValueAttribute(in.value(), key);
    auto* group = new GAttributeComposite(kind == 2 ? 380u : key);
    const int n = in.byte() % 20;
    for (int i = 0; i < n && !in.done(); ++i)
        group->append(child(in, depth + 1));
    return group;
}

/// What the steps check against: the number of definitions the list holds.
struct Input {
    std::size_t definitions = 0;
};

void build(GSettingsSession& session, Reader& in, Input& input)
{
    GAttributeComposite* settings = session.documentSettings();
    auto* group = new GAttributeComposite(366);
    auto* list = new GAttributeComposite(378);
    const int n = in.byte() % 48;
    for (int i = 0; i < n && !in.done(); ++i) {
        GAttribute* c = child(in, 0);
        if (c->key() == 380 && dynamic_cast<GAttributeComposite*>(c) != nullptr)
            ++input.definitions;
        list->append(c);
    }
    group->append(list);
    settings->append(group);
    auto* selection = new GAttributeComposite(379);
    selection->append(new GValueAttribute(in.value(), 382));
    selection->append(new GValueAttribute(0, 381));
    selection->append(new GStringAttribute(in.text(), 383));
    if (auto* job = dynamic_cast<GAttributeComposite*>(settings->findByKey(364)))
        job->append(selection);
    else
        settings->append(selection);
}

void editAndCommit(GSettingsSession& session, Reader& in, const Input& input)
{
    GWatermarkBinding binding(session);
    if (binding.definitionNames().size() != input.definitions)
        std::abort();
    binding.beginEdit();
    char16_t face[32];
    binding.logFontFace(face);
    bool ended = false;
    for (const char16_t c : face)
        ended = ended || c == u'\0';
    if (!ended)
        std::abort();
    binding.text();
    binding.styleId();
    binding.shadeId();
    binding.colorId();
    binding.size();
    binding.angle();
    binding.setEditState(static_cast<std::int16_t>(in.byte() % 5));
    binding.setText(in.text());
    binding.setNameFromText();
    binding.setSize(in.value());
    binding.setAngleMode(in.value());
    binding.setAngle(in.value());
    binding.setColorFromId(static_cast<std::uint16_t>(11083 + in.byte() % 6));
    binding.setShadeFromId(static_cast<std::uint16_t>(11089 + in.byte() % 9));
    binding.setStyleFromId(static_cast<std::uint16_t>(11061 + in.byte() % 4));
    const std::size_t before = binding.definitionNames().size();
    if (before >= 31 && !binding.checkLimit())
        std::abort();
    binding.commitEdit();
    if (in.byte() & 1)
        binding.deleteSelected();
}

void selectionCombo(GSettingsSession& session, Reader& in, const Input&)
{
    GWatermarkSelectionBinding combo(session);
    RWCString name;
    combo.selectedName(name);
    combo.resetIteration();
    while (combo.nextName(name)) {
    }
    combo.select(in.text());
    GWatermarkModeBinding(session).hasWatermark();
}

// The sheet preview paints whatever the list left selected, on an item of
// any size (tiny ones included) and on a palette display now and then.
// One surface per item size the preview paints, made with the environment:
// a fresh one per paint cost more than painting a small item, and one made
// by an input would make libFuzzer look for leaks after it.
std::shared_ptr<winshim::gdi::Surface> surfaces[96];

void previewPaint(GSettingsSession& session, Reader& in, const Input&)
{
    static const GControlTableEntry table[] = {{1070, 0}, {0, 0}};
    if (in.byte() & 1) {
        // Layout settings from outside too: scale, output paper, booklet,
        // pages per sheet, mirror, negative, two-sided.
        static constexpr std::uint32_t keys[] = {269, 270, 271, 272, 279, 280, 575, 576, 252, 245, 253, 266, 268};
        GSettingsAccessor settings = session.settingsAccessor();
        for (const std::uint32_t key : keys) {
            const std::int16_t v = in.value();
            if (!settings.setValue(key, v))
                session.documentSettings()->append(new GValueAttribute(v, key));
        }
    }
    GFinishingPreviewControl control(new GFinishingPreviewSource(session), table);
    // Past the input's end the item has a usual size.
    const std::uint8_t b = in.byte();
    const int side = b == 0 ? 64 : b % 96;
    winshim::gdi::Surface& surface = *surfaces[side > 0 ? side : 1];
    std::fill(surface.pixels.begin(), surface.pixels.end(), 0xFFFFFFu);
    HDC dc = winshim::gdi::createSurfaceDC(surfaces[side > 0 ? side : 1]);
    if (in.byte() & 1)
        winshim::gdi::setDeviceCaps(dc, BITSPIXEL, 8);
    DRAWITEMSTRUCT item{};
    item.CtlID = 1070;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc;
    item.rcItem = {0, 0, side, side};
    control.onMessage(WM_DRAWITEM, 1070, reinterpret_cast<std::intptr_t>(&item));
    DeleteDC(dc);
}

// The classes stored settings may hold: attributes, no peripheral.
int settingsClass(RWClassID id, void*)
{
    return id == GClassId::GCountedPtr || id == GClassId::GDisplayString ||
                   (GClassTable::isKindOf(id, GClassId::GAttribute) && !GClassTable::isKindOf(id, GClassId::GPeripheral))
               ? 1
               : 0;
}

/// The input as a stored group 366 in binary form; null when it is none.
GAttributeComposite* storedGroup(const std::uint8_t* data, std::size_t size)
{
    RWSpanIStream is(data, size);
    RWbistream in(is);
    RWCollectable::ClassFilterScope filter(&settingsClass, nullptr);
    std::unique_ptr<GObject> object(GObject::restoreChild(in, GObject::Holding::owned));
    auto* group = dynamic_cast<GAttributeComposite*>(object.get());
    if (!group || group->key() != 366)
        return nullptr;
    object.release();
    return group;
}

/// Definitions (composites 380) in list 378 of a group.
std::size_t definitionsIn(const GAttributeComposite& group)
{
    std::size_t n = 0;
    if (auto* list = dynamic_cast<GAttributeComposite*>(group.findByKey(378)))
        for (int j = 0; j < list->entries(); ++j)
            if (auto* d = dynamic_cast<GAttributeComposite*>(list->at(static_cast<std::uint32_t>(j)));
                d && d->key() == 380)
                ++n;
    return n;
}

using Step = void (*)(GSettingsSession&, Reader&, const Input&);
constexpr Step steps[] = {editAndCommit, selectionCombo, previewPaint};

struct Environment {
    Environment()
    {
        winshim::setStateDir(state.path());
        winshim::ui::reset();
        (void)winshim_resource_source[0];
        GResourceModule::load(u"drvuires.dll");
        for (int side = 1; side < 96; ++side)
            surfaces[side] = std::make_shared<winshim::gdi::Surface>(
                winshim::gdi::Surface::make(side, side, winshim::gdi::PixelFormat::Rgb32, 0xFFFFFF));
        host = new drvtest::UiTestHost;
        pristine = static_cast<GAttributeComposite*>(host->settings()->deepCopy());
        delete host->context().settings;
        host->context().settings = nullptr;
    }
    ~Environment()
    {
        // Before the folder goes: the host's platform removes its own.
        delete pristine;
        delete host;
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    /// The host's settings as it made them, for one session; dropped at
    /// its end, inside the input (what an input allocates and keeps would
    /// make libFuzzer look for leaks after every input).
    struct FreshSettings {
        explicit FreshSettings(Environment& e) : host(*e.host)
        {
            host.context().settings = static_cast<GAttributeComposite*>(e.pristine->deepCopy());
        }
        ~FreshSettings()
        {
            delete host.context().settings;
            host.context().settings = nullptr;
            winshim::gdi::clearLogs();
        }
        drvtest::UiTestHost& host;
    };
    drvtest::TempDir state{"watermark-fuzz"};
    drvtest::UiTestHost* host = nullptr;
    const GAttributeComposite* pristine = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 14))
        return 0;
    static Environment environment;
    drvtest::UiTestHost& host = *environment.host;
    {
        Reader in(data, size);
        const Environment::FreshSettings settings(environment);
        GSettingsSession session(host.context());
        Input input;
        build(session, in, input);
        for (const Step step : steps)
            step(session, in, input);
    }

    std::unique_ptr<GAttributeComposite> group(storedGroup(data, size));
    if (!group)
        return 0;
    const Environment::FreshSettings settings(environment);
    delete host.settings()->removeByKey(366);
    Input stored;
    stored.definitions = definitionsIn(*group);
    host.settings()->append(group.release());
    GSettingsSession session(host.context());
    Reader choices(data, size);
    for (const Step step : steps)
        step(session, choices, stored);
    return 0;
}
