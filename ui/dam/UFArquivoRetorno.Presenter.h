// The rules of the bank return windows, free of widgets: the busy flag the steps share, the buttons of each
// state, how a stored return is opened again, the slip a row opens, and the list of returns with its
// deletion.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <vector>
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
    // company and layout version read from the stored content by the layout of that name (empty when none has
    // it).
    static Zuv::Dam::RInfoHeader CabecalhoArmazenado(const std::string& ABanco, const std::string& AConvenio,
                                                     int AQtdRegistros, const std::string& ASequencial,
                                                     Platform::Rtl::TDateTime ADataHora,
                                                     const std::string& ALeiaute,
                                                     const std::string& AConteudo);
    // The records grid's statement: the rows of that return only (none for -1). A field the bank's line was
    // too short for, or held no date in, is stored as the columns require (a zero date, 0) and shown empty.
    static std::string SqlRegistros(int AIdRetorno);
    // Buttons after the grid is loaded, and while a step runs.
    static RBotoes Carregados(bool ATemLinhas, const std::string& AStatusLinha);
    static RBotoes Executando();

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
};

} // namespace Zuv::Ui::Dam
