#pragma once
// The GUI tests are QtTest classes in one executable; each file registers its class.

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

struct GuiTestFactory {
    const char* Name;
    std::function<std::unique_ptr<QObject>()> Make;
};
std::vector<GuiTestFactory>& GuiTests();

template <class T> struct GuiTestRegistration {
    GuiTestRegistration() {
        GuiTests().push_back(
            {T::staticMetaObject.className(), [] { return std::make_unique<T>(); }});
    }
};
