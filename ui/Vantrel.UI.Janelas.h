// What the list windows build alike: the grid manager a window was given or one of its own, the grid over the
// window's own connection, and the named buttons of its bar.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Vantrel.UI.Arquivos.h"

class QBoxLayout;
class QPushButton;
class QScrollArea;
class QString;
class QWidget;

namespace Platform::Db {
class IDBConnection;
}
namespace Platform::Widgets {
class TDataGrid;
}

namespace Zuv::Ui {

class TcxGridManager;
class TServerGridView;

// The grid manager the window was given; without one, a manager of the window's own, kept in AProprio.
TcxGridManager* ManagerDaJanela(TcxGridManager* ADado, std::unique_ptr<TcxGridManager>& AProprio);
// The grid AName of the window, keyed AChave, over one connection of the window's thread that AConexaoJanela
// keeps for the window's own questions (steps on other threads ask AConexao for their own); ASql's lines make
// its query.
TServerGridView* GradeDaJanela(QWidget* AJanela, const QString& ANome, const std::vector<std::string>& ASql,
                               const std::function<std::shared_ptr<Platform::Db::IDBConnection>()>& AConexao,
                               std::shared_ptr<Platform::Db::IDBConnection>& AConexaoJanela,
                               TcxGridManager* AManager, const std::string& AChave);
// Widens the window, within its screen, until its grid shows every shown column side by side (a small dialog
// over a list: the bank returns); a window already that wide stays as it is.
void AlargarParaAGrade(QWidget& AJanela, Platform::Widgets::TDataGrid& AGrade);
// A scroll area without a frame around AConteudo, which it resizes to its own width and height while they are
// enough: a window whose fields need more room than the screen has scrolls them instead of pushing what
// follows them (its buttons) below the screen's bottom. It asks for its content's whole size, as the content
// would.
QScrollArea* AreaRolavel(QWidget* AConteudo, QWidget* APai);
// A window larger than the free area of its screen is brought down to it and moved inside it (its frame
// included); a smaller one stays as it is.
void CaberNaTela(QWidget& AJanela);
// A button of the window with that object name and caption (UTF-8), added to ABarra when one is given.
QPushButton* BotaoNomeado(QWidget* AJanela, const char* ANome, const char* ATexto,
                          QBoxLayout* ABarra = nullptr);

} // namespace Zuv::Ui
