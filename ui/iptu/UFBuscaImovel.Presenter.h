// The rules of the property search grid, free of widgets: its statement (the current version of every
// property, cancelled ones included, in location order), its columns and the situation cell's style.
#pragma once
#include <string>
#include <vector>

namespace Zuv::Ui::Iptu {

class TBuscaImovelPresenter {
public:
    struct RColuna {
        const char* Campo;
        const char* Titulo;
        bool Oculta;
        // A hidden column the clerk may show again from the column chooser.
        bool Personalizavel = false;
    };
    static std::string Sql();
    // The grid's columns in order, the visible ones first.
    static const std::vector<RColuna>& Colunas();
    // "stDocumentoCancelado" for a row whose COMANDO is "C", else "stDocumentoEmitido".
    static std::string EstiloSituacao(const std::string& AComando);
};

} // namespace Zuv::Ui::Iptu
