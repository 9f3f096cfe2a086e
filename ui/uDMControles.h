// The shared controls module: the editor colours, the grid styles by name and the window icons that the
// screens and the framework use.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <QColor>
#include <QIcon>

namespace Zuv::Ui {

// One grid style: fill, text colour and bold; an empty colour is not set.
struct RGridStyle {
    std::optional<QColor> Fill;
    std::optional<QColor> Text;
    bool Bold = false;
};

class TdmControles {
public:
    TdmControles();
    // The editor style controller: border, focused border and focused fill.
    QColor EditBorder() const { return QColor(130, 130, 255); }
    QColor EditFocusedBorder() const { return QColor(232, 169, 48); }
    QColor EditFocusedFill() const { return QColor(255, 255, 217); }
    // The styles of the style repository by name ("stContentOdd", "stTextColorBlue", ...); null when unknown.
    const RGridStyle* Style(const std::string& AName) const;
    // The window icons: 1 register screens (browse), 2 inserting, 3 editing, 4 report previews, 7 other
    // screens.
    QIcon FormIcon(int AIndex) const;

private:
    std::map<std::string, RGridStyle> FStyles;
    // One icon per index, drawn once: a new icon at every call (a screen sets its icon at each change of
    // state) left a copy of its picture behind for every screen ever opened.
    mutable std::map<int, QIcon> FIcones;
};

// The process's module, made on first use on the user interface's thread.
TdmControles& dmControles();

} // namespace Zuv::Ui
