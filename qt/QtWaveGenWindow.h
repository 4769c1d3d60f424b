#pragma once
// The waveform generator window: one row of the generator's controls, bound to TZvWaveGenF.
// The user cannot close it; the bench shows, hides and places it.

#include <QWidget>

class TZvWaveGenF;

class QtWaveGenWindow : public QWidget {
    Q_OBJECT
public:
    QtWaveGenWindow(TZvWaveGenF& generator, QWidget* owner);
};
