// zelvo: the desktop workbench.

#include "app/ZvStartOptions.h"
#include "app/ZvVersion.h"
#include "qt/QtControlPanel.h"
#include "qt/QtHost.h"
#include "qt/QtMessageSink.h"
#include "qt/QtText.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

namespace {
std::vector<std::string> Arguments(const QStringList& all) {
    std::vector<std::string> args;
    for (qsizetype k = 1; k < all.size(); ++k)
        args.push_back(FromQString(all[k]));
    return args;
}

// Help and version need no display, so they are answered before the toolkit looks for one.
bool Answered(const ZvStartOptions& options) {
    if (options.What == ZvStartOptions::Action::Help) {
        std::fputs(StartUsage().c_str(), stdout);
        return true;
    }
    if (options.What == ZvStartOptions::Action::Version) {
        std::fputs(VersionLine("zelvo").c_str(), stdout);
        return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (Answered(ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc)))) return 0;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelvo"));
    QApplication::setApplicationName(QStringLiteral("Zelvo"));
    // The launcher entry's id: desktops match the running windows to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zelvo.Zelvo"));
    QIcon icon = QIcon::fromTheme(QStringLiteral("org.zelvo.Zelvo"));
    if (icon.isNull())
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/%1x%1/org.zelvo.Zelvo.png").arg(size));
    QApplication::setWindowIcon(icon);

    // What is left once the toolkit took its own options.
    const ZvStartOptions options = ParseStartOptions(Arguments(QApplication::arguments()));
    if (Answered(options)) return 0;
    if (options.What == ZvStartOptions::Action::UsageError) {
        std::fprintf(stderr, "zelvo: %s\n%s", options.Error.c_str(), StartUsage().c_str());
        return 2;
    }

    QtMessageSink sink;
    QtMessageSinkScope boxes(sink);
    QtHost host;
    QtHostScope desktop(host);

    QtControlPanel panel(host);
    panel.FormCreate(options.File);
    return app.exec();
}
