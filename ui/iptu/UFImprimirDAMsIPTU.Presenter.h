// The rules of the two IPTU slip dialogs, free of widgets: the batches and message lines of the slip print
// options ("Opções de Impressão"), and the filter of the IPTU slips report ("Escolha o Período").
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Ui::Iptu {

// The holder of a batch item of the list.
struct TLote {
    explicit TLote(int AIdLote) : IdLote(AIdLote) {}
    int IdLote;
};

class TImprimirDAMsIPTUPresenter {
public:
    static constexpr const char* SLinha2Padrao =
        "Após vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura.";

    struct RItem {
        std::string Texto;
        TLote Lote;
        bool Marcado = true;
    };

    // The slips of the ticked batches (the launcher checks its permission).
    std::function<void(const std::vector<int>& ALotes, bool ASomenteCotaUnica, bool AQuebrarPagina,
                       int AModelo)>
        ImprimirDAMsIPTU;

    void Mostrar();
    std::vector<RItem> Itens;
    bool SomenteCotaUnica = false;
    int Modelo = 0;
    bool QuebrarPagina = true;
    std::string Linha1, Linha2;
    // Line 1 is upper case and at most 40 characters, line 2 at most 100 (characters, not bytes).
    void SetLinha1(const std::string& ATexto);
    void SetLinha2(const std::string& ATexto);
    // "Imprimir DAMs de IPTU": false when a warning stopped it (the dialog closes all the same).
    bool Imprimir();
};

class TEscolherPeriodoIPTUPresenter {
public:
    std::function<void(const std::string& AControle)> Focar;

    std::string Data1Texto, Data2Texto, Situacao, Imovel, Contribuinte;
    // -1 none chosen, 0 property, 1 taxpayer.
    int Tipo = -1;
    bool GrupoImovelHabilitado() const { return Tipo != 1; }
    bool GrupoContribuinteHabilitado() const { return Tipo != 0; }
    // A date editor left: "Data Inválida!" for a text that is no date (blank passes).
    bool SairDaData(const std::string& AControle, const std::string& ATexto);
    // Typing into the situation: only L, P or C.
    static bool SituacaoValida(const std::string& ATexto);
    // "OK": true when the results were stored.
    bool Confirmar();

    TDateTime data1, data2;
    std::string imovel, contribuinte, status_dam;
};

} // namespace Zuv::Ui::Iptu
