// The channel dialog: two lists of bare names, moves between them, and OK or Cancel.

#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"
#include "windows/scope/TZvAddDialogF.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Channels v0 .. v5 with units; v1 and v4 showing.
struct DialogFixture {
    // Owned holds the channels, and Channels repeats them as plain pointers because LoadChannels
    // takes an array and a count. Growing Owned moves only the unique_ptrs, so the pointers
    // already taken stay valid.
    DialogFixture() {
        for (int i = 0; i < 6; ++i) {
            std::string name = "v";
            name += std::to_string(i);
            auto* v = new ZvVar(Model.Bench, name, "V", 1, 0, 1.0, i == 1 || i == 4, false);
            Owned.push_back(std::make_unique<ZvChannel>(v, 20, 10));
            Owned.back()->SetDimensions(10, 20);
            Channels.push_back(Owned.back().get());
        }
        Dialog.LoadChannels(Channels.data(), static_cast<int>(Channels.size()));
    }
    // Marks positions in the list as it stands now. Every move reorders the lists, so work out the
    // positions afresh before each call.
    void Select(platform::ListBox& list, std::initializer_list<int> items) {
        for (int i : items)
            list.Selected[i] = true;
    }
    std::vector<bool> Showing() const {
        std::vector<bool> showing;
        for (const ZvChannel* c : Channels)
            showing.push_back(c->Showing);
        return showing;
    }

    // Destruction runs upwards from Dialog: first the dialog, then the channels it was loaded
    // with, then the model holding their variables.
    RecordingSink Sink;
    TestModel Model;
    std::vector<std::unique_ptr<ZvChannel>> Owned;
    std::vector<ZvChannel*> Channels;
    TZvAddDialogF Dialog;
};

TEST(ChannelDialog, ListsTheArrayByBareName) {
    DialogFixture f;
    EXPECT_EQ(f.Dialog.Window.Caption, "Add/Remove Channels");
    EXPECT_EQ(f.Dialog.Window.Width, 312);
    EXPECT_EQ(f.Dialog.ChannelCount, 6);
    EXPECT_EQ(f.Dialog.LBShowing.Items, (Lines{"v1", "v4"}));
    EXPECT_EQ(f.Dialog.LBNotShowing.Items, (Lines{"v0", "v2", "v3", "v5"}));
    EXPECT_TRUE(f.Dialog.LBShowing.MultiSelect);
}

TEST(ChannelDialog, MovesKeepListOrder) {
    DialogFixture f;
    TZvAddDialogF& d = f.Dialog;
    // Positions 0, 2 and 3 of v0, v2, v3, v5 are v0, v3 and v5. They join the end of the other
    // list in that order, and no mark survives the move.
    f.Select(d.LBNotShowing, {0, 2, 3});
    d.BShowSelected.UserClick();
    EXPECT_EQ(d.LBShowing.Items, (Lines{"v1", "v4", "v0", "v3", "v5"}));
    EXPECT_EQ(d.LBNotShowing.Items, Lines{"v2"});
    EXPECT_EQ(d.LBShowing.Selected, std::vector<bool>(5, false));

    // Positions 1 and 3 are now v4 and v3, which go behind v2. A double click moves the marked
    // items just as the button does.
    f.Select(d.LBShowing, {1, 3});
    d.LBShowing.OnDoubleClick();
    EXPECT_EQ(d.LBShowing.Items, (Lines{"v1", "v0", "v5"}));
    EXPECT_EQ(d.LBNotShowing.Items, (Lines{"v2", "v4", "v3"}));

    f.Select(d.LBNotShowing, {0});
    d.LBNotShowing.OnDoubleClick();
    EXPECT_EQ(d.LBShowing.Items, (Lines{"v1", "v0", "v5", "v2"}));

    // Moving everything also appends: v1, v0, v5, v2 land behind v4, v3, and the order in the
    // array is not restored.
    d.BUnshowAll.UserClick();
    EXPECT_TRUE(d.LBShowing.Items.empty());
    EXPECT_EQ(d.LBNotShowing.Items, (Lines{"v4", "v3", "v1", "v0", "v5", "v2"}));
    d.BSelectAll.UserClick();
    EXPECT_EQ(d.LBShowing.Items, (Lines{"v4", "v3", "v1", "v0", "v5", "v2"}));
    EXPECT_TRUE(d.LBNotShowing.Items.empty());
}

TEST(ChannelDialog, OkAppliesAndCancelLeavesEverything) {
    {
        DialogFixture f;
        f.Select(f.Dialog.LBNotShowing, {0});
        f.Dialog.BShowSelected.UserClick();
        // The showing list is v1, v4, v0 at this point, so position 1 is v4. With v0 added and v4
        // taken out, OK leaves v0 and v1 showing.
        f.Select(f.Dialog.LBShowing, {1});
        f.Dialog.BUnshowSelected.UserClick();
        f.Dialog.Window.Show();
        // Until OK, moves change only the lists. Channel 0 is already in the showing list but is
        // itself still hidden, so its row maps to 0.
        EXPECT_EQ(f.Channels[0]->YPixel(3), 0) << "hidden, never mapped";
        f.Dialog.BOkay.UserClick();
        EXPECT_EQ(f.Showing(), (std::vector<bool>{true, true, false, false, false, false}));
        EXPECT_EQ(f.Dialog.ModalResult, TZvAddDialogF::Results::Ok);
        EXPECT_FALSE(f.Dialog.Window.Visible);
        EXPECT_EQ(f.Channels[0]->YPixel(3), 5) << "shown channels map their rows again";
    }
    {
        DialogFixture f;
        const std::vector<bool> before = f.Showing();
        // Both lists have been reshuffled by the time Cancel comes, so unchanged channels show
        // that the moves never reached them.
        f.Dialog.BSelectAll.UserClick();
        f.Dialog.BUnshowAll.UserClick();
        f.Dialog.BCancel.UserClick();
        EXPECT_EQ(f.Showing(), before);
        EXPECT_EQ(f.Dialog.ModalResult, TZvAddDialogF::Results::Cancel);
    }
}

} // namespace
