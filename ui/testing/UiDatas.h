// Whether a window's date boxes take the date mask: a box a clerk types a date into (its caption or its name
// says it holds a date) is a dd/mm/yyyy mask, so that "15012027" is typed as "15/01/2027".
#pragma once
#include <string>
#include <vector>

class QWidget;

namespace Zuv::Ui::Testing {

// The boxes of the window, on every page, that hold a date and take no date mask, each as "name (caption)".
// Boxes the clerk does not type into (read-only, never enabled) and the cells of grids are left out.
std::vector<std::string> DatasSemMascara(QWidget& AJanela);

} // namespace Zuv::Ui::Testing
