// The rules of the service invoice list.
#include "UFNotasFiscais.Presenter.h"
#include "UFListaBase.Presenter.h"
#include "DataService.Interfaces.h"
#include "DataService.NotaFiscal.h"
#include "Entidades.Zuv.h"
#include <optional>
#include "Platform.Db.Connection.h"
#include "Vantrel.Exceptions.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Nfse {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

namespace {

// Resolved at each use, so the presenter holds no service between calls.
template <class I> std::shared_ptr<I> ServicoNotas() {
    return Platform::Di::GlobalContainer().Resolve<I>();
}

std::shared_ptr<Platform::Db::IDBConnection> ConexaoNotas() {
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

// The "#,0" mask groups the thousands and still prints 0 for an empty count, so a counter never
// ends at the equals sign.
std::string Contagem(const char* ATexto, int AQtd) {
    return std::string(ATexto) + Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(AQtd));
}

} // namespace

// Both objects are borrowed and must outlive the presenter, whose destructor still uses them.
// Nothing is registered or read until Abrir.
TNotasFiscaisPresenter::TNotasFiscaisPresenter(IGridView& AGrid, IGridManager& AManager)
    : FGrid(AGrid), FManager(AManager) {}

// The registered callback captures this, so it has to be withdrawn before the presenter goes. The
// test covers a presenter on which Abrir never ran.
TNotasFiscaisPresenter::~TNotasFiscaisPresenter() {
    if (FManager.IsRegistered(FGrid))
        FManager.UnRegisterView(FGrid);
}

// The statement ends at the joins, with no WHERE or ORDER BY: the period and the order are given
// to the grid manager, and Recarregar asks it for the final text.
std::string TNotasFiscaisPresenter::SqlNotas() {
    std::string receitas;
    // Five prefixes by five suffixes give 25 columns, from N.ISS_ID to N.REC1_VALOR. Each one ends
    // with a comma and a space, so N.STATUS can follow directly.
    for (const char* r : {"ISS_", "TAXA_", "INSS_", "IR_", "REC1_"})
        for (const char* c : {"ID", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            receitas += std::string("N.") + r + c + ", ";
    // The order of the CASE matters: a transmitted invoice still has STATUS 'E', so its test must
    // come before the plain 'E' or it would never be reached. A null NFSE_API_ADN_STATUS fails the
    // comparison and falls through to EMITIDA. The LEFT JOINs keep an invoice listed even when its
    // service, provider or taker is not found; those columns are then null.
    return "SELECT CASE WHEN N.STATUS = 'E' AND N.NFSE_API_ADN_STATUS = 'shared' THEN 'TRANSMITIDA' "
           "WHEN N.STATUS = 'C' THEN 'CANCELADA' WHEN N.STATUS = 'L' THEN 'LANÇADA' WHEN N.STATUS = 'E' THEN "
           "'EMITIDA' END AS STATUS_DESCRICAO, N.ID_NOTA_FISCAL, N.NOTA_SERIE, N.CODIGO_AUTOMATICO, "
           "N.DATA_LANCAMENTO, N.DATA_VENCIMENTO, N.ID_PRESTADOR, N.ID_SERVICO, N.ID_TOMADOR, N.QTD_EMITIDA, "
           "N.TIPO_RECIBO, N.VALOR_TOTAL, N.ALIQUOTA_BASE_CALCULO, N.VALOR_BASE_CALCULO, " +
           receitas +
           "N.STATUS, N.CANCELAMENTO_DATA, N.CANCELAMENTO_MOTIVO, N.INSS_COMPLEMENTO, N.NFSE_API_ID, "
           "N.NFSE_API_EXTERNAL_ID, N.NFSE_API_STATUS, N.NFSE_API_ADN_STATUS, N.NFSE_API_CHAVE_ACESSO, "
           "S.DESCRICAO AS SERVICO, P.TIPO AS PRESTADOR_TIPO, " +
           Zuv::Ui::SqlCpfCnpjFormatado("P.TIPO", "P.CPF_CNPJ") +
           " AS PRESTADOR_CPF_CNPJ, P.NOME AS PRESTADOR_NOME, " + "T.TIPO AS TOMADOR_TIPO, " +
           Zuv::Ui::SqlCpfCnpjFormatado("T.TIPO", "T.CPF_CNPJ") +
           " AS TOMADOR_CPF_CNPJ, T.NOME AS TOMADOR_NOME, T.ORGAO_PUBLICO AS TOMADOR_ORGAO_PUBLICO "
           "FROM TB_NOTA_FISCAL N "
           "LEFT JOIN TB_SERVICO S ON S.ID_SERVICO = N.ID_SERVICO "
           "LEFT JOIN TB_CONTRIBUINTE P ON P.ID_CONTRIBUINTE = N.ID_PRESTADOR "
           "LEFT JOIN TB_TOMADOR T ON T.ID_TOMADOR = N.ID_TOMADOR";
}

// Goes by the STATUS letter, not by the description, so a transmitted invoice, still 'E', looks
// like an issued one. Any other letter gets no style.
std::string TNotasFiscaisPresenter::Estilo(const std::string& AStatus) {
    if (AStatus == "E")
        return "stDocumentoEmitido";
    if (AStatus == "L")
        return "stDocumentoLancado";
    if (AStatus == "C")
        return "stDocumentoCancelado";
    return {};
}

// Each item is a caption, a column, the kind of filter and, for a list, its choices. The column
// names must match those SqlNotas selects. The list is built at the first call and shared
// afterwards.
const std::vector<TNotasFiscaisPresenter::RItemFiltro>& TNotasFiscaisPresenter::ItensFiltroSimples() {
    // The list shows the invoice's service as its activity: its code and description filter those columns.
    static const std::vector<RItemFiltro> itens = {
        {"Situação", "STATUS_DESCRICAO", "lista", {"EMITIDA", "LANÇADA", "CANCELADA"}},
        {"Código", "CODIGO_AUTOMATICO", "inteiro", {}},
        {"Data de Emissão", "DATA_LANCAMENTO", "data", {}},
        {"Data de Vencimento", "DATA_VENCIMENTO", "data", {}},
        {"Nome do Prestador", "PRESTADOR_NOME", "contem", {}},
        {"Código da Atividade", "ID_SERVICO", "inteiro", {}},
        {"Descrição da Atividade", "SERVICO", "contem", {}},
        {"Nome do Tomador", "TOMADOR_NOME", "contem", {}},
    };
    return itens;
}

// The query text and the registration come first, then the order and the filter, and the list is
// read once at the end with all of them in place.
void TNotasFiscaisPresenter::Abrir() {
    FGrid.SetQueryText(SqlNotas());
    FManager.RegisterView(FGrid, [this] { Recarregar(); });
    // Newest first; the code settles the order of invoices with the same date.
    FManager.AddOrder(FGrid, {{"DATA_LANCAMENTO", Zuv::Ui::TOrderDirection::odDescending},
                              {"CODIGO_AUTOMATICO", Zuv::Ui::TOrderDirection::odDescending}});
    // The current month: its first day by the workstation's clock, its last by the database server's date.
    const Platform::Rtl::TDateTime hoje = Platform::Rtl::Today();
    // RDB$DATABASE is Firebird's one-row system table, so the query gives exactly one date.
    auto query = ConexaoNotas()->CreateQuery();
    query->SetSQLText("SELECT CURRENT_DATE FROM RDB$DATABASE");
    query->Open();
    const Platform::Rtl::TDateTime servidor = query->Fields()[0].AsDateTime();
    query->Close();
    using namespace Platform::Rtl;
    // Day 1 and the month's real length: in February 2024 the filter runs from 01/02/2024 to
    // 29/02/2024.
    const TDateTime inicio = EncodeDate(YearOf(hoje), MonthOf(hoje), 1);
    const TDateTime fim =
        EncodeDate(YearOf(servidor), MonthOf(servidor), DaysInMonth(YearOf(servidor), MonthOf(servidor)));
    FManager.AddFilter(
        FGrid, {Zuv::Ui::RFiltroInfo("DATA_LANCAMENTO", std::vector<TValue>{TValue(inicio), TValue(fim)},
                                     Zuv::Ui::TOperadorCondicional::toEntre)});
    Recarregar();
}

void TNotasFiscaisPresenter::Recarregar() {
    // The reload commits nothing of its own: each statement reads what other stations and threads have
    // committed (the connections' transactions are read committed, and a statement outside one commits at
    // once), and a transaction open on the shared connection is its caller's, who commits or rolls it back as
    // one.
    const auto sql = FManager.getSQL(FGrid);
    // The grid and the three counters share one statement and its parameters, so the counts follow
    // the user's filters and not the whole table.
    FGrid.Open(sql);
    auto notas = ServicoNotas<Zuv::Model::INotaFiscalService>();
    Zuv::Model::TParametrosSql valores(sql.Params.begin(), sql.Params.end());
    FContadores = {Contagem("Notas Emitidas = ", notas->getQtdNotasEmitidas(sql.Text, valores)),
                   Contagem("Notas Lançadas = ", notas->getQtdNotasLancadas(sql.Text, valores)),
                   Contagem("Notas Canceladas = ", notas->getQtdNotasCanceladas(sql.Text, valores))};
    // -1 means no invoice is waiting to be selected. The actions store an id before they reload;
    // it is sought only after Open, when the new rows exist, and then cleared, so a later reload
    // does not jump back to it.
    if (FIdDocumento != -1) {
        FGrid.Locate("ID_NOTA_FISCAL", TValue(FIdDocumento));
        FIdDocumento = -1;
    }
    // Told last, when the rows, the counters and the selected row are already the new ones. The
    // hook may be unset.
    if (AoRecarregar)
        AoRecarregar();
}

bool TNotasFiscaisPresenter::TemLinha() const {
    return FGrid.Active() && FGrid.RecordCount() > 0;
}

// A null status becomes "", which equals none of the letters; the callers then treat the invoice
// as not cancelled.
std::string TNotasFiscaisPresenter::StatusAtual() const {
    const TValue v = FGrid.FieldValue("STATUS");
    return v.IsNull() ? std::string() : v.AsString();
}

// Without a row the defaults of RBotoesNotas stand. Status 'E' with a null or different ADN status
// allows Transmitir, while 'E' with "shared" does not. Status 'C' turns Emitir off and changes the
// cancel button's caption, but leaves that button on because it also undoes the cancellation.
RBotoesNotas TNotasFiscaisPresenter::Botoes() const {
    RBotoesNotas b;
    if (!TemLinha())
        return b;
    const std::string status = StatusAtual();
    const TValue adn = FGrid.FieldValue("NFSE_API_ADN_STATUS");
    b.Duplicar = b.Editar = b.Cancelar = true;
    b.Emitir = status != "C";
    b.TextoCancelar = status == "C" ? "Desfazer Cancelamento" : "&Cancelar Nota";
    b.Transmitir = status == "E" && (adn.IsNull() || adn.AsString() != "shared");
    return b;
}

RMenuNotas TNotasFiscaisPresenter::Menu() const {
    RMenuNotas m;
    if (!TemLinha())
        return m;
    // Stricter than the buttons: a cancelled invoice can only be duplicated from the menu.
    const bool ativa = StatusAtual() != "C";
    m.Duplicar = true;
    m.Editar = m.Cancelar = m.Emitir = ativa;
    return m;
}

// The selected row's id, confirmed in the database, or 0 when there is nothing to act on. Callers
// must stop at 0, because by then the user may have been told and the list read again.
int TNotasFiscaisPresenter::IdAtualExistente() {
    if (!TemLinha())
        return 0;
    const int id = FGrid.FieldValue("ID_NOTA_FISCAL").AsInteger();
    auto query = ConexaoNotas()->CreateQuery();
    query->SetSQLText("SELECT COUNT(*) FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID");
    query->ParamByName("ID").SetValue(TValue(id));
    query->Open();
    const bool existe = query->Fields()[0].AsInt64() > 0;
    query->Close();
    if (existe)
        return id;
    // Deleted at another station since the last reload: the list is read again instead of acting on nothing.
    TDialogUtils::ShowMessage("A nota fiscal selecionada não existe mais. A lista será atualizada.",
                              TMsgDlgType::mtInformation);
    Recarregar();
    return 0;
}

bool TNotasFiscaisPresenter::ReceitaIssExiste() {
    const auto parametro = ServicoNotas<Zuv::Model::IParametroService>()->getParametroFromDB();
    // Stays empty when there is no parameter record or its ISS revenue is not filled in; the
    // service is asked all the same and decides.
    std::optional<int> iss;
    if (parametro && parametro->IdReceitaIss().HasValue())
        iss = parametro->IdReceitaIss().Value();
    // The revenue service shows its own message when the revenue is missing.
    return ServicoNotas<Zuv::Model::IReceitaService>()->ExisteReceita(iss, "ISSQN");
}

void TNotasFiscaisPresenter::AbrirNova(int AIdParaDuplicar) {
    RPedidoCadastroNota pedido;
    pedido.Modo = TModoCadastroNota::Insercao;
    pedido.Titulo = "Cadastro de Nota Fiscal Avulsa";
    pedido.IdNotaParaDuplicar = AIdParaDuplicar;
    // Runs when the form closes, so the presenter must still exist then. A saved id is stored
    // first, goes through the issue dialog and is selected by the reload. If a duplication was
    // given up, the source invoice is selected again; a blank form given up leaves no selection
    // pending.
    pedido.AoFechar = [this, AIdParaDuplicar](int AIdSalva) {
        if (AIdSalva > 0) {
            FIdDocumento = AIdSalva;
            ServicoNotas<Zuv::Model::INotaFiscalService>()->DialogoEmissao(AIdSalva, true);
        } else if (AIdParaDuplicar > 0) {
            FIdDocumento = AIdParaDuplicar;
        }
        Recarregar();
    };
    if (AbrirCadastro)
        AbrirCadastro(pedido);
}

void TNotasFiscaisPresenter::Nova() {
    // No result is read, so a refused permission can stop the action only by throwing. The other
    // actions rely on the same.
    Zuv::Dam::VerificarPermissao("LAN_NF_INS");
    if (ReceitaIssExiste())
        AbrirNova(0);
}

void TNotasFiscaisPresenter::Duplicar() {
    if (!TemLinha())
        return;
    Zuv::Dam::VerificarPermissao("LAN_NF_DUP");
    if (!ReceitaIssExiste())
        return;
    // The existence check comes last, close to the use of the id; 0 ends the action here.
    if (const int id = IdAtualExistente())
        AbrirNova(id);
}

void TNotasFiscaisPresenter::Editar() {
    if (!TemLinha())
        return;
    Zuv::Dam::VerificarPermissao("LAN_NF_EDI");
    const int id = IdAtualExistente();
    if (!id)
        return;
    // The status is read again from the database rather than from the grid, since another station
    // may have issued or cancelled the invoice since the last reload, and it decides whether the
    // form may edit.
    auto query = ConexaoNotas()->CreateQuery();
    query->SetSQLText("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID");
    query->ParamByName("ID").SetValue(TValue(id));
    query->Open();
    const std::string status = query->Fields()[0].AsString();
    query->Close();
    FIdDocumento = id;
    RPedidoCadastroNota pedido;
    pedido.IdNota = id;
    // Only 'L' opens for editing. Everything else opens read-only, and any status other than 'C'
    // is titled as already issued.
    if (status == "L") {
        pedido.Modo = TModoCadastroNota::Edicao;
        pedido.Titulo = "Edição de Nota Fiscal";
    } else {
        pedido.Modo = TModoCadastroNota::Visualizacao;
        pedido.Titulo = status == "C" ? "Visualização de Nota Fiscal   [NOTA CANCELADA]"
                                      : "Visualização de Nota Fiscal   [NOTA JÁ EMITIDA]";
    }
    // The id given by the form is ignored: FIdDocumento already holds this invoice, so the reload
    // returns to it.
    pedido.AoFechar = [this](int) { Recarregar(); };
    if (AbrirCadastro)
        AbrirCadastro(pedido);
}

// The common start of the actions on a selected invoice: a row, the permission, then the invoice
// still existing. An empty list leaves before the permission is asked.
int TNotasFiscaisPresenter::IdParaAcao(const char* AChave) {
    if (!TemLinha())
        return 0;
    Zuv::Dam::VerificarPermissao(AChave);
    const int id = IdAtualExistente();
    // Stored only for an invoice that exists, so no reload looks for a deleted one.
    if (id)
        FIdDocumento = id;
    return id;
}

void TNotasFiscaisPresenter::CancelarOuDesfazer() {
    if (!TemLinha())
        return;
    // The grid's status picks the direction. Cancelling and undoing ask for the same permission
    // key.
    if (StatusAtual() != "C") {
        Cancelar();
        return;
    }
    const int id = IdParaAcao("LAN_NF_CAN");
    if (!id)
        return;
    // The list is read again before the message, so the new status is already behind it. When the
    // service answers false nothing is reloaded, and the stored id waits for the next reload.
    if (ServicoNotas<Zuv::Model::INotaFiscalService>()->DesfazerCancelamentoNota(id)) {
        Recarregar();
        TDialogUtils::ShowMessage("Cancelamento da Nota Fiscal desfeito!", TMsgDlgType::mtInformation);
    }
}

void TNotasFiscaisPresenter::Cancelar() {
    const int id = IdParaAcao("LAN_NF_CAN");
    if (!id)
        return;
    if (ServicoNotas<Zuv::Model::INotaFiscalService>()->CancelarNota(id)) {
        Recarregar();
        TDialogUtils::ShowMessage("Nota Fiscal Cancelada!", TMsgDlgType::mtInformation);
    }
}

void TNotasFiscaisPresenter::Emitir(bool ARecarregar) {
    const int id = IdParaAcao("LAN_NF_EMI");
    if (!id)
        return;
    // With ARecarregar false the list stays as it was, but FIdDocumento is kept, so the caller's
    // own later reload selects this invoice.
    ServicoNotas<Zuv::Model::INotaFiscalService>()->DialogoEmissao(id, true);
    if (ARecarregar)
        Recarregar();
}

void TNotasFiscaisPresenter::Transmitir() {
    // Transmitting asks for the same permission as issuing. The reload follows without looking at
    // any result, so the list shows whatever status the service left.
    const int id = IdParaAcao("LAN_NF_EMI");
    if (!id)
        return;
    ServicoNotas<Zuv::Model::INotaFiscalService>()->AdnTransmitirNota(id, true);
    Recarregar();
}

void TNotasFiscaisPresenter::ExportarLista() {
    const auto parametro = ServicoNotas<Zuv::Model::IParametroService>()->getParametroFromDB();
    // Without a parameter record the title is just "NOTAS FISCAIS - ". With no Exportar hook set,
    // nothing is exported.
    if (Exportar)
        Exportar("NOTAS FISCAIS - " + (parametro ? parametro->Nome() : std::string()));
}

} // namespace Zuv::Ui::Nfse
