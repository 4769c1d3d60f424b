#pragma once
// The GUI tests are QtTest classes in one executable; each file registers its class.

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

using GuiTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<GuiTestFactory>& GuiTests();

template <class T> struct GuiTestRegistration {
    GuiTestRegistration() {
        GuiTests().push_back([] { return std::make_unique<T>(); });
    }
};
