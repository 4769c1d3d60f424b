// The scope window's controls: the "Scale" tab's vertical and horizontal scales, offsets and
// channel lists, the "Trigger" tab, and the "Constants" tab's grid with its adjust dialogs.

#include "windows/scope/TZvScopeF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvConst.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/Host.h"
#include "platform/MessageBoxes.h"
#include "platform/Wiring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace {

// RGTrigModeClick matches the chosen text against this array and UpdateTriggerControls selects by
// index, so the three constants below must follow its order.
const char* const TriggerModeItems[] = {"Cont", "Auto", "Normal"};
constexpr int ContItem = 0;
constexpr int AutoItem = 1;
constexpr int NormalItem = 2;

// Selects the item with this text, or keeps the text without a selection when the list does
// not hold it.
void SelectText(platform::ComboBox& box, const std::string& text) {
    const int i = box.IndexOf(text);
    if (i >= 0) {
        box.SetItemIndex(i);
    } else {
        box.ItemIndex = -1;
        box.Text = text;
        box.Notify();
    }
}

// A constant named Gain with units V reads "Gain (V)"; without units the brackets are left out.
std::string ConstLabel(const ZvConst& c) {
    return c.Units.empty() ? c.Name : c.Name + " (" + c.Units + ")";
}

} // namespace

// Sets captions, hints and starting texts, then binds the events. The channel, trigger and
// constant values come from FillWindowLists.
void TZvScopeF::SetUpControls() {
    SetUpExportItems();
    CBSingleShot.Caption = "S-Shot";
    CBSingleShot.Hint = "Single Shot";
    CBSingleShot.OnClick = [this] { Acquisition.SetSingleShot(CBSingleShot.Checked); };
    // The Constants tab comes first when present, so page 0 is Constants in one case and Scale in
    // the other.
    PCControls.Tabs = HasConstantsTab() ? std::vector<std::string>{"Constants", "Scale", "Trigger"}
                                        : std::vector<std::string>{"Scale", "Trigger"};
    PCControls.ActivePage = 0;
    PBTimeAxis.Vertical = false;
    PTrigLamp.Caption = "Trig";
    PTrigLamp.Hint = "Trigger Indicator";
    BHideControls.Caption = "Hide/Show Controls";
    SBShowScales.Caption = "Show Scales";
    ScalesGroup.Add(SBShowScales);
    // The group holds this one button, so it must allow none to be down, or the scales could not
    // be switched off again.
    SBShowScales.AllowAllUp = true;
    SBShowScales.Down = true;
    SetUpCursorButtons(CursorGroup, SBNoCursors, SBOneCursor, SBTwoCursors);
    BMathFunction.Caption = "Math Function";
    for (platform::Button* b : {&BMathFunction, &BTest1, &BTest2})
        b->Visible = false;

    PVertColour.Hint = "Color matches trace color";
    PVertColour.Colour = VertColour;
    PTrigLamp.Colour = TriggerLampColour;
    CmBVertChan.Hint = "Displayed Channel";
    BVertAdd.Caption = "Add...";
    BVertAdd.Hint = "Add/Remove Visible Channels";
    BVertRemove.Caption = "Remove";
    BVertRemove.Hint = "Remove Displayed Channel";
    EVertScale.Hint = "Vertical Scale";
    EVertScale.Text = "5.00";
    EVertOffset.Hint = "Vertical Offset";
    EVertOffset.Text = "-1.00";
    BVertAuto.Caption = "Auto";
    BVertAuto.Hint = "Vertical Auto Scale";
    BVertFill.Caption = "Fill";
    BVertFill.Hint = "Vertical Auto Fill";
    BVertZero.Caption = "Zero";
    BVertZero.Hint = "Zero Vertical Offset";
    CmBHorizChan.Hint = "Horizontal Channel";
    EHorizScale.Hint = "Horizontal Scale";
    EHorizOffset.Hint = "Horizontal Offset";
    BHorizAuto.Caption = "Auto";
    BHorizAuto.Hint = "Horizontal Auto Scale";
    BHorizZero.Caption = "Zero";
    BHorizZero.Hint = "Zero Horizontal Offset";
    for (platform::Button* b :
         {&BVertScaleSign, &BVertOffsetSign, &BHorizScaleSign, &BHorizOffsetSign})
        b->SetCaption("+/-");
    for (platform::Button* b :
         {&BVertScaleDown, &BVertOffsetDown, &BHorizScaleDown, &BHorizOffsetDown})
        b->SetCaption("<");
    for (platform::Button* b : {&BVertScaleUp, &BVertOffsetUp, &BHorizScaleUp, &BHorizOffsetUp})
        b->SetCaption(">");

    RBTrigPos.Hint = "Positive Transition";
    RBTrigNeg.Hint = "Negative Transition";
    RGTrigMode.Caption = "Mode";
    RGTrigMode.Items.assign(std::begin(TriggerModeItems), std::end(TriggerModeItems));
    CBTrigRoll.Caption = "Roll";
    CBTrigInitDelay.Caption = "Init Delay";
    CBTrigNumEvents.Caption = "Num Times";
    CBTrigDelayAfter.Caption = "Delay After";

    // Names go in column 0 and values in column 1; FillConstantsGrid sets the number of rows.
    SGConsts.SetSize(2, 0);

    // Leaving an edit and pressing Enter run the same handler, which reads the text, applies it
    // and writes back the value in force.
    platform::OnExitOrEnter(this, {{EVertScale, &TZvScopeF::EVertScaleExit},
                                   {EVertOffset, &TZvScopeF::EVertOffsetExit},
                                   {EHorizScale, &TZvScopeF::EHorizScaleExit},
                                   {EHorizOffset, &TZvScopeF::EHorizOffsetExit},
                                   {ETrigLevel, &TZvScopeF::ETrigLevelExit},
                                   {ETrigPosition, &TZvScopeF::ETrigPositionExit},
                                   {ETrigTInitDelay, &TZvScopeF::ETrigTInitDelayExit},
                                   {ETrigNumEvents, &TZvScopeF::ETrigNumEventsExit},
                                   {ETrigTDelayAfter, &TZvScopeF::ETrigTDelayAfterExit}});
    platform::OnClicks<platform::Button>(this,
                                         {{BHideControls, &TZvScopeF::BHideControlsClick},
                                          {SBNoCursors, &TZvScopeF::SBNoCursorsClick},
                                          {SBOneCursor, &TZvScopeF::SBOneCursorClick},
                                          {SBTwoCursors, &TZvScopeF::SBTwoCursorsClick},
                                          {BVertAdd, &TZvScopeF::BVertAddClick},
                                          {BVertRemove, &TZvScopeF::BVertRemoveClick},
                                          {BVertScaleSign, &TZvScopeF::BVertScaleSignClick},
                                          {BVertScaleDown, &TZvScopeF::BVertScaleDownClick},
                                          {BVertScaleUp, &TZvScopeF::BVertScaleUpClick},
                                          {BVertOffsetSign, &TZvScopeF::BVertOffsetSignClick},
                                          {BVertOffsetDown, &TZvScopeF::BVertOffsetDownClick},
                                          {BVertOffsetUp, &TZvScopeF::BVertOffsetUpClick},
                                          {BVertZero, &TZvScopeF::BVertZeroClick},
                                          {BVertAuto, &TZvScopeF::BVertAutoClick},
                                          {BVertFill, &TZvScopeF::BVertFillClick},
                                          {BHorizScaleSign, &TZvScopeF::BHorizScaleSignClick},
                                          {BHorizScaleDown, &TZvScopeF::BHorizScaleDownClick},
                                          {BHorizScaleUp, &TZvScopeF::BHorizScaleUpClick},
                                          {BHorizOffsetSign, &TZvScopeF::BHorizOffsetSignClick},
                                          {BHorizOffsetDown, &TZvScopeF::BHorizOffsetDownClick},
                                          {BHorizOffsetUp, &TZvScopeF::BHorizOffsetUpClick},
                                          {BHorizZero, &TZvScopeF::BHorizZeroClick},
                                          {BHorizAuto, &TZvScopeF::BHorizAutoClick}});
    // The toolkit flips a grouped toggle button before it reports the click.
    SBShowScales.OnClick = [this] { SBShowScalesClick(); };
    CmBVertChan.OnChange = [this] { CmBVertChanChange(); };
    CmBHorizChan.OnChange = [this] { CmBHorizChanChange(); };
    CmBTrigSource.OnChange = [this] { CmBTrigSourceChange(); };
    // The two slope buttons share a set, so checking one clears the other.
    SlopeSet.Add(RBTrigPos);
    SlopeSet.Add(RBTrigNeg);
    RBTrigPos.OnClick = [this] { RBTrigPosClick(); };
    RBTrigNeg.OnClick = [this] { RBTrigNegClick(); };
    RGTrigMode.OnClick = [this] { RGTrigModeClick(); };
    CBTrigRoll.OnClick = [this] { CBTrigRollClick(); };
    CBTrigInitDelay.OnClick = [this] { CBTrigInitDelayClick(); };
    CBTrigNumEvents.OnClick = [this] { CBTrigNumEventsClick(); };
    CBTrigDelayAfter.OnClick = [this] { CBTrigDelayAfterClick(); };
    // SGConstsDblClick reads the grid's current cell instead of taking arguments, so the clicked
    // cell is stored first.
    SGConsts.OnDoubleClick = [this](int col, int row) {
        SGConsts.Col = col;
        SGConsts.Row = row;
        SGConstsDblClick();
    };
    // Typed text applies on Enter only, so edits of a cell are not bound.
    SGConsts.OnEnter = [this] { SGConstsKeyPress('\r'); };
    SGConsts.Editing = true;
    // Keeps the name column out of editing; only the values are typed over.
    SGConsts.FixedCols = 1;
    CmBVertChan.OnDoubleClick = [this] { CmBVertChanDblClick(); };
    CmBHorizChan.OnDoubleClick = [this] { CmBHorizChanDblClick(); };
    Window.OnCloseQuery = [this] { return FormCloseQuery(); };
    Window.OnActivate = [this] { FormActivate(); };
}

// Fills the lists and edits from the acquisition. Each box must have its selection before the
// edits beside it are filled, because FillVert and FillHoriz find their channel through the box's
// text.
void TZvScopeF::FillWindowLists() {
    // Prefers the first showing channel and falls back on the first of all, so that the box names
    // a real channel before FillCmBVert looks it up.
    ZvChannel* first = Acquisition.Channels.empty() ? nullptr : Acquisition.Channels.front();
    for (ZvChannel* c : Acquisition.Channels)
        if (c->Showing) {
            first = c;
            break;
        }
    if (first) CmBVertChan.SetText(ChannelLabel(first));
    FillCmBVert();
    FillVert();

    // Time leads the list, and hidden channels are included, since either can serve as horizontal
    // channel or trigger source.
    std::vector<std::string> labels{ChannelLabel(Acquisition.TimeChannel)};
    for (ZvChannel* c : Acquisition.Channels)
        labels.push_back(ChannelLabel(c));
    CmBHorizChan.SetItems(labels);
    CmBTrigSource.SetItems(labels);
    FillCmBHoriz();
    FillHoriz();
    EnableHorizontalOffsetControls(Acquisition.XYMode);
    UpdateTriggerControls();
    CBSingleShot.SetChecked(Acquisition.SingleShot);
    FillConstantsGrid();
    RefreshCursorGrid();
    RefreshScaleDisplay();
}

// The vertical box's text is what tells which channel the vertical controls act on. Null means it
// names none, and the handlers then do nothing.
ZvChannel* TZvScopeF::VertChannel() const {
    const int i = VertChannelIndex();
    return i >= 0 ? Acquisition.Channels[i] : nullptr;
}

// Labels carry the units, which are stripped before the lookup. A result outside the channel
// array, as for the time channel, becomes -1, so callers need only test for a negative before
// indexing.
int TZvScopeF::VertChannelIndex() const {
    const int i = IndexOfChannel(StripUnits(CmBVertChan.Text));
    return i >= 0 && i < Acquisition.ChannelCount ? i : -1;
}

// May return the time channel, which is not in Channels; handlers that make sense only in X-Y mode
// test for it.
ZvChannel* TZvScopeF::HorizChannel() const {
    return FindChannel(StripUnits(CmBHorizChan.Text));
}

// Rebuilds the list from the showing channels. The selected channel is kept while it still shows;
// otherwise the first listed one takes its place.
void TZvScopeF::FillCmBVert() {
    // Colours first, so that a channel beyond the eighth is neither listed nor selected.
    AssignColours();
    std::vector<std::string> labels;
    for (ZvChannel* c : Acquisition.Channels)
        if (c->Showing) labels.push_back(ChannelLabel(c));
    // Kept as text, because the same channel may have another index in the new list.
    const std::string text = CmBVertChan.Text;
    CmBVertChan.SetItems(labels);
    const int i = VertChannelIndex();
    if (i < 0 && Acquisition.ChannelCount > 0) ShowError("Internal Error:  FillCmBVert");
    // With no channel showing, labels is empty and the old text stays in the box without a
    // selection, so the vertical controls still have a channel to act on.
    if ((i < 0 || !Acquisition.Channels[i]->Showing) && !labels.empty())
        SelectText(CmBVertChan, labels.front());
    else
        SelectText(CmBVertChan, text);
}

// Copies the selected channel's colour, scale and offset into the controls. The colour must be
// assigned already, which FillCmBVert does. Having no channels at all is a normal state and raises
// no error.
void TZvScopeF::FillVert() {
    if (Acquisition.ChannelCount == 0) return;
    const int i = VertChannelIndex();
    if (i < 0) {
        ShowError("Internal Error in Fill Vert");
        return;
    }
    VertColour = ChannelColour(i);
    PVertColour.SetColour(VertColour);
    EVertScale.SetText(FormatNumber(Acquisition.Channels[i]->YScale));
    EVertOffset.SetText(FormatNumber(Acquisition.Channels[i]->YOffset));
}

// Steps to the next showing channel and wraps round. With four channels, 0 and 2 showing and 2
// selected, it tries 3, then takes 0. The last step tries the current channel again, so a lone one
// stays selected.
void TZvScopeF::CmBVertChanDblClick() {
    const int current = VertChannelIndex();
    if (current < 0) return;
    for (int k = 1; k <= Acquisition.ChannelCount; ++k) {
        ZvChannel* c = Acquisition.Channels[(current + k) % Acquisition.ChannelCount];
        if (c->Showing) {
            CmBVertChan.SetText(ChannelLabel(c));
            break;
        }
    }
    FillCmBVert();
    FillVert();
}

// Looks for a showing channel after the removed one, then before it, nearest first. If none shows,
// the first channel is named although hidden, so that the box still leads to a channel. A removed
// index of -1 searches the whole array from the start.
void TZvScopeF::SelectVertChannelAfterRemoval(int removed) {
    for (int i = removed + 1; i < Acquisition.ChannelCount; ++i)
        if (Acquisition.Channels[i]->Showing)
            return CmBVertChan.SetText(ChannelLabel(Acquisition.Channels[i]));
    for (int i = removed - 1; i >= 0; --i)
        if (Acquisition.Channels[i]->Showing)
            return CmBVertChan.SetText(ChannelLabel(Acquisition.Channels[i]));
    if (Acquisition.ChannelCount > 0)
        CmBVertChan.SetText(ChannelLabel(Acquisition.Channels.front()));
}

// For changes in which channels show: the value strip has a column per showing channel, so the
// room it needs may change too.
void TZvScopeF::ChannelsChanged() {
    ShowChannels();
    Relayout();
}

// FillCmBVert goes first, as it assigns the colours and settles the selection that FillVert reads.
void TZvScopeF::ShowChannels() {
    FillCmBVert();
    FillVert();
    RefreshCursorGrid();
    RefreshScaleDisplay();
    Redraw = true;
}

// Hides the channel without taking it out of the acquisition, so the Add dialog can bring it back.
// The index is read before the selection moves on.
void TZvScopeF::BVertRemoveClick() {
    const int i = VertChannelIndex();
    if (i < 0) return;
    Acquisition.Channels[i]->Hide();
    SelectVertChannelAfterRemoval(i);
    ChannelsChanged();
}

void TZvScopeF::BVertAddClick() {
    std::unique_ptr<TZvAddDialogF> dialog;
    try {
        dialog = std::make_unique<TZvAddDialogF>();
    } catch (const std::exception&) {
        ShowFatal("Fault in TZvScopeF :: BVertAddClick");
        return;
    }
    dialog->LoadChannels(Acquisition.Channels.data(), Acquisition.ChannelCount);
    platform::AnnounceForm(*dialog);
    platform::CurrentHost().ShowModal(dialog->Window);
    const int i = VertChannelIndex();
    // The dialog may have hidden the selected channel, so another is chosen before the lists are
    // rebuilt. The refresh below runs after Cancel as well, when no channel has changed.
    if (i < 0 || !Acquisition.Channels[i]->Showing) SelectVertChannelAfterRemoval(i);
    ChannelsChanged();
}

// The vertical scale edit and its buttons all end here. Zero is refused, a negative scale is
// accepted, and the edit then shows the channel's own value, so a refused entry is replaced by the
// scale in force.
void TZvScopeF::ApplyVertScale(double v) {
    ZvChannel* c = VertChannel();
    if (!c) return;
    if (v == 0)
        ShowError("Scale cannot be set to zero");
    else
        c->SetYScale(v);
    EVertScale.SetText(FormatNumber(c->YScale));
    RefreshScaleDisplay();
    Redraw = true;
}

// Text that is not a number falls back on the current scale, so leaving the edit with a bad entry
// restores it.
void TZvScopeF::EVertScaleExit() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertScale(StrToNumberOr(EVertScale.Text, c->YScale));
}

// Works on the text in the edit, not on the stored scale, so a number typed but not yet applied is
// the one negated. The step buttons do the same.
void TZvScopeF::BVertScaleSignClick() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertScale(-StrToNumberOr(EVertScale.Text, c->YScale));
}

void TZvScopeF::BVertScaleDownClick() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertScale(NextLowest(StrToNumberOr(EVertScale.Text, c->YScale)));
}

void TZvScopeF::BVertScaleUpClick() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertScale(NextHighest(StrToNumberOr(EVertScale.Text, c->YScale)));
}

// Takes zero and either sign, and shows the offset as read back from the channel.
void TZvScopeF::ApplyVertOffset(double v) {
    ZvChannel* c = VertChannel();
    if (!c) return;
    c->SetYOffset(v);
    EVertOffset.SetText(FormatNumber(c->YOffset));
    RefreshScaleDisplay();
    Redraw = true;
}

void TZvScopeF::EVertOffsetExit() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertOffset(StrToNumberOr(EVertOffset.Text, c->YOffset));
}

void TZvScopeF::BVertOffsetSignClick() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertOffset(-StrToNumberOr(EVertOffset.Text, c->YOffset));
}

// Moves by one division's worth: with scale 5 and offset -1, Down gives -6 and Up gives 4. A
// negative scale reverses the two.
void TZvScopeF::BVertOffsetDownClick() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertOffset(StrToNumberOr(EVertOffset.Text, c->YOffset) - c->YScale);
}

void TZvScopeF::BVertOffsetUpClick() {
    if (const ZvChannel* c = VertChannel())
        ApplyVertOffset(StrToNumberOr(EVertOffset.Text, c->YOffset) + c->YScale);
}

void TZvScopeF::BVertZeroClick() {
    ApplyVertOffset(0);
}

// Centres zero and scales to the extremes of the data on screen. With extremes -12 and 8, a
// display factor of 1 and eight divisions, the scale becomes 12 / 4 = 3. If both extremes are zero
// the scale is kept, since it would come out as zero, and only the offset is reset.
void TZvScopeF::BVertAutoClick() {
    ZvChannel* c = VertChannel();
    if (!c) return;
    const double a = std::fabs(
        c->MaxInRange(Acquisition.ScreenStart, Acquisition.ScreenIndex, Acquisition.Length));
    const double b = std::fabs(
        c->MinInRange(Acquisition.ScreenStart, Acquisition.ScreenIndex, Acquisition.Length));
    // The larger extreme reaches the top or bottom edge, half the divisions from the centre.
    if (a > 0 || b > 0)
        c->SetYScale(c->Var->DisplayFactor * std::max(a, b) / (VerticalDivisions / 2));
    c->SetYOffset(0);
    FillVert();
    RefreshScaleDisplay();
    Redraw = true;
}

// Stretches the data on screen over the full height. With a minimum of 2, a maximum of 10, a
// display factor of 1 and eight divisions, the scale is 1 and the offset -6, which puts the
// midpoint 6 on the centre line and 10 at the top.
void TZvScopeF::BVertFillClick() {
    ZvChannel* c = VertChannel();
    if (!c) return;
    const double max =
        c->MaxInRange(Acquisition.ScreenStart, Acquisition.ScreenIndex, Acquisition.Length);
    const double min =
        c->MinInRange(Acquisition.ScreenStart, Acquisition.ScreenIndex, Acquisition.Length);
    // A flat trace would give a scale of zero, so it is turned away before either setting changes.
    if (max == min) {
        ShowNote("Cannot Fill because Max = Min");
        return;
    }
    c->SetYScale(c->Var->DisplayFactor * (max - min) / VerticalDivisions);
    // The centre line reads minus the offset, hence the negated midpoint. The extremes are in the
    // variable's own units, and the display factor brings them to those of the scale.
    c->SetYOffset(-(max + min) * 0.5 * c->Var->DisplayFactor);
    FillVert();
    RefreshScaleDisplay();
    Redraw = true;
}

// Unlike the vertical list, this one holds hidden channels too, with time first. The selection
// comes from the horizontal channel in force, not from the box's old text.
void TZvScopeF::FillCmBHoriz() {
    std::vector<std::string> labels{ChannelLabel(Acquisition.TimeChannel)};
    for (ZvChannel* c : Acquisition.Channels)
        labels.push_back(ChannelLabel(c));
    CmBHorizChan.SetItems(labels);
    if (const ZvChannel* h = HorizontalChannel()) SelectText(CmBHorizChan, ChannelLabel(h));
}

void TZvScopeF::FillHoriz() {
    const ZvChannel* h = HorizChannel();
    if (!h) return;
    EHorizScale.SetText(FormatNumber(h->XScale));
    EHorizOffset.SetText(FormatNumber(h->XOffset));
}

// The scale edit and its two step buttons are left out because they apply to time as well; the
// controls listed here work only on an X-Y channel.
void TZvScopeF::EnableHorizontalOffsetControls(bool on) {
    for (platform::Control* c : std::initializer_list<platform::Control*>{
             &EHorizOffset, &BHorizOffsetSign, &BHorizOffsetDown, &BHorizOffsetUp, &BHorizAuto,
             &BHorizZero, &BHorizScaleSign})
        c->SetEnabled(on);
}

// Null, from box text that names no channel, leaves the horizontal channel as it was.
void TZvScopeF::SetHorizontalChannel(ZvChannel* channel) {
    // The acquisition tells the window back, as it does when a file sets the channel.
    if (channel) Acquisition.SetHorizontalChannel(*channel);
}

// Brings the window in line with the acquisition's mode. The cursor window is hidden in X-Y mode
// and comes back in time mode only if it is wanted.
void TZvScopeF::ShowHorizontalChannel() {
    const bool time = !Acquisition.XYMode;
    EnableHorizontalOffsetControls(!time);
    if (time)
        ShowCursorWindowIfWanted();
    else
        CursorForm.Window.Hide();
    FillHoriz();
    RefreshScaleDisplay();
    Redraw = true;
}

void TZvScopeF::CmBHorizChanChange() {
    SetHorizontalChannel(HorizChannel());
}

// Cycles through time, then each channel in order, hidden ones included, then time again. With
// three channels, the step after index 2 finds no next one and keeps the time channel set above,
// as does text that names no channel.
void TZvScopeF::CmBHorizChanDblClick() {
    const int i = IndexOfChannel(StripUnits(CmBHorizChan.Text));
    const ZvChannel* next = Acquisition.TimeChannel;
    if (i == TimeChannelIndex && Acquisition.ChannelCount > 0)
        next = Acquisition.Channels.front();
    else if (i >= 0 && i + 1 < Acquisition.ChannelCount)
        next = Acquisition.Channels[i + 1];
    SelectText(CmBHorizChan, ChannelLabel(next));
    CmBHorizChanChange();
}

// Serves the time channel and X-Y channels alike. A zero is reported and the edit put back,
// leaving the scale untouched.
void TZvScopeF::ApplyHorizScale(double v) {
    ZvChannel* h = HorizChannel();
    if (!h) return;
    if (v == 0) {
        ShowError("Horizontal scale cannot be set to zero");
        EHorizScale.SetText(FormatNumber(h->XScale));
        return;
    }
    h->SetXScale(v);
    EHorizScale.SetText(FormatNumber(h->XScale));
    // The time scale also sets the timebase, so the acquisition must be reset to match; an X
    // channel's scale only changes how the data is drawn.
    if (h == Acquisition.TimeChannel) Acquisition.ResetTimebase();
    RefreshScaleDisplay();
    Redraw = true;
}

void TZvScopeF::EHorizScaleExit() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizScale(StrToNumberOr(EHorizScale.Text, h->XScale));
}

void TZvScopeF::BHorizScaleDownClick() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizScale(NextLowest(StrToNumberOr(EHorizScale.Text, h->XScale)));
}

void TZvScopeF::BHorizScaleUpClick() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizScale(NextHighest(StrToNumberOr(EHorizScale.Text, h->XScale)));
}

void TZvScopeF::BHorizScaleSignClick() {
    ZvChannel* h = HorizChannel();
    // Time runs one way only: the sign is offered in X-Y mode.
    if (!h || h == Acquisition.TimeChannel) return;
    const double v = StrToNumberOr(EHorizScale.Text, h->XScale);
    // A zero in the edit is passed over without a message, and the edit goes back to the scale in
    // force.
    if (v != 0) h->SetXScale(-v);
    EHorizScale.SetText(FormatNumber(h->XScale));
    RefreshScaleDisplay();
    Redraw = true;
}

// The time channel takes no offset, so for it the offset edit, its buttons and Zero all end here
// without effect.
void TZvScopeF::ApplyHorizOffset(double v) {
    ZvChannel* h = HorizChannel();
    if (!h || h == Acquisition.TimeChannel) return;
    h->SetXOffset(v);
    EHorizOffset.SetText(FormatNumber(h->XOffset));
    RefreshScaleDisplay();
    Redraw = true;
}

void TZvScopeF::EHorizOffsetExit() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizOffset(StrToNumberOr(EHorizOffset.Text, h->XOffset));
}

void TZvScopeF::BHorizOffsetSignClick() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizOffset(-StrToNumberOr(EHorizOffset.Text, h->XOffset));
}

// One division per click, as for the vertical offset.
void TZvScopeF::BHorizOffsetDownClick() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizOffset(StrToNumberOr(EHorizOffset.Text, h->XOffset) - h->XScale);
}

void TZvScopeF::BHorizOffsetUpClick() {
    if (const ZvChannel* h = HorizChannel())
        ApplyHorizOffset(StrToNumberOr(EHorizOffset.Text, h->XOffset) + h->XScale);
}

void TZvScopeF::BHorizZeroClick() {
    ApplyHorizOffset(0);
}

// The horizontal counterpart of BVertAutoClick. With extremes -4 and 20, a display factor of 1 and
// ten divisions, the scale becomes 20 / 5 = 4, so the screen spans -20 to 20.
void TZvScopeF::BHorizAutoClick() {
    ZvChannel* h = HorizChannel();
    if (!h || h == Acquisition.TimeChannel) return;
    const double a = std::fabs(
        h->MaxInRange(Acquisition.ScreenStart, Acquisition.ScreenIndex, Acquisition.Length));
    const double b = std::fabs(
        h->MinInRange(Acquisition.ScreenStart, Acquisition.ScreenIndex, Acquisition.Length));
    if (a > 0 || b > 0)
        h->SetXScale(h->Var->DisplayFactor * std::max(a, b) /
                     (Acquisition.HorizontalDivisions / 2));
    h->SetXOffset(0);
    FillHoriz();
    RefreshScaleDisplay();
    Redraw = true;
}

// Reads the whole trigger state back into the controls, so they show what the trigger holds and
// not what was clicked. It does nothing until both the trigger and the time channel exist.
void TZvScopeF::UpdateTriggerControls() {
    if (!Acquisition.Trigger || !Acquisition.TimeChannel) return;
    const ZvTrigger& t = *Acquisition.Trigger;
    if (t.Source) SelectText(CmBTrigSource, ChannelLabel(t.Source));
    ETrigLevel.SetText(FormatNumber(t.Level));
    // Shown in whole percent, matching ETrigPositionExit, which drops the fraction of a typed
    // value.
    ETrigPosition.SetText(FormatNumber(std::trunc(t.Position)));
    RBTrigPos.SetChecked(t.PosSlope);
    RBTrigNeg.SetChecked(!t.PosSlope);
    RGTrigMode.SetItemIndex(t.ContinuousMode ? ContItem : t.AutoMode ? AutoItem : NormalItem);
    // Rolling is offered in continuous and auto mode, not in normal mode.
    CBTrigRoll.SetEnabled(!t.NormalMode);
    CBTrigRoll.SetChecked(t.RollMode);
    CBTrigInitDelay.SetChecked(t.InitDelay);
    // Each of the three optional settings has an edit that is enabled only while its box is
    // checked; its number is filled in either way.
    ETrigTInitDelay.SetEnabled(t.InitDelay);
    ETrigTInitDelay.SetText(FormatNumber(t.TInitDelay));
    CBTrigNumEvents.SetChecked(t.CountEvents);
    ETrigNumEvents.SetEnabled(t.CountEvents);
    ETrigNumEvents.SetText(FormatNumber(t.NumEvents));
    CBTrigDelayAfter.SetChecked(t.DelayAfter);
    ETrigTDelayAfter.SetEnabled(t.DelayAfter);
    ETrigTDelayAfter.SetText(FormatNumber(t.TDelayAfter));
}

// Changes the text only; the trigger itself is not touched.
void TZvScopeF::ShowTriggerPosition(double percent) {
    ETrigPosition.SetText(FormatNumber(percent));
}

// The time channel is a valid choice here, though ShowsTriggerMarker then gives no marker.
void TZvScopeF::CmBTrigSourceChange() {
    ZvChannel* c = FindChannel(StripUnits(CmBTrigSource.Text));
    if (!c) {
        ShowError("Internal Error CmBTrigSourceChange Null Pointer");
        return;
    }
    Acquisition.Trigger->SetSource(c);
    UpdateTriggerControls();
}

void TZvScopeF::ETrigLevelExit() {
    SetTriggerLevel(StrToNumberOr(ETrigLevel.Text, Acquisition.Trigger->Level));
}

// Limited to 0 to 100 and cut to a whole number, so 33.7 is applied as 33.
void TZvScopeF::ETrigPositionExit() {
    SetTriggerPosition(
        std::trunc(StrToNumberInRange(ETrigPosition.Text, Acquisition.Trigger->Position, 0, 100)));
}

void TZvScopeF::ETrigTInitDelayExit() {
    SetTInitDelay(
        StrToNumberInRange(ETrigTInitDelay.Text, Acquisition.Trigger->TInitDelay, 0, 1e20));
}

void TZvScopeF::ETrigNumEventsExit() {
    const double n =
        StrToNumberInRange(ETrigNumEvents.Text, Acquisition.Trigger->NumEvents, 0, 1e20);
    // The range check above lets through numbers far beyond an int, and converting those with a
    // plain cast is undefined, so the value is limited to INT_MAX here.
    SetNumEvents(TruncateToInt(n, 0, INT_MAX, INT_MAX));
}

void TZvScopeF::ETrigTDelayAfterExit() {
    SetTDelayAfter(
        StrToNumberInRange(ETrigTDelayAfter.Text, Acquisition.Trigger->TDelayAfter, 0, 1e20));
}

// The refresh sets both slope buttons from the trigger's one flag, so they cannot disagree with
// it.
void TZvScopeF::RBTrigPosClick() {
    Acquisition.Trigger->SetPosSlope(true);
    UpdateTriggerControls();
}

void TZvScopeF::RBTrigNegClick() {
    Acquisition.Trigger->SetPosSlope(false);
    UpdateTriggerControls();
}

void TZvScopeF::RGTrigModeClick() {
    const std::string& item = RGTrigMode.ItemText();
    if (item == TriggerModeItems[ContItem])
        SetContinuousMode();
    else if (item == TriggerModeItems[AutoItem])
        SetAutoMode();
    else if (item == TriggerModeItems[NormalItem])
        SetNormalMode();
    else
        ShowError("Internal Error:m RGTrigModeClick No Option");
    // Whether Roll is enabled depends on the mode, so the controls are read back after the change.
    UpdateTriggerControls();
}

void TZvScopeF::CBTrigRollClick() {
    SetRollMode(CBTrigRoll.Checked);
}

void TZvScopeF::CBTrigInitDelayClick() {
    SetInitDelay(CBTrigInitDelay.Checked);
}

void TZvScopeF::CBTrigNumEventsClick() {
    SetCountEvents(CBTrigNumEvents.Checked);
}

void TZvScopeF::CBTrigDelayAfterClick() {
    SetDelayAfter(CBTrigDelayAfter.Checked);
}

// Grid row r shows ConstRows[r], and the other grid methods rely on that match. The rows point at
// the bench's constants without owning them, so the grid must be refilled when the bench's list
// changes.
void TZvScopeF::FillConstantsGrid() {
    if (!HasConstantsTab() || !Bench) return;
    ConstRows.assign(Bench->Consts.begin(), Bench->Consts.end());
    SGConsts.SetSize(2, static_cast<int>(ConstRows.size()));
    for (int r = 0; r < static_cast<int>(ConstRows.size()); ++r) {
        SGConsts.Cells[0][r] = ConstLabel(*ConstRows[r]);
        SGConsts.Cells[1][r] = ConstRows[r]->ValueText;
    }
    // The cells were written directly, so one notice covers them all.
    SGConsts.Notify();
}

// Returns true when the key was Enter, even if no row is selected, and false for other keys. The
// row test also covers a window without a bench, as FillConstantsGrid then adds no rows.
bool TZvScopeF::SGConstsKeyPress(char key) {
    if (key != '\r') return false;
    const int r = SGConsts.Row;
    if (r < 0 || r >= static_cast<int>(ConstRows.size())) return true;
    // Through the bench, so that this cell, every other grid and the open dialog all follow.
    Bench->SetConstantFromText(*ConstRows[r], SGConsts.Cell(1, r));
    return true;
}

// Only a value cell opens the adjust dialog; a double-click on a name does nothing.
void TZvScopeF::SGConstsDblClick() {
    const int r = SGConsts.Row;
    if (SGConsts.Col != 1 || r < 0 || r >= static_cast<int>(ConstRows.size())) return;
    if (!Bench->ConstForms) return;
    if (!Bench->ConstForms->Open(*ConstRows[r], r))
        ShowFatal("Fault in TZvScopeF :: SGConstsDblClick");
}

// Returns the first row whose bare name matches, without units, or -1 if there is none.
int TZvScopeF::ConstRowOf(const std::string& name) const {
    for (int r = 0; r < static_cast<int>(ConstRows.size()); ++r)
        if (ConstRows[r]->Name == name) return r;
    return -1;
}

// Opens the dialog at a given place, for a constant known by name. A name that is not in the grid
// is skipped without a message.
void TZvScopeF::OpenConstForm(const std::string& name, int left, int top) {
    const int r = ConstRowOf(name);
    if (r < 0 || !Bench->ConstForms) return;
    if (!Bench->ConstForms->OpenAt(*ConstRows[r], r, left, top))
        ShowFatal("Fault in TZvScopeF :: SGConstsDblClick - could not create form");
}

// Compares addresses, not names, so the argument must be the bench's own constant; a copy would
// match no row.
void TZvScopeF::SetConstRowText(const ZvConst& c) {
    // The bench shows the value in the adjust dialogs itself.
    for (int r = 0; r < static_cast<int>(ConstRows.size()); ++r)
        if (ConstRows[r] == &c) SGConsts.SetCell(1, r, c.ValueText);
}
