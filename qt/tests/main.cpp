// Runs every registered test class, or only the class named by the first argument; the other
// arguments go to QtTest (test functions, -v2, ...).
#include "GuiTest.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstring>

std::vector<GuiTestFactory>& GuiTests() {
    static std::vector<GuiTestFactory> tests;
    return tests;
}

int main(int argc, char** argv) {
    // The workbench's settings go to a test folder, never the user's, and start empty.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelvo"));
    QApplication::setApplicationName(QStringLiteral("Zelvo"));
    QSettings().clear();
    const char* only = nullptr;
    for (const GuiTestFactory& t : GuiTests())
        if (argc > 1 && std::strcmp(argv[1], t.Name) == 0) only = t.Name;
    std::vector<char*> args(argv, argv + argc);
    if (only) args.erase(args.begin() + 1);
    int failed = 0;
    for (const GuiTestFactory& t : GuiTests()) {
        if (only && std::strcmp(t.Name, only) != 0) continue;
        std::unique_ptr<QObject> test = t.Make();
        failed += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    return failed == 0 ? 0 : 1;
}
