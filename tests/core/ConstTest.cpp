/*
 * Drives a constant through its ways of changing: direct setting, stepping, nudging, list
 * selection, text entry and undo. Each real change is clamped to the limits, adds an undo record
 * and marks the bench's settings as unsaved, while a change that ends at the same value adds
 * nothing. The fixture holds one numeric constant and one list constant on the same bench, so both
 * share a single undo history.
 */
#include "core/ZvUtils.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
const char* const FeedbackItems[] = {"Tach", "Encoder", "Resolver"};

class ConstTest : public ::testing::Test {
protected:
    RecordingSink sink;
    TestModel model;
    ZvBenchTop& bench = *model.Bench;
    // The limits are given high first on purpose; the constant must sort them.
    ZvConst* gain = new ZvConst(&bench, "KVP", "", 1.5, 100, 0);
    ZvConst* feedback = new ZvConst(&bench, "Feedback", "", FeedbackItems, 3, 1);

    // Current is the index of the latest record in effect and -1 when there is none, so undoing
    // lowers this count.
    int Records() const { return bench.Undo->Current + 1; }
};
} // namespace

TEST_F(ConstTest, NumericLimitsInEitherOrderAndDefaultClamped) {
    EXPECT_EQ(gain->Min, 0);
    EXPECT_EQ(gain->Max, 100);
    EXPECT_EQ(gain->ValueText, "     1.5");
    EXPECT_TRUE(gain->Changed);
    auto* clamped = new ZvConst(&bench, "Big", "", 500, 0, 10);
    EXPECT_EQ(clamped->Value, 10);
    // The default stays at 500 as given and only the value is clamped, so restoring it must clamp
    // again to 10.
    EXPECT_EQ(clamped->DefaultValue, 500);
    clamped->SetValue(3);
    clamped->RestoreDefault();
    EXPECT_EQ(clamped->Value, 10);
    EXPECT_TRUE(bench.ParametersSaved == false);
}

TEST_F(ConstTest, SetValueRecordsOnlyRealChanges) {
    // Setting the same value still rewrites the text, though it records nothing.
    gain->ValueText = "stale";
    gain->SetValue(1.5);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(bench.ParametersSaved);
    EXPECT_EQ(gain->ValueText, "     1.5");

    gain->TakeChanged();
    gain->SetValue(1e9);
    EXPECT_EQ(gain->Value, 100);
    EXPECT_EQ(Records(), 1);
    EXPECT_FALSE(bench.ParametersSaved);
    // Reading the flag clears it, so the second call returns false.
    EXPECT_TRUE(gain->TakeChanged());
    EXPECT_FALSE(gain->TakeChanged());
    const ZvUndoStruct& r = bench.Undo->Records[0];
    EXPECT_EQ(r.Description, "KVP =      100");
    EXPECT_EQ(r.Type, 1);
    EXPECT_EQ(r.Doubles[0], 1.5);
    EXPECT_EQ(r.Doubles[1], 100);
    EXPECT_EQ(bench.Undo->UndoCaption, "Undo KVP =      100");
}

// Steps follow a 1, 2, 5 series: 2 goes up to 5, and -3 goes up to -2 or down to -5. Zero has no
// place in the series, so a move from it is a share of the limit: with 500, a tenth (50) for a
// step, a hundredth (5) for a nudge, a thousandth (0.5) for a dinky nudge. Results are held to the
// limits, as in 3 to 4 where the next value would be 5.
TEST_F(ConstTest, NumericStepping) {
    struct Case {
        void (ZvConst::*op)();
        double min, max, from, to;
    } cases[] = {
        {&ZvConst::StepUp, 0, 500, 0, 50},
        {&ZvConst::StepDown, 0, 500, 0, 0},
        {&ZvConst::StepUp, -10, 10, -3, -2},
        {&ZvConst::StepDown, -10, 10, -3, -5},
        {&ZvConst::StepUp, 0, 500, 2, 5},
        {&ZvConst::StepDown, -500, 500, 0, -50},
        {&ZvConst::NudgeUp, 0, 500, 1, 1.2},
        {&ZvConst::NudgeDown, 0, 500, 1, 0.85},
        {&ZvConst::NudgeUp, 0, 500, 0, 5},
        {&ZvConst::NudgeDown, -10, 10, -1, -1.2},
        {&ZvConst::DinkyNudgeUp, 0, 500, 1, 1.04},
        {&ZvConst::DinkyNudgeUp, 0, 500, 0, 0.5},
        {&ZvConst::DinkyNudgeDown, -1, 1, 0, -0.001},
        {&ZvConst::StepUp, 0, 4, 3, 4},
        {&ZvConst::ChangeSign, 0, 10, 4, 0},
        {&ZvConst::ChangeSign, -10, 10, 4, -4},
        {&ZvConst::SetNearZero, 2, 10, 4, 2},
        {&ZvConst::SetNearZero, -10, -2, -4, -2},
        {&ZvConst::SetNearZero, -10, 10, 4, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each constant needs its own name, since a duplicate would show a message and break the
        // check for no boxes at the end.
        auto* k = new ZvConst(&bench, "k" + std::to_string(n++), "", c.from, c.min, c.max);
        (k->*c.op)();
        EXPECT_NEAR(k->Value, c.to, 1e-12)
            << "from " << c.from << " limits " << c.min << ".." << c.max;
    }
    EXPECT_EQ(sink.Boxes.size(), 0u);
}

TEST_F(ConstTest, ListSelection) {
    EXPECT_EQ(feedback->Index, 1);
    EXPECT_EQ(feedback->Value, 1);
    EXPECT_EQ(feedback->ValueText, "Encoder");
    feedback->NudgeUp();
    EXPECT_EQ(feedback->ValueText, "Resolver");
    EXPECT_TRUE(feedback->IsAtMax());
    // Already at the last item, so nothing moves and no record is added.
    feedback->NudgeUp();
    EXPECT_EQ(feedback->Index, 2);
    EXPECT_EQ(Records(), 1);
    // A step goes to the end of the list, 2 to 0 here, where a nudge moves one item.
    feedback->StepDown();
    EXPECT_EQ(feedback->Index, 0);
    EXPECT_TRUE(feedback->IsAtMin());
    feedback->DinkyNudgeDown();
    EXPECT_EQ(feedback->Index, 0);
    feedback->StepUp();
    EXPECT_EQ(feedback->ValueText, "Resolver");
    EXPECT_EQ(bench.Undo->Records[2].Description, "Feedback = Resolver");
    EXPECT_EQ(bench.Undo->Records[2].Type, 2);
    EXPECT_EQ(bench.Undo->Records[2].Ints[0], 0);
    EXPECT_EQ(bench.Undo->Records[2].Ints[1], 2);
    feedback->ChangeSign();
    feedback->SetNearZero();
    EXPECT_EQ(feedback->Index, 2);
    EXPECT_EQ(Records(), 3);
}

TEST_F(ConstTest, SetFromText) {
    feedback->SetFromText("tach");
    EXPECT_EQ(feedback->ValueText, "Tach");
    // Letter case is ignored but the whole item must match; a mere beginning is refused and the
    // selection stays.
    feedback->SetFromText("Res");
    EXPECT_EQ(feedback->Index, 0);
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "Note");
    EXPECT_EQ(sink.Boxes[0].Text,
              "\"Res\" is not a valid selection for \"Feedback\". \n(Note:  you can double-click "
              "on the grid at the \nright of \"Feedback\" and use adjust buttons.)");

    gain->SetFromText("      12");
    EXPECT_EQ(gain->Value, 12);
    int before = Records();
    gain->SetFromText("twelve");
    EXPECT_EQ(gain->Value, 12);
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(sink.Last(), "Cannot convert \"twelve\" to a Number");
}

TEST_F(ConstTest, UndoRedoReplaysWithoutRecording) {
    gain->SetValue(5);
    feedback->SetIndex(0);
    std::ostringstream file;
    bench.Save(file);
    EXPECT_TRUE(bench.ParametersSaved);
    // Undoing after a save makes the settings differ from the file, so they count as unsaved
    // again. Undo and redo move Current between the records while Last stays at 1, because
    // replaying a change adds no record.
    bench.Undo->Undo();
    EXPECT_EQ(feedback->ValueText, "Encoder");
    EXPECT_FALSE(bench.ParametersSaved);
    bench.Undo->Redo();
    EXPECT_EQ(feedback->ValueText, "Tach");
    EXPECT_EQ(bench.Undo->Current, 1);
    EXPECT_EQ(bench.Undo->Last, 1);
    bench.Undo->Undo();
    bench.Undo->Undo();
    EXPECT_EQ(gain->Value, 1.5);
    EXPECT_EQ(gain->ValueText, "     1.5");
    EXPECT_EQ(bench.Undo->Last, 1);
}
