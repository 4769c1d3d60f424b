#pragma once
// Text between the engine (UTF-8 std::string) and Qt.

#include <QString>

#include <string>

inline QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

inline std::string FromQString(const QString& s) {
    return s.toStdString();
}
