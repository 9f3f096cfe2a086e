// The rules of the twin IPTU progress windows.
#include "UFIPTUProcessarLancamento.Presenter.h"
#include "UExcecoesManager.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Ui::Iptu {

using Zuv::Iptu::TProcessadorTipoMensagem;

namespace {
// Twenty-nine equal signs, written to the log after the opening line and before the closing one,
// so that they frame the entries of the run.
const std::string SLinhaIgual(29, '=');
int Parte(const Platform::Orm::Nullable<int>& AValor) {
    return AValor.ValueOrDefault(0);
}
} // namespace

TIPTUProgressoPresenter::TIPTUProgressoPresenter(bool AEmitir) : FEmitir(AEmitir) {}

std::string TIPTUProgressoPresenter::Titulo() const {
    return FEmitir ? "Emissão de IPTU" : "Processamento de IPTU";
}

std::string TIPTUProgressoPresenter::RotuloAutoFechar() const {
    return FEmitir ? "Fechar automaticamente em emissão bem-sucedido "
                   : "Fechar automaticamente em processamento bem-sucedido ";
}

// Fills the header first and starts the run last, because notifications may change the same fields
// as soon as the thread works.
void TIPTUProgressoPresenter::Mostrar() {
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TIptuLote> dao(true, ConexaoPrincipal());
    auto lote = dao.Find(TValue(id_lote));
    if (lote) {
        auto imoveis = Servico<Zuv::Model::IImovelService>();
        const auto& l = *lote;
        Lote = Contador(l.IdLote());
        Exercicio = Platform::Rtl::FormatDateTime("dd/mm/yyyy", l.DataExercicio());
        // A part left unset counts as 0, the start of its range.
        Faixa1 = imoveis->LocalizacaoCartografica(l.FaixaInicialDistrito(), Parte(l.FaixaInicialSetor()),
                                                  Parte(l.FaixaInicialQuadra()), Parte(l.FaixaInicialLote()),
                                                  Parte(l.FaixaInicialUnidade()));
        Faixa2 = imoveis->LocalizacaoCartografica(l.FaixaFinalDistrito(), Parte(l.FaixaFinalSetor()),
                                                  Parte(l.FaixaFinalQuadra()), Parte(l.FaixaFinalLote()),
                                                  Parte(l.FaixaFinalUnidade()));
        // A first total, counted from the batch's range. The start notification replaces it with
        // the thread's own total.
        TotalImoveis = Contador(imoveis->qtdImoveisNaFaixa(
            l.FaixaInicialDistrito(), Parte(l.FaixaInicialSetor()), Parte(l.FaixaInicialQuadra()),
            Parte(l.FaixaInicialLote()), Parte(l.FaixaInicialUnidade()), l.FaixaFinalDistrito(),
            Parte(l.FaixaFinalSetor()), Parte(l.FaixaFinalQuadra()), Parte(l.FaixaFinalLote()),
            Parte(l.FaixaFinalUnidade())));
    }
    Atual = Erros = Sucesso = "0";
    // Works on a copy, so the default factory set below never ends up in the CriarThread member.
    auto criar = CriarThread;
    if (!criar)
        criar = [](bool AEmitir, int ALote, int ALancamento) -> std::shared_ptr<Zuv::Iptu::TThreadIPTU> {
            if (AEmitir)
                return Zuv::Iptu::TEmissorIPTU::Create(ALote, ALancamento);
            return Zuv::Iptu::TProcessadorIPTU::Create(ALote, ALancamento);
        };
    // The local shared pointer keeps the thread object alive until it has been started; afterwards
    // this class holds no share in it.
    auto thread = criar(FEmitir, id_lote, id_lancamento);
    // The window may be gone when the end signal comes (it closes itself after a run without errors).
    std::weak_ptr<int> vivo = FVivo;
    // The window only shows the notifications, so the thread does not wait for each one; it still starts no
    // assessment before the last one's position was shown, and the cancel button stops it after the
    // assessment in work or the next.
    thread->setNotifyProc(
        [this, vivo](TProcessadorTipoMensagem t, int atual, const std::string& msg,
                     const std::shared_ptr<Zuv::Model::TIptuLancamento>& lanc, int total) {
            if (!vivo.expired())
                Notificar(t, atual, msg, lanc, total);
        },
        Zuv::Iptu::TEntregaNotificacao::EmOrdem);
    // Both callbacks hold a raw "this", so each tests the weak pointer before using it. The
    // pointer expires when the presenter's FVivo is destroyed.
    thread->setTerminoProc([this, vivo](std::exception_ptr erro) {
        if (!vivo.expired())
            Terminou(erro);
    });
    // FProcesso is a weak pointer and does not prolong the thread's life. ClicarBotao has to lock
    // it before each use.
    FProcesso = thread;
    // Set before the start: if the end signal came during Iniciar, setting it afterwards would
    // leave the window active for good and PodeFechar would keep refusing.
    FAtivo = true;
    thread->Iniciar();
}

void TIPTUProgressoPresenter::Notificar(TProcessadorTipoMensagem ATipo, int ALancamentoAtual,
                                        const std::string& AMensagem,
                                        const std::shared_ptr<Zuv::Model::TIptuLancamento>& ALancamento,
                                        int ATotal) {
    // Each kind of message updates the log and the public fields that the window displays; no
    // widget is touched here.
    switch (ATipo) {
    case TProcessadorTipoMensagem::pmProcessamentoIniciado:
        FLog.push_back("Processamento Iniciado.");
        FLog.push_back(SLinhaIgual);
        TotalImoveis = Contador(ATotal);
        ProgressoMaximo = ATotal;
        // The button stays disabled until this message, so a click or Esc before the run has begun
        // has no effect.
        BotaoHabilitado = true;
        Botao = "Cancelar processamento";
        break;
    case TProcessadorTipoMensagem::pmProcessamentoFinalizado:
        FLog.push_back(SLinhaIgual);
        FLog.push_back("Processamento Finalizado.");
        BotaoHabilitado = true;
        Botao = "OK";
        // The run is over for the user; the thread's end signal follows.
        if (FecharAutomaticamente && FQtdErros == 0) {
            // Cleared before Fechar is called, because PodeFechar refuses to close the window
            // while the run counts as active.
            FAtivo = false;
            if (Fechar)
                Fechar();
        }
        break;
    case TProcessadorTipoMensagem::pmProcessamentoCancelado:
        FLog.push_back(SLinhaIgual);
        FLog.push_back("Processamento Cancelado.");
        BotaoHabilitado = true;
        Botao = "OK";
        break;
    case TProcessadorTipoMensagem::pmProcessandoLancamento:
        FLog.push_back(AMensagem);
        // The same position feeds the text counter and the progress bar; with 3 of 10 assessments
        // reached, the bar stands at 3 with a maximum of 10.
        Atual = Contador(ALancamentoAtual);
        ProgressoPosicao = ALancamentoAtual;
        break;
    case TProcessadorTipoMensagem::pmValidado:
        // The value is logged in the processing window alone. An unset value is written as zero,
        // while the success counter below rises in both windows.
        if (!FEmitir && ALancamento)
            FLog.push_back("IPTU: " + Platform::Rtl::FormatFloat(
                                          "#,0.00", ALancamento->IptuValor().ValueOrDefault(TDecimal())));
        ++FQtdSucesso;
        Sucesso = Contador(FQtdSucesso);
        break;
    // A parameter error counts like an assessment error, so either kind is enough to prevent the
    // automatic close.
    case TProcessadorTipoMensagem::pmErroParametro:
    case TProcessadorTipoMensagem::pmErroLancamento:
        FLog.push_back(AMensagem);
        ++FQtdErros;
        Erros = Contador(FQtdErros);
        break;
    }
}

void TIPTUProgressoPresenter::Terminou(std::exception_ptr AErro) {
    // The end signal puts the window in its closable state by itself. A run that broke off with an
    // exception may not have sent a final message, and the user must still be able to leave.
    FAtivo = false;
    FProcesso.reset();
    Botao = "OK";
    BotaoHabilitado = true;
    if (AErro) {
        // A failure from below (a lost connection, a full disk) in the clerk's words, never the driver's.
        try {
            // An exception_ptr can't be inspected directly; rethrowing it lets the handlers tell a
            // standard exception from anything else.
            std::rethrow_exception(AErro);
        } catch (const std::exception&) {
            FLog.push_back(Zuv::App::TTratamentoExcecoes::MensagemErro(AErro));
        } catch (...) {
            FLog.push_back("Erro desconhecido.");
        }
        // The failure is counted as an error too, so the counter shows that the run did not end
        // well even if no assessment failed.
        ++FQtdErros;
        Erros = Contador(FQtdErros);
    }
}

void TIPTUProgressoPresenter::ClicarBotao() {
    // The same button has two roles, chosen by FAtivo: it cancels during a run and closes after
    // it.
    if (FAtivo) {
        if (!BotaoHabilitado)
            return;
        // Disabled at once, so that a second click does not ask for the cancellation again. The
        // thread's final message or its end signal enables it later.
        BotaoHabilitado = false;
        // The lock gives null when the thread object is already gone; then there is nothing left
        // to cancel.
        if (auto thread = FProcesso.lock())
            thread->Cancelar();
        return;
    }
    if (Fechar)
        Fechar();
}

} // namespace Zuv::Ui::Iptu
