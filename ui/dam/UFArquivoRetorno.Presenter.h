// The rules of the bank return windows, free of widgets: the busy flag the steps share, the buttons of each
// state, how a stored return is opened again, the slip a row opens, and the list of returns with its
// deletion.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "UFListaBase.Presenter.h"
#include "UArquivoRetorno.h"
#include "Vantrel.UI.Base.Types.h"

namespace Zuv::Ui::Dam {

// True while a step of any import window runs; Esc does nothing then.
std::atomic<bool>& RetornoOcupado();

class TArquivoRetornoPresenter {
public:
    struct RBotoes {
        bool Localizar = false, Baixar = false, Demais = true, VisualizarDam = false;
    };

    // The names of the registered layouts, in their order.
    static std::vector<std::string> Leiautes();
    // A stored return as the window shows it again: the header kept in the database, with the bank name,
    // company, layout version and generation date read from the stored content by the layout of that name
    // (empty when none has it, and the date of the import for the generation date).
    static Zuv::Dam::RInfoHeader CabecalhoArmazenado(const std::string& ABanco, const std::string& AConvenio,
                                                     int AQtdRegistros, const std::string& ASequencial,
                                                     Platform::Rtl::TDateTime ADataHora,
                                                     const std::string& ALeiaute,
                                                     const std::string& AConteudo);
    // The records grid's statement: the rows of that return only (none for -1). A field a row in error did
    // not read is stored as the columns require (a zero date, 0) and shown empty.
    static std::string SqlRegistros(int AIdRetorno);
    // The generation date as the window shows it, "dd/mm/yyyy" (the layout writes "dd.mm.yyyy").
    static std::string DataGeracao(const Zuv::Dam::RInfoHeader& ACabecalho);

    // A row of the records grid, as far as the buttons care.
    struct RLinha {
        std::string Status;
        bool TemDam = false;
        std::string Conteudo;
    };
    // Buttons after the grid is loaded: "Localizar DAMs" while a row can be located, the settlement while a
    // row is located, the slip of the current row when it is located or settled; and while a step runs.
    static RBotoes Carregados(const std::vector<RLinha>& ALinhas, const std::string& AStatusLinha);
    static RBotoes Executando();
    // Whether a row of that status opens its slip: located or settled.
    static bool PodeVisualizarDam(const std::string& AStatus) { return AStatus == "L" || AStatus == "B"; }
    // The colour of a record's status cell ("I", "L", "B", "E"); empty for another letter.
    static std::string EstiloRegistro(const std::string& AStatus);
    // What the window tells once a file is stored: the lines it passed over, none when there are none.
    static std::string AvisoLinhasIgnoradas(const std::vector<std::string>& ALinhas);
    // What the window tells once the settlement ends.
    static std::string MensagemBaixa(int ABaixados, int ARecusados);

    // How the slip of a row opens: its caption and mode, or nothing for a status that opens nothing.
    struct RAbertura {
        std::string Titulo;
        Zuv::Ui::TModo Modo;
    };
    static std::optional<RAbertura> AberturaDoDam(const std::string& AStatus,
                                                  std::optional<int> AQtdImpressao, bool ATemImovel);
};

class TRetornosBancarioPresenter {
public:
    // Every return, newest first, with the count of its settled rows.
    static std::vector<std::string> Sql();
    // The deletion's refusal of a processed return, else empty.
    static std::string ValidarExclusao(int AQtdBaixados, const std::string& AStatusDescricao);
    // The colour of the "SITUAÇÃO" cell by the return's description; empty for another.
    static std::string EstiloSituacao(const std::string& AStatusDescricao);
    // The quick search's items (Ctrl+L), in the order it lists them.
    static std::vector<Zuv::Ui::RItemFiltroLista> ItensFiltro();
};

} // namespace Zuv::Ui::Dam
