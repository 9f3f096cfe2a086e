// The rules of the clearance certificate's issue.
#include "UFCadCertidaoNegativa.Presenter.h"

#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"
#include "UStringUtils.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Documents {

using Platform::Db::IDBConnection;
using Platform::Rtl::TValue;
using Zuv::App::TFuncoes;
using Zuv::App::TFuncoesCertidaoNegativa;

// Issues clearance certificates on one database connection, which the nested state holds for the
// presenter's whole life. A request enters at EmitirCertidao with raw text, is confirmed by the
// user, turned into ids, stored by Emitir in one transaction and then handed to Imprimir. The
// lookups and text functions serve both that path and a caller that only wants to show names. An
// id that names no row comes back as an empty value from the lookups, and Emitir turns it into a
// business exception.
struct TCertidaoNegativaPresenter::TState {
    std::shared_ptr<IDBConnection> Conexao;
};

namespace {

// Every occurrence of the placeholder, compared without regard to case; the placeholders are ASCII, so the
// upper-cased copy keeps the text's byte offsets.
void SubstituirMarcador(std::string& ATexto, const std::string& AMarcador, const std::string& AValor) {
    std::string maiusculas = Platform::Rtl::AsciiUpperCase(ATexto);
    std::size_t pos = 0;
    // The search runs on the upper-cased copy, so AMarcador must itself be upper case. Both
    // strings get each replacement, which keeps one position valid in the two of them.
    while ((pos = maiusculas.find(AMarcador, pos)) != std::string::npos) {
        ATexto.replace(pos, AMarcador.size(), AValor);
        maiusculas.replace(pos, AMarcador.size(), Platform::Rtl::AsciiUpperCase(AValor));
        // Continues behind the inserted value, so a value that contains its own placeholder cannot
        // loop. With "X" for "{EMPRESA_NOME}", "A {empresa_nome}." matches at 2, becomes "A X."
        // and the search resumes at 3.
        pos += AValor.size();
    }
}

// A typed id; 0 (which names no row) for a text that is not a number of at most seven digits.
int IdDigitado(const std::string& ATexto) {
    long long valor = 0;
    const std::string texto = Platform::Rtl::Trim(ATexto);
    // Seven characters allow at most 9999999, so the cast to int below loses nothing. The sign
    // test is still needed, because "-12" is short enough and parses.
    if (texto.size() > 7 || !Platform::Rtl::TryStrToInt(texto, valor) || valor < 0)
        return 0;
    return static_cast<int>(valor);
}

// Runs a query whose one parameter must be called "id" and returns the first record's values in
// the order of the select list. An empty vector means no row, so callers test for that before they
// index a column.
std::vector<TValue> LinhaCertidao(IDBConnection& AConexao, const std::string& ASql, int AId) {
    auto query = AConexao.CreateQuery();
    query->SetSQL({ASql});
    query->ParamByName("id").SetValue(TValue(AId));
    query->Open();
    auto linhas = query->TakeRecords();
    return linhas.empty() ? std::vector<TValue>() : std::move(linhas.front());
}

} // namespace

TCertidaoNegativaPresenter::TCertidaoNegativaPresenter(std::shared_ptr<IDBConnection> AConexao)
    : FState(std::make_unique<TState>()) {
    // A connection passed in wins; the container is asked only when there is none.
    FState->Conexao =
        AConexao ? std::move(AConexao) : Platform::Di::GlobalContainer().Resolve<IDBConnection>();
    // The lambda captures this and reads the connection when called. That holds because the
    // unique_ptr member and the declared destructor leave the presenter neither copyable nor
    // movable.
    Hoje = [this] { return TFuncoes::getDataCliente(FState->Conexao); };
}

// Defined here, where TState is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
TCertidaoNegativaPresenter::~TCertidaoNegativaPresenter() = default;

// The select list follows the field order of RContribuinteCertidao, since the columns are passed
// on by position. Change both together.
std::optional<RContribuinteCertidao> TCertidaoNegativaPresenter::Contribuinte(int AId) {
    const auto linha =
        LinhaCertidao(*FState->Conexao,
                      "select nome, tipo, cpf_cnpj from tb_contribuinte where id_contribuinte = :id", AId);
    if (linha.empty())
        return std::nullopt;
    return RContribuinteCertidao{linha[0].AsString(), linha[1].AsString(), linha[2].AsString()};
}

std::optional<std::string> TCertidaoNegativaPresenter::TituloModelo(int AId) {
    const auto linha =
        LinhaCertidao(*FState->Conexao, "select titulo from tb_modelo_certidao_negativa where id = :id", AId);
    if (linha.empty())
        return std::nullopt;
    return linha[0].AsString();
}

int TCertidaoNegativaPresenter::ModeloPadrao() {
    auto query = FState->Conexao->CreateQuery();
    query->SetSQL({"select modelo_certidao_negativa_id from tb_parametros"});
    query->Open();
    // IsEmpty is tested before the field is read, and a NULL counts as no template, the same 0 as
    // a missing row.
    return query->IsEmpty() || query->Fields()[0].IsNull() ? 0 : query->Fields()[0].AsInteger();
}

// Only an exact "F" selects the CPF format; an empty or lower-case kind is formatted as a CNPJ.
std::string TCertidaoNegativaPresenter::DocumentoFormatado(const RContribuinteCertidao& AContribuinte) {
    return AContribuinte.Tipo == "F" ? Zuv::App::TFormatador::CPF(AContribuinte.CpfCnpj)
                                     : Zuv::App::TFormatador::CNPJ(AContribuinte.CpfCnpj);
}

std::string TCertidaoNegativaPresenter::TextoCertidao(const std::string& AModelo, const std::string& AEmpresa,
                                                      const RContribuinteCertidao& AContribuinte) {
    std::string texto = AModelo;
    SubstituirMarcador(texto, "{EMPRESA_NOME}", AEmpresa);
    SubstituirMarcador(texto, "{CONTRIBUINTE_NOME}", AContribuinte.Nome);
    SubstituirMarcador(texto, "{CONTRIBUINTE_CPF_CNPJ_SIGLA}", AContribuinte.Tipo == "F" ? "CPF" : "CNPJ");
    // The closing brace belongs to the placeholder, so this one cannot match the start of the
    // "_SIGLA" one, whichever is replaced first.
    SubstituirMarcador(texto, "{CONTRIBUINTE_CPF_CNPJ}", DocumentoFormatado(AContribuinte));
    return texto;
}

// Checks run from permission to taxpayer to template, all before the transaction opens, so a
// refusal has nothing to undo.
RCertidaoEmitida TCertidaoNegativaPresenter::Emitir(int AIdContribuinte, int AIdModelo) {
    Zuv::Dam::VerificarPermissao("LAN_CERT_INS");
    const auto contribuinte = Contribuinte(AIdContribuinte);
    if (!contribuinte)
        throw Vantrel::Core::EBusinessException(SContribuinteNaoEncontrado);
    const auto modelo =
        LinhaCertidao(*FState->Conexao,
                      "select titulo, legislacao from tb_modelo_certidao_negativa where id = :id", AIdModelo);
    if (modelo.empty())
        throw Vantrel::Core::EBusinessException(SModeloNaoEncontrado);

    Vantrel::Persistence::TGenericDAO<Zuv::Model::TCertidaoNegativa> dao(true, FState->Conexao);
    // Opened before the number is taken, on the connection that getProxNumero also receives, so
    // that number and row stand or fall together.
    Vantrel::Persistence::TTransactionGuard transacao(dao);
    auto parametros = FState->Conexao->CreateQuery();
    parametros->SetSQL({"select certidao_validade, nome from tb_parametros"});
    parametros->Open();
    // Without a parameter row or with a NULL the validity is 0 days, which makes the certificate
    // valid until the day of issue itself.
    const int validade =
        parametros->IsEmpty() || parametros->Fields()[0].IsNull() ? 0 : parametros->Fields()[0].AsInteger();
    const std::string empresa = parametros->IsEmpty() || parametros->Fields()[1].IsNull()
                                    ? std::string()
                                    : parametros->Fields()[1].AsString();

    auto certidao = std::make_shared<Zuv::Model::TCertidaoNegativa>();
    certidao->SetVersaoRelatorio(2);
    certidao->SetNumeroCertidao(TFuncoesCertidaoNegativa::getProxNumero(FState->Conexao));
    // Overdue slips give "P" and leave the validity unset. Otherwise it counts from Hoje: 30 days
    // from 1 March give 31 March.
    if (TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(AIdContribuinte, FState->Conexao)) {
        certidao->SetResultado("P");
    } else {
        certidao->SetResultado("N");
        certidao->SetValidade(Platform::Rtl::IncDay(Hoje(), validade));
    }
    // Loaded through the DAO's own manager, so the certificate refers to an entity of the manager
    // that saves it.
    certidao->SetContribuinte(dao.Manager().Find<Zuv::Model::TContribuinte>(TValue(AIdContribuinte)));
    const std::string titulo = modelo[0].IsNull() ? std::string() : modelo[0].AsString();
    // The standard template's title is not copied and the certificate's title stays unset. The
    // comparison is exact, including case and accent.
    if (titulo != "MODELO PADRÃO")
        certidao->SetTitulo(titulo);
    certidao->SetLegislacao(
        TextoCertidao(modelo[1].IsNull() ? std::string() : modelo[1].AsString(), empresa, *contribuinte));
    certidao->SetDataHoraEmissao(TFuncoes::getDataHoraCliente(FState->Conexao));
    certidao->SetUsuario(Zuv::Dam::UsuarioLogado());
    certidao->SetCodigoAutenticidade(TFuncoesCertidaoNegativa::getCodigoAutenticidade());
    dao.Save(certidao);
    // The flush comes before the commit so that pending writes belong to this transaction; the
    // returned id is read after both.
    dao.Flush();
    transacao.Commit();
    return {certidao->IdCertidao(), certidao->NumeroCertidao(), certidao->Resultado()};
}

std::optional<RCertidaoEmitida> TCertidaoNegativaPresenter::EmitirCertidao(const std::string& AContribuinte,
                                                                           const std::string& AModelo,
                                                                           const std::string& ANomeMostrado) {
    // Trimming serves only this test. A text of other characters passes it, becomes id 0 in
    // IdDigitado and ends as the not-found exception of Emitir.
    if (Platform::Rtl::Trim(AContribuinte).empty()) {
        Vantrel::Core::TDialogUtils::ShowMessage("Informe o contribuinte!",
                                                 Vantrel::Core::TMsgDlgType::mtWarning);
        return std::nullopt;
    }
    if (!Vantrel::Core::TDialogUtils::Confirmation(
            "Confirmação", "Emitir Certidão para o contribuinte abaixo?\r" + ANomeMostrado,
            Vantrel::Core::TDialogButton::bYes))
        return std::nullopt;
    const int contribuinte = IdDigitado(AContribuinte);
    const int modelo = IdDigitado(AModelo);
    const auto certidao = Emitir(contribuinte, modelo);
    // Emitir has committed by now, so an exception from the print leaves the certificate stored.
    Imprimir(certidao);
    return certidao;
}

void TCertidaoNegativaPresenter::Imprimir(const RCertidaoEmitida& ACertidao) {
    // The print's own key first, as a reprint from the list asks it: a clerk who may not print is told so,
    // whatever the result.
    Zuv::Dam::VerificarPermissao("LAN_CERT_EMI");
    if (ACertidao.Resultado == "P") {
        Vantrel::Core::TDialogUtils::ShowMessage("Não é possível imprimir certidão positiva de débitos.",
                                                 Vantrel::Core::TMsgDlgType::mtWarning);
        return;
    }
    // The printer is resolved at each print, not kept, so issuing a positive certificate never
    // needs one registered.
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IDocumentPrinter>()->ImprimirCertidaoNegativa(
        ACertidao.IdCertidao, Zuv::Model::TDocumentOutput::Preview());
}

} // namespace Zuv::Ui::Documents
