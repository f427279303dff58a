// What a network agent writes back, through the installed-options query:
// every value the query reads, with any type and length the input gives.
// Oracle: no sanitizer report, and afterwards the settings the answers set
// stay within their ranges.
#include "DevModeFuzzCommon.h"

#include "FakePelorixAgent.h"
#include "GPelorixProvider.h"
#include "GPelorixQuery.h"

#include "GConfiguration.h"
#include "GObjectIterator.h"
#include "GRangeAttribute.h"
#include "GValueAttribute.h"

#include "winshim/uicontrol.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace devmodefuzz;

namespace {

// The position of a name matters: a record's first byte picks a name by its place in the combined
// list, these six first, so reordering or inserting changes what an existing input means.
const char* const baseNames[] = {"MODEL_NAME", "HOST-APPLICATION-AVAILABLE-MEMORY", "prtMediaPathType2",
                                 "hrMemorySize", "ZELT_MODE", "HELD-JOB-ENABLE"};
// Each format must hold exactly one %d, since valueNames() passes snprintf a single int.
const char* const numberedNames[] = {"PHD%d-MODEL", "PHD%d-DEVICE-MEMORY", "MEDIA%d-NAME", "hrDiskStorageMedia%d",
                                     "prtOutputName%d", "prtInputModel%d", "prtInputMaxCapacity%d"};
// The record loop reduces its type byte with a literal 4, which has to match the number of entries
// here.
const DWORD types[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_NONE};

// Gives 27 names: 0 to 5 are the plain ones, then each format with 1, 2 and 3 in turn, so 6 is
// PHD1-MODEL and 9 is PHD1-DEVICE-MEMORY.
std::vector<std::u16string> valueNames()
{
    std::vector<std::u16string> names;
    // Widens char by char, which is right only while the names are plain ASCII.
    const auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    for (const char* n : baseNames)
        names.push_back(wide(n));
    for (const char* f : numberedNames)
        for (int i = 1; i <= 3; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, f, i);
            names.push_back(wide(text));
        }
    return names;
}

// Holds one installed printer for the life of the process. state_ is declared first, so it is
// built before the other members and destroyed after them.
class AgentPrinter {
public:
    static constexpr const char16_t* name = u"QV Agent Fuzz";

    AgentPrinter()
    {
        description_ = drvtest::PrinterFixture::colourPcl5e();
        description_.agentAcceptedModels = {"QV 9000"};
        description_.memoryMaximum = 1024;
        description_.agentDevices = {1, 3};
        description_.agentInputs = {1, 3};
        description_.agentOutputs = {1, 3};
        description_.agentDisks = {1, 3};
        description_.agentMedia = {1, 3};
        winshim::PrinterSetup setup;
        setup.name = name;
        setup.driverName = u"QV Agent Fuzz Driver";
        setup.dataFile = u"Agent_Fuzz.dat";
        setup.userIsAdmin = true;
        handle_ = fuzzprinter::addAndOpen(setup);
        ui_ = fuzzprinter::uiFor<FuzzPrinterUI>(handle_, setup);
        check(drvtest::PrinterFixture::install(description_, *ui_));
    }
    ~AgentPrinter()
    {
        // The UI object was made with this handle, so it goes before the handle is closed.
        ui_.reset();
        ClosePrinter(handle_);
    }
    FuzzPrinterUI& ui() { return *ui_; }

private:
    drvuitest::StandInState state_;
    drvtest::PrinterDescription description_;
    HANDLE handle_ = nullptr;
    std::unique_ptr<FuzzPrinterUI> ui_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first call, before scratch exists, so the installation is not among the data
    // dropped at the end of an input.
    static AgentPrinter printer;
    static const std::vector<std::u16string> names = valueNames();
    // The answers the agent writes, and what the query writes from them, stay
    // in memory and are dropped at the end: every input starts from the
    // printer as installed.
    const drvuitest::DiscardedPrinterData scratch;
    check(scratch.held());
    FakePelorixAgent::Scenario scenario;
    std::size_t at = 0;
    // Records: name index, type, 16-bit length, bytes.
    while (at + 4 <= size) {
        const std::u16string& name = names[data[at] % names.size()];
        const DWORD type = types[data[at + 1] % 4];
        // Low byte first: bytes 0x02 0x01 give 258.
        std::size_t length = static_cast<std::size_t>(data[at + 2] | data[at + 3] << 8);
        at += 4;
        // The loop condition keeps at within size here, so the subtraction cannot wrap; a record
        // that claims too much gets the bytes left, possibly none.
        length = std::min(length, size - at);
        // A later record for the same name replaces the earlier one.
        scenario[name] = {type, std::vector<BYTE>(data + at, data + at + length)};
        at += length;
    }
    // The model is accepted unless the input names another.
    scenario.emplace(u"MODEL_NAME", FakePelorixAgent::text(u"QV 9000"));

    GConfiguration* config = printer.ui().configuration();
    {
        // This block destroys the query, then the provider, then the agent, before the settings
        // are judged.
        FakePelorixAgent agent(AgentPrinter::name, scenario);
        GPelorixProvider provider;
        std::unique_ptr<GProviderQuery> query(
            provider.createQuery(&printer.ui(), "QVPELORIX 1.0", 0x10000, RWWString()));
        check(query != nullptr);
        const std::uint16_t result = query->run(config, 1);
        check(result == 0 || result == 1 || result == 8);
    }
    GObject* group = config->findByKey(228);
    check(group != nullptr);
    // A missing setting or one of another type casts to null and is passed over.
    if (auto* memory = dynamic_cast<GRangeAttribute*>(group->findByKey(202)))
        check(memory->value() >= memory->minimum() && memory->value() <= memory->maximum());
    for (const std::uint32_t key : {201u, 204u, 231u, 226u, 441u})
        if (auto* v = dynamic_cast<GValueAttribute*>(group->findByKey(key)))
            check(v->value() >= 0);
    std::unique_ptr<GObjectIterator> it(group->findByKey(701)->newIterator());
    std::size_t media = 0;
    while (it && (*it)())
        ++media;
    // MEDIA%d-NAME is answered for 1 to 3 only, matching the installed agentMedia range.
    check(media <= 3);
    winshim::ui::reset();
    return 0;
}
