/*
 * Lays the generator's controls out as captions above fields in a grid and binds them to the
 * engine's form. The waveform list comes first; then a table of five groups drives one loop that
 * builds the step buttons, the edit and, where the table names one, a sign button. Both parts
 * advance the same column number, so the order of the code is the order on screen. The form's
 * Window is bound last, once the row is complete.
 */
#include "qt/QtWaveGenWindow.h"

#include "qt/QtBinder.h"
#include "qt/QtLayout.h"
#include "qt/QtText.h"
#include "windows/wavegen/TZvWaveGenF.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QAbstractButton* SmallButton(QtBinder& binder, platform::Button& control, const char* name) {
    QAbstractButton* b = Named(binder.Bind(control), name);
    // Reached by Tab only: a click on the button leaves the keyboard focus in the field being
    // edited.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}
} // namespace

QtWaveGenWindow::QtWaveGenWindow(TZvWaveGenF& g, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    auto* binder = new QtBinder(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(1);
    int column = 0;

    grid->addWidget(binder->Bind(g.LWaveform), 0, column);
    auto* waveform = new QComboBox(this);
    waveform->setObjectName(QStringLiteral("CmBWaveform"));
    waveform->setMaxVisibleItems(TZvWaveGenF::WaveformRowsShown);
    binder->Bind(g.CmBWaveform, waveform);
    grid->addWidget(waveform, 1, column++);
    grid->setColumnMinimumWidth(column++, 8);

    // One field with its buttons. Sign and SignName are both null for a group without a sign
    // button; the other members must be set.
    struct Group {
        platform::Label& Caption;
        platform::Edit& Box;
        const char* BoxName;
        platform::Button* Sign;
        const char* SignName;
        platform::Button& Down;
        const char* DownName;
        platform::Button& Up;
        const char* UpName;
    };
    const Group groups[] = {
        {g.LFreqHz, g.EFreqHz, "EFreqHz", nullptr, nullptr, g.SBFreqDown, "SBFreqDown", g.SBFreqUp,
         "SBFreqUp"},
        {g.LAmplitude, g.EAmplitude, "EAmplitude", &g.BAmpSign, "BAmpSign", g.SBAmplitudeDown,
         "SBAmplitudeDown", g.SBAmplitudeUp, "SBAmplitudeUp"},
        {g.LOffset, g.EOffset, "EOffset", &g.BOffsetSign, "BOffsetSign", g.SBOffsetDown,
         "SBOffsetDown", g.SBOffsetUp, "SBOffsetUp"},
        {g.LPhaseDeg, g.EPhaseDeg, "EPhaseDeg", &g.BPhase, "BPhase", g.SBPhaseDown, "SBPhaseDown",
         g.SBPhaseUp, "SBPhaseUp"},
        {g.LDutyCycle, g.EDutyCycle, "EDutyCycle", nullptr, nullptr, g.SBDutyCycleDown,
         "SBDutyCycleDown", g.SBDutyCycleUp, "SBDutyCycleUp"},
    };
    // Groups take the even columns from 2 on and gaps the odd ones: frequency at 2, its 6 pixel
    // gap at 3, amplitude at 4, up to duty cycle at 10.
    for (const Group& group : groups) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // Said with the caption above the field: "Frequency (Hz) down".
        const QString name = ToQString(group.Caption.Caption);
        if (group.Sign)
            row->addWidget(
                Spoken(SmallButton(*binder, *group.Sign, group.SignName), StepName(name, "sign")));
        row->addWidget(
            Spoken(SmallButton(*binder, group.Down, group.DownName), StepName(name, "down")));
        QLineEdit* box = Spoken(Named(binder->Bind(group.Box), group.BoxName), name);
        box->setMinimumWidth(40);
        box->setMaximumWidth(64);
        row->addWidget(box);
        row->addWidget(Spoken(SmallButton(*binder, group.Up, group.UpName), StepName(name, "up")));
        grid->addWidget(binder->Bind(group.Caption), 0, column, Qt::AlignHCenter);
        grid->addLayout(row, 1, column++);
        grid->setColumnMinimumWidth(column++, 6);
    }
    // Here column is 12, an empty column that takes the spare width and keeps the fields together
    // at the left.
    grid->setColumnStretch(column, 1);
    // A taller window keeps the row at its top.
    grid->setRowStretch(2, 1);

    binder->Bind(g.Window);
}
