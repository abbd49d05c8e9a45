/*
 * Checks the replaceable prompts, beeper and clock that code reaches through instance().
 * Constructing a fake makes instance() return it, and leaving its scope puts the earlier object
 * back, so the order of construction and destruction decides what the program sees. The tests
 * script or advance the fake, act through instance() as production code would, and then read what
 * was recorded.
 */
#include <gtest/gtest.h>

#include "core/FakeClock.h"
#include "core/FakePrompts.h"
#include "core/RecordingBeeper.h"
#include "foundation/Beeper.h"
#include "foundation/Clock.h"
#include "foundation/Prompts.h"

namespace {

using orvel::test::FakePrompts;

// With no fake alive, a question counts as No and both file choosers return an empty path, which a
// caller has to treat as a cancelled choice.
TEST(CoreSeams, WithoutRealPromptsNothingIsAnsweredYes) {
    Prompts& p = Prompts::instance();
    EXPECT_FALSE(p.question(nullptr, "确定退出程序?", "Orvel"));
    EXPECT_TRUE(p.saveFile(nullptr, {}).isEmpty());
    EXPECT_TRUE(p.openFile(nullptr, {}).isEmpty());
}

TEST(CoreSeams, FakePromptsAnswerInOrderAndRecord) {
    {
        // Scripted answers are used up one by one: the second question and the second openFile
        // find none left and get No and an empty path. All five calls are recorded in order,
        // answered or not.
        FakePrompts fake;
        EXPECT_EQ(&Prompts::instance(), &fake);
        fake.answerQuestion(true);
        fake.answerOpenFile("/tmp/a.txt");
        EXPECT_TRUE(Prompts::instance().question(nullptr, "q1", "c"));
        EXPECT_FALSE(Prompts::instance().question(nullptr, "q2", "c"));  // unscripted: No
        Prompts::instance().message(nullptr, "m", "", Prompts::Icon::Information);
        EXPECT_EQ(Prompts::instance().openFile(nullptr, {}), "/tmp/a.txt");
        EXPECT_TRUE(Prompts::instance().openFile(nullptr, {}).isEmpty());

        const auto asked = fake.asked();
        ASSERT_EQ(asked.size(), 5u);
        EXPECT_EQ(asked[0].text, "q1");
        EXPECT_EQ(asked[1].kind, FakePrompts::Kind::Question);
        EXPECT_EQ(asked[2].icon, Prompts::Icon::Information);
        EXPECT_EQ(fake.messages(), QStringList{"m"});
        EXPECT_EQ(fake.count(FakePrompts::Kind::OpenFile), 2);
    }
    EXPECT_EQ(dynamic_cast<FakePrompts*>(&Prompts::instance()), nullptr);  // restored
}

TEST(CoreSeams, BeeperRecordsAndRestores) {
    {
        orvel::test::RecordingBeeper rec;
        Beeper::instance().beep(1500, 1);
        EXPECT_EQ(rec.beeps(), (std::vector<orvel::test::RecordingBeeper::Beep>{{1500, 1}}));
    }
    EXPECT_EQ(dynamic_cast<orvel::test::RecordingBeeper*>(&Beeper::instance()), nullptr);
}

TEST(CoreSeams, FakeClockTicksWrapLikeTheRealCounter) {
    // The counter starts 16 ticks before the 32-bit wrap, so advancing by 0x20 lands on 0x10.
    // Unsigned subtraction still gives 0x20.
    orvel::test::FakeClock clock(0xFFFFFFF0u);
    const uint32_t before = Clock::instance().tickCount();
    clock.advance(0x20);
    const uint32_t after = Clock::instance().tickCount();
    EXPECT_EQ(after, 0x10u);
    EXPECT_EQ(static_cast<uint32_t>(after - before), 0x20u);  // the difference survives the wrap
    // The 32 milliseconds at the end match the 0x20 ticks advanced.
    EXPECT_EQ(Clock::instance().localTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 32)));
}

}  // namespace
