#include "GuiTest.h"

#include <QApplication>
#include <QTest>

std::vector<GuiTestFactory>& GuiTests() {
    static std::vector<GuiTestFactory> tests;
    return tests;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    for (const GuiTestFactory& make : GuiTests()) {
        std::unique_ptr<QObject> test = make();
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
