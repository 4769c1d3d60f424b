// The main window as the user meets it: Run and Stop, the generator, switching models, the
// meter command, the model's picture and description, the about box and the shortcuts.

#include "AppFixture.h"
#include "GuiTest.h"
#include "app/ZvVersion.h"

#include "app/ZvSmallWindows.h"
#include "core/ZvUtils.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/wavegen/TZvWaveGenF.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// An empty list counts as not shown, so a check can't pass just because no windows were found. A
// QPointer turns null when its widget is deleted, so a destroyed window fails here in the same way
// as a hidden one.
bool AllShown(const QList<QPointer<QWidget>>& windows) {
    for (const QPointer<QWidget>& w : windows)
        if (!w || !w->isVisible()) return false;
    return !windows.isEmpty();
}

// The result holds QPointers rather than plain pointers so that a caller can keep it across a
// model change and watch the entries turn null as the widgets are destroyed. An instrument without
// a window would leave a null entry, which AllShown rejects.
QList<QPointer<QWidget>> WindowsOf(AppFixture& app, const std::vector<ZvInstrumentWindow*>& list) {
    QList<QPointer<QWidget>> windows;
    for (ZvInstrumentWindow* i : list)
        windows << app.WindowOf(*i);
    return windows;
}

// The value cell of a constant's row in the scope's constants grid.
QTableWidgetItem* ConstantCell(QTableWidget* grid, const char* name) {
    // The grid is tested in the loop condition, so a null grid skips the loop and gives nullptr,
    // as an unknown name does. Cells that were never filled have no item, hence the null test
    // before the text is read. The name must match exactly, and the returned item comes from
    // column 1.
    for (int r = 0; grid && r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == QLatin1String(name))
            return grid->item(r, 1);
    return nullptr;
}

// A real double-click: the first click, then the double-click event.
void DoubleClick(QTableWidget* grid, QTableWidgetItem* item) {
    // visualItemRect answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the grid itself. The cell must be on a page that is showing, so callers
    // bring its tab to the front first.
    const QPoint at = grid->visualItemRect(item).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Test slots build an AppFixture of their own, so no model, window or message carries over from
// one to the next. Messages the application would show land in app.Sink: Texts records them in
// order and Answers supplies the replies. A failed QVERIFY or QCOMPARE returns from the slot, so
// later lines may rely on what was checked before, such as pointers that are not null.
class ControlPanelTest : public QObject {
    Q_OBJECT
private slots:
    // Three phases are checked in turn: stopped after start, running, and stopped again. Both the
    // model's own clock and the label in the main window are read, since one could move without
    // the other.
    void runAdvancesSimulatedTimeAndStopHoldsIt() {
        AppFixture app;
        QVERIFY(QTest::qWaitForWindowExposed(&app.Panel));
        auto* run = app.Find<QAbstractButton>("SBRun");
        auto* stop = app.Find<QAbstractButton>("SBStop");
        auto* time = app.Find<QLabel>("LTime");
        QVERIFY(run && stop && time);
        // A fixture built without a title starts on DigitalPi, which the tests below also take for
        // granted when they name that model's constants and files.
        QCOMPARE(app.Model().Title, DigitalPi);
        QCOMPARE(app.Find<QComboBox>("ModelCmB")->currentText(), QString::fromUtf8(DigitalPi));
        QCOMPARE(app.Find<QComboBox>("ModelCmB")->maxVisibleItems(), 20);
        QCOMPARE(app.Panel.windowTitle(), QString::fromUtf8(ZvApplicationTitle));
        QVERIFY(AllShown(WindowsOf(app, app.Windows().WaveGens)));
        QVERIFY(AllShown(WindowsOf(app, app.Windows().Scopes)));
        QVERIFY(stop->isChecked());
        QVERIFY(!run->isChecked());

        // Events are processed during this wait, so a simulation that started by itself would have
        // moved the clock off exactly 0.
        QTest::qWait(150);
        QCOMPARE(app.Model().GetTime(), 0.0);

        run->click();
        QVERIFY(run->isChecked());
        QVERIFY(!stop->isChecked());
        // The simulation advances while events are processed, so the check has to poll. A plain
        // QVERIFY right after the click would read the clock before any step had run.
        QTRY_VERIFY(app.Model().GetTime() > 0.05);
        QTRY_VERIFY(time->text().toDouble() > 0);
        // Seeing a value above 0 proves only one update of the label. Remembering it and waiting
        // for a larger one shows that the label keeps following the clock.
        const double shown = time->text().toDouble();
        QTRY_VERIFY(time->text().toDouble() > shown);

        stop->click();
        QVERIFY(!run->isChecked());
        QVERIFY(stop->isChecked());
        // No events are processed between the click and this reading, and the later comparison is
        // exact on purpose: even one further step after Stop would change the time and fail the
        // test.
        const double stoppedAt = app.Model().GetTime();
        QTest::qWait(150);
        QCOMPARE(app.Model().GetTime(), stoppedAt);
        // The label is compared with the caption the engine holds, not with stoppedAt, so the
        // number format need not be repeated here.
        QCOMPARE(time->text(), ToQString(app.Engine().LTime.Caption));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // Values are sent both ways: from the engine's setter to the edit, and from a button and typed
    // keys back to the engine. Closing the window comes last, because its refusal leaves the one
    // message that the test expects.
    void generatorWindowSetsTheWaveAndRefusesToClose() {
        AppFixture app;
        TZvWaveGenF& generator = app.Generator();
        QWidget* window = app.WindowOf(generator);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Waveform Generator"));
        // The frame around a window is known only after the window system has shown it, and the
        // comparison below includes that frame: the form's Left, Top, Width and Height describe
        // the outer rectangle.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.ActionOf(app.Engine().MIFillScreen)->trigger();
        QCOMPARE(window->frameGeometry(), QRect(generator.Window.Left, generator.Window.Top,
                                                generator.Window.Width, generator.Window.Height));
        auto* frequency = Child<QLineEdit>(window, "EFreqHz");
        auto* waveform = Child<QComboBox>(window, "CmBWaveform");
        QVERIFY(frequency && waveform);
        QCOMPARE(waveform->count(), 9);
        QCOMPARE(waveform->currentIndex(), generator.GetWaveform());

        // One press of the up button takes 10 to 12, not to 11. The getter and the edit are both
        // checked after the press, so a value changed in only one of the two places is caught.
        generator.SetFreqHz(10);
        QCOMPARE(frequency->text(), ToQString(FormatNumber(10)));
        Child<QAbstractButton>(window, "SBFreqUp")->click();
        QCOMPARE(generator.GetFreqHz(), 12.0);
        QCOMPARE(frequency->text(), ToQString(FormatNumber(12)));

        // Keyboard focus takes effect only in an active window, so the window is activated before
        // the edit is given the focus.
        QVERIFY(AppFixture::Activate(window));
        auto* duty = Child<QLineEdit>(window, "EDutyCycle");
        duty->setFocus();
        // With the old text selected, the typed digits replace it; otherwise they would be added
        // to the number already there. On Return the 250 is limited to 100, and the edit is
        // rewritten to show the value in force.
        duty->selectAll();
        QTest::keyClicks(duty, "250");
        QTest::keyClick(duty, Qt::Key_Return);
        QCOMPARE(generator.GetDutyCycle(), 100.0);
        QCOMPARE(duty->text(), ToQString(FormatNumber(100)));

        // QWidget::close returns false when the window refuses the close event. The form's Visible
        // flag is checked too, as the engine must not believe the window gone while it still
        // stands.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(generator.Window.Visible);
        // Comparing the whole list, not only its last entry, also shows that limiting the duty
        // cycle above raised no message.
        QCOMPARE(app.Sink.Texts, QStringList{"Note: Waveform Generator cannot be closed."});
    }

    // The same unsaved change is met by a refused switch and then an accepted one, and a new
    // change by a refused close. The order matters, because Sink.Texts is not cleared and the
    // counts build on each other: one question, then two, then three.
    void changedConstantsAskBeforeAnotherModelReplacesThem() {
        AppFixture app;
        ZvModel* first = &app.Model();
        // Both lists are taken before the switch, since afterwards app.Windows() gives the new
        // model's instruments and the old widgets could no longer be reached for the check that
        // they are gone.
        const QList<QPointer<QWidget>> generators = WindowsOf(app, app.Windows().WaveGens);
        const QList<QPointer<QWidget>> scopes = WindowsOf(app, app.Windows().Scopes);
        QVERIFY(AllShown(generators));
        auto* undo = app.Find<QAbstractButton>("SBUndo");
        QVERIFY(!undo->isEnabled());
        // StepUp clears ParametersSaved and enables Undo. That flag stands for the unsaved change
        // which the question below is about.
        first->Bench->Consts.FindByName("KVP")->StepUp();
        QVERIFY(!first->Bench->ParametersSaved);
        QVERIFY(undo->isEnabled());
        auto* list = app.Find<QComboBox>("ModelCmB");
        const QString question = QStringLiteral(
            "Warning: Parameter values have changed since the last File Save.\rThose values will "
            "be lost.  Press OK to continue.");

        // Only one reply is queued. It serves the first switch; the second switch below finds no
        // reply waiting, and the sink then lets it go ahead.
        app.Sink.Answers = {ZvAnswer::Cancel};
        QVERIFY(!app.ChooseModel(PidModel));
        QCOMPARE(app.Sink.Texts, QStringList{question});
        // Comparing addresses shows that Cancel left the very same model object in place, not a
        // newly loaded one with the same title. The list must also drop the title just chosen and
        // show the current one again.
        QCOMPARE(&app.Model(), first);
        QCOMPARE(list->currentText(), QString::fromUtf8(DigitalPi));
        QVERIFY(AllShown(generators));
        QVERIFY(AllShown(scopes));

        QVERIFY(app.ChooseModel(PidModel));
        QCOMPARE(app.Sink.Texts, QStringList({question, question}));
        QCOMPARE(list->currentText(), QString::fromUtf8(PidModel));
        // The old windows are not yet deleted when ChooseModel returns, so the pointers are tested
        // only after Settle has let the pending deletions run.
        AppFixture::Settle();
        for (const QPointer<QWidget>& gone : generators + scopes)
            QVERIFY(gone.isNull());
        QVERIFY(AllShown(WindowsOf(app, app.Windows().WaveGens)));
        QVERIFY(AllShown(WindowsOf(app, app.Windows().Scopes)));
        // Undo must not offer the old model's change for the new model, and the new model must
        // come up stopped.
        QVERIFY(!undo->isEnabled());
        QVERIFY(app.Find<QAbstractButton>("SBStop")->isChecked());

        // The new model's constants are unchanged: closing is refused only after a change.
        app.Bench().Consts.ConstAt(0)->StepUp();
        // A fresh Cancel is needed because the earlier one was used up. The count of 3 is made up
        // of the two questions about switching and this one, whose text ends in "close" instead of
        // "continue".
        app.Sink.Answers = {ZvAnswer::Cancel};
        QVERIFY(!app.Panel.close());
        QVERIFY(app.Panel.isVisible());
        QCOMPARE(app.Sink.Texts.size(), 3);
        QCOMPARE(app.Sink.Texts.last(),
                 QStringLiteral("Warning: Parameter values have changed since the last File "
                                "Save.\rThose values will be lost.  Press OK to close."));
    }

    void addMeterOpensAWindowWithItsReading() {
        AppFixture app;
        QVERIFY(AppFixture::Activate(&app.Panel));
        // This is a reference to the engine's own list, so meters added by the key presses below
        // show up in it without fetching it again.
        const std::vector<ZvInstrumentWindow*>& meters = app.Windows().Meters;
        QVERIFY(meters.empty());

        // A new meter's name is built from the host's date and time, so both are read right before
        // the key press. They are kept for the second meter, whose name depends on whether the
        // clock still shows the same minute.
        const std::string date = app.Host.ShortDate();
        const std::string time = app.Host.ShortTime();
        QTest::keyClick(&app.Panel, Qt::Key_F5);
        QCOMPARE(meters.size(), std::size_t{1});
        auto* meter = dynamic_cast<TZvMeterF*>(meters[0]);
        QVERIFY(meter);
        const std::string name = MainMenuMeterName(date, time);
        QCOMPARE(meter->Name, name);
        QVERIFY(meter->ShowSetup());
        QWidget* window = app.WindowOf(*meter);
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        auto* reading = Child<QLineEdit>(window, "EValue");
        QVERIFY(reading);

        QVERIFY(app.Run());
        QTRY_VERIFY(app.Model().GetTime() > 0.2);
        QTRY_VERIFY(meter->Measurement.RmsValue != 0 && !reading->text().trimmed().isEmpty());
        QTRY_COMPARE(reading->text(), ToQString(meter->EValue.Text));
        QVERIFY(reading->text().trimmed().toDouble() != 0);

        // A second meter within the same minute gets a name of its own.
        QVERIFY(AppFixture::Activate(&app.Panel));
        QTest::keyClick(&app.Panel, Qt::Key_F5);
        QCOMPARE(meters.size(), std::size_t{2});
        // The " (2)" ending is expected only while date and time still read as they did for the
        // first meter. If the minute has changed, the new time alone makes the name different, and
        // just the inequality below is checked.
        if (app.Host.ShortTime() == time && app.Host.ShortDate() == date)
            QCOMPARE(meters[1]->Name, name + " (2)");
        QVERIFY(meters[1]->Name != meters[0]->Name);
        QTRY_VERIFY(app.WindowOf(*meters[1])->isVisible());
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // The picture and text files beside the executable, as the catalogue names them.
    void modelPictureAndDescriptionShowTheirFiles() {
        AppFixture app;
        const QString folder = QCoreApplication::applicationDirPath();
        const QImage expected(folder + QStringLiteral("/Lamx04-01.png"));
        QVERIFY(!expected.isNull());
        QFile text(folder + QStringLiteral("/Lamx04-01.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        // Line ends are brought to one form before comparing, because the file may use CR LF while
        // the text widget gives plain LF. For example, "a\r\nb\r\n" splits into "a\r", "b\r" and
        // an empty string; without the carriage returns and the empty last entry it joins to
        // "a\nb".
        QStringList lines = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'));
        for (QString& line : lines)
            line.remove(QLatin1Char('\r'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

        auto* bitmapButton = app.Find<QAbstractButton>("SBShowModelBMP");
        auto* textButton = app.Find<QAbstractButton>("BShowModelTXT");
        QVERIFY(bitmapButton->isEnabled());
        QVERIFY(textButton->isVisible());
        QCOMPARE(textButton->text(), QStringLiteral("About this model..."));

        bitmapButton->click();
        QWidget* shown = app.Host.WindowOf(app.Engine().ModelDisplay->Window);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->objectName(), QStringLiteral("ModelDisplay"));
        QCOMPARE(shown->windowTitle(), QStringLiteral("Model for  \"4-1 Digital PI Controller\""));
        // QImage equality takes the pixel format into account, and a picture that has been through
        // a QPixmap may come back in another format than the file's. Both sides are therefore
        // converted to RGB32. Sizes are compared first, so a scaled picture fails with a clear
        // message.
        const QPixmap pixmap = Child<QLabel>(shown, "IModelBMP")->pixmap();
        QCOMPARE(pixmap.size(), expected.size());
        QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));

        textButton->click();
        QWidget* described = app.Host.WindowOf(app.Engine().ModelDisplayText->Window);
        QVERIFY(described && described->isVisible());
        QCOMPARE(described->windowTitle(),
                 QStringLiteral("More about Model \"4-1 Digital PI Controller\""));
        QCOMPARE(Child<QPlainTextEdit>(described, "MModelTXT")->toPlainText(),
                 lines.join(QLatin1Char('\n')));
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // Nothing is checked while the box is up. The callback only gathers what it sees, and the
    // checks follow once the box has closed, because a QVERIFY inside the lambda would return from
    // the lambda alone and leave the box open.
    void aboutBoxShowsVersionAndSiteUntilOk() {
        AppFixture app;
        QAction* about = app.ActionOf(app.Engine().About1);
        QVERIFY(about);
        QStringList texts;
        QSize client;
        QPoint at;
        QString ok;
        bool exposed = false;
        // The trigger does not return until the box has closed, so the second callable is the only
        // place from which the open box can be read and its button clicked.
        const ModalRun run =
            app.DriveModal([&] { about->trigger(); },
                           [&](QWidget* box) {
                               // The client size counts once the window's frame is known.
                               exposed = QTest::qWaitForWindowExposed(box);
                               QCoreApplication::processEvents();
                               client = box->size();
                               at = box->frameGeometry().topLeft();
                               for (const QLabel* label : box->findChildren<QLabel*>())
                                   texts << label->text();
                               auto* button = Child<QAbstractButton>(box, "BOK");
                               // Without the button, ok stays empty and the comparison with "OK"
                               // below reports the failure.
                               if (!button) return;
                               ok = button->text();
                               QTest::mouseClick(button, Qt::LeftButton);
                           });
        QCOMPARE(run.Name, QStringLiteral("AboutBox"));
        QVERIFY(exposed && run.Active);
        QCOMPARE(run.Title, QStringLiteral("About"));
        // The program's version, as `zelvo --version` gives it.
        QVERIFY2(texts.contains(QStringLiteral("Version: %1 (Jul 29 2000)").arg(ZvVersion)),
                 qPrintable(texts.join('|')));
        QVERIFY(texts.contains(
            QStringLiteral("Visit our web site for more about the book and its models")));
        QCOMPARE(ok, QStringLiteral("OK"));
        QVERIFY(!run.LeftOpen);
        QVERIFY(!QApplication::activeModalWidget());
        // Where the engine centred it on the screen.
        QCOMPARE(at, QPoint((app.Host.ScreenWidth() - TZvAboutBoxF::DesignClientWidth) / 2,
                            (app.Host.ScreenHeight() - TZvAboutBoxF::DesignClientHeight) / 2));
        // The size has only a lower bound, because layout and fonts may make the box larger than
        // its design size. The position above is therefore worked out from the design size and not
        // from the actual one.
        QVERIFY2(client.width() >= TZvAboutBoxF::DesignClientWidth &&
                     client.height() >= TZvAboutBoxF::DesignClientHeight,
                 qPrintable(QStringLiteral("%1 x %2").arg(client.width()).arg(client.height())));
        // Once pending deletions have run, the box must be destroyed and not merely hidden, so
        // that opening it again starts with a new widget.
        AppFixture::Settle();
        QVERIFY(run.Widget.isNull());
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    // QtTest runs the slot of the same name once for each row. The last row is handled by the
    // final else there, so a new row needs a branch of its own or it would silently repeat the
    // adjust dialog case.
    void shortcutsWorkWhateverHasTheFocus_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("model list") << "model list";
        QTest::newRow("scope window") << "scope window";
        QTest::newRow("scope scale edit") << "scope scale edit";
        QTest::newRow("adjust dialog") << "adjust dialog";
    }

    // The focus is put in the place the row names, and then the same three shortcuts are sent to
    // the focused widget. KVP shows whether undo and redo arrived, and the number of meters shows
    // whether F5 did.
    void shortcutsWorkWhateverHasTheFocus() {
        QFETCH(QString, where);
        AppFixture app;
        ZvConst* kvp = app.Bench().Consts.FindByName("KVP");
        QVERIFY(kvp);
        // The starting value is kept because Undo has to bring back exactly this number, and Redo
        // the 1 that is set below.
        const double before = kvp->Value;
        QWidget* scope = app.WindowOf(app.Scope());
        auto* grid = Child<QTableWidget>(scope, "SGConsts");
        QTableWidgetItem* cell = ConstantCell(grid, "KVP");
        QVERIFY(cell);
        // A change that Undo can take back.
        app.Bench().SetConstantFromText(*kvp, "1");
        QCOMPARE(kvp->Value, 1.0);

        QWidget* focus = nullptr;
        if (where == "model list") {
            QVERIFY(AppFixture::Activate(&app.Panel));
            // The box holds the focus for its line edit and passes it the keys.
            auto* list = app.Find<QComboBox>("ModelCmB");
            list->lineEdit()->setFocus();
            focus = list;
        } else if (where == "scope window") {
            QVERIFY(AppFixture::Activate(scope));
            focus = QApplication::focusWidget() ? QApplication::focusWidget() : scope;
        } else if (where == "scope scale edit") {
            QVERIFY(AppFixture::Activate(scope));
            focus = Child<QLineEdit>(scope, "EVertScale");
            focus->setFocus();
        } else {
            QVERIFY(AppFixture::Activate(scope));
            // The constants grid sits on a tab page that may be hidden, and a hidden cell can't be
            // clicked. Its parent widget is the page to bring forward.
            Child<QTabWidget>(scope, "PCControls")->setCurrentWidget(grid->parentWidget());
            DoubleClick(grid, cell);
            // Find gives the form that the double-click opened for this constant, and null if none
            // was opened.
            platform::Form* adjust = app.Bench().ConstForms->Find(*kvp);
            QVERIFY(adjust);
            QWidget* dialog = app.Host.WindowOf(*adjust);
            QVERIFY(dialog);
            // Until the dialog is the active window, the application's focus widget may still be
            // one in the scope window. The check on focus->window() makes sure the keys below
            // really start inside the dialog.
            QTRY_VERIFY(dialog->isActiveWindow());
            focus = QApplication::focusWidget();
            QVERIFY(focus && focus->window() == dialog);
        }
        // Focus can arrive with a later event, so it is waited for. Keys sent to a widget without
        // the focus would not show what a user's key press does there.
        QTRY_COMPARE(QApplication::focusWidget(), focus);

        // A QLineEdit has its own undo and redo on these keys and would normally take them for its
        // text. The value of KVP must change all the same, so the application's shortcut has to
        // win over the edit's.
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(kvp->Value, before);
        QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(kvp->Value, 1.0);
        QTest::keyClick(focus, Qt::Key_F5);
        // A new fixture has no meters, so a single one here can only come from this key press.
        QCOMPARE(app.Windows().Meters.size(), std::size_t{1});
    }
};

// Constructing this object at program start adds a factory for the class to GuiTests(), so no
// central list has to be edited for a new test class. Being static, the name may be used again in
// the other test files.
static GuiTestRegistration<ControlPanelTest> registration;

#include "ControlPanelTest.moc"
