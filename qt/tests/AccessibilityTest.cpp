// What a screen reader says for every control of every window the workbench opens: the name a
// sighted user reads beside it, never nothing and never the control's identifier.

#include "AppFixture.h"
#include "GuiTest.h"

#include "app/TZvAdjustF.h"
#include "core/ZvBenchTop.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/xfer/TZvXferF.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <map>

namespace {

// The roles a user operates; text, groups, panes and a grid's cells speak for themselves.
bool IsControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

// An identifier as the windows name their controls: a type prefix of capitals glued to a
// capitalised word ("CBColor1", "EFreqMin", "MScales", "EtSample", "ELpf"), no spaces.
bool LooksInternal(const QString& name, const QString& objectName) {
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Z][A-Za-z]{0,3}[A-Z][A-Za-z0-9]*$"));
    if (!objectName.isEmpty() && name == objectName) return true;
    if (!identifier.match(name).hasMatch()) return false;
    // A word in capitals ("OK", "XY") is no identifier.
    return name.contains(QRegularExpression(QStringLiteral("[a-z]")));
}

QString Path(QAccessibleInterface* a) {
    QStringList parts;
    for (QAccessibleInterface* i = a; i; i = i->parent()) {
        QObject* o = i->object();
        parts.prepend(o && !o->objectName().isEmpty() ? o->objectName()
                                                      : QString::number(int(i->role()), 16));
        if (o && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
    }
    return parts.join(QLatin1Char('/'));
}

// A control the window hides (a pair's button without a pair, a test button) is not there for
// anyone; one on a page not shown is, and is walked.
bool HiddenByItsWindow(const QAccessibleInterface* a) {
    QObject* o = a->object();
    return o && o->isWidgetType() && static_cast<QWidget*>(o)->isHidden() &&
           !static_cast<QWidget*>(o)->isWindow();
}

// Every control under a window with an empty or internal name, and every two controls side by
// side said alike ("<" and "<"), as "path (role): name".
void Walk(QAccessibleInterface* a, QStringList& faults) {
    if (!a || !a->isValid() || HiddenByItsWindow(a)) return;
    const QAccessible::Role role = a->role();
    if (IsControl(role)) {
        const QString name = a->text(QAccessible::Name);
        QObject* o = a->object();
        const QString id = o ? o->objectName() : QString();
        if (name.trimmed().isEmpty() || LooksInternal(name, id))
            faults << QStringLiteral("%1 (role %2): \"%3\"")
                          .arg(Path(a))
                          .arg(int(role), 0, 16)
                          .arg(name);
    }
    // The items of a list or grid are its data, a box's list its items.
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree)
        return;
    std::map<QString, int> said;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        if (!child || !child->isValid() || HiddenByItsWindow(child)) continue;
        if (role == QAccessible::ComboBox && child->role() == QAccessible::List) continue;
        const QAccessible::Role r = child->role();
        if (r == QAccessible::PushButton || r == QAccessible::EditableText) {
            const QString name = child->text(QAccessible::Name);
            if (!name.isEmpty() && ++said[name] == 2)
                faults << QStringLiteral("%1: two controls \"%2\"").arg(Path(child), name);
        }
        Walk(child, faults);
    }
}

QStringList Faults(QWidget* window) {
    QStringList faults;
    Walk(QAccessible::queryAccessibleInterface(window), faults);
    return faults;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void identifiersAreRecognised_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("internal");
        for (const char* id : {"CBColor1", "CBColorCurrent", "EFreqMin", "EPhaseScale", "MScales",
                               "RBColorGain", "EtSample", "ETSample", "EACHpf", "ELpf"})
            QTest::newRow(id) << QString::fromLatin1(id) << true;
        for (const char* text :
             {"Trigger level", "OK", "Minimum frequency (Hz)", "Hz", "S-Shot", "Run", "XY"})
            QTest::newRow(text) << QString::fromLatin1(text) << false;
    }
    void identifiersAreRecognised() {
        QFETCH(QString, name);
        QFETCH(bool, internal);
        QCOMPARE(LooksInternal(name, QString()), internal);
    }

    // The main window, the instruments with their cursor windows, a meter with its set-up
    // shown, the model's picture and description, a constant's adjust dialog and the modal
    // set-up and channel dialogs.
    void everyControlOfEveryWindowHasItsLabelsName() {
        AppFixture app(DigitalPi);
        TZvControlPanelF& e = app.Engine();
        app.ActionOf(e.MIAddMeter)->trigger();
        QVERIFY(!app.Windows().Meters.empty());
        auto* meter = static_cast<TZvMeterF*>(app.Windows().Meters.back());
        if (!meter->SBShowSetup.Down) meter->SBShowSetup.UserClick();
        app.Scope().SBOneCursor.UserClick();
        app.Analyzer().SBOneCursor.UserClick();
        QVERIFY(AppFixture::Press(&app.Panel, "SBShowModelBMP"));
        QVERIFY(AppFixture::Press(&app.Panel, "BShowModelTXT"));
        ZvConst* c = app.Bench().Consts.FindByName("KVP");
        QVERIFY(c);
        app.Bench().ConstForms->Open(*c, 0);
        AppFixture::Settle();

        QStringList faults;
        int windows = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            ++windows;
            faults << Faults(w);
        }
        // The main window, scope, analyzer, generator, meter, two cursor windows, picture,
        // description and the adjust dialog.
        QVERIFY2(windows >= 10, qPrintable(QString::number(windows)));

        const auto walkModal = [&](QWidget* modal) { faults << Faults(modal); };
        const ModalRun setup =
            app.DriveModal([&] { app.Analyzer().SBSetup.UserClick(); }, walkModal);
        QVERIFY(setup.Widget);
        const ModalRun channels =
            app.DriveModal([&] { app.Scope().BVertAdd.UserClick(); }, walkModal);
        QVERIFY(channels.Widget);
        for (const QString& f : faults)
            qWarning("unnamed or internal: %s", qPrintable(f));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 controls").arg(faults.size())));
    }
};

static GuiTestRegistration<AccessibilityTest> registration;

#include "AccessibilityTest.moc"
