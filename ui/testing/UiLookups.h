// The lookups of a window on registers without rows: every lookup editor's button offers to open its register
// to add the first row, the register opens with "Novo" and closes with Esc and with its close button, and the
// search itself (the drop-down or the dialog) closes with Esc and leads to the register by "Modo Cadastro
// [F8]".
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace Platform::Db {
class IDBConnection;
}

namespace Vantrel::Core {
class THeadlessDialogForm;
}

namespace Zuv::Ui {
class TButtonEditManager;
}

namespace Zuv::Ui::Testing {

struct RPesquisasVazias {
    // The lookups walked ("<editor>: <register class>") and those whose register has rows (not walked).
    std::vector<std::string> Verificadas, ComRegistros;
    // What went wrong, one fault a line, naming the editor.
    std::vector<std::string> Falhas;
};

// Walks every lookup editor of the window bound by the lookup manager (the process's when none is given),
// with the headless dialogs installed (ADialogos answers the questions). The manager's modal and drop-down
// hooks are replaced while it runs (and given back): each modal register is shown, checked and closed there.
RPesquisasVazias VerificarPesquisasVazias(QWidget& AJanela, Vantrel::Core::THeadlessDialogForm& ADialogos,
                                          TButtonEditManager* AManager = nullptr);

// One line per fault and the lookups walked, for a test's failure message.
std::string Descrever(const RPesquisasVazias& AResultado);

// While it lives, the program's container gives the connection, as the program's does: the register a lookup
// opens reads on the calling thread's connection. Afterwards the container has none to give again, as before.
// A process where another test registered the container's connection first cannot give it (Registrada() is
// false): those tests then skip, and ctest runs them in a process of their own (ui_registers_lookups).
class TConexaoNoConteiner {
public:
    explicit TConexaoNoConteiner(std::shared_ptr<Platform::Db::IDBConnection> AConexao);
    ~TConexaoNoConteiner();
    bool Registrada() const { return FRegistrada; }
    TConexaoNoConteiner(const TConexaoNoConteiner&) = delete;
    TConexaoNoConteiner& operator=(const TConexaoNoConteiner&) = delete;

private:
    bool FRegistrada = false;
};

// For a process that opens windows without a login: when the process's container has no access control, one
// that grants every permission is registered there, so that the registers a lookup opens can check their
// keys.
void RegistrarControleAcessoLiberado();

} // namespace Zuv::Ui::Testing
