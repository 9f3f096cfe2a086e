// The program's texts (UTF-8 in std::string) as the Qt widgets take them.
#pragma once
#include <QString>
#include <string>

namespace Zuv::Ui {

inline QString Q(const std::string& AText) {
    return QString::fromStdString(AText);
}

} // namespace Zuv::Ui
