#pragma once
// The modal dialog "Setup Transfer Function": edits copies of the analyzer's measurement
// parameters, checking every change as it is made with the measurement's checks. The analyzer
// fills the fields before each opening and reads them back when the dialog closes with OK.

#include "instruments/xfer/XferMeasurement.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <optional>
#include <string>

class TZvXferSetupF {
public:
    enum class Result { None, Ok, Cancel };

    TZvXferSetupF();
    // The controls' events call back into this object.
    TZvXferSetupF(const TZvXferSetupF&) = delete;
    TZvXferSetupF& operator=(const TZvXferSetupF&) = delete;

    // The measurement's check of the share of the record with excitation, shown under the
    // edits when there is some; false (after the Error box) when there is none.
    bool CheckActiveTime(double tSample, int order, double tEndDelay);
    // Whether the dialog takes v as its sample time with its present order and end zero
    // time; false after the Error box it shows when it refuses.
    bool SampleTimeAccepted(double v);
    // The same for an order; out of range it shows the message the order edit shows.
    bool OrderAccepted(int n);

    // Order, its limits, sample time and end zero time, as the checks read them.
    XferTiming Timing() const { return {Order, MinOrder, MaxOrder, tSample, tEndDelay}; }
    void SetTiming(const XferTiming& t);

    // Shows the fields in the edit boxes, as the dialog does when it opens.
    void FormShow();
    void EtSampleExit();
    void BSampleTimeDownClick();
    void BSampleTimeUpClick();
    void EOrderExit();
    void BOrderDownClick();
    void BOrderUpClick();
    void EtStartDelayExit();
    void BStartZeroDownClick();
    void BStartZeroUpClick();
    void EtEndDelayExit();
    void BEndZeroDownClick();
    void BEndZeroUpClick();
    void EAmplitudeExit();
    void EOffsetExit();
    void EAveragesExit();
    // Halves and doubles: 1, 2, 4 ... 64 records.
    void BAveragesDownClick();
    void BAveragesUpClick();
    void BOKClick();
    void BCancelClick();

    int Order = 10;
    int MaxOrder = 10;
    int MinOrder = 3;
    double tSample = 0.001;
    double tEndDelay = 0.2;
    double tStartDelay = 0.4;
    double ExAmplitude = 1.0;
    double ExOffset = 0.0;
    // Records averaged per measurement, 1 to 64.
    int Averages = 1;
    // How the dialog was last closed; Cancel unless OK was pressed.
    Result ModalResult = Result::None;

    platform::Form Window;
    platform::Label LtSample, LOrder, LtStartDelay, LtEndDelay;
    platform::Edit EtSample;
    platform::Button BSampleTimeDown, BSampleTimeUp;
    platform::Edit EOrder;
    platform::Button BOrderDown, BOrderUp;
    platform::Edit EtStartDelay;
    platform::Button BStartZeroDown, BStartZeroUp;
    platform::Edit EtEndDelay;
    platform::Button BEndZeroDown, BEndZeroUp;
    platform::Label LActiveSampleTime;
    platform::Panel GBExcitation;
    platform::Label LAmplitude, LOffset;
    platform::Edit EAmplitude;
    platform::Edit EOffset;
    platform::Label LAverages;
    platform::Edit EAverages;
    platform::Button BAveragesDown, BAveragesUp;
    platform::Button BOK, BCancel;

private:
    void ApplySampleTime(double v);
    void ApplyOrder(double v);
    void ApplyStartDelay(double v);
    void ApplyEndDelay(double v);
    void ApplyAverages(double v);
    // The read-out from the dialog's values as they stand: the active share of a record and
    // how long the measurement with all its averaged records takes.
    void ShowActiveTime();
    // A tenth of the record: the step of the zero-time buttons.
    double ZeroTimeStep() const;
    void ShowOrder();
};
