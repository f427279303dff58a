// GNoCommand, GErrorCommand and GPassThroughCommand.

#include "GCommandRef.h"
#include "GErrorCommand.h"
#include "GNoCommand.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "JournalTestSupport.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using drvtest::LeBytes;

// Checks three commands with unusual ownership rules: one that refuses a state, one that carries
// an error code with the command that failed, and one that carries a raw byte block. Each is first
// driven through its accessors or copies in memory. Stored forms are then checked by round trips
// through storeRecord and restoreRecord, or by records built by hand with LeBytes, where class ids
// such as 715, 714 and 608 choose what is restored. Ownership shows through reference counts,
// compared addresses and objects that end early.
TEST(NoCommand, NeverKeepsAState)
{
    GNoCommand command;
    command.setState(new GState(5)); // deleted at once
    EXPECT_EQ(command.state(), nullptr);

    GCountedPtr handle(new GState(6));
    GCountedPtr other(handle);
    // Two handles hold the state before this call. The command empties the one it is given and
    // keeps no reference itself, so the count falls from 2 to 1, held by other.
    command.assignState(handle);
    EXPECT_FALSE(handle);
    EXPECT_EQ(command.state(), nullptr);
    EXPECT_EQ(other->references(), 1u);

    // A stored state is read past and dropped.
    LeBytes state;
    state.objectPart(7, 1).u32(1).u32(1).u32(1).u32(0).u32(1);
    LeBytes body;
    // The value after the nested state belongs to the command, so restoring has to consume the
    // whole state to reach it.
    body.objectPart(0, 2).u32(1).object(758, state.out).u32(1);
    bool ok = false;
    std::unique_ptr<RWCollectable> back(
        drvtest::restoreRecord(LeBytes().object(715, body.out).out, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<GNoCommand*>(back.get())->state(), nullptr);
}

TEST(ErrorCommand, CodeAndFailedCommandAccessors)
{
    GErrorCommand error(601, nullptr, 0);
    EXPECT_EQ(error.exchangeErrorCode(5), 601);
    EXPECT_EQ(error.errorCode(), 5);
    EXPECT_EQ(&error.setErrorCode(7), &error);

    auto* failed = new GPageStart(2);
    error.setFailedCommand(failed);
    EXPECT_EQ(failed->references(), 1u);
    // Taking the command gives up the error's hold without deleting it. The unique_ptr becomes the
    // sole owner, and the error's destructor has nothing left to release.
    std::unique_ptr<GCommand> taken(error.takeFailedCommand());
    EXPECT_EQ(taken.get(), failed);
    EXPECT_EQ(error.failedCommand(), nullptr);
    EXPECT_EQ(taken->key(), 2u); // still alive, now the test's
}

TEST(ErrorCommand, FailedCommandIsStoredWithItsClass)
{
    GCommandRef failed(new GPageStart(journaltest::stateWith(0, 3, 259), 4));
    GErrorCommand error(0x1234, failed.get(), 0);
    // The 10 covers a u32, the u16 code and another u32, laid out by hand in the next test; the
    // failed command's full record comes on top.
    EXPECT_EQ(error.binaryStoreSize(), 12u + 4u + 6u + 10u + failed->recursiveStoreSize());
    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(&error, format.format), format.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GErrorCommand*>(back.get());
        ASSERT_NE(restored, nullptr);
        // The two bytes of the code differ, so a format that mixed up the byte order would give
        // 0x3412.
        EXPECT_EQ(restored->errorCode(), 0x1234);
        ASSERT_NE(restored->failedCommand(), nullptr);
        EXPECT_EQ(restored->failedCommand()->isA(), 709);
        EXPECT_TRUE(restored->failedCommand()->equalTo(failed.get()));
    }
}

TEST(ErrorCommand, AStoredFailedObjectThatIsNoCommandIsDropped)
{
    LeBytes state;
    state.objectPart(7, 1).u32(1).u32(1).u32(1).u32(0).u32(1);
    LeBytes body;
    // A GState (758) sits where the failed command belongs. Its record is well formed, so the
    // restore succeeds, the code 601 survives and only the object of the wrong kind is lost.
    body.objectPart(0, 2).u32(1).nil().u32(1).u16(601).u32(1).object(758, state.out);
    bool ok = false;
    std::unique_ptr<RWCollectable> back(
        drvtest::restoreRecord(LeBytes().object(714, body.out).out, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GErrorCommand*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->errorCode(), 601);
    EXPECT_EQ(restored->failedCommand(), nullptr);
}

TEST(PassThroughCommand, EqualityComparesBytesLengthTargetAndOwnership)
{
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t sameAsA[] = {1, 2, 3};
    const std::uint8_t b[] = {1, 2, 4};
    GPassThroughCommand base(a, 3, 767, 0);
    // Cases hold their command by value, so filling the vector copies them. Borrowing copies still
    // point at the arrays above, which outlive the vector.
    struct Case {
        const char* name;
        GPassThroughCommand other;
        bool equal;
    };
    std::vector<Case> cases;
    cases.push_back({"same block", GPassThroughCommand(a, 3, 767, 0), true});
    cases.push_back({"equal bytes elsewhere", GPassThroughCommand(sameAsA, 3, 767, 0), true});
    cases.push_back({"other bytes", GPassThroughCommand(b, 3, 767, 0), false});
    cases.push_back({"other target", GPassThroughCommand(a, 3, 788, 0), false});
    cases.push_back({"shorter", GPassThroughCommand(a, 2, 767, 0), false});
    // The length still says 3 although there is no block, so equality must look at the pointer
    // before it compares bytes.
    cases.push_back({"no block", GPassThroughCommand(nullptr, 3, 767, 0), false});
    GPassThroughCommand owning(a, 3, 767, 0);
    owning.ownData();
    // Bytes, length and target all match base here; ownership alone makes the two unequal.
    cases.push_back({"owns its copy", owning, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.equalTo(&c.other), c.equal ? 1 : 0);
    }
}

// A pass-through kept beyond the call that delivered it must not point into
// its creator's buffer: ownData copies, and a copy of an owning command owns
// its own bytes.
TEST(PassThroughCommand, OwnDataAndCopiesNeverDangle)
{
    std::vector<std::uint8_t> buffer = {9, 8, 7};
    GPassThroughCommand borrowing(buffer.data(), 3, 768, 0);
    GPassThroughCommand borrowedCopy(borrowing);
    EXPECT_EQ(borrowedCopy.data(), buffer.data());
    EXPECT_EQ(borrowedCopy.ownsData(), 0);

    borrowing.ownData();
    EXPECT_EQ(borrowing.ownsData(), 1);
    EXPECT_NE(borrowing.data(), buffer.data());
    auto owningCopy = std::make_unique<GPassThroughCommand>(borrowing);
    EXPECT_NE(owningCopy->data(), borrowing.data());
    // The size stays 3, so the vector overwrites its bytes in place. A command still pointing
    // there would read 0 instead of 9.
    buffer.assign({0, 0, 0});
    {
        GPassThroughCommand gone(borrowing);
        // The copy must have its own block, because gone frees its bytes at the end of this scope.
        owningCopy = std::make_unique<GPassThroughCommand>(gone);
    }
    EXPECT_EQ(owningCopy->data()[0], 9);
    EXPECT_EQ(owningCopy->length(), 3);

    GPassThroughCommand self(borrowing);
    const auto& alias = self;
    // Self-assignment of an owning command: releasing the old block before copying from it would
    // lose the bytes.
    self = alias;
    EXPECT_EQ(self.data()[2], 7);
}

TEST(PassThroughCommand, StoredBlocksRestoreOwned)
{
    std::vector<std::uint8_t> block(300);
    // Values wrap at 256, so index 37 holds 259 - 256 = 3. As 7 is odd, no value repeats within
    // 256 bytes, and a shifted block would not match.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    GPassThroughCommand command(block.data(), 300, 788, 0);
    EXPECT_EQ(command.binaryStoreSize(), 12u + 4u + 6u + 8u + 300u);
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&command)));
    auto* restored = dynamic_cast<GPassThroughCommand*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->ownsData(), 1);
    EXPECT_EQ(restored->targetClassId(), 788);
    // Must stop the test on a mismatch, since the comparison below reads 300 bytes from the
    // restored block.
    ASSERT_EQ(restored->length(), 300);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), restored->data()));

    GPassThroughCommand empty(nullptr, 0, 767, 0);
    // The serial is part of the stored bytes, so it is pinned to the 1 written in the expected
    // record.
    empty.setSerial(1);
    LeBytes body;
    body.objectPart(0, 1).u32(1).nil().u32(1).u16(0).u16(767);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(LeBytes().object(608, body.out).out),
                                   drvtest::toBytes(drvtest::storeRecord(&empty))));
    std::unique_ptr<RWCollectable> none(drvtest::restoreRecord(drvtest::storeRecord(&empty)));
    EXPECT_EQ(static_cast<GPassThroughCommand*>(none.get())->data(), nullptr);

    // A length beyond what the input holds fails cleanly.
    LeBytes truncated;
    // Announces 5000 bytes but supplies one.
    truncated.objectPart(0, 1).u32(1).nil().u32(1).u16(5000).u16(767).u8(1);
    // Starts as true so that the false expected below can only come from the restore.
    bool ok = true;
    std::unique_ptr<RWCollectable> bad(
        drvtest::restoreRecord(LeBytes().object(608, truncated.out).out, RWStreamFormat::binary, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(bad, nullptr);
}
