#pragma once
// The scope window: attached to a ScopeAcquisition, it draws its screen on a platform canvas,
// the cursors, the scale summary and the "Scale", "Trigger" and "Constants" tabs, and keeps the
// scope's window records (placement, open adjust dialogs). A front end binds the controls
// declared here and forwards its events to the handlers named control + event.

#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/scope/ZvTrigger.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Host.h"
#include "platform/Picture.h"
#include "windows/ZvInstrumentWindow.h"
#include "windows/scope/TZvAddDialogF.h"
#include "windows/scope/TZvCursorF.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class ZvBenchTop;
class ZvChannel;
class ZvConst;
class ZvTimeChannel;

struct ZvColourEntry {
    const char* Name;
    int Colour; // 0x00BBGGRR
};

class TZvScopeF : public ZvInstrumentWindow {
public:
    enum class MouseButton { Left, Middle, Right };
    static constexpr int MaxShowing = ScopeAcquisition::MaxShowing;
    // Drawing area used until a window reports its real size.
    static constexpr int DefaultScreenWidth = ScopeAcquisition::DefaultScreenWidth;
    static constexpr int DefaultScreenHeight = ScopeAcquisition::DefaultScreenHeight;
    static constexpr int LampLime = 0x00FF00;
    static constexpr int LampSilver = 0xC0C0C0;
    // The screen's background, the system window colour.
    static constexpr int ScreenColour = 0xFFFFFF;
    // The fixed parts of the layout, in pixels; the window starts at the scope's placement.
    static constexpr int ControlsWidth = 161;
    static constexpr int BottomBarHeight = 28;
    static constexpr int GridFirstColumnWidth = 80;
    static constexpr int GridRowHeight = 20;
    // Index IndexOfChannel gives the time channel.
    static constexpr int TimeChannelIndex = 1000;

    // Attached to acquisition, showing its settings as they stand; an inert acquisition (one
    // whose construction failed) gets an inert window.
    TZvScopeF(ScopeAcquisition& acquisition, platform::Form* owner);
    ~TZvScopeF() override;

    void Announce() override { platform::AnnounceForm(*this); }
    // Draws what was acquired since the last refresh and releases a completed sweep.
    void UpdateDisplay() override;
    void ShowInstrument() override { ShowScope(); }
    void HideInstrument() override { HideScope(); }
    // "Display" through the base, and a "ConstForm" record per visible adjust dialog.
    void WriteRecords(const std::string& key, std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line) override;
    // Shows what a "Channel" or "Trigger" record changed, as the controls showed it when they
    // applied the record themselves.
    void EngineRecordLoaded(const ZvFields& fields) override;
    void SetConstRowText(const ZvConst& c) override;
    platform::Form* CursorWindow() override { return &CursorForm.Window; }
    void PlaceCursorWindow(int left, int top) override;

    // A bare variable name; the time channel is searched first.
    ZvChannel* FindChannel(const std::string& name) const { return Acquisition.FindChannel(name); }
    // TimeChannelIndex for the time variable's name, the channel's index, or -1.
    int IndexOfChannel(const std::string& name) const;
    static std::string ChannelLabel(const ZvChannel* channel);
    // Gives display ranks 0, 1, ... to showing channels in array order and hides any beyond
    // the eighth.
    void AssignColours();
    // Colour of channel i by its display rank; -1 when it is not showing.
    int ChannelColour(int i) const;
    // Colour of that channel, or fallback when it is none of the showing ones (time included).
    int ChannelColourOr(const ZvChannel* channel, int fallback) const;
    // The channel on the horizontal axis: the time channel, or in X-Y mode the X channel.
    ZvChannel* HorizontalChannel() const { return Acquisition.HorizontalChannel(); }

    // The scope's settings, then the controls that show them.
    void SetTriggerChannel(const std::string& name);
    void SetTriggerLevel(double level);
    void SetTriggerPosition(double percent);
    void SetAutoMode();
    void SetContinuousMode();
    void SetNormalMode();
    void SetRollMode(bool on);
    // Without re-arm, as a workbench file restores it; the trigger's own setter re-arms.
    void SetPosSlope(bool on);
    void SetInitDelay(bool on);
    void SetTInitDelay(double seconds);
    void SetCountEvents(bool on);
    void SetNumEvents(int n);
    void SetDelayAfter(bool on);
    void SetTDelayAfter(double seconds);
    void SetSingleShot(bool on);

    // Gives every channel the drawing area's size, then restarts the timebase.
    void Relayout() { Acquisition.SetScreenSize(ScreenWidth, ScreenHeight); }

    // The canvas the screen is drawn on, owned by whoever shows the window; null draws
    // nothing. A canvas of another size than the screen's resizes the screen.
    void SetCanvas(platform::Canvas* canvas);
    platform::Canvas* GetCanvas() const { return Canvas; }

    // Drawing on the canvas, called by UpdateDisplay.
    void DrawBackground();
    void DrawTraces(int fromSlot, int toSlot);
    void ShowCursorReadouts();
    void RefreshScaleDisplay();
    void RefreshCursorGrid();
    void SetCursorMode(int n);

    // Axis labels (TZvScopeF.Axes.cpp): the strip left of the screen with each showing
    // channel's values on the division lines, and the strip under both with the time. Shown or
    // hidden together; hidden, the screen has the whole area as without them.
    void ShowAxisLabels(bool on) override;
    // Sizes both strips to their texts and draws them, with the screen's background.
    void DrawAxisStrips();
    // Each strip into any canvas of its size; the time strip's screen starts at the value
    // strip's Breadth when that shows.
    void DrawValueStrip(platform::Canvas& c) const;
    void DrawTimeStrip(platform::Canvas& c) const;
    int ValueStripBreadth(const platform::Canvas& c) const;
    int TimeStripBreadth(const platform::Canvas& c) const;
    // The trigger marker shows: a source other than time, neither continuous nor rolling.
    bool ShowsTriggerMarker() const;
    // The trigger's place across the screen in percent, where the time strip counts from; -1
    // without a marker.
    double TimeStripTrigger() const;

    // Keep the window's controls in step with the settings.
    void FillWindowLists();
    void UpdateTriggerControls();
    void ShowTriggerPosition(double percent);
    void FillCmBVert();
    void FillVert();
    void FillCmBHoriz();
    void FillHoriz();
    void SetHorizontalChannel(ZvChannel* channel);
    void FillConstantsGrid();
    // The adjust dialog of the first constant named name (its Name, not its row's label).
    void OpenConstForm(const std::string& name, int left, int top);

    void ShowScope();
    void HideScope();

    // Window and drawing-area events.
    // The drawing area's new size in pixels.
    void FormResize(int screenWidth, int screenHeight);
    void FormActivate();
    // The user's close box: always refused.
    bool FormCloseQuery();
    void PBScreenPaint() { Redraw = true; }
    void PBScreenMouseDown(MouseButton button, int x, int y);
    void PBScreenMouseMove(int x, int y);
    void PBScreenMouseUp(MouseButton button, int x, int y);
    void BHideControlsClick();
    void SBShowScalesClick();
    void SBNoCursorsClick() { SetCursorMode(0); }
    void SBOneCursorClick() { SetCursorMode(1); }
    void SBTwoCursorsClick() { SetCursorMode(2); }

    // "Scale" tab events.
    void CmBVertChanChange() { FillVert(); }
    void CmBVertChanDblClick();
    void BVertAddClick();
    void BVertRemoveClick();
    void EVertScaleExit();
    void BVertScaleSignClick();
    void BVertScaleDownClick();
    void BVertScaleUpClick();
    void EVertOffsetExit();
    void BVertOffsetSignClick();
    void BVertOffsetDownClick();
    void BVertOffsetUpClick();
    void BVertZeroClick();
    void BVertAutoClick();
    void BVertFillClick();
    void CmBHorizChanChange();
    void CmBHorizChanDblClick();
    void EHorizScaleExit();
    void BHorizScaleSignClick();
    void BHorizScaleDownClick();
    void BHorizScaleUpClick();
    void EHorizOffsetExit();
    void BHorizOffsetSignClick();
    void BHorizOffsetDownClick();
    void BHorizOffsetUpClick();
    void BHorizZeroClick();
    void BHorizAutoClick();

    // "Trigger" tab events.
    void CmBTrigSourceChange();
    void ETrigLevelExit();
    void ETrigPositionExit();
    void ETrigTInitDelayExit();
    void ETrigNumEventsExit();
    void ETrigTDelayAfterExit();
    void RBTrigPosClick();
    void RBTrigNegClick();
    void RGTrigModeClick();
    void CBTrigRollClick();
    void CBTrigInitDelayClick();
    void CBTrigNumEventsClick();
    void CBTrigDelayAfterClick();

    // "Constants" tab events: a key in the grid (true when consumed: Enter applies the current
    // row's value cell, typed into it before), and a double-click on the current cell.
    bool SGConstsKeyPress(char key);
    void SGConstsDblClick();

    // The screen's pop-up menu (right button): its data, its picture, the picture copied.
    // The screen's samples as plotted: time, or in X-Y mode the X channel, then each showing
    // trace, under "Name (Units)" headers; values in display units, in the shortest text
    // that reads back as the stored sample.
    void WriteScreenData(std::ostream& csv) const;
    // What the plot area shows: the screen, and the scale summary under it when shown.
    platform::Picture ScreenPicture();
    void MIExportDataClick();
    void MIExportPictureClick();
    void MICopyPictureClick();
    platform::MenuItem MIExportData, MIExportPicture, MICopyPicture;
    platform::FileDialog SDExport{"CSV files", "*.csv", "csv", "", ""};
    platform::FileDialog SDPicture{"Pictures", "*.png *.svg", "png", "", ""};

    ScopeAcquisition& Acquisition;
    platform::Form* Owner;
    ZvBenchTop* Bench;
    int VerticalDivisions = 8;
    bool Redraw = true;
    int LastDrawn = 0;
    platform::CheckBox CBSingleShot;

    int ScreenWidth = DefaultScreenWidth;
    int ScreenHeight = DefaultScreenHeight;
    std::array<ZvColourEntry, MaxShowing> ColourTable = {{{"Blk", 0x000000},
                                                          {"Blue", 0xFF0000},
                                                          {"Mrn", 0x000080},
                                                          {"Teal", 0x808000},
                                                          {"Red", 0x0000FF},
                                                          {"Purp", 0x800080},
                                                          {"Grn", 0x008000},
                                                          {"Gray", 0x808080}}};
    // Display rank of each channel among the showing ones, -1 when not showing.
    std::vector<int> DisplayRank;
    int TriggerLampColour = LampLime;
    // Shared by all scopes of a thread (benches on other threads keep their own): updates left
    // before the lamp turns off.
    static thread_local int TriggerLampHold;

    // Display state.
    bool GridOn = true;
    int GridColour = 0xC0C0C0;
    int Cursor1Colour = 0x000080;
    int Cursor2Colour = 0x808000;
    int DragColour = 0x808080;
    int CursorMode = 0;
    int Cursor1X = 10;
    int Cursor2X = 20;
    int SelectedCursor = 1;
    bool Dragging = false;
    int LastDragX = 0;
    // The mouse pointer over the drawing area is a pointing hand (during a cursor drag).
    bool PointingHand = false;
    // The scale display's font and the screen's resolution; its panel height follows them.
    int ScaleFontSize = 8;
    int PixelsPerInch = 96;

    TZvCursorF CursorForm;
    // The constant of each row of the constants grid; rows are found by it, never by their
    // label (a name such as "a (Inv Trap)" looks like a label with units). Their adjust
    // dialogs are the bench's (ZvBenchTop::ConstForms); a bench without them opens none.
    std::vector<ZvConst*> ConstRows;

    // Window layout: the page control with the tabs, the scale display under the screen, and
    // the bar at the bottom.
    platform::PageControl PCControls;
    bool AxisLabels = true;
    // The TimeStripTrigger() the strips were last drawn for: the trigger reaches them with the
    // next screen, every other change they show through Redraw.
    double StripsTrigger = -1;
    platform::AxisStrip PBValueAxis;
    platform::AxisStrip PBTimeAxis;
    platform::Panel PScales;
    platform::Memo MScales;
    int ScalesPanelHeight = 0;
    platform::Panel PTrigLamp;
    platform::Button BHideControls;
    platform::Button SBShowScales;
    platform::Button SBNoCursors;
    platform::Button SBOneCursor;
    platform::Button SBTwoCursors;
    platform::ButtonGroup ScalesGroup{2};
    platform::ButtonGroup CursorGroup{1};
    platform::Button BMathFunction;
    platform::Button BTest1;
    platform::Button BTest2;

    // "Scale" tab, vertical group.
    platform::Panel PVertColour;
    int VertColour = -1;
    platform::ComboBox CmBVertChan;
    platform::Button BVertAdd;
    platform::Button BVertRemove;
    platform::Button BVertScaleSign;
    platform::Edit EVertScale;
    platform::Button BVertScaleDown;
    platform::Button BVertScaleUp;
    platform::Button BVertOffsetSign;
    platform::Edit EVertOffset;
    platform::Button BVertOffsetDown;
    platform::Button BVertOffsetUp;
    platform::Button BVertAuto;
    platform::Button BVertFill;
    platform::Button BVertZero;
    // "Scale" tab, horizontal group.
    platform::ComboBox CmBHorizChan;
    platform::Button BHorizScaleSign;
    platform::Edit EHorizScale;
    platform::Button BHorizScaleDown;
    platform::Button BHorizScaleUp;
    platform::Button BHorizOffsetSign;
    platform::Edit EHorizOffset;
    platform::Button BHorizOffsetDown;
    platform::Button BHorizOffsetUp;
    platform::Button BHorizAuto;
    platform::Button BHorizZero;

    // "Trigger" tab.
    platform::ComboBox CmBTrigSource;
    platform::Edit ETrigLevel;
    platform::RadioButton RBTrigPos;
    platform::RadioButton RBTrigNeg;
    platform::RadioSet SlopeSet;
    platform::Edit ETrigPosition;
    platform::RadioGroup RGTrigMode;
    platform::CheckBox CBTrigRoll;
    platform::CheckBox CBTrigInitDelay;
    platform::Edit ETrigTInitDelay;
    platform::CheckBox CBTrigNumEvents;
    platform::Edit ETrigNumEvents;
    platform::CheckBox CBTrigDelayAfter;
    platform::Edit ETrigTDelayAfter;

    // "Constants" tab.
    platform::StringGrid SGConsts;

private:
    void SetUpControls();
    void SetUpExportItems();
    bool HasConstantsTab() const { return Name == "MainScope"; }

    void DrawCursorLine(int cursor, platform::PenStyle style);
    void DrawRubberBand(int x);
    int CursorSlot(int x) const;
    int ShowingCount() const;
    int ClampedDragX(int x) const;

    ZvChannel* VertChannel() const;
    int VertChannelIndex() const;
    ZvChannel* HorizChannel() const;
    void SelectVertChannelAfterRemoval(int removed);
    void ChannelsChanged();
    // The channel lists, scales, colours and read-outs after a change of the channels.
    void ShowChannels();
    // The controls and cursor window after the horizontal channel was set.
    void ShowHorizontalChannel();
    void ApplyVertScale(double v);
    void ApplyVertOffset(double v);
    void ApplyHorizScale(double v);
    void ApplyHorizOffset(double v);
    void EnableHorizontalOffsetControls(bool on);
    void ShowCursorWindowIfWanted();
    void ShowCursorWindow();

    int ConstRowOf(const std::string& name) const;

    void ShowTriggerRecord(const ZvFields& fields);
    void LoadConstFormRecord(const ZvFields& fields);

    platform::Canvas* Canvas = nullptr;
};
