// zelvo: the desktop workbench.

#include "qt/QtControlPanel.h"
#include "qt/QtHost.h"
#include "qt/QtMessageSink.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvo"));
    QtMessageSink sink;
    QtMessageSinkScope boxes(sink);
    QtHost host;
    QtHostScope desktop(host);

    QtControlPanel panel(host);
    panel.FormCreate();
    return app.exec();
}
