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

QWidget* CreateModelPictureWindow(TZvControlPanelF::ModelPictureWindow& window, QWidget* owner) {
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

QWidget* CreateModelTextWindow(TZvControlPanelF::ModelTextWindow& window, QWidget* owner) {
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

QWidget* CreateSplashWindow(platform::Form& splash, QWidget* owner) {
    auto* w = new QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    w->setObjectName(QStringLiteral("Splash"));
    auto* title = new QLabel(QString::fromUtf8(ZvApplicationTitle), w);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    Filling(w)->addWidget(title);
    (new QtBinder(w))->Bind(splash);
    return w;
}
