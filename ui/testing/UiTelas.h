// Whether the program's windows fit a clerk's screen: a stand-in for the main window at a screen's size (its
// menu bar, the toolbar's tall buttons, the two-row status bar around the tabbed host of the screens), and
// the buttons of a window that lie outside the screen or are cut off by a parent that does not scroll.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <QRect>
#include <QString>

class QMainWindow;
class QWidget;

namespace Platform::Widgets {
class TMdiHost;
}

namespace Zuv::Ui::Testing {

// A button a clerk cannot reach.
struct RBotaoFora {
    QString Onde; // the widgets' names from the window down
    QString Texto;
    QRect Global; // where the button lies, in screen coordinates
};

// The shown, enabled or not, buttons of the window (its push and tool buttons) that do not lie whole inside
// ATela (screen coordinates) or inside every parent up to the window; a parent that scrolls (a scroll area's
// viewport) ends the check, the clerk scrolls to what it hides. Layouts are settled first.
std::vector<RBotaoFora> BotoesForaDaTela(QWidget& AJanela, const QRect& ATela);
// One line per button, for a test's failure message.
std::string Describe(const std::vector<RBotaoFora>& ABotoes);

// The main window as the program lays it out, at the top left of a screen of ATela's size, with the form
// manager's host of the screens (set as the form manager's own while it lives).
class TPrincipalDeTeste {
public:
    explicit TPrincipalDeTeste(QSize ATela = QSize(1366, 768));
    ~TPrincipalDeTeste();
    QMainWindow& Janela() const;
    Platform::Widgets::TMdiHost& Host() const;
    // The screen as the window covers it, in screen coordinates (the platform may keep room for a frame).
    QRect Tela() const;

private:
    std::unique_ptr<QMainWindow> FJanela;
    Platform::Widgets::TMdiHost* FHost = nullptr;
    QRect FTela;
};

} // namespace Zuv::Ui::Testing
