// zelvo: the desktop workbench.

#include "core/ZvModel.h"
#include "qt/QtMessageSink.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvo"));
    QtMessageSink sink;
    QtMessageSinkScope boxes(sink);

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(ZvApplicationTitle));
    window.show();
    return app.exec();
}
