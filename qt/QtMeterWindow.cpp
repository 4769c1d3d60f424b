/*
 * Builds the meter's window from three stacked panels, a reading row, a phase row and a tabbed
 * set-up, and binds their controls to the engine's meter. The form's own window is bound after the
 * panels exist, and then the window becomes an event filter on itself. That one filter re-derives
 * the height after a resize or show, passes clicks on the LTWindow label to the engine and reports
 * typing in the number edits. It consumes no event, so the normal handling still follows.
 */
#include "qt/QtMeterWindow.h"

#include "qt/QtBinder.h"
#include "qt/QtLayout.h"
#include "qt/QtText.h"
#include "windows/meter/TZvMeterF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Word wrap lets a long caption take a second line instead of forcing the narrow page wider.
QLabel* Text(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

// An edit, its unit after it.
QHBoxLayout* WithUnit(QWidget* edit, const char* unit) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    // The stretch of 1 gives the edit the spare width, while the unit keeps its natural size. A
    // null unit leaves the edit alone in the row.
    row->addWidget(edit, 1);
    if (unit) row->addWidget(new QLabel(QString::fromUtf8(unit)));
    return row;
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both must be tested.
bool IsEnterKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

QtMeterWindow::QtMeterWindow(TZvMeterF& meter, QWidget* parent)
    : QWidget(parent, Qt::Window), m(meter), binder(new QtBinder(this)) {
    setObjectName(ToQString(m.Name));
    // The window is as narrow as the engine's design; the smaller type keeps the pages legible.
    QFont small = font();
    // Qt gives -1 here for a font whose size was set in pixels, and scaling that would yield an
    // invalid size; such a font stays as it is. A 10 point font becomes 8.5.
    if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.85);
        setFont(small);
    }

    auto* column = Column(this, 0);
    // Overrides the gap of 2 that Column sets, so the fixed-height panels sit flush and their
    // heights add up with nothing between them.
    column->setSpacing(0);
    column->addWidget(BuildReading());
    column->addWidget(BuildPhase());
    column->addWidget(BuildSetup());
    column->addStretch();
    // The engine sets the height; hidden panels must not hold the window open.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    // The pop-up menu of the window (its edits keep their own).
    auto* popup = Named(new QMenu(this), "PMMeter");
    popup->addAction(binder->Bind(m.MIExportData));
    // Makes Qt emit the signal connected below instead of opening a menu itself. The point arrives
    // in the window's coordinates while a menu opens at a screen position, hence the mapToGlobal.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(mapToGlobal(at)); });

    binder->Bind(m.Window);
    // Qt runs the filter installed last first, so this one sees the window's events ahead of a
    // filter the binding has put there.
    installEventFilter(this);
    // Handles a frame height that is known already. While it is still 0 it equals the starting
    // value of fittedFrameHeight and nothing happens.
    RefitToFrame();
}

QWidget* QtMeterWindow::BuildReading() {
    auto* panel = new QWidget;
    // The height is the engine's constant because the engine also sets the height of the window; a
    // number changed here alone would no longer agree with it.
    panel->setFixedHeight(TZvMeterF::TopPanelHeight);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto* value = Named(new QLineEdit, "EValue");
    // The text comes from the engine through the binding; the user can still select and copy it.
    value->setReadOnly(true);
    value->setAlignment(Qt::AlignRight);
    // The stretches 4 here and 2 for the units share the width two to one: of 180 pixels the value
    // would get 120 and the units 60.
    row->addWidget(Spoken(binder->Bind(m.EValue, value), QStringLiteral("Reading")), 4);
    auto* units = Named(new QLineEdit, "EUnits");
    units->setReadOnly(true);
    row->addWidget(Spoken(binder->Bind(m.EUnits, units), QStringLiteral("Reading units")), 2);

    auto* show = Named(new QToolButton, "SBShowSetup");
    show->setArrowType(Qt::DownArrow);
    row->addWidget(binder->Bind(m.SBShowSetup, show));
    return panel;
}

QWidget* QtMeterWindow::BuildPhase() {
    auto* panel = Named(new QWidget, "PHarmonic");
    panel->setFixedHeight(TZvMeterF::PhasePanelHeight);
    // The panel is bound as a whole, so the angle and its unit appear and vanish together.
    binder->Bind(m.PHarmonic, panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 2, 2);
    row->setSpacing(2);
    auto* angle = Named(new QLineEdit, "EHarmonicAngle");
    angle->setReadOnly(true);
    angle->setAlignment(Qt::AlignRight);
    row->addWidget(
        Spoken(binder->Bind(m.EHarmonicAngle, angle), QStringLiteral("Harmonic angle (deg)")), 1);
    row->addWidget(binder->Bind(m.LDeg, new QLabel));
    return panel;
}

QWidget* QtMeterWindow::BuildSetup() {
    auto* panel = Named(new QWidget, "PSetup");
    panel->setFixedHeight(TZvMeterF::SetupHeight);
    binder->Bind(m.PSetup, panel);
    auto* column = Column(panel, 2);
    column->addWidget(binder->Bind(m.CmBVariable, Named(new QComboBox, "CmBVariable")));
    auto* pages = Named(new QTabWidget, "PCSetup");
    // The window is narrow, so tabs that do not fit side by side are reached with the scroll
    // buttons.
    pages->setUsesScrollButtons(true);
    // The pages are added without titles, and all four are in place before the tab widget is
    // bound. The order of these calls fixes each page's index, so a new page in the middle
    // renumbers those after it.
    pages->addTab(BuildTypePage(), QString());
    pages->addTab(BuildAdvancedPage(), QString());
    pages->addTab(BuildHarmonicPage(), QString());
    pages->addTab(BuildExcitationPage(), QString());
    column->addWidget(binder->Bind(m.PCSetup, pages), 1);
    return panel;
}

// Qt makes radio buttons exclusive among siblings. RBDC and RBAC have the group box as parent and
// the four type buttons have another widget, so choosing RBAC leaves RBRMS checked. Under one
// parent only one of the six could be on.
QWidget* QtMeterWindow::BuildTypePage() {
    auto* page = new QWidget;
    auto* column = Column(page, 2);
    // Radio buttons with one parent form one set: coupling in its frame, type beside it.
    auto* coupling = new QGroupBox;
    auto* couplingRow = new QHBoxLayout(coupling);
    couplingRow->setContentsMargins(4, 2, 4, 2);
    couplingRow->addWidget(binder->Bind(m.RBDC, Named(new QRadioButton(coupling), "RBDC")));
    couplingRow->addWidget(binder->Bind(m.RBAC, Named(new QRadioButton(coupling), "RBAC")));
    column->addWidget(coupling);
    auto* types = new QWidget;
    auto* typeColumn = Column(types, 0);
    // Holds addresses so that the loop binds the meter's own buttons and not copies of them.
    const std::pair<platform::RadioButton*, const char*> radios[] = {{&m.RBRMS, "RBRMS"},
                                                                     {&m.RBAverage, "RBAverage"},
                                                                     {&m.RBHarmonic, "RBHarmonic"},
                                                                     {&m.RBCorr, "RBCorr"}};
    for (const auto& [radio, name] : radios)
        typeColumn->addWidget(binder->Bind(*radio, Named(new QRadioButton(types), name)));
    typeColumn->addWidget(binder->Bind(m.CmBCorrVar, Named(new QComboBox, "CmBCorrVar")));
    column->addWidget(types);
    column->addStretch();
    return page;
}

QWidget* QtMeterWindow::BuildAdvancedPage() {
    auto* page = new QWidget;
    auto* column = Column(page, 2);
    column->addWidget(Text("High-Pass Filter (AC only)"));
    // The caption and the unit are separate labels with no link to the edit, so the spoken name
    // repeats both for a screen reader.
    column->addLayout(WithUnit(NumberEdit(m.EACHpf, "EACHpf", "High-pass filter (Hz)"), "Hz"));
    column->addWidget(Text("Low-Pass Filter"));
    column->addLayout(WithUnit(NumberEdit(m.ELpf, "ELpf", "Low-pass filter (Hz)"), "Hz"));
    column->addWidget(Text("Sample Time"));
    column->addLayout(WithUnit(NumberEdit(m.ETSample, "ETSample", "Sample time (sec)"), "Sec."));
    column->addWidget(binder->Bind(m.CBUseDB, Named(new QCheckBox, "CBUseDB")));
    column->addStretch();
    return page;
}

QWidget* QtMeterWindow::BuildHarmonicPage() {
    auto* page = new QWidget;
    auto* column = Column(page, 2);
    column->addWidget(Text("(Harmonic Meter Only)"));
    column->addWidget(Text("Harmonic Frequency"));
    column->addLayout(
        WithUnit(NumberEdit(m.EHarmonicFreq, "EHarmonicFreq", "Harmonic frequency (Hz)"), "Hz"));
    auto* steps = new QHBoxLayout;
    steps->setSpacing(1);
    // One row for each step button, listed as they stand from left to right: the largest step down
    // first, the smallest steps in the middle, the largest step up last. Bold marks all but the
    // two smallest.
    struct Step {
        platform::Button& Button;
        const char* Name;
        bool Bold;
        const char* Spoken;
    };
    const Step buttons[] = {
        {m.BHarmDown, "BHarmDown", true, "Harmonic frequency down a lot"},
        {m.BHarmNudgeDown, "BHarmNudgeDown", true, "Harmonic frequency down"},
        {m.BHarmDinkyNudgeDown, "BHarmDinkyNudgeDown", false, "Harmonic frequency down a little"},
        {m.BHarmDinkyNudgeUp, "BHarmDinkyNudgeUp", false, "Harmonic frequency up a little"},
        {m.BHarmNudgeUp, "BHarmNudgeUp", true, "Harmonic frequency up"},
        {m.BHarmUp, "BHarmUp", true, "Harmonic frequency up a lot"}};
    for (const Step& s : buttons) {
        QAbstractButton* b = Spoken(binder->Bind(s.Button, Named(new QToolButton, s.Name)),
                                    QString::fromUtf8(s.Spoken));
        QFont f = b->font();
        // Only the weight is set on the copy, so the button still takes its size from the window's
        // font.
        f.setBold(s.Bold);
        b->setFont(f);
        steps->addWidget(b);
    }
    column->addLayout(steps);
    auto* window = new QHBoxLayout;
    QLabel* label = binder->Bind(m.LTWindow, Named(new QLabel, "LTWindow"));
    // A QLabel has no click signal, so its mouse events are caught in eventFilter, which
    // recognises the label by tWindowLabel.
    label->installEventFilter(this);
    tWindowLabel = label;
    window->addWidget(label);
    window->addWidget(NumberEdit(m.ETWindow, "ETWindow", nullptr), 1);
    column->addLayout(window);
    column->addWidget(binder->Bind(m.CBHarmonicXfer, Named(new QCheckBox, "CBHarmonicXfer")));
    column->addWidget(
        binder->Bind(m.CmBHarmonicXferVar, Named(new QComboBox, "CmBHarmonicXferVar")));
    column->addStretch();
    return page;
}

QWidget* QtMeterWindow::BuildExcitationPage() {
    auto* page = new QWidget;
    auto* column = Column(page, 2);
    column->addWidget(Text("(Harmonic Meter Only)"));
    column->addWidget(binder->Bind(m.CBUseExcitation, Named(new QCheckBox, "CBUseExcitation")));
    column->addWidget(Text("Excitation Magnitude"));
    // These three edits have no unit, so they go straight into the column without WithUnit.
    column->addWidget(NumberEdit(m.EExcitationMag, "EExcitationMag", "Excitation magnitude"));
    column->addWidget(Text("Excitation Offset"));
    column->addWidget(NumberEdit(m.EExcitationOff, "EExcitationOff", "Excitation offset"));
    column->addWidget(Text("Excitation Multiplier"));
    column->addWidget(NumberEdit(m.EExcitationMult, "EExcitationMult", "Excitation multiplier"));
    column->addStretch();
    return page;
}

// Binds an edit and also records it with its engine counterpart, which is how eventFilter gets
// from the widget that received a key to the object the engine knows. An edit bound directly, such
// as EValue, does not report keys this way.
QLineEdit* QtMeterWindow::NumberEdit(platform::Edit& edit, const char* name, const char* spoken) {
    QLineEdit* widget = binder->Bind(edit, Named(new QLineEdit, name));
    if (spoken) SetSpokenName(widget, QString::fromUtf8(spoken));
    // Installed after the binding's filter, so this one sees each key first.
    widget->installEventFilter(this);
    numberEdits.emplace_back(widget, &edit);
    return widget;
}

// Runs UpdateSetup once for each new frame height. The height is stored before the call, so a
// resize that UpdateSetup causes finds the two equal and stops there. Going from 0 to 30 runs it;
// a second call with 30 does not.
void QtMeterWindow::RefitToFrame() {
    if (m.Window.FrameHeight == fittedFrameHeight) return;
    fittedFrameHeight = m.Window.FrameHeight;
    m.UpdateSetup();
}

bool QtMeterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        // The binding learns the frame from the same events, after this filter.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this, [this] { RefitToFrame(); }, Qt::QueuedConnection);
        return false;
    }
    if (watched == tWindowLabel) {
        // The type is tested before the cast, since only a mouse event may be read as a
        // QMouseEvent.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m.LTWindowClick();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows or Shift, do not count as typing. Enter does carry
        // text, so it needs a test of its own.
        if (IsEnterKey(key) || key->text().isEmpty()) return false;
        // The filter runs before the widget handles the key, so the widget still holds its old
        // text when the engine is told.
        for (const auto& [widget, edit] : numberEdits)
            if (widget == watched) m.NumberEditKeyPress(*edit);
    }
    return false;
}
