// The rules of the single IPTU assessment window.
#include "UFIPTULancamento.Presenter.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Iptu.Shell.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Iptu::TFuncoesCalculoIPTU;

// Loads one assessment row, joined with its batch and property, and turns it into header texts,
// eight formatted calculations and button flags for a window to copy into its widgets. Carregar
// has to run first: the actions take their ids and status from FLinha. Processar, Emitir and
// Cancelar test BotoesAtuais before they act and call Carregar afterwards, so the flags follow the
// stored status. Windows and prints are reached through the std::function hooks, which are tested
// before each call and may stay unset.
std::string TIPTULancamentoPresenter::Sql() {
    return "SELECT L.*, " + CaseStatusLancamento("L.STATUS") +
           " AS STATUS_DESCRICAO, I.CODIGO AS CODIGO_IMOVEL, LO.DATA_EXERCICIO FROM TB_IPTU_LANCAMENTOS L "
           "JOIN TB_IPTU_LOTES LO ON LO.ID_LOTE = L.ID_LOTE JOIN TB_IMOVEL I ON I.ID = L.ID_IMOVEL "
           "WHERE L.ID_LANCAMENTO = :ID_LANCAMENTO";
}

// "P" allows processing, issuing and cancelling; "E" allows the booklet and "Cancelar Emissão";
// "C" allows none of the four. Another status, an empty one included, allows processing and
// cancelling.
TIPTULancamentoPresenter::RBotoes TIPTULancamentoPresenter::Botoes(const std::string& AStatus) {
    RBotoes b;
    b.Processar = AStatus != "C" && AStatus != "E";
    b.Emitir = AStatus == "P";
    b.ImprimirCarne = AStatus == "E";
    b.Cancelar = AStatus != "C";
    b.CaptionCancelar = AStatus == "E" ? "Cancelar Emissão" : "Cancelar";
    return b;
}

bool TIPTULancamentoPresenter::Carregar() {
    const auto linhas = Linhas(*ConexaoPrincipal(), Sql(), {{"ID_LANCAMENTO", TValue(id_lancamento)}});
    // The joins are inner ones, so a missing batch or property row also gives an empty result and
    // ends here.
    if (linhas.empty()) {
        TDialogUtils::ShowMessage("O lançamento " + std::to_string(id_lancamento) + " não existe mais!",
                                  TMsgDlgType::mtWarning);
        FLinha = {};
        BotoesAtuais = {};
        BotoesAtuais.Cancelar = false;
        Calculos.clear();
        if (Fechar)
            Fechar();
        return false;
    }
    FLinha = linhas.front();
    Status = FLinha.Texto("STATUS_DESCRICAO");
    CodLancamento = Contador(FLinha.Inteiro("ID_LANCAMENTO"));
    CodImovel = Contador(FLinha.Inteiro("CODIGO_IMOVEL"));
    BotoesAtuais = Botoes(FLinha.Texto("STATUS"));
    Calculos.clear();
    // The window pairs these entries with its tabs by position, so both lists must keep the same
    // order.
    for (const char* aba : {"IPTU", "VVI", "VVT", "VVE", "TCL", "TCC", "TIP", "TLP"}) {
        const std::string x = aba;
        // The column names are built from the tab name: "TCL" reads TCL_VALOR, TCL_FORMULA and
        // TCL_VARIAVEIS, which L.* supplies. A null value is formatted as zero.
        const auto& valor = FLinha[x + "_VALOR"];
        Calculos.push_back(
            {x, Platform::Rtl::FormatFloat("#,0.00", valor.IsNull() ? TDecimal() : valor.AsDecimal()),
             FLinha.Texto(x + "_FORMULA"), FLinha.Texto(x + "_VARIAVEIS")});
    }
    return true;
}

bool TIPTULancamentoPresenter::ExercicioAberto() {
    return ExercicioAbertoOuAvisar(FLinha["DATA_EXERCICIO"].AsDateTime());
}

void TIPTULancamentoPresenter::Processar() {
    if (!BotoesAtuais.Processar)
        return;
    // The result is not used, so a refusal can stop the run only by throwing.
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LANC_PROC");
    if (!ExercicioAberto())
        return;
    if (AbrirProgresso)
        AbrirProgresso(FLinha.Inteiro("ID_LOTE"), FLinha.Inteiro("ID_LANCAMENTO"), false);
    // The progress window is modal, so this reads the row as the run left it.
    Carregar();
}

void TIPTULancamentoPresenter::Emitir() {
    if (!BotoesAtuais.Emitir)
        return;
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LANC_EMI");
    if (!ExercicioAberto())
        return;
    if (AbrirProgresso)
        AbrirProgresso(FLinha.Inteiro("ID_LOTE"), FLinha.Inteiro("ID_LANCAMENTO"), true);
    Carregar();
}

void TIPTULancamentoPresenter::Carne() {
    if (BotoesAtuais.ImprimirCarne && ImprimirCarne)
        ImprimirCarne(FLinha.Inteiro("ID_LOTE"), FLinha.Inteiro("ID_LANCAMENTO"));
}

void TIPTULancamentoPresenter::Cancelar() {
    if (!BotoesAtuais.Cancelar)
        return;
    const std::string status = FLinha.Texto("STATUS");
    // An issued assessment has its issue cancelled and others are cancelled themselves, matching
    // the two captions set in Botoes.
    if (status == "E")
        TFuncoesCalculoIPTU::CancelarEmissao(FLinha.Inteiro("ID_LOTE"), FLinha.Inteiro("ID_LANCAMENTO"));
    else if (status != "C")
        TFuncoesCalculoIPTU::CancelarLancamento(FLinha.Inteiro("ID_LOTE"), FLinha.Inteiro("ID_LANCAMENTO"));
    Carregar();
}

void TIPTULancamentoPresenter::VisualizarImovel() {
    const int idImovel = FLinha.Inteiro("ID_IMOVEL");
    if (idImovel == 0)
        return;
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel> dao(true, ConexaoPrincipal());
    auto imovel = dao.Find(TValue(idImovel));
    if (!imovel) {
        TDialogUtils::ShowMessage("O imóvel deste lançamento não existe mais!", TMsgDlgType::mtWarning);
        return;
    }
    // The callback holds this, so the presenter must still exist when the property window closes.
    Servico<Zuv::Model::IImovelService>()->EditarImovel(
        imovel, [this] { Carregar(); }, true, true);
}

void TIPTULancamentoPresenter::BCI() {
    if (ImprimirBCI && FLinha.Inteiro("ID_IMOVEL") > 0)
        ImprimirBCI(FLinha.Inteiro("ID_IMOVEL"));
}

void TIPTULancamentoPresenter::ExtratoIPTU() {
    if (FLinha.Inteiro("ID_IMOVEL") > 0)
        Servico<Zuv::Model::IDamService>()->MostrarDAMsIPTU("ID_IMOVEL", FLinha.Inteiro("ID_IMOVEL"));
}

void TIPTULancamentoPresenter::MemoriaCalculo() {
    if (ImprimirMemoria && FLinha.Inteiro("ID_LANCAMENTO") > 0)
        ImprimirMemoria(FLinha.Inteiro("ID_LANCAMENTO"));
}

} // namespace Zuv::Ui::Iptu
