// What the list windows build alike: the grid manager a window was given or one of its own, and the named
// buttons of its bar.
#pragma once
#include <memory>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace Zuv::Ui {

class TcxGridManager;

// The grid manager the window was given; without one, a manager of the window's own, kept in AProprio.
TcxGridManager* ManagerDaJanela(TcxGridManager* ADado, std::unique_ptr<TcxGridManager>& AProprio);
// A button of the window with that object name and caption (UTF-8), added to ABarra when one is given.
QPushButton* BotaoNomeado(QWidget* AJanela, const char* ANome, const char* ATexto, QBoxLayout* ABarra = nullptr);

} // namespace Zuv::Ui
