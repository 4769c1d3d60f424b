#include "qt/QtMeterWindow.h"

#include "instruments/meter/TZvMeterF.h"
#include "qt/QtBinder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
// A panel is a plain control the binder has no widget for: only its visibility shows.
void FollowVisible(platform::Control& panel, QWidget* widget) {
    panel.Changed = [&panel, w = QPointer<QWidget>(widget)] {
        if (w && w->isHidden() == panel.Visible) w->setVisible(panel.Visible);
    };
    panel.Notify();
}
} // namespace

QtMeterWindow::QtMeterWindow(TZvMeterF& m, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    auto* binder = new QtBinder(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);

    // The reading is the meter's output, not an input.
    QLineEdit* value = binder->Bind(m.EValue);
    value->setObjectName(QStringLiteral("EValue"));
    value->setReadOnly(true);
    value->setAlignment(Qt::AlignRight);
    QLineEdit* units = binder->Bind(m.EUnits);
    units->setObjectName(QStringLiteral("EUnits"));
    units->setReadOnly(true);
    QAbstractButton* setup = binder->Bind(m.SBShowSetup);
    setup->setObjectName(QStringLiteral("SBShowSetup"));
    setup->setText(QStringLiteral("..."));
    grid->addWidget(value, 0, 0);
    grid->addWidget(units, 0, 1);
    grid->addWidget(setup, 0, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    auto* harmonic = new QWidget(this);
    auto* phase = new QHBoxLayout(harmonic);
    phase->setContentsMargins(0, 0, 0, 0);
    QLineEdit* angle = binder->Bind(m.EHarmonicAngle, new QLineEdit(harmonic));
    angle->setObjectName(QStringLiteral("EHarmonicAngle"));
    angle->setReadOnly(true);
    angle->setAlignment(Qt::AlignRight);
    phase->addWidget(angle, 3);
    phase->addWidget(binder->Bind(m.LDeg, new QLabel(harmonic)), 2);
    grid->addWidget(harmonic, 1, 0, 1, 3);
    FollowVisible(m.PHarmonic, harmonic);

    auto* variable = new QComboBox(this);
    variable->setObjectName(QStringLiteral("CmBVariable"));
    binder->Bind(m.CmBVariable, variable);
    grid->addWidget(variable, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);

    binder->Bind(m.Window);
}
