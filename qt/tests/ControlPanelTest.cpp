#include "GuiTest.h"
#include "core/ZvUtils.h"
#include "instruments/meter/TZvMeterF.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "qt/QtControlPanel.h"
#include "qt/QtHost.h"
#include "qt/QtMessageSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const char* const DigitalPi = "4-1 Digital PI Controller";
const char* const Pid = "6-1 PID Controller";

// The tests start on the model they drive instead of the first of the catalogue.
ZvModel* StartOnDigitalPi(int index, platform::Form* owner) {
    return LoadModel(index == 0 ? FindModel(DigitalPi) : index, owner);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The desktop's message boxes and host, with every box recorded and answered.
class Desktop : public QtHost {
public:
    Desktop() {
        sink.BeforeShow = [this](QMessageBox& box) {
            Boxes << box.windowTitle() + QStringLiteral(": ") + box.text();
            const QMessageBox::StandardButton press = box.button(Answer) ? Answer : QMessageBox::Ok;
            QTimer::singleShot(0, &box, [&box, press] { box.button(press)->click(); });
        };
    }
    std::string ExecutableFolder() const override {
        return Folder.empty() ? QtHost::ExecutableFolder() : Folder;
    }
    std::string ShortTime() const override { return Time.empty() ? QtHost::ShortTime() : Time; }

    QStringList Boxes;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    std::string Folder;
    // Many locales' short time has no seconds.
    std::string Time;

private:
    QtMessageSink sink;
    QtMessageSinkScope boxes{sink};
    QtHostScope installed{*this};
};

struct Started {
    explicit Started(Desktop&) { Panel.FormCreate(); }
    QtControlPanel Panel{StartOnDigitalPi};

    ZvModel& Model() { return *Panel.Engine().CurrentModel(); }
    template <class W> W* Find(const char* name) { return Panel.findChild<W*>(name); }
};

QList<QPointer<QWidget>> WindowsOf(QtControlPanel& panel, const std::vector<ZvInstrument*>& list) {
    QList<QPointer<QWidget>> windows;
    for (ZvInstrument* i : list)
        windows << panel.InstrumentWindow(i);
    return windows;
}

// Shortcuts reach the active window only; new windows take the activation.
bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

bool AllShown(const QList<QPointer<QWidget>>& windows) {
    for (const QPointer<QWidget>& w : windows)
        if (!w || !w->isVisible()) return false;
    return !windows.isEmpty();
}
} // namespace

class ControlPanelTest : public QObject {
    Q_OBJECT
private slots:
    void runAdvancesSimulatedTimeAndStopHoldsIt() {
        Desktop desktop;
        Started app(desktop);
        QVERIFY(QTest::qWaitForWindowExposed(&app.Panel));
        auto* run = app.Find<QAbstractButton>("SBRun");
        auto* stop = app.Find<QAbstractButton>("SBStop");
        auto* time = app.Find<QLabel>("LTime");
        QVERIFY(run && stop && time);
        QCOMPARE(app.Model().Title, DigitalPi);
        QCOMPARE(app.Find<QComboBox>("ModelCmB")->currentText(), QString::fromUtf8(DigitalPi));
        QCOMPARE(app.Find<QComboBox>("ModelCmB")->maxVisibleItems(), 20);
        QCOMPARE(app.Panel.windowTitle(), QString::fromUtf8(ZvApplicationTitle));
        QVERIFY(AllShown(WindowsOf(app.Panel, app.Model().Bench->WaveGens)));
        QVERIFY(AllShown(WindowsOf(app.Panel, app.Model().Bench->Scopes)));
        QVERIFY(stop->isChecked());
        QVERIFY(!run->isChecked());

        QTest::qWait(150);
        QCOMPARE(app.Model().GetTime(), 0.0);
        QCOMPARE(time->text(), QStringLiteral("0"));

        run->click();
        QVERIFY(run->isChecked());
        QVERIFY(!stop->isChecked());
        QTRY_VERIFY(app.Model().GetTime() > 0.05);
        const double shown = time->text().toDouble();
        QVERIFY2(shown > 0, qPrintable(time->text()));
        QTRY_VERIFY(time->text().toDouble() > shown);

        stop->click();
        QVERIFY(!run->isChecked());
        const double stoppedAt = app.Model().GetTime();
        QTest::qWait(150);
        QCOMPARE(app.Model().GetTime(), stoppedAt);
        QCOMPARE(time->text(), Q(app.Panel.Engine().LTime.Caption));
        QVERIFY(desktop.Boxes.isEmpty());
    }

    void generatorWindowSetsTheWaveAndRefusesToClose() {
        Desktop desktop;
        Started app(desktop);
        auto* generator = dynamic_cast<TZvWaveGenF*>(app.Model().Bench->WaveGens.at(0));
        QVERIFY(generator);
        QWidget* window = app.Panel.InstrumentWindow(generator);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Waveform Generator"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.Panel.Engine().MIFillScreen.UserClick();
        QCOMPARE(window->frameGeometry(), QRect(generator->Window.Left, generator->Window.Top,
                                                generator->Window.Width, generator->Window.Height));
        auto* frequency = window->findChild<QLineEdit*>("EFreqHz");
        auto* waveform = window->findChild<QComboBox*>("CmBWaveform");
        QVERIFY(frequency && waveform);
        QCOMPARE(waveform->count(), 9);
        QCOMPARE(waveform->currentIndex(), generator->GetWaveform());

        generator->SetFreqHz(10);
        QCOMPARE(frequency->text(), Q(FormatNumber(10)));
        window->findChild<QAbstractButton*>("SBFreqUp")->click();
        QCOMPARE(generator->GetFreqHz(), 12.0);
        QCOMPARE(frequency->text(), Q(FormatNumber(12)));

        QVERIFY(Activate(window));
        auto* duty = window->findChild<QLineEdit*>("EDutyCycle");
        duty->setFocus();
        duty->selectAll();
        QTest::keyClicks(duty, "250");
        QTest::keyClick(duty, Qt::Key_Return);
        QCOMPARE(generator->GetDutyCycle(), 100.0);
        QCOMPARE(duty->text(), Q(FormatNumber(100)));

        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(generator->Window.Visible);
        QCOMPARE(desktop.Boxes, QStringList{"Note: Waveform Generator cannot be closed."});
    }

    void changedConstantsAskBeforeAnotherModelReplacesThem() {
        Desktop desktop;
        Started app(desktop);
        ZvModel* first = &app.Model();
        const QList<QPointer<QWidget>> generators = WindowsOf(app.Panel, first->Bench->WaveGens);
        const QList<QPointer<QWidget>> scopes = WindowsOf(app.Panel, first->Bench->Scopes);
        QVERIFY(AllShown(generators));
        auto* undo = app.Find<QAbstractButton>("SBUndo");
        QVERIFY(!undo->isEnabled());
        first->Bench->Consts.FindByName("KVP")->StepUp();
        QVERIFY(!first->Bench->ParametersSaved);
        QVERIFY(undo->isEnabled());

        auto* list = app.Find<QComboBox>("ModelCmB");
        QLineEdit* typed = list->lineEdit();
        QVERIFY(typed);
        QVERIFY(Activate(&app.Panel));
        auto choose = [&](const char* title) {
            typed->setFocus();
            typed->selectAll();
            QTest::keyClicks(typed, title);
            QTest::keyClick(typed, Qt::Key_Return);
        };

        desktop.Answer = QMessageBox::Cancel;
        choose(Pid);
        const QString question = QStringLiteral(
            "Warning: Parameter values have changed since the last File Save.\nThose values will "
            "be lost.  Press OK to continue.");
        QCOMPARE(desktop.Boxes, QStringList{question});
        QCOMPARE(&app.Model(), first);
        QCOMPARE(list->currentText(), QString::fromUtf8(DigitalPi));
        QVERIFY(AllShown(generators));
        QVERIFY(AllShown(scopes));

        desktop.Answer = QMessageBox::Ok;
        choose(Pid);
        QCOMPARE(desktop.Boxes, QStringList({question, question}));
        QCOMPARE(app.Model().Title, Pid);
        QCOMPARE(list->currentText(), QString::fromUtf8(Pid));
        for (const QPointer<QWidget>& gone : generators + scopes)
            QVERIFY(!gone);
        QVERIFY(AllShown(WindowsOf(app.Panel, app.Model().Bench->WaveGens)));
        QVERIFY(AllShown(WindowsOf(app.Panel, app.Model().Bench->Scopes)));
        QVERIFY(!undo->isEnabled());
        QVERIFY(app.Find<QAbstractButton>("SBStop")->isChecked());

        // The new model's constants are unchanged: leaving asks nothing, closing is refused
        // only after a change.
        app.Model().Bench->Consts.ConstAt(0)->StepUp();
        desktop.Answer = QMessageBox::Cancel;
        QVERIFY(!app.Panel.close());
        QVERIFY(app.Panel.isVisible());
        QCOMPARE(desktop.Boxes.size(), 3);
        QCOMPARE(desktop.Boxes.last(),
                 QStringLiteral("Warning: Parameter values have changed since the last File "
                                "Save.\nThose values will be lost.  Press OK to close."));
    }

    void addMeterOpensAWindowWithItsReading() {
        Desktop desktop;
        desktop.Time = "10:15";
        Started app(desktop);
        QVERIFY(Activate(&app.Panel));
        const std::vector<ZvInstrument*>& meters = app.Model().Bench->Meters;
        QVERIFY(meters.empty());

        QTest::keyClick(&app.Panel, Qt::Key_F5);
        QCOMPARE(meters.size(), std::size_t{1});
        auto* meter = dynamic_cast<TZvMeterF*>(meters[0]);
        QVERIFY(meter);
        const std::string name = "Meter from Main Menu " + desktop.ShortDate() + " 10:15";
        QCOMPARE(meter->Name, name);
        QVERIFY(meter->ShowSetup());
        QWidget* window = app.Panel.InstrumentWindow(meter);
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        auto* reading = window->findChild<QLineEdit*>("EValue");
        QVERIFY(reading);

        app.Find<QAbstractButton>("SBRun")->click();
        QTRY_VERIFY(app.Model().GetTime() > 0.2);
        QTRY_VERIFY(meter->RmsValue != 0 && !reading->text().trimmed().isEmpty());
        QTRY_COMPARE(reading->text(), Q(meter->EValue.Text));
        QVERIFY(reading->text().trimmed().toDouble() != 0);

        // A second meter within the same minute gets a name of its own.
        QVERIFY(Activate(&app.Panel));
        QTest::keyClick(&app.Panel, Qt::Key_F5);
        QCOMPARE(meters.size(), std::size_t{2});
        QCOMPARE(meters[1]->Name, name + " (2)");
        QTRY_VERIFY(app.Panel.InstrumentWindow(meters[1])->isVisible());
        QVERIFY(desktop.Boxes.isEmpty());
    }

    void modelPictureAndDescriptionShowTheirFiles() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Desktop desktop;
        desktop.Folder = QDir::toNativeSeparators(folder.path()).toStdString();
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folder.filePath("Lamx04-01.bmp"), "BMP"));
        QFile text(folder.filePath("Lamx04-01.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("First line\r\nSecond line\r\n");
        text.close();
        Started app(desktop);

        auto* bitmapButton = app.Find<QAbstractButton>("SBShowModelBMP");
        auto* textButton = app.Find<QAbstractButton>("BShowModelTXT");
        QVERIFY(bitmapButton->isEnabled());
        QVERIFY(textButton->isVisible());
        QCOMPARE(textButton->text(), QStringLiteral("About this model..."));

        bitmapButton->click();
        auto* shown = app.Panel.findChild<QWidget*>("ModelDisplay");
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowTitle(), QStringLiteral("Model for  \"4-1 Digital PI Controller\""));
        const QPixmap pixmap = shown->findChild<QLabel*>("IModelBMP")->pixmap();
        QCOMPARE(pixmap.size(), QSize(48, 32));
        QCOMPARE(pixmap.toImage().pixelColor(10, 10), QColor(Qt::red));

        textButton->click();
        auto* described = app.Panel.findChild<QWidget*>("ModelDisplayText");
        QVERIFY(described && described->isVisible());
        QCOMPARE(described->windowTitle(),
                 QStringLiteral("More about Model \"4-1 Digital PI Controller\""));
        QCOMPARE(described->findChild<QPlainTextEdit*>("MModelTXT")->toPlainText(),
                 QStringLiteral("First line\nSecond line"));
        QVERIFY(desktop.Boxes.isEmpty());
    }
};

static GuiTestRegistration<ControlPanelTest> registration;

#include "ControlPanelTest.moc"
