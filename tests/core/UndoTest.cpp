/*
 * Drives the undo history through a constant on a test bench: setting its value adds a record, and
 * Undo and Redo move the position and put values back. The tests follow the position, the captions
 * and enabled flags derived from it, and the messages shown for positions that can't be right. The
 * observer counts changes to the history.
 */
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

namespace {
class UndoTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: bench and undo refer into model, k
    // needs the bench, and the sink is there before any of them can show a message.
    RecordingSink sink;
    TestModel model;
    ZvBenchTop& bench = *model.Bench;
    ZvUndo& undo = *bench.Undo;
    ZvConst* k = new ZvConst(&bench, "K", "", 0, 0, 1000);
    int notifications = 0;

    void SetUp() override {
        undo.Observer = [this](const ZvUndo&) { ++notifications; };
    }
};
} // namespace

TEST_F(UndoTest, StartsEmptyWithCommandsDisabled) {
    EXPECT_EQ(undo.Current, -1);
    EXPECT_EQ(undo.Last, -1);
    EXPECT_EQ(undo.UndoCaption, "Undo");
    EXPECT_EQ(undo.RedoCaption, "Redo");
    EXPECT_FALSE(undo.UndoEnabled);
    EXPECT_FALSE(undo.RedoEnabled);
}

TEST_F(UndoTest, CaptionsFollowThePosition) {
    k->SetValue(1);
    k->SetValue(2);
    EXPECT_EQ(undo.UndoCaption, "Undo K =        2");
    EXPECT_TRUE(undo.UndoEnabled);
    EXPECT_FALSE(undo.RedoEnabled);
    undo.Undo();
    EXPECT_EQ(k->Value, 1);
    EXPECT_EQ(undo.UndoCaption, "Undo K =        1");
    EXPECT_EQ(undo.RedoCaption, "Redo K =        2");
    EXPECT_TRUE(undo.RedoEnabled);
    undo.Undo();
    EXPECT_EQ(k->Value, 0);
    EXPECT_EQ(undo.UndoCaption, "Undo");
    EXPECT_FALSE(undo.UndoEnabled);
    EXPECT_EQ(undo.RedoCaption, "Redo K =        1");
    undo.Redo();
    undo.Redo();
    EXPECT_EQ(k->Value, 2);
    EXPECT_EQ(undo.RedoCaption, "Redo");
    EXPECT_FALSE(undo.RedoEnabled);
    undo.Redo();
    EXPECT_EQ(k->Value, 2);
    // Two changes, two undos and two redos make six; the third redo, at the end of the history,
    // notifies nobody.
    EXPECT_EQ(notifications, 6);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(UndoTest, NewChangeDiscardsTheRedoTail) {
    k->SetValue(1);
    k->SetValue(2);
    undo.Undo();
    // The record of 2 is overwritten by that of 3, so the two undos below lead to 1 and then 0.
    k->SetValue(3);
    EXPECT_FALSE(undo.RedoEnabled);
    EXPECT_EQ(undo.Last, undo.Current);
    undo.Undo();
    EXPECT_EQ(k->Value, 1);
    undo.Undo();
    EXPECT_EQ(k->Value, 0);
    EXPECT_FALSE(undo.UndoEnabled);
}

TEST_F(UndoTest, KeepsTheLastFiftyChanges) {
    for (int i = 1; i <= 51; ++i)
        k->SetValue(i);
    // Positions run from 0 to 49. The 51st change pushes out the oldest record, the step from 0 to
    // 1, so fifty undos end at 1 and not at 0.
    EXPECT_EQ(undo.Current, 49);
    for (int i = 0; i < 50; ++i)
        undo.Undo();
    EXPECT_EQ(k->Value, 1);
    EXPECT_FALSE(undo.UndoEnabled);
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(UndoTest, ShiftOfAHistoryThatIsNotFullIsRefused) {
    k->SetValue(1);
    undo.Shift();
    EXPECT_EQ(sink.Last(), "Error 1 in ZvUndo");
    // A refused Shift is an error but not a fatal one, and it leaves the position alone.
    EXPECT_EQ(undo.Current, 0);
}

TEST_F(UndoTest, InconsistentPositionsAreFatal) {
    // The position is -1 on an empty history, so this call has no record to take back. Setting it
    // to 50 next puts it past the last valid one.
    undo.Undo();
    EXPECT_EQ(sink.Last(), "Fatal Error 3 in ZvUndo");
    undo.Current = 50;
    undo.Redo();
    EXPECT_EQ(sink.Last(), "Fatal Error 2 in ZvUndo");
    undo.Add({});
    EXPECT_EQ(sink.Last(), "Fatal Error 1 in ZvUndo");
    EXPECT_EQ(sink.Terminations, 3);
}

TEST_F(UndoTest, RecordsOfOtherTypesAreIgnoredByConstants) {
    ZvUndoStruct odd;
    odd.Target = k;
    // The constant doesn't act on type 7, so neither the 500 nor the undo reaches its value, and
    // the parameters still count as saved.
    odd.Type = 7;
    odd.Doubles[0] = 500;
    undo.Add(odd);
    undo.Undo();
    EXPECT_EQ(k->Value, 0);
    EXPECT_TRUE(bench.ParametersSaved);
}
