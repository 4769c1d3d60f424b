/*
 * Picks an instrument's window in two steps: the kind chooses which class to test for, and a
 * checked cast confirms that the object is of that class. When the cast fails, control leaves the
 * switch and a plain placeholder bound to the same form is returned, so the caller gets a window
 * either way.
 */
#include "qt/QtInstrumentWindows.h"

#include "instruments/meter/TZvMeterF.h"
#include "instruments/scope/TZvScopeF.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "instruments/xfer/TZvXferF.h"
#include "qt/QtBinder.h"
#include "qt/QtMeterWindow.h"
#include "qt/QtScopeWindow.h"
#include "qt/QtWaveGenWindow.h"
#include "qt/QtXferWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Until the instrument's own window is built: its place, size, caption and visibility, and
// its name in the middle.
QWidget* StandIn(ZvInstrument& instrument, QWidget* owner) {
    // Qt::Window gives it a frame of its own although it has a parent; the parent still deletes
    // it.
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName(QString::fromStdString(instrument.Name));
    auto* name = new QLabel(QString::fromStdString(instrument.Name), w);
    name->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(w))->addWidget(name);
    (new QtBinder(w))->Bind(instrument.Window);
    return w;
}

// Null when the object is of another class, which the if in each case tests before the reference
// is used.
template <class T> T* As(ZvInstrument& i) {
    return dynamic_cast<T*>(&i);
}
} // namespace

QWidget* CreateWaveGenWindow(TZvWaveGenF& generator, QWidget* owner) {
    return new QtWaveGenWindow(generator, owner);
}

QWidget* CreateInstrumentWindow(InstrumentKind kind, ZvInstrument& i, QWidget* owner) {
    switch (kind) {
    case InstrumentKind::Scope:
        if (auto* scope = As<TZvScopeF>(i)) return CreateScopeWindow(*scope, owner);
        break;
    case InstrumentKind::Xfer:
        if (auto* xfer = As<TZvXferF>(i)) return CreateXferWindow(*xfer, owner);
        break;
    case InstrumentKind::Meter:
        if (auto* meter = As<TZvMeterF>(i)) return CreateMeterWindow(*meter, owner);
        break;
    case InstrumentKind::WaveGen:
        if (auto* generator = As<TZvWaveGenF>(i)) return CreateWaveGenWindow(*generator, owner);
        break;
    }
    return StandIn(i, owner);
}
