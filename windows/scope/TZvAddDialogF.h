#pragma once
// The modal dialog that chooses which of a scope's channels are drawn: two lists, the shown
// channels and the others, and buttons that move names between them. Only OK touches the
// channels.

#include "platform/Controls.h"
#include "platform/Form.h"

#include <vector>

class ZvChannel;

class TZvAddDialogF {
public:
    enum class Results { None, Ok, Cancel };
    static constexpr int ClientWidth = 312;
    static constexpr int ClientHeight = 231;

    TZvAddDialogF();
    TZvAddDialogF(const TZvAddDialogF&) = delete;
    TZvAddDialogF& operator=(const TZvAddDialogF&) = delete;

    // Remembers the array (not owned) and lists every channel by its bare variable name.
    void LoadChannels(ZvChannel* const* channels, int count);

    void BShowSelectedClick();
    void BSelectAllClick();
    void BUnshowSelectedClick();
    void BUnshowAllClick();
    void BOkayClick();
    void BCancelClick();
    void LBShowingDblClick() { BUnshowSelectedClick(); }
    void LBNotShowingDblClick() { BShowSelectedClick(); }

    platform::Form Window;
    platform::Label LShowing;
    platform::Label LNotShowing;
    platform::ListBox LBShowing;
    platform::ListBox LBNotShowing;
    platform::Button BShowSelected;
    platform::Button BSelectAll;
    platform::Button BUnshowSelected;
    platform::Button BUnshowAll;
    platform::Button BOkay;
    platform::Button BCancel;

    std::vector<ZvChannel*> Channels;
    int ChannelCount = 0;
    // How the dialog was closed.
    Results ModalResult = Results::None;
};
