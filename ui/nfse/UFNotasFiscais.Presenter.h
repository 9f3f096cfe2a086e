// The rules of the service invoice list, free of widgets: the list statement with its situation texts and
// formatted documents, the reload cycle over the grid manager with the default month filter, the three
// counters within the user's filter, the button and menu states, the situation styles and every action with
// its permission. The register window, the export and the simple filter it opens are hooks of the window.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Vantrel.UI.Grid.Interfaces.h"

namespace Zuv::Ui::Nfse {

using Zuv::Ui::IGridManager;
using Zuv::Ui::IGridView;

// How the list opens the invoice register window.
enum class TModoCadastroNota { Insercao, Edicao, Visualizacao };

struct RPedidoCadastroNota {
    TModoCadastroNota Modo = TModoCadastroNota::Insercao;
    std::string Titulo;
    int IdNota = 0;             // edit and view: the invoice shown
    int IdNotaParaDuplicar = 0; // a duplicate: the invoice copied
    // Called when the window closes, with the id of the invoice it saved (0: none saved).
    std::function<void(int AIdSalva)> AoFechar;
};

struct RBotoesNotas {
    bool Nova = true, Duplicar = false, Editar = false, Cancelar = false, Emitir = false, Transmitir = false;
    std::string TextoCancelar = "&Cancelar Nota";
};

struct RMenuNotas {
    bool Incluir = true, Duplicar = false, Editar = false, Cancelar = false, Emitir = false;
};

class TNotasFiscaisPresenter {
public:
    TNotasFiscaisPresenter(IGridView& AGrid, IGridManager& AManager);
    ~TNotasFiscaisPresenter();

    static std::string SqlNotas();
    // The style of the situation cell by status letter: "stDocumentoEmitido", "stDocumentoLancado",
    // "stDocumentoCancelado" ("" for any other).
    static std::string Estilo(const std::string& AStatus);
    // The simple filter's items: caption, column and kind ("lista", "inteiro", "data", "contem").
    struct RItemFiltro {
        std::string Titulo, Campo, Tipo;
        std::vector<std::string> Valores;
    };
    static const std::vector<RItemFiltro>& ItensFiltroSimples();

    // What the window opens. A hook left empty does nothing.
    std::function<void(const RPedidoCadastroNota&)> AbrirCadastro;
    std::function<void(const std::string& ATitulo)> Exportar;
    // After every reload, the counters included: also the reloads that no button of the window started (the
    // invoice form closing, the filters), whose grid shows the new rows.
    std::function<void()> AoRecarregar;

    // Showing: the view registered with its reload routine and order, the month's filter, the reload.
    void Abrir();
    void Recarregar();

    std::vector<std::string> Contadores() const { return FContadores; }
    RBotoesNotas Botoes() const;
    RMenuNotas Menu() const;
    int IdDocumento() const { return FIdDocumento; }

    void Nova();
    void Duplicar();
    void Editar();
    // "&Cancelar Nota" or "Desfazer Cancelamento" by the current row's status.
    void CancelarOuDesfazer();
    // "Cancelar Nota Fiscal" of the menu: always a cancellation.
    void Cancelar();
    // "Em&itir Nota" reloads after the dialog; the menu's "Emitir Nota Fiscal" does not.
    void Emitir(bool ARecarregar = true);
    void Transmitir();
    void ExportarLista();

private:
    bool TemLinha() const;
    std::string StatusAtual() const;
    // The current row's invoice as stored now; 0 after the message and a reload when it is gone.
    int IdAtualExistente();
    // The permission, then the current row's invoice as stored now, noted for the next reload (0: none).
    int IdParaAcao(const char* AChave);
    void AbrirNova(int AIdParaDuplicar);
    bool ReceitaIssExiste();

    IGridView& FGrid;
    IGridManager& FManager;
    int FIdDocumento = -1;
    std::vector<std::string> FContadores{"Notas Emitidas = 0", "Notas Lançadas = 0", "Notas Canceladas = 0"};
};

} // namespace Zuv::Ui::Nfse
