// The window the desktop builds for each kind of engine window, registered with the host: the
// instruments, the constant adjust dialog, the modal dialogs and the main window's small
// windows.

#include "qt/QtHost.h"

#include "app/TZvAdjustF.h"
#include "app/ZvSmallWindows.h"
#include "core/ZvModel.h"
#include "qt/QtAdjustWindow.h"
#include "qt/QtBinder.h"
#include "qt/QtCanvas.h"
#include "qt/QtMeterWindow.h"
#include "qt/QtScopeWindow.h"
#include "qt/QtWaveGenWindow.h"
#include "qt/QtXferWindow.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvAddDialogF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/wavegen/TZvWaveGenF.h"
#include "windows/xfer/TZvXferF.h"
#include "windows/xfer/TZvXferSetupF.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The layout is installed on w at once, so w must not have another layout yet.
QVBoxLayout* Filling(QWidget* w, int margin = 0) {
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

// The picture of the splash and about windows: the application's title, large.
QLabel* TitlePicture(QWidget* parent, double scale) {
    auto* title = new QLabel(QString::fromUtf8(ZvApplicationTitle), parent);
    QFont font = title->font();
    // Relative to the label's own font, so the title follows the desktop's setting: at scale 1.5 a
    // 10 point font becomes 15.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    return title;
}

// Picture and diagram share one scrolling column, each bound to its own engine control. The
// diagram works in both directions: the engine sets the box's size through DiagramSized, and a
// resize of the box asks the engine to draw again.
QWidget* ModelPictureWindow(TZvModelDisplayF& window, QWidget* owner) {
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName(QStringLiteral("ModelDisplay"));
    auto* binder = new QtBinder(w);
    // A diagram larger than the screen scrolls; one that fits fills the window exactly.
    auto* scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("ModelDisplayArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport but does not go below its minimum size, which includes the
    // diagram's fixed size: an 800 by 600 diagram in a 640 by 480 viewport brings up the scroll
    // bars.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    QVBoxLayout* column = Filling(content);
    QLabel* picture = binder->Bind(window.IModelBMP);
    picture->setObjectName(QStringLiteral("IModelBMP"));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(picture);
    auto* diagram = binder->Bind(window.PBDiagram, new QtPaintBox(content));
    diagram->setObjectName(QStringLiteral("PBDiagram"));
    diagram->setAccessibleName(QStringLiteral("Block diagram"));
    // The form is held by reference, so it must still exist whenever the box is resized.
    diagram->OnResize = [&window](int, int) { window.RedrawDiagram(); };
    // The form keeps this callback. If the box is deleted first, the QPointer turns null and a
    // late call does nothing. A new size resizes the box and so leads to OnResize above; the same
    // size again does not.
    window.DiagramSized = [box = QPointer<QtPaintBox>(diagram)](int width, int height) {
        if (box) box->setFixedSize(width, height);
    };
    column->addWidget(diagram, 0, Qt::AlignLeft | Qt::AlignTop);
    // Takes the height left over, so the diagram stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    Filling(w)->addWidget(scroll);
    binder->Bind(window.Window);
    return w;
}

QWidget* ModelTextWindow(TZvModelDisplayTextF& window, QWidget* owner) {
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName(QStringLiteral("ModelDisplayText"));
    auto* binder = new QtBinder(w);
    QPlainTextEdit* text = binder->Bind(window.MModelTXT);
    text->setObjectName(QStringLiteral("MModelTXT"));
    SetSpokenName(text, QStringLiteral("Model description"));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Filling(w)->addWidget(text);
    binder->Bind(window.Window);
    return w;
}

QWidget* SplashWindow(TZvSplashF& splash, QWidget* owner) {
    // With CustomizeWindowHint only the listed hints apply, so the splash has a title bar but no
    // close button.
    auto* w = new QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    w->setObjectName(QStringLiteral("Splash"));
    // Gone in a moment: windows opening meanwhile need not keep clear of it.
    w->setProperty(TransientWindowProperty, true);
    // The design size is the client area's, whatever frame the desktop adds.
    w->setMinimumSize(TZvSplashF::DesignClientWidth, TZvSplashF::DesignClientHeight);
    auto* binder = new QtBinder(w);
    QVBoxLayout* layout = Filling(w);
    // Stretch 1 gives the title the spare height and leaves the site label at its own height
    // below.
    layout->addWidget(TitlePicture(w, 2), 1);
    QLabel* site = binder->Bind(splash.LWebSite);
    site->setAlignment(Qt::AlignCenter);
    layout->addWidget(site);
    binder->Bind(splash.Window);
    return w;
}

QWidget* AboutBox(TZvAboutBoxF& box, QWidget* owner) {
    auto* w = new QDialog(owner);
    w->setObjectName(QStringLiteral("AboutBox"));
    w->setMinimumSize(TZvAboutBoxF::DesignClientWidth, TZvAboutBoxF::DesignClientHeight);
    w->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* binder = new QtBinder(w);
    QVBoxLayout* layout = Filling(w, 8);
    layout->addWidget(TitlePicture(w, 1.5), 1);
    for (platform::Label* label : {&box.LWebSite, &box.LVersion}) {
        QLabel* text = binder->Bind(*label);
        text->setAlignment(Qt::AlignCenter);
        // A long text wraps and grows downwards rather than widening the box.
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(w);
    ok->setObjectName(QStringLiteral("BOK"));
    // The default button of a dialog is the one Enter presses.
    ok->setDefault(true);
    row->addWidget(binder->Bind(box.BOK, ok));
    row->addStretch(1);
    layout->addLayout(row);
    binder->Bind(box.Window);
    return w;
}

} // namespace

// Each entry pairs an engine type with the function that builds its widget from the form and a
// parent. The window classes need a lambda because a constructor cannot be passed as a function;
// the builders above already have the right shape and go in directly.
void RegisterWorkbenchWindows(QtHost& host) {
    host.Register<TZvScopeF>([](TZvScopeF& s, QWidget* p) { return new QtScopeWindow(s, p); });
    host.Register<TZvXferF>([](TZvXferF& x, QWidget* p) { return new QtXferWindow(x, p); });
    host.Register<TZvMeterF>([](TZvMeterF& m, QWidget* p) { return new QtMeterWindow(m, p); });
    host.Register<TZvWaveGenF>(
        [](TZvWaveGenF& g, QWidget* p) { return new QtWaveGenWindow(g, p); });
    // The parent offered by the host is left unused, so this window gets no owner through this
    // call.
    host.Register<TZvAdjustF>([](TZvAdjustF& d, QWidget*) { return new QtAdjustWindow(d); });
    host.Register<TZvAddDialogF>(
        [](TZvAddDialogF& d, QWidget* p) { return new QtChannelDialog(d, p); });
    host.Register<TZvXferSetupF>(
        [](TZvXferSetupF& d, QWidget* p) { return new QtXferSetupDialog(d, p); });
    host.Register<TZvAboutBoxF>(AboutBox);
    host.Register<TZvModelDisplayF>(ModelPictureWindow);
    host.Register<TZvModelDisplayTextF>(ModelTextWindow);
    host.Register<TZvSplashF>(SplashWindow);
}
