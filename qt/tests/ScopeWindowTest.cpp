#include "GuiTest.h"
#include "app/TZvAdjustF.h"
#include "core/ZvChannel.h"
#include "core/ZvModel.h"
#include "core/ZvUndo.h"
#include "core/ZvVar.h"
#include "instruments/scope/TZvScopeF.h"
#include "platform/MessageBoxes.h"
#include "qt/QtAdjustWindow.h"
#include "qt/QtCanvas.h"
#include "qt/QtScopeWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const char* const DigitalPi = "4-1 Digital PI Controller";

// Collects every box, so a test can demand that nothing was reported.
class QuietSink : public platform::MessageSink {
public:
    QuietSink() : previous(platform::SetMessageSink(this)) {}
    ~QuietSink() override { platform::SetMessageSink(previous); }
    ZvAnswer Show(const std::string&, const std::string& text, ZvButtons) override {
        Texts << QString::fromStdString(text);
        return ZvAnswer::Ok;
    }
    void Terminate() override { Texts << QStringLiteral("(terminated)"); }
    QStringList Texts;

private:
    platform::MessageSink* previous;
};

// The real model with its main scope in a shown window, as the main window sets it up.
struct ScopeOnScreen {
    explicit ScopeOnScreen(bool adjustDialogs = false)
        : Model(LoadModel(FindModel(DigitalPi), nullptr)) {
        if (!Model) return;
        if (adjustDialogs) {
            auto forms = std::make_unique<TZvAdjustForms>(nullptr);
            forms->Created = AttachAdjustWindow;
            Model->Bench->ConstForms = std::move(forms);
        }
        Scope = dynamic_cast<TZvScopeF*>(Model->Bench->Scopes.front());
        Window = qobject_cast<QtScopeWindow*>(CreateScopeWindow(*Scope, nullptr));
        Scope->Window.SetBounds(20, 20, 600, 440);
        Model->ShowInstruments();
    }
    ~ScopeOnScreen() { DeleteModel(); }

    // The bench destroys the scope with the model; its windows go with it.
    void DeleteModel() {
        delete Model;
        Model = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ZvModel* Model;
    TZvScopeF* Scope = nullptr;
    QPointer<QtScopeWindow> Window;
};

} // namespace

class ScopeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void drawingAreaShowsTheTracesWhereTheChannelsPutThem() {
        QuietSink sink;
        ScopeOnScreen on;
        QVERIFY(on.Window);
        QVERIFY(QTest::qWaitForWindowExposed(on.Window));
        QtPaintBox* screen = on.Window->Screen();
        QCOMPARE(on.Scope->ScreenWidth, screen->width());
        QCOMPARE(on.Scope->ScreenHeight, screen->height());

        for (int events = 0; !on.Model->AnyScopeSweepPending() && events < 200000; ++events)
            on.Model->Advance();
        QVERIFY(on.Model->AnyScopeSweepPending());
        on.Model->RefreshInstruments();
        QVERIFY(!on.Model->AnyScopeSweepPending());

        const QImage shown = screen->grab().toImage();
        const TZvScopeF& s = *on.Scope;
        const int i = s.IndexOfChannel("vF");
        QVERIFY(i >= 0);
        const ZvChannel& vF = *s.Channels[i];
        const ZvChannel& h = *s.HorizontalChannel();
        QVERIFY(vF.Showing);
        const QColor blue(ToQRgb(static_cast<platform::Colour>(s.ChannelColour(i))));
        QCOMPARE(blue, QColor(0, 0, 255));
        // Each segment's first pixel is drawn; vF is drawn after vC and lies on top.
        int checked = 0;
        QStringList wrong;
        for (int k = s.ScreenStart; k != s.ScreenIndex; k = (k + 1) % s.Length) {
            const int next = (k + 1) % s.Length;
            const QPoint at(h.XPixel(k), vF.YPixel(k));
            if (at == QPoint(h.XPixel(next), vF.YPixel(next)) || !shown.rect().contains(at))
                continue;
            ++checked;
            if (QColor(shown.pixel(at)) != blue)
                wrong << QStringLiteral("slot %1 at %2,%3").arg(k).arg(at.x()).arg(at.y());
        }
        QVERIFY2(checked > s.Length / 2, qPrintable(QString::number(checked)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(QStringLiteral("; "))));

        auto* lamp = on.Window->findChild<QWidget*>(QStringLiteral("PTrigLamp"));
        QVERIFY(lamp);
        QCOMPARE(lamp->palette().color(QPalette::Window),
                 QColor(ToQRgb(static_cast<platform::Colour>(s.TriggerLampColour))));
        auto* scales = on.Window->findChild<QWidget*>(QStringLiteral("PScales"));
        QVERIFY(scales);
        QCOMPARE(scales->height(), s.ScalesPanelHeight);
        QVERIFY2(sink.Texts.isEmpty(), qPrintable(sink.Texts.join(QLatin1Char('\n'))));

        on.DeleteModel();
        QVERIFY(on.Window.isNull());
    }

    void constantsGridOpensAnAdjustDialogThatStepsTheConstant() {
        QuietSink sink;
        ScopeOnScreen on(true);
        QVERIFY(on.Window);
        QVERIFY(QTest::qWaitForWindowExposed(on.Window));
        ZvConst* kvp = on.Model->Bench->Consts.FindByName("KVP");
        QVERIFY(kvp);
        auto* grid = on.Window->findChild<QTableWidget*>(QStringLiteral("SGConsts"));
        QVERIFY(grid && grid->isVisible());
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == QStringLiteral("KVP")) row = r;
        QVERIFY(row >= 0);

        const QPoint cell = grid->visualItemRect(grid->item(row, 1)).center();
        // A real double-click: the first click, then the double-click event.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QPointer<QtAdjustWindow> adjust;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<QtAdjustWindow*>(w);
                a && a->Dialog() && a->Dialog()->Constant == kvp)
                adjust = a;
        QVERIFY(adjust);
        QVERIFY(QTest::qWaitForWindowActive(adjust));
        QCOMPARE(adjust->windowTitle(), QStringLiteral("KVP"));
        QVERIFY(adjust->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto* value = adjust->findChild<QLineEdit*>(QStringLiteral("EValue"));
        QCOMPARE(value->text(), QStringLiteral("    0.72"));
        QVERIFY(value->hasFocus());

        auto* up = adjust->findChild<QAbstractButton*>(QStringLiteral("BBUp"));
        QVERIFY(up && up->isEnabled());
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(kvp->Value, 1.0);
        QCOMPARE(value->text(), QStringLiteral("       1"));
        QCOMPARE(grid->item(row, 1)->text(), QStringLiteral("       1"));
        QCOMPARE(on.Scope->SGConsts.Cell(1, row), std::string("       1"));
        QCOMPARE(on.Model->Bench->Undo->UndoCaption, std::string("Undo KVP =        1"));
        QVERIFY(adjust->isVisible());
        QVERIFY2(sink.Texts.isEmpty(), qPrintable(sink.Texts.join(QLatin1Char('\n'))));

        on.DeleteModel();
        QVERIFY(on.Window.isNull());
        QVERIFY(adjust.isNull());
    }

    void aWindowDestroyedFirstLeavesTheScopeDrawingNothing() {
        QuietSink sink;
        ScopeOnScreen on;
        QVERIFY(on.Window);
        QCOMPARE(on.Scope->GetCanvas(), &on.Window->Screen()->Canvas());
        delete on.Window;
        QCOMPARE(on.Scope->GetCanvas(), nullptr);
        QVERIFY(!on.Scope->RunAddDialog);
        for (int events = 0; !on.Model->AnyScopeSweepPending() && events < 200000; ++events)
            on.Model->Advance();
        on.Model->RefreshInstruments();
        on.Scope->PTrigLamp.Notify();
        QVERIFY2(sink.Texts.isEmpty(), qPrintable(sink.Texts.join(QLatin1Char('\n'))));
    }

    void buttonsMouseAndChannelDialogReachTheScope() {
        QuietSink sink;
        ScopeOnScreen on;
        QVERIFY(on.Window);
        QVERIFY(QTest::qWaitForWindowExposed(on.Window));
        TZvScopeF& s = *on.Scope;
        auto button = [&](const char* name) {
            return on.Window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        };

        QRadioButton* normal = nullptr;
        for (auto* r : on.Window->findChild<QWidget*>(QStringLiteral("RGTrigMode"))
                           ->findChildren<QRadioButton*>())
            if (r->text() == QStringLiteral("Normal")) normal = r;
        QVERIFY(normal);
        s.SetAutoMode();
        QVERIFY(!normal->isChecked());
        QVERIFY(button("CBTrigRoll")->isEnabled());
        normal->click();
        QVERIFY(s.Trigger->NormalMode);
        QVERIFY(normal->isChecked());
        QVERIFY(!button("CBTrigRoll")->isEnabled());

        button("SBOneCursor")->click();
        QCOMPARE(s.CursorMode, 1);
        QVERIFY(!button("SBNoCursors")->isChecked());
        QVERIFY(QTest::qWaitForWindowExposed(on.Window->CursorWindow()));
        QCOMPARE(on.Window->CursorWindow()->windowTitle(), QStringLiteral("Scope Cursors"));
        QtPaintBox* screen = on.Window->Screen();
        QTest::mousePress(screen, Qt::LeftButton, {}, QPoint(30, 40));
        QCOMPARE(screen->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(screen, QPoint(70, 40));
        QTest::mouseRelease(screen, Qt::LeftButton, {}, QPoint(75, 40));
        QCOMPARE(s.Cursor1X, 75);
        QCOMPARE(screen->cursor().shape(), Qt::ArrowCursor);

        // The channel dialog runs modally inside the click; the user's part comes from a timer.
        bool answered = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            user.stop();
            answered = true;
            dialog->findChild<QAbstractButton*>(QStringLiteral("BUnshowAll"))->click();
            dialog->findChild<QAbstractButton*>(QStringLiteral("BOkay"))->click();
            if (dialog->isVisible()) dialog->reject();
        });
        user.start(10);
        button("BVertAdd")->click();
        QVERIFY(answered);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        for (const ZvChannel* c : s.Channels)
            QVERIFY2(!c->Showing, c->Var->Name.c_str());
        QCOMPARE(s.MScales.Lines.size(), std::size_t(1));
        QVERIFY2(sink.Texts.isEmpty(), qPrintable(sink.Texts.join(QLatin1Char('\n'))));
    }
};

static GuiTestRegistration<ScopeWindowTest> registration;

#include "ScopeWindowTest.moc"
