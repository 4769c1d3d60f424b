/*
 * Lets the user sort a scope's channel names into shown and hidden, then applies the result in one
 * go. LoadChannels fills the two lists from the channels' state, the arrow buttons and
 * double-clicks move only text between them, and BOkayClick carries the lists back to the channels
 * by name. Both closing buttons set ModalResult before hiding the window.
 */
#include "windows/scope/TZvAddDialogF.h"

#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "platform/Host.h"

namespace {

// Appends the selected items of from to to, in list order, then deletes them from the back so
// that the remaining indices stay valid.
void MoveSelected(platform::ListBox& from, platform::ListBox& to) {
    for (int i = 0; i < from.Count(); ++i)
        if (from.Selected[i]) to.AddItem(from.Items[i]);
    for (int i = from.Count() - 1; i >= 0; --i)
        if (from.Selected[i]) {
            // Items and Selected run in parallel, so both lose the same index.
            from.Items.erase(from.Items.begin() + i);
            from.Selected.erase(from.Selected.begin() + i);
        }
    from.ItemIndex = -1;
    from.Notify();
}

// The lists must be two different ones, since adding to the list being walked would invalidate the
// loop.
void MoveAll(platform::ListBox& from, platform::ListBox& to) {
    for (const std::string& item : from.Items)
        to.AddItem(item);
    from.Clear();
}

} // namespace

TZvAddDialogF::TZvAddDialogF() {
    Window.Caption = "Add/Remove Channels";
    const platform::Host& host = platform::CurrentHost();
    // Centred on the screen: at 1920 by 1080 the left edge is (1920 - 312) / 2 = 804.
    Window.SetBounds((host.ScreenWidth() - ClientWidth) / 2,
                     (host.ScreenHeight() - ClientHeight) / 2, ClientWidth, ClientHeight);
    LShowing.Caption = "Showing";
    LNotShowing.Caption = "Not Showing";
    LBShowing.MultiSelect = true;
    LBNotShowing.MultiSelect = true;
    BShowSelected.SetCaption("<");
    BSelectAll.SetCaption("<<");
    BUnshowSelected.SetCaption(">");
    BUnshowAll.SetCaption(">>");
    BOkay.Caption = "OK";
    BCancel.Caption = "Cancel";

    LBShowing.OnDoubleClick = [this] { LBShowingDblClick(); };
    LBNotShowing.OnDoubleClick = [this] { LBNotShowingDblClick(); };
    BShowSelected.OnClick = [this] { BShowSelectedClick(); };
    BSelectAll.OnClick = [this] { BSelectAllClick(); };
    BUnshowSelected.OnClick = [this] { BUnshowSelectedClick(); };
    BUnshowAll.OnClick = [this] { BUnshowAllClick(); };
    BOkay.OnClick = [this] { BOkayClick(); };
    BCancel.OnClick = [this] { BCancelClick(); };
}

void TZvAddDialogF::LoadChannels(ZvChannel* const* channels, int count) {
    Channels.assign(channels, channels + count);
    ChannelCount = count;
    LBShowing.Clear();
    LBNotShowing.Clear();
    // BOkayClick compares against this same bare name, so the two must stay alike.
    for (ZvChannel* c : Channels)
        (c->Showing ? LBShowing : LBNotShowing).AddItem(c->Var->Name);
}

void TZvAddDialogF::BShowSelectedClick() {
    MoveSelected(LBNotShowing, LBShowing);
}

void TZvAddDialogF::BUnshowSelectedClick() {
    MoveSelected(LBShowing, LBNotShowing);
}

void TZvAddDialogF::BSelectAllClick() {
    MoveAll(LBNotShowing, LBShowing);
}

void TZvAddDialogF::BUnshowAllClick() {
    MoveAll(LBShowing, LBNotShowing);
}

void TZvAddDialogF::BOkayClick() {
    // Channels are matched by name, not by position, because moving items changes their order.
    for (ZvChannel* c : Channels) {
        for (const std::string& item : LBShowing.Items)
            if (item == c->Var->Name) c->Show();
        for (const std::string& item : LBNotShowing.Items)
            if (item == c->Var->Name) c->Hide();
    }
    ModalResult = Results::Ok;
    Window.Hide();
}

void TZvAddDialogF::BCancelClick() {
    ModalResult = Results::Cancel;
    Window.Hide();
}
