// The rules of the single IPTU assessment window, free of widgets: the assessment's row, the header, the
// eight calculation tabs, the button states by status and the actions on the one assessment.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Ui::Iptu {

class TIPTULancamentoPresenter {
public:
    struct RCalculo {
        std::string Aba, Valor, Formula, Variaveis;
    };
    struct RBotoes {
        bool Processar = false, Emitir = false, ImprimirCarne = false, Cancelar = false;
        std::string CaptionCancelar = "Cancelar";
    };

    int id_lancamento = 0;
    // What the window opens: the progress window (modal), the booklet, the property card and the calculation
    // record, the property window (its callback runs when it closes), the property's slips.
    std::function<void(int AIdLote, int AIdLancamento, bool AEmitir)> AbrirProgresso;
    std::function<void(int AIdLote, int AIdLancamento)> ImprimirCarne;
    std::function<void(int AIdImovel)> ImprimirBCI;
    std::function<void(int AIdLancamento)> ImprimirMemoria;
    // Closes the window (an assessment that no longer exists).
    std::function<void()> Fechar;

    static std::string Sql();
    static RBotoes Botoes(const std::string& AStatus);

    // Showing and every refill: false when the assessment no longer exists (the message was shown).
    bool Carregar();
    const TLinha& Linha() const { return FLinha; }
    std::string Status, CodLancamento, CodImovel;
    std::vector<RCalculo> Calculos;
    RBotoes BotoesAtuais;

    void Processar();
    void Emitir();
    void Carne();
    void Cancelar();
    void VisualizarImovel();
    void BCI();
    void ExtratoIPTU();
    void MemoriaCalculo();

private:
    bool ExercicioAberto();
    TLinha FLinha;
};

} // namespace Zuv::Ui::Iptu
