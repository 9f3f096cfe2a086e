// The rules of the twin IPTU progress windows (processing and issuing), free of widgets: the header of the
// batch, the run started at show, the log and counters from the thread's notifications, the button and the
// close rule. The window keeps the run's state itself, so it never touches the thread once the thread has
// ended.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "UProcessamentoIPTU.h"

namespace Zuv::Ui::Iptu {

class TIPTUProgressoPresenter {
public:
    // AEmitir: the issuing window ("Emissão de IPTU", "Emitidos:"), else the processing one.
    explicit TIPTUProgressoPresenter(bool AEmitir);

    int id_lote = 0;
    int id_lancamento = 0;
    bool FecharAutomaticamente = true;
    // Closes the window (the automatic close after a run without errors, the button once the run has ended).
    std::function<void()> Fechar;
    // The thread of a run; the processing or issuing thread unless a test gives another.
    std::function<std::shared_ptr<Zuv::Iptu::TThreadIPTU>(bool AEmitir, int AIdLote, int AIdLancamento)>
        CriarThread;

    std::string Titulo() const;
    std::string RotuloSucesso() const { return FEmitir ? "Emitidos:" : "Validados:"; }
    std::string RotuloAutoFechar() const;

    // Showing: the header, then the run.
    void Mostrar();
    void Notificar(Zuv::Iptu::TProcessadorTipoMensagem ATipo, int ALancamentoAtual,
                   const std::string& AMensagem,
                   const std::shared_ptr<Zuv::Model::TIptuLancamento>& ALancamento, int ATotal);
    void Terminou(std::exception_ptr AErro);
    // The button and Esc: cancels a run (after the assessment in work), closes otherwise.
    void ClicarBotao();
    // A close request: refused while the run is active.
    bool PodeFechar() const { return !FAtivo; }

    bool Ativo() const { return FAtivo; }
    const std::vector<std::string>& Log() const { return FLog; }
    std::string Lote, Exercicio, Faixa1, Faixa2, TotalImoveis, Atual = "0", Erros = "0", Sucesso = "0";
    std::string Botao = "Cancelar processamento";
    bool BotaoHabilitado = false;
    int ProgressoMaximo = 0, ProgressoPosicao = 0;
    int QtdErros() const { return FQtdErros; }

private:
    bool FEmitir;
    bool FAtivo = false;
    int FQtdErros = 0, FQtdSucesso = 0;
    std::vector<std::string> FLog;
    std::weak_ptr<Zuv::Iptu::TThreadIPTU> FProcesso;
    std::shared_ptr<int> FVivo = std::make_shared<int>(0);
};

} // namespace Zuv::Ui::Iptu
