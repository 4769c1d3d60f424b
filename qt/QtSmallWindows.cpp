/*
 * Builds three small top-level windows around engine forms: a picture, a text and a splash. Each
 * function creates a widget whose parent is owner, gives it a QtBinder, takes from the binder a
 * widget for the engine's control and puts it in a column without margins. The form's Window is
 * bound last, when the content is in place. By Qt's parent rule owner deletes the returned widget
 * along with itself.
 */
#include "qt/QtSmallWindows.h"

#include "core/ZvModel.h"
#include "qt/QtBinder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
QVBoxLayout* Filling(QWidget* w) {
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
} // namespace

QWidget* CreateModelPictureWindow(TZvModelDisplayF& window, QWidget* owner) {
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName(QStringLiteral("ModelDisplay"));
    auto* binder = new QtBinder(w);
    QLabel* picture = binder->Bind(window.IModelBMP);
    picture->setObjectName(QStringLiteral("IModelBMP"));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Filling(w)->addWidget(picture);
    binder->Bind(window.Window);
    return w;
}

QWidget* CreateModelTextWindow(TZvModelDisplayTextF& window, QWidget* owner) {
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName(QStringLiteral("ModelDisplayText"));
    auto* binder = new QtBinder(w);
    QPlainTextEdit* text = binder->Bind(window.MModelTXT);
    text->setObjectName(QStringLiteral("MModelTXT"));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Filling(w)->addWidget(text);
    binder->Bind(window.Window);
    return w;
}

QWidget* CreateSplashWindow(TZvSplashF& splash, QWidget* owner) {
    // With CustomizeWindowHint only the listed hints apply: a title bar, but no close button.
    auto* w = new QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    w->setObjectName(QStringLiteral("Splash"));
    auto* binder = new QtBinder(w);
    auto* title = new QLabel(QString::fromUtf8(ZvApplicationTitle), w);
    QFont font = title->font();
    // Scaled from the label's own font, so the title follows the desktop's setting: 9 points
    // become 18.
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QVBoxLayout* layout = Filling(w);
    layout->addWidget(title);
    QLabel* site = binder->Bind(splash.LWebSite);
    site->setAlignment(Qt::AlignCenter);
    layout->addWidget(site);
    binder->Bind(splash.Window);
    return w;
}
