// The document-event table over a recording UI object: bindings from
// device-context creation to deletion, the module's hold on itself, and
// the table's lock.
#include "DriverUIFixture.h"

#include "GDriverServer.h"
#include "TestLock.h"

using namespace nt40;

// The entry point is noexcept, so an exception thrown by the UI object has to be turned into an
// answer below it; otherwise the process would terminate.
extern "C" INT DrvDocumentEvent(HANDLE, HDC, INT, ULONG, void*, ULONG, void*) noexcept;

namespace drvuitest {
namespace {

constexpr INT startDoc = 3;

// Counts both sides of a binding: the rows in the module's table and the interface entries held in
// the server. Creation and deletion have to move the two together, or a session would leak.
class DocumentEvents : public RecordingUITest {
protected:
    // No data buffers are passed, so the answers depend only on the printer, the device context
    // and the escape.
    INT event(HANDLE printer, INT escape, HDC dc = nullptr)
    {
        return DrvDocumentEvent(printer, dc, escape, 0, nullptr, 0, nullptr);
    }
    std::uint32_t entries() const { return driverUIModule().table->count(); }
    std::uint32_t bindings() const { return GDriverServer::instance()->interfaceEntries(); }
};

TEST_F(DocumentEvents, AnEventWithoutCreationAnswersMinusOneAndCallsNothing)
{
    HANDLE h = open(monoPrinter);
    EXPECT_EQ(event(h, startDoc), -1);
    EXPECT_EQ(event(h, DOCUMENTEVENT_DELETEDC), -1);
    EXPECT_TRUE(script_.calls.empty());
}

TEST_F(DocumentEvents, TwoDeviceContextsShareOneEntryThatTheFirstDeletionEnds)
{
    HANDLE h = open(monoPrinter);
    // These are just two distinct handle values; no device context is created for them.
    const auto dc1 = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xD1));
    const auto dc2 = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0xD2));
    EXPECT_EQ(driverUIModule().selfLoad, nullptr);
    ASSERT_EQ(event(h, DOCUMENTEVENT_CREATEDCPRE, dc1), 1);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(bindings(), 1u);
    EXPECT_NE(driverUIModule().selfLoad, nullptr) << "the module does not hold itself";
    EXPECT_EQ(driverUIModule().selfLoad, driverUIModule().instance) << "a second copy was loaded";

    // The second creation takes the entry over and gives the first
    // binding back (else its object would stay registered for good).
    ASSERT_EQ(event(h, DOCUMENTEVENT_CREATEDCPRE, dc2), 1);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(bindings(), 1u);
    EXPECT_EQ(event(h, startDoc, dc2), 1);

    // The deletion names the first device context although the second took the entry over. It
    // still removes the entry, so the lookup goes by printer and not by device context.
    EXPECT_EQ(event(h, DOCUMENTEVENT_DELETEDC, dc1), 1);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(bindings(), 0u);
    EXPECT_EQ(driverUIModule().selfLoad, nullptr);
    // With the entry gone the second device context is answered -1, and these last two events do
    // not reach the UI object.
    EXPECT_EQ(event(h, startDoc, dc2), -1);
    EXPECT_EQ(event(h, DOCUMENTEVENT_DELETEDC, dc2), -1);
    // Six events were sent but four calls recorded: two creations (1), one document start (3) and
    // one deletion (10).
    EXPECT_EQ(script_.calls, (std::vector<std::string>{"documentEvent 1", "documentEvent 1", "documentEvent 3",
                                                       "documentEvent 10"}));
}

TEST_F(DocumentEvents, TheSelfLoadLastsWhileAnyEntryExists)
{
    HANDLE mono = open(monoPrinter);
    HANDLE colour = open(colourPrinter);
    ASSERT_EQ(event(mono, DOCUMENTEVENT_CREATEDCPRE), 1);
    // Kept for comparison: the second printer adds an entry but must find the module already held,
    // and the hold must outlast the first deletion.
    const HMODULE self = driverUIModule().selfLoad;
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(event(colour, DOCUMENTEVENT_CREATEDCPRE), 1);
    EXPECT_EQ(driverUIModule().selfLoad, self) << "loaded itself twice";
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(event(mono, DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(driverUIModule().selfLoad, self);
    EXPECT_EQ(event(colour, DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(driverUIModule().selfLoad, nullptr);
    EXPECT_EQ(bindings(), 0u);
}

TEST_F(DocumentEvents, AFailingCreationLeavesNoEntryAndGivesItsBindingBack)
{
    HANDLE h = open(monoPrinter);
    // The scripted 0 makes the UI object refuse the creation; the entry, the binding and the
    // module's hold must then all be undone.
    script_.result = 0;
    EXPECT_EQ(event(h, DOCUMENTEVENT_CREATEDCPRE), 0);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(bindings(), 0u);
    EXPECT_EQ(driverUIModule().selfLoad, nullptr);

    // The entry a failing second creation took over goes too.
    script_.result = 1;
    ASSERT_EQ(event(h, DOCUMENTEVENT_CREATEDCPRE), 1);
    script_.result = 0;
    EXPECT_EQ(event(h, DOCUMENTEVENT_CREATEDCPRE), 0);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(bindings(), 0u);
}

TEST_F(DocumentEvents, ADeletionEndsTheBindingWhateverItAnswers)
{
    HANDLE h = open(monoPrinter);
    ASSERT_EQ(event(h, DOCUMENTEVENT_CREATEDCPRE), 1);
    // From here the UI object throws, which comes back as -1. A failed document start keeps the
    // entry, since the job may still send its deletion; a failed deletion must remove it, as no
    // later event would.
    script_.throws = true;
    EXPECT_EQ(event(h, startDoc), -1);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(event(h, DOCUMENTEVENT_DELETEDC), -1);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(bindings(), 0u);
}

// Runs the module on a lock whose acquire or release can be made to fail.
class DocumentEventLock : public DocumentEvents {
protected:
    void SetUp() override
    {
        DocumentEvents::SetUp();
        // The exchange installs the test lock and yields the module's own, which is kept for
        // tear-down.
        original_ = driverUIModule().lock.exchange(&failing_);
    }
    void TearDown() override
    {
        // The module's lock goes back first: the test lock is a member of this fixture, and a
        // pointer to it left in the module would dangle once the fixture is destroyed.
        driverUIModule().lock.store(original_);
        DocumentEvents::TearDown();
    }
    drvtest::TestLock failing_;
    GLock* original_ = nullptr;
};

TEST_F(DocumentEventLock, ALockThatFailsIsFatal)
{
    HANDLE h = open(monoPrinter);
    failing_.setFailure(drvtest::TestLock::Failure::acquire);
    // A death test runs its statement in a child process, so the creation leaves no entry here and
    // the next statement starts from the same state.
    EXPECT_DEATH(event(h, DOCUMENTEVENT_CREATEDCPRE), "id=301 severity=2 source=.\\\\winnt40\\\\nt40qddi line=1533");
    EXPECT_DEATH(event(h, startDoc), "id=301 severity=2 .* line=1567");
    failing_.setFailure(drvtest::TestLock::Failure::release);
    // Acquiring works now, so the event gets as far as the release and dies with 302 instead of
    // 301. The line in the message tells the creation's lock section from the lookup's.
    EXPECT_DEATH(event(h, DOCUMENTEVENT_CREATEDCPRE), "id=302 severity=2 .* line=1562");
    // There is no entry for this printer, yet the event dies: the lock is taken and released for
    // the lookup itself, before a missing entry can be answered with -1.
    EXPECT_DEATH(event(h, startDoc), "id=302 severity=2 .* line=1569");
}

} // namespace
} // namespace drvuitest
