// The launchers of the IPTU batch listings, the calculation record, the exercise's parameters and the
// preview.
#include "reports/documents/UFuncoesImovel.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "UDialogUtils.h"
#include "uGlobalConfig.h"
#include "Zuv.Reports.Launch.h"

namespace Zuv::Reports {

using Platform::Rtl::TValue;

namespace {

// Launches one batch listing: the callers differ only in template and permission key, so the
// argument name "id_lote" and the logo setting are fixed here for the five of them.
void ListagemLote(const char* ARelatorio, const char* AChave, int id_lote) {
    TReportLaunch(ARelatorio)
        .Permissao(AChave)
        .Argumento("id_lote", TValue(id_lote))
        .Logomarcas(2)
        .Executar();
}

// Counts the batch's assessments in one status. A count without grouping returns one row even when
// nothing matches, so reading the first field after Open gives 0 for an empty batch.
int QtdLancamentosPorStatus(int id_lote, const char* AStatus) {
    auto q = Zuv::App::GlobalDBConnection()->CreateQuery();
    q->SetSQLText("select count(*) from tb_iptu_lancamentos where id_lote = :id_lote and status = :status");
    q->ParamByName("id_lote").SetValue(TValue(id_lote));
    q->ParamByName("status").SetValue(TValue(std::string(AStatus)));
    q->Open();
    const int n = q->Fields()[0].AsInteger();
    q->Close();
    return n;
}

} // namespace

void TFuncoesImovel::ImprimirProtocoloEntrega(int id_lote) {
    ListagemLote("frxProtocoloEntrega", "LAN_IPTU_LOTE_IMP_PROT", id_lote);
}

void TFuncoesImovel::ImprimirCadastroImobiliario(int id_lote) {
    ListagemLote("frxCadastroImobiliario", "LAN_IPTU_LOTE_IMP_IMOB", id_lote);
}

void TFuncoesImovel::ImprimirRelatorioProprietario(int id_lote) {
    ListagemLote("frxProprietario", "LAN_IPTU_LOTE_IMP_PROP", id_lote);
}

void TFuncoesImovel::ImprimirImoveisIsentos(int id_lote) {
    // The key comes before the count: a refused user learns nothing of the batch.
    Zuv::App::GlobalAccessControl()->VerificarPermissao("LAN_IPTU_LOTE_IMP_IMOB");
    // Status "Z" is the one the calculation record labels ISENTO. With no such assessment the user
    // gets the warning and the listing is not launched.
    if (QtdLancamentosPorStatus(id_lote, "Z") == 0) {
        Zuv::App::TDialogUtils::ShowMessage("O Lote " + std::to_string(id_lote) +
                                                " não possui lançamentos isentos!",
                                            Vantrel::Core::TMsgDlgType::mtWarning);
        return;
    }
    // Same key as ImprimirCadastroImobiliario, so one grant covers both listings.
    ListagemLote("frxImoveisIsentos", "LAN_IPTU_LOTE_IMP_IMOB", id_lote);
}

void TFuncoesImovel::ImprimirRelatorioBaixas(int id_lote) {
    ListagemLote("frxRolBaixa", "LAN_IPTU_LOTE_IMP_BAIX", id_lote);
}

void TFuncoesImovel::ImprimirMemoriaCalculoIPTU(int id_lancamento) {
    TReportLaunch("frxMemoriaCalculo")
        .Permissao("LAN_IPTU_LANC_IMP_MEMO")
        .Argumento("id_lancamento", TValue(id_lancamento))
        .Logomarcas(2)
        .Executar();
}

void TFuncoesImovel::ImprimirParametrosIPTU(Platform::Rtl::TDateTime data) {
    // DatePart drops the time of day, because the statements of this report compare their date
    // columns with the argument by equality.
    TReportLaunch("frxParametrosIPTU")
        .Permissao("PAR_IPTU_IMP")
        .Argumento("data", TValue(data.DatePart()))
        .Logomarcas(2)
        .Executar();
}

void TFuncoesImovel::ImprimirRelatorioPrevio(Platform::Rtl::TDateTime data) {
    // The one day goes out twice: as the argument bound in the preview's statements, and as the
    // report variable that its title prints as "[data|yyyy]".
    const TValue dia(data.DatePart());
    TReportLaunch("frxPrevio")
        .Permissao("LAN_IPTU_IMP_PREV")
        .Argumento("data", dia)
        .Variavel("data", dia)
        .Logomarcas(2)
        .Executar();
}

} // namespace Zuv::Reports
