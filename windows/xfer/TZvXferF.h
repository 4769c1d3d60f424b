#pragma once
// The FFT analyzer's window "Dynamic Signal Analyzer": attached to an XferMeasurement on the
// bench, it draws its transfer functions as Bode plots and shows its set-up in its controls,
// following the measurement's changes through its hooks. Selection and set-up are in
// TZvXferF.cpp, the plots in TZvXferF.Display.cpp, the control handlers in
// TZvXferF.Controls.cpp, cursors and find in TZvXferF.Cursors.cpp and the window's own
// workbench records in TZvXferF.Records.cpp.

#include "core/ZvBenchTop.h"
#include "instruments/PlotTicks.h"
#include "instruments/xfer/LoopMargins.h"
#include "instruments/xfer/XferMeasurement.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Host.h"
#include "platform/Picture.h"
#include "windows/ZvInstrumentWindow.h"
#include "windows/xfer/TZvXferCursorF.h"
#include "windows/xfer/TZvXferSetupF.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ZvVar;

// A plot area; its size is its canvas's.
struct ZvXferPlot : platform::PaintBox {
    int Width() const { return Canvas ? Canvas->Width() : 0; }
    int Height() const { return Canvas ? Canvas->Height() : 0; }
};

class TZvXferF : public ZvInstrumentWindow {
public:
    void Announce() override { platform::AnnounceForm(*this); }
    // Types of Find.
    enum {
        FindGainLevel = 1,
        FindPhaseLevel = 2,
        FindGainMax = 3,
        FindGainMin = 4,
        FindCoherenceLevel = 5,
        FindCoherenceMin = 6
    };
    // A measurement button for each of the measurement's pairs.
    static constexpr int ButtonCount = XferMeasurement::PairCount;
    static constexpr int SlotCount = ZvXferChannel::SlotCount;

    // Attached to measurement, showing its set-up; owner is the main window.
    TZvXferF(XferMeasurement& measurement, platform::Form* owner);
    // Detached, the measurement's hooks cleared.
    ~TZvXferF() override;

    // The Run button is down.
    bool IsRunning() const { return SBRun.Down; }
    // Clears and redraws the plots if anything changed since the last refresh, then moves
    // the progress bar and the cursor read-out.
    void UpdateDisplay() override;
    void ShowInstrument() override { ShowAnalyzer(); }
    void HideInstrument() override { HideAnalyzer(); }
    platform::Form* CursorWindow() override { return &Cursors.Window; }
    void SetUpperPlotHeight(int h) override;
    // The window's records ("Display", "FindType") and the settings a file changed.
    void WriteRecords(const std::string& key, std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line) override;
    void EngineRecordLoaded(const ZvFields& fields) override;

    // Starts the measurement and notes the constants its curve is taken with.
    void StartMeasurement();
    void StopMeasurement() { Measurement.Halt(); }
    // Records averaged per measurement; the coherence box shows only when more than one is.
    void SetAverages(int n);
    // Keeps the current records as memory slot (1 to 4) and shows its trace.
    void StoreToMemory(int slot);

    ZvXferChannel* FindChannel(const std::string& name) const {
        return Measurement.FindChannel(name);
    }

    // Two stacked plots (gain above, phase below) or one shared plot.
    void SetSplit(bool on);
    bool IsSplit() const { return GainScreen != PhaseScreen; }
    // The coherence of each averaged shown curve, dotted in its colour over the gain plot.
    void DrawCoherence();

    void ShowAnalyzer();
    void HideAnalyzer();

    // Axis labels (TZvXferF.Axes.cpp): strips of dB and degrees beside the plots and of Hz
    // under them. Hidden, the plots have the whole area as without them.
    void ShowAxisLabels(bool on) override;
    // Sizes the shown screen's strips to their texts and draws them; with the plots.
    void DrawAxisStrips();
    // Each strip into any canvas of its size: a value strip of the gain or the phase scale, on
    // the left of its plot or on its right; the frequency strip with the plot's column 0 at
    // plotLeft (the left strip's Breadth when that shows).
    void DrawValueStrip(platform::Canvas& c, bool phase, bool rightOfPlot) const;
    void DrawFrequencyStrip(platform::Canvas& c, int plotLeft) const;
    int ValueStripBreadth(const platform::Canvas& c, bool phase) const;
    int FrequencyStripBreadth(const platform::Canvas& c) const;
    // The selected pair as a loop: the user's mark for it, else the loop a measurement pair
    // of it measures, else none.
    ZvLoopKind PairLoop() const;
    // The user's mark for the selected pair; it stays with the pair while others are chosen.
    void MarkPairLoop(ZvLoopKind kind);
    // Margin markers (open loop), bandwidth and peak (closed loop), the model's Nyquist lines
    // and the memories' legend, with their rows in the cursor window. Off, the plots and the
    // cursor window are exactly as without them. The user's setting, kept by the host.
    void SetAnnotations(bool on);
    bool Annotations = true;
    static constexpr const char* AnnotationsKey = "Analyzer/Annotations";
    // Half the rate of each sample clock the model runs, lowest first, without repeats.
    std::vector<double> NyquistFrequencies() const;
    // The constants that differed from the current curve's when slot's curve was taken, as
    // "KVP 1.2; KI 30"; empty for the current curve and for a memory taken with the same.
    std::string CurveLabel(int slot) const;
    // "Current", "Red Trace", "Black Trace", "Green Trace" or "Purple Trace".
    static const char* CurveName(int slot);

    // Cursors: 0, 1 or 2 shown; Find moves cursor 1 to a level or an extreme of the trace
    // the cursor window selects (type FindGainLevel ... FindCoherenceMin, level in dB, degrees
    // or coherence; the coherence only of an average).
    void SetCursorMode(int n);
    void Find(int type, double level);

    // Control events, called once the control shows the user's change (Run or a measurement
    // button down or up, the box checked or not, the selector's new text, the edit's text).
    void SBRunClick();
    void CBSpectrumClick();
    void SBButtonClick(int n);
    void CmBInputChange();
    void CmBOutputChange();
    void CBColorCurrentClick() { TraceBoxClick(0); }
    void CBColor1Click() { TraceBoxClick(1); }
    void CBColor2Click() { TraceBoxClick(2); }
    void CBColor3Click() { TraceBoxClick(3); }
    void CBColor4Click() { TraceBoxClick(4); }
    void EGainScaleExit();
    void EGainOffsetExit();
    void EPhaseScaleExit();
    void EPhaseOffsetExit();
    void EFreqMinExit();
    void EFreqMaxExit();
    void BGainScaleDownClick();
    void BGainScaleUpClick();
    void BGainOffsetDownClick();
    void BGainOffsetUpClick();
    void BGainZeroClick();
    void BPhaseScaleDownClick();
    void BPhaseScaleUpClick();
    void BPhaseOffsetDownClick();
    void BPhaseOffsetUpClick();
    void BPhaseZeroClick();
    void BFreqMinDownClick();
    void BFreqMinUpClick();
    void BFreqMaxDownClick();
    void BFreqMaxUpClick();
    void BFreqAutoClick();
    void SBSetupClick();
    void SBControlsClick();
    void SBNoCursorsClick();
    void SBOneCursorClick();
    void SBTwoCursorsClick();
    void SBFindClick();
    // Enter in the find-type box (the key is consumed): the same as "Auto Find".
    void CmBFindTypeEnter() { SBFindClick(); }
    void CmBFindTypeDblClick();
    // The pop-up menu: opening it, "Save as" (MIMemory1 ...), "Show" (MICurrent,
    // MIMemory1B ...), and "Screen" with "Split" and "Single".
    void PMStoreShowPopup();
    void MIMemory1Click() { StoreToMemory(1); }
    void MIMemory2Click() { StoreToMemory(2); }
    void MIMemory3Click() { StoreToMemory(3); }
    void MIMemory4Click() { StoreToMemory(4); }
    void MICurrentClick() { ToggleTrace(0); }
    void MIMemory1BClick() { ToggleTrace(1); }
    void MIMemory2BClick() { ToggleTrace(2); }
    void MIMemory3BClick() { ToggleTrace(3); }
    void MIMemory4BClick() { ToggleTrace(4); }
    void MIScreenClick();
    // Asks for a file and writes the shown curves there as plotted (WriteShownCurves).
    void MIExportDataClick();
    // "Hz", then per shown curve its gain, phase and (for an average) coherence, one row per
    // bin in the plotted band; numbers in their shortest exact text, as the command line's.
    void WriteShownCurves(std::ostream& csv);
    // What the plot area shows: the plot, or in split view both plots and their scale labels.
    platform::Picture PlotPicture();
    // Asks for a file and writes PlotPicture there, PNG or SVG by its name.
    void MIExportPictureClick();
    // PlotPicture to the clipboard (Ctrl+C in the window).
    void MICopyPictureClick();
    void MIOpenLoopClick() { MarkPairLoop(ZvLoopKind::Open); }
    void MIClosedLoopClick() { MarkPairLoop(ZvLoopKind::Closed); }
    void MINoLoopClick() { MarkPairLoop(ZvLoopKind::None); }
    void MILoopClick();
    void MIAnnotationsClick() { SetAnnotations(!Annotations); }
    void MISplitClick() { SetSplit(true); }
    void MISingleClick() { SetSplit(false); }
    // Any plot's mouse events, in that plot's pixels; all three plots share them.
    void PBScreenMouseDown(bool leftButton, int x, int y);
    void PBScreenMouseMove(int x, int y);
    void PBScreenMouseUp(bool leftButton, int x, int y);
    // A plot or the window needs painting (exposed, resized, new canvas): redraw at the next
    // refresh.
    void PBScreenPaint() { Redraw = true; }
    void SplitterMoved() { Redraw = true; }
    // The user's close box: always refused.
    bool FormCloseQuery();

    // The Run button pressed or released as the user does it.
    void PressRun();
    void ReleaseRun();
    bool IsMeasuring() const { return Measurement.IsMeasuring(); }

    // Measurement button n (1 to 10) and the trace check box of a slot (0 to 4).
    platform::Button& ChannelButton(int n);
    const platform::Button& ChannelButton(int n) const;
    platform::CheckBox& TraceBox(int slot);
    const platform::CheckBox& TraceBox(int slot) const;
    // Frequency of a column of the gain plot; columns and cursors are in its pixels.
    double ColumnFrequency(int x) const;

    ZvBenchTop* Bench;
    XferMeasurement& Measurement;

    // Display state.
    ZvXferPlot* PhaseScreen;
    ZvXferPlot* GainScreen;
    // Created at the first "Setup".
    std::unique_ptr<TZvXferSetupF> SetupDialog;
    bool Redraw = true;
    int CursorMode = 0;
    int Cursor1X = 10;
    int Cursor2X = 20;
    int ActiveCursor = 1;
    bool Dragging = false;
    platform::Colour DragColour = 0x808080;
    platform::Colour EraseColour = 0x000000;
    int LastDragX = 0;
    TZvXferCursorF Cursors;
    int VerticalDivisions = 4;
    platform::Colour GridColour = 0xC0C0C0;
    // Current measurement blue; memories red, black, green and purple.
    platform::Colour TraceColours[SlotCount] = {0xFF0000, 0x0000FF, 0x000000, 0x00FF00, 0xFF00FF};
    bool ShowGrid = true;
    // The system's window background, on which the plots are cleared.
    platform::Colour BackgroundColour = platform::White;
    // Height in pixels the bench wants for the upper plot; 0 until it sets one.
    int UpperPlotHeight = 0;

    // Controls. The control panel (left):
    platform::Panel PControls;
    platform::Label LOutput, LInput;
    platform::ComboBox CmBOutput;
    platform::ComboBox CmBInput;
    platform::CheckBox CBSpectrum;
    // Draws the coherence of averaged curves on the gain plot, 0 at its bottom, 1 at its top.
    platform::CheckBox CBCoherence;
    platform::Button SBButton1, SBButton2, SBButton3, SBButton4, SBButton5;
    platform::Button SBButton6, SBButton7, SBButton8, SBButton9, SBButton10;
    // Drawn in the colour (Colour) of the trace each shows.
    platform::CheckBox CBColorCurrent, CBColor1, CBColor2, CBColor3, CBColor4;
    // Tabs "Gain", "Phase" and "Freq".
    platform::PageControl PCScales;
    platform::Label LGainScale, LGainOffset, LPhaseScale, LPhaseOffset, LFreqMin, LFreqMax;
    platform::Edit EGainScale;
    platform::Edit EGainOffset;
    platform::Edit EPhaseScale;
    platform::Edit EPhaseOffset;
    platform::Edit EFreqMin;
    platform::Edit EFreqMax;
    platform::Button BGainScaleDown, BGainScaleUp, BGainOffsetDown, BGainOffsetUp, BGainZero;
    platform::Button BPhaseScaleDown, BPhaseScaleUp, BPhaseOffsetDown, BPhaseOffsetUp, BPhaseZero;
    platform::Button BFreqMinDown, BFreqMinUp, BFreqMaxDown, BFreqMaxUp, BFreqAuto;
    platform::ProgressBar PBDataCollect;
    // The plots: the single one, or the split panel with the upper and lower plots and the
    // scale labels (frequency range, gain scale, phase scale).
    ZvXferPlot PBScreen;
    platform::Panel PSplit;
    platform::Splitter Splitter;
    ZvXferPlot PBTopScreen;
    ZvXferPlot PBBottomScreen;
    platform::Label LScales3, LScales, LScales2;
    // The axis strips: gain left of the single plot, phase right of it, frequency under it;
    // gain and phase left of the split plots, frequency under the lower one.
    bool AxisLabels = true;
    platform::AxisStrip PBGainAxis, PBPhaseAxis, PBFreqAxis;
    platform::AxisStrip PBTopAxis, PBBottomAxis, PBSplitFreqAxis;
    // The tool bar.
    platform::Button SBRun;
    platform::Button SBControls;
    platform::Button SBSetup;
    platform::Button SBFind;
    platform::ComboBox CmBFindType;
    platform::Button SBNoCursors, SBOneCursor, SBTwoCursors;
    platform::ButtonGroup ChannelGroup{1};
    platform::ButtonGroup RunGroup{2};
    platform::ButtonGroup CursorGroup{3};
    // The pop-up menu of the plots.
    platform::MenuItem MISaveAs, MIMemory1, MIMemory2, MIMemory3, MIMemory4;
    platform::MenuItem MIShow, MICurrent, MIMemory1B, MIMemory2B, MIMemory3B, MIMemory4B;
    platform::MenuItem MIScreen, MISplit, MISingle;
    platform::MenuItem MIExportData, MIExportPicture, MICopyPicture;
    // "Loop" marks the selected pair as an open or a closed loop; "Annotations" toggles them.
    platform::MenuItem MILoop, MIOpenLoop, MIClosedLoop, MINoLoop, MIAnnotations;
    platform::FileDialog SDExport{"CSV files", "*.csv", "csv", "", ""};
    platform::FileDialog SDPicture{"Pictures", "*.png *.svg", "png", "", ""};

private:
    void SetUpControls();
    void SetUpExportItems();
    void AddVarToSelectors(const ZvVar& var);
    // What the window shows of the measurement, each part as the measurement changes it.
    void FollowMeasurement();
    void ShowSelection(bool input, bool output);
    void ShowPairs();
    void ShowAxis(XferAxis axis);
    void ShowSpectrum();
    void ShowAverages();
    // Run comes up, as a changed record length or sample time or a refused start halts.
    void Halted();
    // The record just filled: its trace shows and Run comes up.
    void MeasurementCompleted();
    void DisableMemories();
    void RefreshChannelButtons();

    // What checking or unchecking a trace box does, whether the user or the program did it.
    void TraceBoxClick(int slot);
    void SetTraceShown(int slot, bool on);
    void ToggleTrace(int slot);

    void ClearPlot(ZvXferPlot& plot);
    void DrawGrid(ZvXferPlot& plot, double offset, double scale);
    void DrawCursorLines(ZvXferPlot& plot);
    void DrawCurves();
    void RefreshScaleLabels();
    void ShowAxisStrips();
    // The labels of a value strip height pixels high, placed.
    std::vector<PlotTicks::Label> ValueLabels(const platform::Canvas& c, bool phase,
                                              int height) const;
    // A vertical line over the whole height of the gain plot and, if different, the phase plot.
    void DrawDragLine(int x);
    void ShowCursorReadout();
    // True with the fractional bin when the frequency lies between the first bin and half the
    // sample rate.
    bool ReadableFrequency(double f, double& bin) const;
    void PressCursorButton(platform::Button& down);
    void ShowCursorWindow();

    // The value text of every constant of the bench when each slot's curve was started, in
    // the bench's order; empty until a measurement started.
    std::vector<std::string> TakenWith[SlotCount];
    struct PairMark {
        const ZvXferChannel* Input;
        const ZvXferChannel* Output;
        ZvLoopKind Kind;
    };
    std::vector<PairMark> PairMarks;
    // A curve the plots and the cursors can read: a complete current one, or a stored memory.
    bool SlotReadable(int slot) const;
    std::vector<std::string> ConstantTexts() const;
    void DrawAnnotations();
    void DrawNyquistLines();
    void DrawLoopMarkers(int slot, int textLine);
    void DrawLegend();
    // The cursor window's rows of a loop's readings, and their values for the selected trace
    // from row firstRow on: in the first cursor's column, a second cursor's left empty.
    static std::span<const char* const> LoopRowTitles(ZvLoopKind loop);
    void ShowLoopReadout(ZvLoopKind loop, int firstRow);
    // Each slot's loop figures, read off its bins when first wanted after a redraw was asked
    // for: whatever changes a slot's records or the pair asks for one, while the cursor
    // window's readout is refreshed at every display refresh.
    std::optional<OpenLoopMargins> OpenLoopCache[SlotCount];
    std::optional<ClosedLoopFigures> ClosedLoopCache[SlotCount];
    void ForgetLoopFigures();
    const OpenLoopMargins& OpenLoopOf(int slot);
    const ClosedLoopFigures& ClosedLoopOf(int slot);
};
