// Replays a spooled page whose stored font-state path (407) and session
// handle (408) come from the input, with a font-state file made of the
// rest of the input: the page must play or stop cleanly, never crash or
// read outside its own folder.
//
// Input: flags (bit 0 names the real font-state file, bit 1 the real
// session handle, bit 2 leaves out 407, bit 3 leaves out 408), a length
// byte and that many bytes of a file name, a length byte and that many
// bytes of handle text, then the font-state file's bytes.
#include "GCommandCompositeOnDisk.h"
#include "GCommandRef.h"
#include "GDriverServer.h"
#include "GGraphicBundle.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPrinterKey.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "PrinterFixture.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

class Key : public GPrinterKey {
public:
    int isSameDriver(const GPrinterKey& other) const override
    {
        return dynamic_cast<const Key*>(&other) ? 1 : 0;
    }
};

class Session : public drvtest::TestRenderSession {
public:
    GPrinterKey* makeKey() override { return new Key; }
};

// One platform, one driver server and one registered session for the run.
struct Setup {
    Setup()
    {
        platform.setRenderSessionMaker([](const GPrinterKey&) -> GRenderSession* { return new Session; });
        if (!drvtest::PrinterFixture::write(drvtest::PrinterFixture::monochromePclXl(),
                                            platform.dataFilePath(nullptr)))
            return;
        server = std::make_unique<GDriverServer>();
        session = server->acquireRenderSession(new Key, handle);
    }
    ~Setup()
    {
        if (session)
            session->clearFontDatabase();
        if (server)
            server->releaseRenderSession(handle);
    }
    drvtest::TestPlatformFactory platform;
    std::unique_ptr<GDriverServer> server;
    GRenderSession* session = nullptr;
    std::int32_t handle = 0x2a;
};

RWWString wide(const std::string& text)
{
    return RWWString(std::u16string(text.begin(), text.end()).c_str());
}

std::string take(const std::uint8_t*& data, std::size_t& size)
{
    if (size == 0)
        return {};
    std::size_t n = *data++;
    --size;
    if (n > size)
        n = size;
    std::string out(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    if (!setup.session || size == 0)
        return 0;
    const std::uint8_t flags = *data++;
    --size;
    std::string name = take(data, size);
    const std::string handleText = take(data, size);

    const std::string folder = setup.platform.tempHostDirectory();
    const std::string statePath = folder + "/replay.fnt";
    if (FILE* f = std::fopen(statePath.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // A stored name stays inside the folder: it may name no file at all.
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    const std::string fontPath = (flags & 1) ? statePath : folder + "/" + name;
    char realHandle[16];
    std::snprintf(realHandle, sizeof realHandle, "%x", static_cast<unsigned>(setup.handle));

    auto* state = new GGraphicBundle();
    if (!(flags & 4))
        state->append(new GStringAttribute(fontPath.c_str(), SettingKey::fontStateFile));
    if (!(flags & 8))
        state->append(
            new GStringAttribute((flags & 2) ? realHandle : handleText.c_str(), SettingKey::sessionHandle));
    {
        auto* page = new GCommandCompositeOnDisk(wide(folder + "/replay.rpg"), state, 1, 0u);
        GCommandRef held(page);
        page->appendRef(GCountedPtr(new GPageStart(1u)));
        page->appendRef(GCountedPtr(new GPageEnd(1u)));
        page->detach();
        // Twice: the second walk finds the state loaded already.
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<GObjectIterator> it(page->newIterator());
            while (it && (*it)())
                (void)it->key();
        }
    }
    setup.session->clearFontDatabase();
    std::remove(statePath.c_str());
    return 0;
}
