// The picture window of a model file, opened with the main window's picture button: the file's
// own picture when it names one, else a block diagram of its loop.

#include "AppFixture.h"
#include "GuiTest.h"
#include "qt/QtCanvas.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString ExamplePath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/models/9-1-analog-filters.zvm");
}

std::vector<ZvDiagramPart> Loop() {
    return {{"r", "generator", "square", {}},
            {"e", "equation", "r - y", {"r", "y"}},
            {"u", "pi", "Kp=KP, Ki=KI", {"e"}},
            {"x", "state", "(u - x)/Tau", {"u", "x"}},
            {"y", "lowpass1", "tau=TauS", {"x"}}};
}

// The example file as the reader gives it, with the loop or picture a test gives it, made the
// current model as File > Open Model makes it.
bool OpenExample(AppFixture& app, std::vector<ZvDiagramPart> diagram, const std::string& picture,
                 const QString& source = ExamplePath()) {
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = app.Engine().ReadFileModel(source.toStdString(), errors);
    if (!model) return false;
    model->Diagram = std::move(diagram);
    model->BitmapFile = picture;
    if (!app.Engine().ReplaceModel(std::move(model))) return false;
    AppFixture::Settle();
    return true;
}
} // namespace

class ModelPictureTest : public QObject {
    Q_OBJECT
private slots:
    void aModelFileWithoutAPictureShowsItsLoopAsADiagram() {
        AppFixture app;
        QVERIFY(OpenExample(app, Loop(), ""));
        auto* button = app.Find<QAbstractButton>("SBShowModelBMP");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* shown = app.Host.WindowOf(app.Engine().ModelDisplay->Window);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(
            shown->windowTitle(),
            QStringLiteral("Model for  \"%1\"").arg(QString::fromStdString(app.Model().Title)));
        QVERIFY(!Child<QLabel>(shown, "IModelBMP")->isVisible());
        auto* area = Child<QtPaintBox>(shown, "PBDiagram");
        QVERIFY(area && area->isVisible());
        QTest::qWait(50);

        // Laid out in the screen's font, the whole diagram in view and drawn: every box framed
        // and filled, the feedback path drawn in its own ink under the boxes.
        const ZvDiagramLayout& d = app.Engine().ModelDisplay->Diagram();
        QCOMPARE(d.Boxes.size(), Loop().size());
        QCOMPARE(area->size(), QSize(d.Width, d.Height));
        // As wide as the diagram within the screen; what the screen cannot hold scrolls.
        QVERIFY(shown->width() <= app.Host.ScreenWidth());
        auto* scroll = Child<QScrollArea>(shown, "ModelDisplayArea");
        if (d.Width <= app.Host.ScreenWidth() - 8)
            QCOMPARE(shown->width(), d.Width);
        else
            QVERIFY(scroll->horizontalScrollBar()->maximum() >= d.Width - shown->width());
        const QImage image = area->Canvas().Image();
        for (const ZvDiagramBox& b : d.Boxes) {
            QCOMPARE(FromQRgb(image.pixel(b.Left, b.Top + b.Height / 2)), platform::Black);
            QVERIFY(FromQRgb(image.pixel(b.Left + 2, b.Top + b.Height - 3)) != platform::Black);
            QVERIFY2(b.Width > area->Canvas().TextWidth(b.Detail), b.Detail.c_str());
        }
        int feedback = 0;
        for (const ZvDiagramArrow& a : d.Arrows) {
            if (!a.Feedback) continue;
            ++feedback;
            const QRgb ink = image.pixel((a.Xs[2] + a.Xs[3]) / 2, a.Ys[2]);
            QVERIFY(FromQRgb(ink) != platform::White && FromQRgb(ink) != platform::Black);
        }
        QCOMPARE(feedback, 2);
        QVERIFY2(app.Sink.Texts.isEmpty(), qPrintable(app.Sink.Texts.join('\n')));
    }

    void aModelFileThatNamesAPictureShowsItFromBesideTheFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("loop.zvm"));
        QVERIFY(QFile::copy(ExamplePath(), copy));
        QImage drawn(120, 80, QImage::Format_RGB32);
        drawn.fill(Qt::darkCyan);
        QVERIFY(drawn.save(folder.filePath(QStringLiteral("loop.png"))));

        AppFixture app;
        QVERIFY(OpenExample(app, Loop(), "loop.png", copy));
        app.Find<QAbstractButton>("SBShowModelBMP")->click();
        QWidget* shown = app.Host.WindowOf(app.Engine().ModelDisplay->Window);
        QVERIFY(shown && shown->isVisible());
        QVERIFY(!Child<QtPaintBox>(shown, "PBDiagram")->isVisible());
        auto* picture = Child<QLabel>(shown, "IModelBMP");
        QVERIFY(picture->isVisible());
        QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32), drawn);

        // A picture that is not there is reported, naming where it was looked for.
        app.Engine().ModelDisplay->Window.Hide();
        app.Model().BitmapFile = "gone.png";
        app.Find<QAbstractButton>("SBShowModelBMP")->click();
        QCOMPARE(app.Sink.Texts,
                 QStringList{QStringLiteral("Error: Cannot open ") + folder.filePath("gone.png")});
    }
};

static GuiTestRegistration<ModelPictureTest> registration;

#include "ModelPictureTest.moc"
