/*
 * Shapes printer descriptions, opens settings sessions on them and runs scripted pages against
 * those sessions. A test adjusts a description, opens it, edits the document settings by key, runs
 * a page and reads the results back. The setting helpers dereference the shared session, so one
 * must be open first, and reopening replaces it together with its hosts.
 */
#include "DevicePageSupport.h"

#include "GAttributeComposite.h"
#include "GStringAttribute.h"

#include "winshim/uicontrol.h"

namespace devicetest {

drvtest::PaperDeviceDescription outputDevice(const std::string& name, bool optional, std::vector<std::int16_t> bins,
                                             std::vector<std::uint16_t> modes)
{
    drvtest::PaperDeviceDescription d;
    d.name = name;
    d.output = true;
    d.optional = optional;
    d.variantIds = std::move(modes);
    for (std::int16_t id : bins)
        d.slots.push_back({"Bin " + std::to_string(id), id, 0});
    return d;
}

// Works on its own copy, so the caller's description keeps its output devices.
drvtest::PrinterDescription withoutOutputDevices(drvtest::PrinterDescription printer)
{
    std::erase_if(printer.devices, [](const drvtest::PaperDeviceDescription& d) { return d.output; });
    return printer;
}

void DevicePageTest::setString(std::uint32_t key, const std::string& text)
{
    GAttributeComposite* settings = session->documentSettings();
    const GStringAttribute value(RWCString(text.c_str()), key);
    // Replacing a key that is present keeps repeated calls from adding a second entry for it.
    if (settings->findByKey(key) != nullptr)
        settings->replaceByKey(key, &value);
    else
        settings->append(new GStringAttribute(RWCString(text.c_str()), key));
}

namespace {

void removeEverywhere(GAttributeComposite& group, std::uint32_t key)
{
    // A key can occur more than once in a group, so removal repeats until null. Each removed
    // object belongs to the caller.
    while (GObject* found = group.removeByKey(key))
        delete found;
    // The recursion removes entries only inside nested groups, so this group's count and indexes
    // hold during the loop.
    for (int i = 0; i < group.entries(); ++i)
        if (auto* inner = dynamic_cast<GAttributeComposite*>(group.at(static_cast<std::uint32_t>(i))))
            removeEverywhere(*inner, key);
}

} // namespace

void DevicePageTest::removeSetting(std::uint32_t key)
{
    removeEverywhere(*session->documentSettings(), key);
}

std::u16string DevicePageTest::wideText(std::uint32_t key)
{
    // This text is returned whenever getWideString leaves the string unchanged.
    RWWString s(u"<absent>");
    session->settingsAccessor().getWideString(key, s);
    return std::u16string(s.data(), s.length());
}

std::int32_t TrayHost::enumerateForms(void* callback, void* user, void*)
{
    // The callback arrives untyped and must have exactly this signature.
    auto report = reinterpret_cast<std::int32_t (*)(std::int32_t, std::int16_t, const std::u16string&, void*)>(callback);
    std::int32_t n = 0;
    // Numbering starts at 1, and any answer but 1 stops. The form that stopped it is counted:
    // stopping at the second of three returns 2.
    for (const drvtest::PaperDescription& p : papers_)
        if (report(++n, p.driverCode, std::u16string(p.name.begin(), p.name.end()), user) != 1)
            break;
    return n;
}

GSettingsSession& DevicePageTest::openWithTrayHost(const drvtest::PrinterDescription& printer,
                                                   const drvtest::JobSettingsDescription& job)
{
    // The session goes first, since it was built on the host's context, which can point at the
    // paper host.
    session.reset();
    host.reset();
    paper.reset();
    host = std::make_unique<drvtest::UiTestHost>(printer, job);
    paper = std::make_unique<TrayHost>(printer, job);
    EXPECT_TRUE(drvtest::PrinterFixture::install(printer, *paper));
    // The context is redirected before the session is constructed from it.
    host->context().host = paper.get();
    host->context().printer = paper->printer();
    session = std::make_unique<GSettingsSession>(host->context());
    return *session;
}

void DevicePageTest::run(GSubDialog& page, const std::function<void(winshim::DialogDriver&)>& script)
{
    winshim::ui::onModal(page.templateId(), [&](winshim::DialogDriver& d) { script(d); });
    page.run(nullptr, 0);
    // Each incident becomes a failure with its own text.
    for (const auto& incident : winshim::ui::incidents())
        ADD_FAILURE() << incident;
}

} // namespace devicetest
