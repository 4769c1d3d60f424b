#pragma once
// The top-level window of each instrument on a bench, bound to the instrument's Form so the
// bench's arranging, showing and hiding move a real window. One function per kind, so a
// kind's full window can take the place of its stand-in here alone.

#include <QWidget>

class TZvMeterF;
class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class ZvInstrument;

enum class InstrumentKind { Scope, Xfer, Meter, WaveGen };

// Each window is a child window of owner (so it is no main window of its own) and lives until
// deleted; it must go before its instrument does.
QWidget* CreateScopeWindow(TZvScopeF& scope, QWidget* owner);
QWidget* CreateXferWindow(TZvXferF& xfer, QWidget* owner);
QWidget* CreateMeterWindow(TZvMeterF& meter, QWidget* owner);
QWidget* CreateWaveGenWindow(TZvWaveGenF& generator, QWidget* owner);
// By the bench list the instrument is in; an instrument of another class gets a stand-in.
QWidget* CreateInstrumentWindow(InstrumentKind kind, ZvInstrument& instrument, QWidget* owner);
