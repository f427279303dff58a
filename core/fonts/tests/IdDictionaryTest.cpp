// The id-keyed dictionary: its table operations, the stored form with and
// without a save filter, restore conflicts as the callback decides (each
// operation checked with distinct objects), purge, and damaged or failing
// input.

#include "GIdDictionary.h"

#include "GPersistableULong.h"
#include "RWFile.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs GIdDictionary through inserting, saving, restoring and purging, with small number objects
// as values. Saved bytes are compared with forms built by hand or fed back into a second
// dictionary, and a callback logs what it is asked in a global list that the fixture clears before
// each test. A null object reads as 0xDEAD here, so the log can show an argument that was absent.
// The tests own the values, so each dictionary is emptied by hand before it goes out of scope.
std::uint32_t valueOf(const GObject* o)
{
    return o ? static_cast<const GPersistableULong*>(o)->value() : 0xDEAD;
}

// Deletes what the dictionary still holds (its values belong to the test).
void deleteAll(GIdDictionary& d)
{
    // remove gives the value back without deleting it, so taking an entry out and freeing it are
    // two steps.
    for (const std::uint32_t id : d.ids())
        delete d.remove(id);
}

// One logged callback call, with objects reduced to their numbers so that the log stays valid
// after the objects are deleted. The defaulted comparison lets whole logs be compared at once.
struct Call {
    std::uint32_t first;
    std::uint32_t second;
    int operation;
    bool operator==(const Call&) const = default;
};
// The callback has no user argument, so its log and its answer to conflicts are globals.
std::vector<Call> calls;
int conflictAnswer = 1;

// Logs the call first, then answers: a purge query selects even values, a conflict gets the answer
// set by the test, and other operations get 7.
int recordingCallback(GObject* first, GObject* second, int operation)
{
    calls.push_back({valueOf(first), valueOf(second), operation});
    if (operation == GIdDictionary::purgeQuery)
        return valueOf(second) % 2 == 0 ? 1 : 0;
    return operation == GIdDictionary::conflict ? conflictAnswer : 7;
}

std::string saveToBytes(const GIdDictionary& d, GIdDictionary::SaveFilter filter = nullptr,
                        void* user = nullptr)
{
    std::ostringstream os;
    {
        // The output is destroyed at the end of this inner scope, before the string is read, so
        // nothing can remain in a buffer.
        auto out = drvtest::openOutput(os, RWStreamFormat::binary);
        EXPECT_EQ(d.save(*out, filter, user), 1);
    }
    return os.str();
}

int restoreFromBytes(GIdDictionary& d, const std::string& bytes)
{
    std::istringstream is(bytes);
    auto in = drvtest::openInput(is, RWStreamFormat::binary);
    return d.restore(*in);
}

class IdDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        conflictAnswer = 1;
    }
};

TEST_F(IdDictionaryTest, TableOperations)
{
    GIdDictionary d;
    auto* a = new GPersistableULong(10);
    auto* b = new GPersistableULong(20);
    EXPECT_EQ(d.insert(7, a), 1);
    // As a signed number this id would be negative and sort before 7, which the order check below
    // would catch.
    EXPECT_EQ(d.insert(0xFFFFFFF0u, b), 1);
    EXPECT_EQ(d.insert(7, b), 0) << "a held id keeps its value";
    EXPECT_EQ(d.find(7), a);
    EXPECT_EQ(d.contains(8), 0);
    // This form allocates the array with new[] and leaves it to the caller to delete[].
    std::uint32_t* ids = nullptr;
    ASSERT_EQ(d.ids(ids), 2u);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[1], 0xFFFFFFF0u) << "unsigned order";
    delete[] ids;
    EXPECT_EQ(d.ids(), (std::vector<std::uint32_t>{7u, 0xFFFFFFF0u}));
    EXPECT_EQ(d.remove(7), a);
    EXPECT_EQ(d.remove(7), nullptr);
    delete a;
    deleteAll(d);
    EXPECT_EQ(d.ids(ids), 0u);
    // The pointer still held the freed array, so the call has to overwrite it with null when there
    // are no ids.
    EXPECT_EQ(ids, nullptr);
    EXPECT_TRUE(d.ids().empty());
}

TEST_F(IdDictionaryTest, SaveWritesAcceptedEntriesInIdOrder)
{
    GIdDictionary empty;
    EXPECT_EQ(saveToBytes(empty), drvtest::LeBytes{}.u32(0).out);

    GIdDictionary d;
    auto* three = new GPersistableULong(3);
    three->setSerial(1);
    auto* one = new GPersistableULong(1);
    one->setSerial(2);
    d.insert(30, three);
    d.insert(10, one);
    const auto record = [](std::uint32_t serial, std::uint32_t value) {
        return drvtest::LeBytes{}.objectPart(1, 0, serial).u32(1).u32(value).out;
    };
    // Id 10 was inserted last but comes first in the output. Each entry is its id followed by the
    // complete stored object.
    EXPECT_EQ(
        saveToBytes(d),
        drvtest::LeBytes{}.u32(2).u32(10).object(778, record(2, 1)).u32(30).object(778, record(1, 3)).out);

    // A filter that accepts nothing is asked only while counting.
    std::vector<std::pair<std::uint32_t, int>> filterCalls;
    // The lambda captures nothing, so it can be passed as a plain function; its log arrives
    // through the user pointer.
    const auto none = [](GObject* v, int op, void* user) {
        static_cast<std::vector<std::pair<std::uint32_t, int>>*>(user)->emplace_back(valueOf(v), op);
        return 0;
    };
    EXPECT_EQ(saveToBytes(d, none, &filterCalls), drvtest::LeBytes{}.u32(0).out);
    // Operation 0 is the counting pass. Once it accepts nothing, operations 1 and 2 are not asked.
    EXPECT_EQ(filterCalls, (std::vector<std::pair<std::uint32_t, int>>{{1, 0}, {3, 0}}));

    // A filter that counts both but writes only value 3.
    filterCalls.clear();
    const auto odd = [](GObject* v, int op, void* user) {
        static_cast<std::vector<std::pair<std::uint32_t, int>>*>(user)->emplace_back(valueOf(v), op);
        return op == 0 || valueOf(v) == 3 ? 1 : 0;
    };
    const std::string bytes = saveToBytes(d, odd, &filterCalls);
    EXPECT_EQ(bytes.substr(0, 8), drvtest::LeBytes{}.u32(2).u32(30).out);
    // After counting, operation 1 asks whether to write an entry, and operation 2 follows only for
    // one that was accepted. Value 1 is turned down at operation 1, so it has no operation 2.
    EXPECT_EQ(filterCalls,
              (std::vector<std::pair<std::uint32_t, int>>{{1, 0}, {3, 0}, {1, 1}, {3, 1}, {3, 2}}));
    deleteAll(d);
}

TEST_F(IdDictionaryTest, RestoreConflictsAsTheCallbackDecides)
{
    GIdDictionary source;
    source.insert(5, new GPersistableULong(55));
    source.insert(6, new GPersistableULong(66));
    const std::string bytes = saveToBytes(source);
    deleteAll(source);

    struct Case {
        const char* name;
        bool withCallback;
        int answer;
        std::uint32_t heldAfter;
        std::vector<Call> calls;
    };
    // In a conflict the callback gets the read object first and the held one second, here 55 and
    // 50. Id 6 meets no held entry, so it is reported with operation 3 and a null second object,
    // and it is kept whatever the callback answers.
    const Case cases[] = {
        {"without callback the read entry replaces the held one", false, 0, 55, {}},
        {"answer 1 replaces", true, 1, 55, {{55, 50, 5}, {66, 0xDEAD, 3}}},
        {"any other answer keeps the held entry", true, 2, 50, {{55, 50, 5}, {66, 0xDEAD, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        conflictAnswer = c.answer;
        GIdDictionary d(c.withCallback ? recordingCallback : nullptr);
        d.insert(5, new GPersistableULong(50));
        EXPECT_EQ(restoreFromBytes(d, bytes), 1);
        EXPECT_EQ(valueOf(d.find(5)), c.heldAfter);
        EXPECT_EQ(valueOf(d.find(6)), 66u);
        EXPECT_EQ(calls, c.calls);
        deleteAll(d); // ASan: the value that lost was deleted exactly once
    }
}

TEST_F(IdDictionaryTest, PurgeDeletesWhatTheCallbackSelects)
{
    GIdDictionary withoutCallback;
    withoutCallback.insert(1, new GPersistableULong(2));
    // Without a callback there is nobody to select entries, so purge removes none.
    withoutCallback.purge();
    EXPECT_EQ(withoutCallback.entries(), 1u);
    deleteAll(withoutCallback);

    GIdDictionary d(recordingCallback);
    for (std::uint32_t v : {1u, 2u, 3u, 4u})
        d.insert(v * 10, new GPersistableULong(v));
    d.purge();
    // A purge query passes null first and the held object second. Values 2 and 4 are even and get
    // deleted, which leaves ids 10 and 30.
    EXPECT_EQ(calls, (std::vector<Call>{{0xDEAD, 1, 1}, {0xDEAD, 2, 1}, {0xDEAD, 3, 1}, {0xDEAD, 4, 1}}));
    EXPECT_EQ(d.entries(), 2u);
    EXPECT_EQ(d.contains(10), 1);
    EXPECT_EQ(d.contains(30), 1);
    deleteAll(d);
}

TEST_F(IdDictionaryTest, DamagedInput)
{
    // A complete stored object with value 7, used whole as a good entry and cut to ten bytes as a
    // damaged one.
    const std::string value7 =
        drvtest::LeBytes{}.object(778, drvtest::LeBytes{}.objectPart(1, 0, 0).u32(1).u32(7).out).out;
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {"a null object is skipped", drvtest::LeBytes{}.u32(2).u32(1).nil().u32(2).raw(value7).out, 0, {2}},
        {"an unknown class is skipped",
         drvtest::LeBytes{}.u32(2).u32(1).object(0x7FF0, "abcd").u32(2).raw(value7).out,
         0,
         {2}},
        {"a count beyond the input reads nothing",
         drvtest::LeBytes{}.u32(0xFFFFFFFFu).u32(2).raw(value7).out,
         0,
         {}},
        {"truncated after the first entry keeps it",
         drvtest::LeBytes{}.u32(2).u32(3).raw(value7).u32(4).raw(value7.substr(0, 10)).out,
         0,
         {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GIdDictionary d;
        // A result of 0 does not mean that the dictionary is empty: reading goes on after a
        // skipped entry, so id 2 still arrives, and entries read before a cut stay in place.
        EXPECT_EQ(restoreFromBytes(d, c.bytes), c.result);
        EXPECT_EQ(d.ids(), c.ids);
        deleteAll(d);
    }
}

TEST_F(IdDictionaryTest, FileSaveAndRestore)
{
    drvtest::TempDir dir("iddict");
    GIdDictionary d;
    d.insert(1, new GPersistableULong(11));
    d.insert(2, new GPersistableULong(22));
    {
        // The inner scope closes the file, so the data is complete before it is opened again for
        // reading.
        RWFile f((dir / "ok.bin").c_str(), "wb");
        EXPECT_EQ(d.save(f), 1);
    }
    {
        RWFile f((dir / "ok.bin").c_str(), "rb");
        GIdDictionary back;
        EXPECT_EQ(back.restore(f), 1);
        EXPECT_EQ(valueOf(back.find(2)), 22u);
        deleteAll(back);
    }
    {
        // A file that fails after the count: 0, and nothing more is written.
        RWFile f((dir / "full.bin").c_str(), "wb");
        // Six bytes leave room for the 4-byte count but not for the 4-byte id after it, which
        // would end at 8. The size stays at 4, so no part of the id is written.
        f.pushLimit(6);
        EXPECT_EQ(d.save(f), 0);
        f.popLimit();
        EXPECT_EQ(f.size(), 4);
    }
    {
        // A file that cannot be read gives 0.
        RWFile f((dir / "ok.bin").c_str(), "wb");
        GIdDictionary back;
        EXPECT_EQ(back.restore(f), 0);
    }
    deleteAll(d);
}

} // namespace
