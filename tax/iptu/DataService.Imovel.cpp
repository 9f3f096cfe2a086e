// The property data service over versioned TB_IMOVEL rows, on the program's own SQL with every value bound.
#include "DataService.Imovel.h"
#include <algorithm>
#include "Common.ValidationUtils.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Utils.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Iptu.Sql.h"

namespace Zuv::Iptu {

using namespace Zuv::Model;
using Platform::Orm::Linq;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TValue;
using Vantrel::Core::EBusinessException;

// Sequentials count up within one CODIGO, so for a code with rows 1, 2 and 3 only row 3 passes.
// The outer query must name TB_IMOVEL as I. COMANDO is left out on purpose of the subquery: with a
// COMANDO <> 'C' test in there, a property cancelled in row 3 would fall back to row 2 and seem in
// force. Users of this condition add that test beside it, on I.
const char* const TImovelService::SqlVersaoAtual =
    "I.SEQUENCIAL = (SELECT MAX(V.SEQUENCIAL) FROM TB_IMOVEL V WHERE V.CODIGO = I.CODIGO)";
const char* const TImovelService::SqlLocalizacaoImovel =
    "(SELECT LC.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, "
    "I.INSCRICAO_QUADRA, I.INSCRICAO_LOTE, I.INSCRICAO_UNIDADE) LC)";
// The lower end of a range, computed by the same database procedure as the row's location so that
// both sides of the comparison have the same form. A statement that uses it must bind all five
// names ending in 1, and those ending in 2 for the upper end below.
const char* const TImovelService::SqlLocalizacaoFaixa1 =
    "(SELECT F1.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(:DISTRITO1, :SETOR1, :QUADRA1, :LOTE1, :UNIDADE1) "
    "F1)";
const char* const TImovelService::SqlLocalizacaoFaixa2 =
    "(SELECT F2.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(:DISTRITO2, :SETOR2, :QUADRA2, :LOTE2, :UNIDADE2) "
    "F2)";

namespace {

// The value of TB_DAM.ID_TIPO_DAM that ExisteIPTULancado looks for.
constexpr int IdTipoDamIptu = 3;

// Only the type "F" is formatted as a CPF; every other value, an empty one included, takes the
// CNPJ branch.
std::string CpfCnpjFormatado(const TContribuinte& AContribuinte) {
    if (AContribuinte.Tipo() == "F")
        return "(CPF: " + Zof::TDocumentsUtils::FormatCpf(AContribuinte.CpfCnpj()) + ")";
    return "(CNPJ: " + Zof::TDocumentsUtils::FormatCnpj(AContribuinte.CpfCnpj()) + ")";
}

} // namespace

TImovelService::~TImovelService() = default;

// Looks up one version by its row id, not by the property's CODIGO, which several rows share. The
// result is never null, so callers use it without a check of their own.
std::shared_ptr<TImovel> TImovelService::FindImovel(int AIdImovel) {
    auto imovel = Find<TImovel>(TValue(AIdImovel));
    if (!imovel)
        throw EBusinessException("O imóvel " + std::to_string(AIdImovel) + " não está cadastrado.");
    return imovel;
}

// ---- the register window ----

void TImovelService::EditarImovel(int id_imovel, const TProc& Callback) {
    EditarImovel(id_imovel, Callback, false);
}

// The overloads that take an id load the property first and then join the ones that take an
// object; whatever a shorter overload does not receive, ManterSequencial or Modal, is passed on as
// false.
void TImovelService::EditarImovel(int id_imovel, const TProc& Callback, bool ManterSequencial) {
    EditarImovel(FindImovel(id_imovel), Callback, ManterSequencial, false);
}

void TImovelService::EditarImovel(const std::shared_ptr<TImovel>& imovel, const TProc& Callback) {
    EditarImovel(imovel, Callback, false, false);
}

void TImovelService::EditarImovel(const std::shared_ptr<TImovel>& imovel, const TProc& Callback,
                                  bool ManterSequencial) {
    EditarImovel(imovel, Callback, ManterSequencial, false);
}

// Every other overload ends here. The object passed in only supplies its id; what the window shows
// and edits is the row read again below.
void TImovelService::EditarImovel(const std::shared_ptr<TImovel>& imovel, const TProc& Callback,
                                  bool ManterSequencial, bool Modal) {
    TIptuShell::VerificarPermissao("LAN_IMO_EDI");
    if (!imovel)
        throw EBusinessException("Nenhum imóvel foi informado.");
    // The window works on a manager of its own, with the property read there: its values as read go into the
    // condition of the update, so a save over a row another station changed since it was opened is refused.
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true);
    // This read can come back empty even though the caller holds an object, since the row may have
    // been deleted after that object was loaded.
    const auto lido = dao->Manager().Find<TImovel>(TValue(imovel->Id()));
    if (!lido)
        throw EBusinessException(
            "O imóvel não foi encontrado: ele pode ter sido excluído por outro usuário.");
    RFormCadastroPedido pedido;
    pedido.Modal = Modal;
    // Taken from the row just read, so a cancellation saved after the caller loaded its object
    // still opens the window for viewing only.
    const bool cancelado = lido->Comando() == "C";
    if (cancelado) {
        pedido.Titulo = "Visualização de Imóvel   [IMÓVEL CANCELADO]";
        pedido.Modo = {"modoVisualizacao", "pnlCadastro"};
    } else {
        pedido.Titulo = "Cadastro de Imóvel";
        pedido.Modo = {"modoEdicao",         "pnlBotoes",          "pnlCadastro",       "btnNovoVisible",
                       "btnNovoEnabled",     "btnEditarVisible",   "btnEditarEnabled",  "btnCancelarVisible",
                       "btnCancelarEnabled", "btnDeletarVisible",  "btnDeletarEnabled", "btnSalvarVisible",
                       "btnSalvarEnabled",   "btnImprimirVisible", "btnImprimirEnabled"};
    }
    // The command handed to the window is normalised to two values: "C" for a cancelled property
    // and "A" for any other command found in the row.
    pedido.Campos["Comando"] = TValue(std::string(cancelado ? "C" : "A"));
    pedido.Campos["ManterSequencial"] = TValue(ManterSequencial);
    const TObjectRef entity = TObjectRef::Of(lido);
    pedido.DAO = dao;
    pedido.Entity = entity;
    // The captured shared pointers keep the manager and the entity alive as long as the window
    // holds this handler. The entity may already have left the manager by then, hence the test
    // before Evict. Callback comes last, after the entity is released, and may be empty.
    pedido.AoFechar = [dao, entity, Callback] {
        if (dao->Manager().IsAttached(entity))
            dao->Evict(entity);
        if (Callback)
            Callback();
    };
    TIptuShell::AbrirFormCadastro(SFormCadastroImovel, pedido);
}

// ---- codes, items and sequentials ----

std::string TImovelService::GetIdItem(const std::string& fator, int cod_item) {
    // Read on the first call and kept for the life of this service, so items added later are not
    // seen by it. The list is built in a local and moved in only when complete: if the read
    // throws, the field stays null and the next call tries again. An empty table still counts as
    // read.
    if (!FListaFatorItem) {
        auto lista = std::make_unique<std::vector<TFatorItemLinha>>();
        for (const auto& o : CreateCriteria(typeid(TFatorItem)).AddOrder("IdItem").ListObjects()) {
            auto item = o.As<TFatorItem>();
            lista->push_back({item->IdItem(), item->CodItem(), item->Fator()});
        }
        FListaFatorItem = std::move(lista);
    }
    // The list is ordered by IdItem, so if two items share factor and code, the one with the
    // lowest id is returned.
    for (const auto& item : *FListaFatorItem)
        if (item.Fator == fator && item.CodItem == cod_item)
            return std::to_string(item.IdItem);
    return "0";
}

int TImovelService::getProxCodigoImovel() {
    return getProxCodigoImovel(false);
}

int TImovelService::getProxCodigoImovel(bool AIncValue) {
    // Without the increment the call gives the sequence's current value, so one is added. With the
    // sequence at 120, a preview returns 121 and leaves it at 120, and taking a code moves it to
    // 121 and returns 121. Two previews in a row give the same number, so a preview reserves
    // nothing.
    const int valor = Vantrel::Persistence::TPersistenceUtils::SequenceValue(
        Connection(), "SEQ_TB_IMOVEL_CODIGO", AIncValue);
    return AIncValue ? valor : valor + 1;
}

int TImovelService::getSequencialAtual(int ACodigoImovel) {
    return Sql::Inteiro(*Connection(), "SELECT MAX(SEQUENCIAL) FROM TB_IMOVEL WHERE CODIGO = :CODIGO",
                        {{"CODIGO", TValue(ACodigoImovel)}});
}

int TImovelService::getProxSequencial(int ACodigoImovel) {
    // For a code with versions 1 to 3 this gives 4, and for a code without rows 1. The number is
    // computed, not reserved: it stays free until a row with it is saved.
    return getSequencialAtual(ACodigoImovel) + 1;
}

// ---- new versions ----

void TImovelService::AlterarProprietario(int AIdItbi, int AIdImovel, int ANovoProprietarioId) {
    TrocarProprietario(AIdItbi, AIdImovel, ANovoProprietarioId, "ITBI emitido.");
}

void TImovelService::RestaurarProprietario(int AIdItbi, int AIdImovel, int AProprietarioId) {
    TrocarProprietario(AIdItbi, AIdImovel, AProprietarioId, "ITBI cancelado.");
}

// The owner's change never updates the existing row. The loaded object is detached, given a new id
// and sequential and saved as a further version, so the fields not set here carry over from the
// row AIdImovel names.
void TImovelService::TrocarProprietario(int AIdItbi, int AIdImovel, int AProprietarioId,
                                        const std::string& AHistorico) {
    auto imovel = FindImovel(AIdImovel);
    auto proprietario = Find<TContribuinte>(TValue(AProprietarioId));
    if (!proprietario)
        throw EBusinessException("O contribuinte " + std::to_string(AProprietarioId) +
                                 " não está cadastrado.");
    // Loaded before the row leaves the manager, so that the new version can still read them.
    auto logradouro = proprietario->Logradouro();
    auto bairro = proprietario->Bairro();
    // Detached before any setter runs, so that the changes below become a new row and are not
    // tracked as an update of the version that was loaded.
    Evict(TObjectRef::Of(imovel));
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    const std::string usuario = TIptuShell::UsuarioLogado();
    // One server time serves both the version and its history row, so the two carry the same stamp
    // whatever the clock of the station says.
    const auto agora = Sql::DataHoraServidor(Connection());
    imovel->SetId(0);
    // Numbered after the highest version of the code, not after the loaded row: if version 2 is
    // given while version 4 exists, the new one is 5 and becomes the version in force.
    imovel->SetSequencial(getProxSequencial(imovel->Codigo()));
    imovel->SetComando("A");
    imovel->SetUsuario(usuario);
    imovel->SetData(agora);
    imovel->SetIdProprietario(proprietario->IdContribuinte());
    imovel->SetProprietarioTipo(proprietario->Tipo());
    imovel->SetProprietarioCpfCnpj(proprietario->CpfCnpj());
    imovel->SetProprietarioNome(proprietario->Nome());
    if (logradouro)
        imovel->SetCorrespondenciaId(logradouro->IdLogradouro());
    imovel->SetCorrespondenciaNumero(proprietario->EnderecoNumero());
    imovel->SetCorrespondenciaComplemento(proprietario->EnderecoComplemento());
    if (bairro)
        imovel->SetCorrespondenciaIdBairro(bairro->IdBairro());
    imovel->SetCorrespondenciaCep(proprietario->Cep());
    Save(TObjectRef::Of(imovel));

    // The history is tied to the property's CODIGO, which stays the same across versions, and not
    // to the id of the row just saved.
    auto historico = std::make_shared<TImovelHistorico>();
    historico->SetCodigoImovel(imovel->Codigo());
    historico->SetTipoHistorico("ITBI");
    historico->SetIdDocumento(AIdItbi);
    historico->SetHistorico(AHistorico + " Proprietário alterado para: " + proprietario->Nome() +
                            CpfCnpjFormatado(*proprietario));
    historico->SetUsuario(usuario);
    historico->SetDataHora(agora);
    Save(TObjectRef::Of(historico));
    // The pending writes are sent to the database while the transaction is still open; Commit then
    // makes the version and its history row permanent together.
    Flush();
    transacao.Commit();
}

// Cancelling adds a version and leaves the earlier ones in place. The open debts are not looked at
// here: that question is podeCancelar's, and a caller that depends on it asks it beforehand.
void TImovelService::CancelarImovel(int AIdImovel, int AIdMotivoCancelamento) {
    auto imovel = FindImovel(AIdImovel);
    auto motivo = Find<TMotivoCancelamento>(TValue(AIdMotivoCancelamento));
    if (!motivo)
        throw EBusinessException("O motivo de cancelamento " + std::to_string(AIdMotivoCancelamento) +
                                 " não está cadastrado.");
    // As in TrocarProprietario, the object leaves the manager before its id is cleared, so the
    // loaded version keeps its command and data.
    Evict(TObjectRef::Of(imovel));
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    imovel->SetId(0);
    // After the highest version of the code, so that an older row given here cannot repeat a sequential.
    imovel->SetSequencial(getProxSequencial(imovel->Codigo()));
    imovel->SetComando("C");
    imovel->SetMotivoCancelamento(motivo);
    imovel->SetUsuario(TIptuShell::UsuarioLogado());
    imovel->SetData(Sql::DataHoraServidor(Connection()));
    Save(TObjectRef::Of(imovel));
    Flush();
    transacao.Commit();
}

// ---- guards ----

bool TImovelService::ExisteIPTULancado(int ACodigoImovel) {
    // Any charge of this type blocks, whatever its status, except those with status 'C'. The
    // search goes by CODIGO, so charges made under earlier versions of the property count too.
    return Sql::Inteiro(*Connection(),
                        "SELECT COUNT(*) FROM TB_DAM WHERE CODIGO_IMOVEL = :CODIGO AND ID_TIPO_DAM = :TIPO "
                        "AND STATUS <> 'C'",
                        {{"CODIGO", TValue(ACodigoImovel)}, {"TIPO", TValue(IdTipoDamIptu)}}) > 0;
}

bool TImovelService::ExisteDebito(int ACodigoImovel) {
    // Wider than ExisteIPTULancado in type and narrower in status: charges of every type count,
    // but only with status 'L'.
    return Sql::Inteiro(*Connection(),
                        "SELECT COUNT(*) FROM TB_DAM WHERE CODIGO_IMOVEL = :CODIGO AND STATUS = 'L'",
                        {{"CODIGO", TValue(ACodigoImovel)}}) > 0;
}

// Tells whether a property in force already holds this registration. Only the latest version of
// each code is compared, so numbers held by an older version or by a cancelled property are free
// to be used again.
bool TImovelService::ExisteImovel(int distrito, int setor, int quadra, int lote, int unidade,
                                  int ACodigoImovel) {
    std::string sql =
        std::string("SELECT COUNT(*) FROM TB_IMOVEL I WHERE ") + SqlVersaoAtual +
        " AND I.COMANDO <> 'C' AND I.INSCRICAO_DISTRITO = :DISTRITO AND I.INSCRICAO_SETOR = :SETOR "
        "AND I.INSCRICAO_QUADRA = :QUADRA AND I.INSCRICAO_LOTE = :LOTE "
        "AND I.INSCRICAO_UNIDADE = :UNIDADE";
    Sql::TParametros params = {{"DISTRITO", TValue(distrito)},
                               {"SETOR", TValue(setor)},
                               {"QUADRA", TValue(quadra)},
                               {"LOTE", TValue(lote)},
                               {"UNIDADE", TValue(unidade)}};
    // Zero means that no property is left out, as for one not yet registered. Any other code
    // excludes that property itself, which would otherwise clash with its own row when saved
    // unchanged. The condition and its parameter are added together, so that the statement and the
    // bound list always match.
    if (ACodigoImovel != 0) {
        sql += " AND I.CODIGO <> :CODIGO";
        params.emplace_back("CODIGO", TValue(ACodigoImovel));
    }
    return Sql::Inteiro(*Connection(), sql, params) > 0;
}

bool TImovelService::podeAlterarProprietario(int id_imovel) {
    return !ExisteIPTULancado(id_imovel);
}

bool TImovelService::podeCancelar(int id_imovel) {
    return podeCancelar(FindImovel(id_imovel));
}

bool TImovelService::podeCancelar(const std::shared_ptr<TImovel>& imovel) {
    if (!imovel)
        throw EBusinessException("Nenhum imóvel foi informado.");
    // The object's CODIGO is used and not its id, so any version of the property gives the same
    // answer.
    return !ExisteDebito(imovel->Codigo());
}

// ---- the web access code ----

std::string TImovelService::GetSenhaWeb(const std::shared_ptr<TImovel>& imovel) {
    // A null property, an absent code and an empty code are treated alike: each leads to a newly
    // generated one.
    if (imovel && imovel->SenhaWeb().HasValue() && !imovel->SenhaWeb().Value().empty())
        return imovel->SenhaWeb().Value();
    // Five bytes give the ten digits, two per byte. The new code is only returned, not stored:
    // unless the caller passes it to SalvarSenhaImovel, the next call for the same property
    // generates a different one.
    unsigned char bytes[5];
    Platform::Rtl::RandomBytes(bytes, sizeof bytes);
    return Platform::Rtl::BytesToHex(bytes, sizeof bytes, true);
}

void TImovelService::SalvarSenhaImovel(int ACodigoImovel, const std::string& senha,
                                       const std::shared_ptr<Vantrel::Persistence::IQuery>&) {
    // Without a condition on SEQUENCIAL, older versions are updated as well, so the code is the
    // same whichever row is read afterwards. The statement goes straight to the table: a TImovel
    // object loaded earlier keeps the value it was read with.
    Sql::Executar(*Connection(), "UPDATE TB_IMOVEL SET SENHA_WEB = :SENHA WHERE CODIGO = :CODIGO",
                  {{"SENHA", TValue(senha)}, {"CODIGO", TValue(ACodigoImovel)}});
}

// ---- counts of the list ----

int TImovelService::ContarImoveis(const std::string& _sql, const TParametrosSql& _params, bool ACancelados) {
    // The list's statement on lines of its own, so that nothing at its end can reach the closing parenthesis.
    const std::string sql = "SELECT COUNT(*) FROM (\n" + _sql +
                            "\n) LISTA_IMOVEIS WHERE LISTA_IMOVEIS.COMANDO " +
                            (ACancelados ? "= 'C'" : "<> 'C'");
    return Sql::Inteiro(*Connection(), sql, _params);
}

int TImovelService::getQtdImoveisAtivos(const std::string& _sql, const TParametrosSql& _params) {
    return ContarImoveis(_sql, _params, false);
}

int TImovelService::getQtdImoveisCancelados(const std::string& _sql, const TParametrosSql& _params) {
    return ContarImoveis(_sql, _params, true);
}

// ---- cartographic locations ----

std::string TImovelService::LocalizacaoCartografica(int AIdImovel) {
    // The id picks one version, so the location is that of the registration numbers held by that
    // row, even if a later version has others.
    auto imovel = FindImovel(AIdImovel);
    return LocalizacaoCartografica(imovel->InscricaoDistrito(), imovel->InscricaoSetor(),
                                   imovel->InscricaoQuadra(), imovel->InscricaoLote(),
                                   imovel->InscricaoUnidade());
}

std::string TImovelService::LocalizacaoCartografica(int distrito, int setor, int quadra, int lote,
                                                    int unidade) {
    const TValue v =
        Sql::Valor(*Connection(),
                   "SELECT LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(:DISTRITO, :SETOR, :QUADRA, :LOTE, "
                   ":UNIDADE)",
                   {{"DISTRITO", TValue(distrito)},
                    {"SETOR", TValue(setor)},
                    {"QUADRA", TValue(quadra)},
                    {"LOTE", TValue(lote)},
                    {"UNIDADE", TValue(unidade)}});
    // A null location becomes an empty string, so callers cannot tell it from a location that is
    // empty text.
    return v.IsNull() ? std::string() : v.AsString();
}

// AFuncao is the name of an aggregate and goes into the statement as text, because a function name
// cannot be bound as a parameter. It must stay a literal of this code, as in the two callers
// below. The inner query first gives each property's location a column name, and the aggregate
// then runs over that column.
std::string TImovelService::ExtremoLocalizacao(const char* AFuncao) {
    const TValue v =
        Sql::Valor(*Connection(), std::string("SELECT ") + AFuncao + "(X.LOCALIZACAO) FROM (SELECT " +
                                      SqlLocalizacaoImovel + " AS LOCALIZACAO FROM TB_IMOVEL I WHERE " +
                                      SqlVersaoAtual + " AND I.COMANDO <> 'C') X");
    return v.IsNull() ? std::string() : v.AsString();
}

std::string TImovelService::getMenorLocalizacaoCartografica() {
    return ExtremoLocalizacao("MIN");
}

std::string TImovelService::getMaiorLocalizacaoCartografica() {
    return ExtremoLocalizacao("MAX");
}

int TImovelService::qtdImoveisNaFaixa(int distrito1, int setor1, int quadra1, int lote1, int unidade1,
                                      int distrito2, int setor2, int quadra2, int lote2, int unidade2) {
    // Whole locations are compared, not the five numbers one by one, and BETWEEN includes both
    // ends, so equal ends count the properties at that one location. The ends must come in
    // ascending order: with the greater one first, no row matches and the count is 0.
    return Sql::Inteiro(*Connection(),
                        std::string("SELECT COUNT(*) FROM TB_IMOVEL I WHERE ") + SqlVersaoAtual +
                            " AND I.COMANDO <> 'C' AND " + SqlLocalizacaoImovel + " BETWEEN " +
                            SqlLocalizacaoFaixa1 + " AND " + SqlLocalizacaoFaixa2,
                        {{"DISTRITO1", TValue(distrito1)},
                         {"SETOR1", TValue(setor1)},
                         {"QUADRA1", TValue(quadra1)},
                         {"LOTE1", TValue(lote1)},
                         {"UNIDADE1", TValue(unidade1)},
                         {"DISTRITO2", TValue(distrito2)},
                         {"SETOR2", TValue(setor2)},
                         {"QUADRA2", TValue(quadra2)},
                         {"LOTE2", TValue(lote2)},
                         {"UNIDADE2", TValue(unidade2)}});
}

int TImovelService::qtdLancamentos(int id_lote) {
    return Sql::Inteiro(*Connection(), "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :LOTE",
                        {{"LOTE", TValue(id_lote)}});
}

int TImovelService::qtdLancamentosPorStatus(int id_lote, const std::string& status) {
    // The status is compared exactly as given. A lot without rows in that status gives 0, as does
    // an unknown lot.
    return Sql::Inteiro(*Connection(),
                        "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :LOTE AND STATUS = :STATUS",
                        {{"LOTE", TValue(id_lote)}, {"STATUS", TValue(status)}});
}

std::string TImovelService::getIdFatorLocalizacao(const std::string& fator) {
    // Descriptions may repeat: with ids 4 and 9 under the same one, the ordering makes the result
    // "4" each time instead of leaving the choice to the database.
    return std::to_string(Sql::Inteiro(*Connection(),
                                       "SELECT FIRST 1 ID_FATOR_LOCALIZACAO FROM TB_FATOR_LOCALIZACAO "
                                       "WHERE DESCRICAO = :DESCRICAO ORDER BY ID_FATOR_LOCALIZACAO",
                                       {{"DESCRICAO", TValue(fator)}}));
}

} // namespace Zuv::Iptu
