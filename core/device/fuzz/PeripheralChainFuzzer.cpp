// Restores a peripheral (a chain, a proxy) from arbitrary bytes and plays a
// one-page job through whatever comes back; it must also copy and dump.
#include "GClassRegistration.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheral.h"
#include "GTreeDumper.h"
#include "RWSpanIStream.h"
#include "RWbistream.h"

#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RWSpanIStream is(data, size);
    RWbistream in(is);
    std::unique_ptr<GPeripheral> peripheral(GClassRegistration::restoreAs<GPeripheral>(in));
    if (!peripheral)
        return 0;
    GCommand* job[] = {new GDocumentStart(u"Job", u"out.prn", nullptr, 0), new GPageStart, new GPageEnd,
                       new GDocumentEnd};
    for (GCommand* command : job) {
        GCommandRef held(command);
        GCommandRef out(peripheral->process(held.get()));
    }
    std::unique_ptr<GObject> copy(peripheral->deepCopy());
    std::ostringstream text;
    GTreeDumper dumper(text);
    dumpTree(copy.get(), 0, dumper);
    return 0;
}
