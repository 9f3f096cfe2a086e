// Test support of the document services.
#include "Zuv.Documents.Testing.h"

#include <mutex>
#include "DataService.Dam.h"
#include "DataService.Imovel.h"
#include "DataService.Parametro.h"
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Dam.Registration.h"
#include "Zuv.Dam.Testing.Processo.h"
#include "Zuv.Documents.Registration.h"
#include "Zuv.Iptu.Registration.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Model.Registration.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Registers.Registration.h"
#include "Zuv.Documents.Impressao.h"

namespace Zuv::Documents::Testing {

using namespace Zuv::Model;
using Platform::Db::IDBConnection;
using Platform::Rtl::TDecimal;
namespace MT = Zuv::Migrations::Testing;
using Zuv::Dam::Testing::Vincular;

namespace {

// Gives tests a migrated, seeded database with the document services bound in the process-wide
// container, and a printer that records what it is asked to print. The container is prepared once
// per process; each TDocumentosDatabase then opens its own database, plugs its connection, dialogs
// and user into the shared hooks, and unplugs them when destroyed. Because those hooks and the
// printer are shared, two fixtures must not be alive at the same time. Tests insert documents with
// the Novo methods, run the services, then read the tables, the messages and the recorded prints.
Zuv::Dam::Testing::TProcessoServicos& ProcessoDocumentos() {
    static Zuv::Dam::Testing::TProcessoServicos processo("No document test database is open");
    return processo;
}

// The container's factory and TDocumentosDatabase::Impressora both come here, so a print made by a
// service shows up in the object that the test inspects.
std::shared_ptr<TImpressoraDocumentos> ImpressoraDocumentosDoProcesso() {
    static auto impressora = std::make_shared<TImpressoraDocumentos>();
    return impressora;
}

void PrepararProcessoDocumentos() {
    static std::once_flag once;
    // The container is global, so later fixtures reuse these bindings and change only the
    // connection behind them. Should a step throw, the flag stays unset and the next fixture runs
    // the whole block again.
    std::call_once(once, [] {
        Zuv::Model::RegisterModelClasses();
        Zuv::Dam::RegisterDamClasses();
        Zuv::Iptu::RegisterIptuClasses();
        Zuv::Registers::RegisterRegistersClasses();
        Zuv::Documents::RegisterDocumentsClasses();
        // The model's own explorer becomes the default, the same one SemearConvenios passes to its
        // DAO, so both work from one set of mappings.
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        auto& container = Platform::Di::GlobalContainer();
        ProcessoDocumentos().Registrar(container);
        Vincular<IDamService, Zuv::Dam::TDamService>(container);
        Vincular<IReceitaService, Zuv::Dam::TReceitaService>(container);
        Vincular<IImovelService, Zuv::Iptu::TImovelService>(container);
        Vincular<IParametroService, Zuv::Registers::TParametroService>(container);
        Vincular<IAlvaraService, TAlvaraService>(container);
        Vincular<IItbiService, TItbiService>(container);
        Vincular<IHabiteService, THabiteService>(container);
        // A printer registered earlier is kept. Otherwise the factory returns the process's
        // existing object instead of making one, which keeps the recorded prints reachable from
        // the fixture.
        if (!container.IsRegistered<IDocumentPrinter>())
            container.RegisterFactory<IDocumentPrinter>([] { return ImpressoraDocumentosDoProcesso(); },
                                                        Platform::Di::TLifetime::Singleton);
        // Comes last so that the build takes in every binding made above.
        container.Build();
    });
}

// Run in order by the constructor: service 701 has to come before the two taxpayers that refer to
// it. The UPDATE OR INSERT statements also work when the migrations already left a row with that
// key. Other code here relies on some of these keys: NovoItbi uses taxpayer 502, nature '99' and
// registry office 1, NovoAlvara uses permit type 1, and NovoImovel makes 502 the owner. Revenues
// 801 and 804 are not in this list because they need the id of an agreement, which SemearConvenios
// creates.
const char* const SeedsDocumentos[] = {
    "UPDATE TB_PARAMETROS SET CNPJ = '12345678000199'",
    "UPDATE OR INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (2, 'ALVARA') MATCHING "
    "(COD_DAM_TIPO)",
    "UPDATE OR INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (4, 'ITBI') MATCHING (COD_DAM_TIPO)",
    "UPDATE OR INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (6, 'HABITE-SE') MATCHING "
    "(COD_DAM_TIPO)",
    "INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
    "REDUCAO_BASE_CALCULO) VALUES (701, 'Consultoria', 5, 'N', 'N', 0)",
    "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
    "SIMPLES_NACIONAL, "
    "CEP, ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, REGIME_ESPECIAL_TRIBUTACAO, ID_SERVICO) VALUES (501, "
    "'02', 'J', "
    "'11222333000181', 1, 'CONSTRUTORA COMPRADORA LTDA', 'N', '80020310', '20', 1, 1, 0, 701)",
    "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
    "SIMPLES_NACIONAL, "
    "CEP, ENDERECO_NUMERO, ENDERECO_COMPLEMENTO, ID_LOGRADOURO, ID_BAIRRO, REGIME_ESPECIAL_TRIBUTACAO, "
    "ID_SERVICO) "
    "VALUES (502, '02', 'F', '52998224725', 1, 'MARIA VENDEDORA', 'N', '49000000', '7', 'CASA 2', 1, 1, 0, "
    "701)",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (802, '11210100', 'Taxa de Expediente', 'V', 15, 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
    "VALUES (803, '11210200', 'Taxa de Licença', 'U', 3, 'N')",
    "UPDATE OR INSERT INTO TB_ALVARA_TIPO (ID_TIPO_ALVARA, DESCRICAO) VALUES (1, 'LOCALIZAÇÃO') "
    "MATCHING (ID_TIPO_ALVARA)",
    "UPDATE OR INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
    "FRACAO_SOBRE_VALOR_VENAL) "
    "VALUES ('99', 'COMPRA E VENDA', 'S', 0) MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, '1º Ofício') MATCHING (ID_CARTORIO)",
};

// A bank and two FEBRABAN agreements, with Pix (revenue 801) and without (revenue 804).
void SemearConvenios(const std::shared_ptr<IDBConnection>& AConexao) {
    Vantrel::Persistence::TGenericDAO<> dao(true, AConexao, Zuv::Model::Testing::ModelExplorer());
    dao.StartTransaction();
    auto banco = std::make_shared<TBanco>();
    banco->SetCodigo("001");
    banco->SetDescricao("BANCO DO BRASIL");
    dao.Save(banco);
    struct RReceitaConvenio {
        int Id;
        const char* Pix;
        const char* Codigo;
        const char* Descricao;
    };
    for (const RReceitaConvenio& r : {RReceitaConvenio{801, "S", "11180200", "ITBI Imposto"},
                                      RReceitaConvenio{804, "N", "11180300", "Taxa de Alvará"}}) {
        auto c = std::make_shared<TConvenio>();
        c->SetData(Platform::Rtl::EncodeDate(2024, 1, 1));
        c->SetTipo(std::string("FEBRABAN"));
        c->SetFebrabanProduto(std::string("8"));
        c->SetFebrabanSegmento(std::string("1"));
        c->SetFebrabanValor(std::string("6"));
        c->SetFebrabanEmpresa(std::string("0123"));
        c->SetNumeroConvenio(std::string("123456"));
        c->SetBanco(banco);
        c->SetPix(r.Pix);
        dao.Save(c);
        // The agreement has to reach the database before the plain INSERT below, which stores its
        // id in ID_CONVENIO. The flush does that while the transaction is still open, so the
        // commit can wait until after the loop.
        dao.Flush();
        MT::Exec(*AConexao,
                 "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO, "
                 "ID_CONVENIO) "
                 "VALUES (:ID, :CODIGO, :DESCRICAO, 'I', 5, 'N', :CONVENIO)",
                 {TValue(r.Id), TValue(std::string(r.Codigo)), TValue(std::string(r.Descricao)),
                  TValue(c->IdConvenio())});
    }
    dao.Commit();
}

// No value gives a null TValue, so the column is stored as NULL and not as zero. A text is parsed
// straight to TDecimal, without passing through a binary floating-point number.
TValue ValorOuNulo(const std::optional<std::string>& AValor) {
    return AValor ? TValue(TDecimal::Parse(*AValor)) : TValue();
}

} // namespace

// Records the request together with the status and print count the document has at that moment, so
// a test can tell what had been saved before printing began. The table and key names are joined
// into the text because an SQL parameter can stand only for a value; the id is bound.
void TImpressoraDocumentos::Registrar(const char* ADocumento, const char* ATabela, const char* AChave,
                                      int AId, bool APagina, bool ADam, bool AVias) {
    // Read as the printer reads: on the calling thread's connection, inside the transaction.
    const auto linhas =
        MT::Rows(*Platform::Di::GlobalContainer().Resolve<IDBConnection>(),
                 std::string("SELECT STATUS, QTD_IMPRESSAO FROM ") + ATabela + " WHERE " + AChave + " = :ID",
                 {TValue(AId)});
    // at(0) throws when the document has no row, so printing an id that does not exist fails the
    // test instead of recording blanks. A null print count is recorded as 0.
    Impressoes.push_back({ADocumento, AId, APagina, ADam, AVias, linhas.at(0)[0].AsString(),
                          linhas.at(0)[1].IsNull() ? 0 : linhas.at(0)[1].AsInteger()});
}

// With PdfPath empty the caller's output goes on unchanged; otherwise the forwarded print is sent
// to that PDF file, whatever the caller chose.
Zuv::Model::TDocumentOutput TImpressoraDocumentos::Saida(const TDocumentOutput& AOutput) const {
    return PdfPath.empty() ? AOutput : TDocumentOutput::PdfFile(PdfPath);
}

// The record is made before forwarding, so it shows the row as it was before the real printer ran
// and remains even if that printer throws. Without Encaminhar the call ends after recording. The
// ITBI and occupancy certificate versions work the same way.
void TImpressoraDocumentos::ImprimirAlvara(int AId, bool APagina, bool ADam, bool AVias,
                                           const TDocumentOutput& AOutput) {
    Registrar("ALVARA", "TB_ALVARA", "ID_ALVARA", AId, APagina, ADam, AVias);
    if (Encaminhar)
        Encaminhar->ImprimirAlvara(AId, APagina, ADam, AVias, Saida(AOutput));
}

void TImpressoraDocumentos::ImprimirITBI(int AId, bool APagina, bool ADam, bool AVias,
                                         const TDocumentOutput& AOutput) {
    Registrar("ITBI", "TB_ITBI", "ID_ITBI", AId, APagina, ADam, AVias);
    if (Encaminhar)
        Encaminhar->ImprimirITBI(AId, APagina, ADam, AVias, Saida(AOutput));
}

void TImpressoraDocumentos::ImprimirHabite(int AId, bool APagina, bool ADam, bool AVias,
                                           const TDocumentOutput& AOutput) {
    Registrar("HABITE", "TB_HABITE", "ID_HABITE", AId, APagina, ADam, AVias);
    if (Encaminhar)
        Encaminhar->ImprimirHabite(AId, APagina, ADam, AVias, Saida(AOutput));
}

// Reads no table, unlike the other three, so the record has an empty status, a count of 0 and
// fixed flags: page true, slip and copies false. Tests should compare only the name and the id
// here.
void TImpressoraDocumentos::ImprimirCertidaoNegativa(int AId, const TDocumentOutput& AOutput) {
    Impressoes.push_back({"CERTIDAO", AId, true, false, false, "", 0});
    if (Encaminhar)
        Encaminhar->ImprimirCertidaoNegativa(AId, Saida(AOutput));
}

TDocumentosDatabase::TDocumentosDatabase() {
    PrepararProcessoDocumentos();
    FDb = std::make_unique<MT::TMigratedDatabase>(58);
    FConexao = FDb->Connect();
    // From here on the shared process object works on this fixture's connection, so it has to
    // follow Connect.
    ProcessoDocumentos().Abrir(FConexao);
    // Assigned in place, not replaced by a new object, because the container may hold a pointer to
    // this same printer. The assignment drops the records, PdfPath and Encaminhar of an earlier
    // test.
    Impressora() = TImpressoraDocumentos();
    FDialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(FDialogos);
    Zuv::Dam::SetDamHost(ProcessoDocumentos().Host());
    Zuv::Iptu::TIptuShell::SetUsuarioLogado([] { return std::string("teste"); });
    for (const char* sql : SeedsDocumentos)
        Exec(sql);
    SemearConvenios(FDb->Connection());
}

// The global hooks are cleared first, so that none of them still points into this fixture once its
// connection and database are gone. The print dialog hook is cleared as well, although the
// constructor does not set it, because a test may have.
TDocumentosDatabase::~TDocumentosDatabase() {
    Zuv::Dam::SetDamHost({});
    Zuv::Iptu::TIptuShell::SetUsuarioLogado(nullptr);
    Zuv::Documents::SetDialogoImpressao(nullptr);
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    ProcessoDocumentos().Fechar();
    Impressora() = TImpressoraDocumentos();
    // The connection is released before the database object that produced it.
    FConexao.reset();
    FDb.reset();
}

// Goes through the database object's own Connection(), as Valor and Linhas do, whereas the
// services are built on FConexao.
void TDocumentosDatabase::Exec(const std::string& ASql, const std::vector<TValue>& AParams) {
    MT::Exec(*FDb->Connection(), ASql, AParams);
}

TValue TDocumentosDatabase::Valor(const std::string& ASql, const std::vector<TValue>& AParams) {
    return MT::Scalar(*FDb->Connection(), ASql, AParams);
}

std::vector<std::vector<TValue>> TDocumentosDatabase::Linhas(const std::string& ASql,
                                                             const std::vector<TValue>& AParams) {
    return MT::Rows(*FDb->Connection(), ASql, AParams);
}

// Makes a new service with its own DAO on each call, without going through the container, but on
// the connection that the container's services also use. Itbis and Habites do the same.
std::shared_ptr<TAlvaraService> TDocumentosDatabase::Alvaras() {
    return std::make_shared<TAlvaraService>(
        std::make_shared<Vantrel::Persistence::TGenericDAO<TAlvara>>(true, FConexao));
}

std::shared_ptr<TItbiService> TDocumentosDatabase::Itbis() {
    return std::make_shared<TItbiService>(
        std::make_shared<Vantrel::Persistence::TGenericDAO<TItbi>>(true, FConexao));
}

std::shared_ptr<THabiteService> TDocumentosDatabase::Habites() {
    return std::make_shared<THabiteService>(
        std::make_shared<Vantrel::Persistence::TGenericDAO<THabite>>(true, FConexao));
}

// Fills the stored revenue groups of a document that already exists, since it only updates: with
// no row for AId it changes nothing. The Novo methods therefore call it after their INSERT.
void TDocumentosDatabase::Linhas(const char* ATabela, const char* AChave, int AId,
                                 const RNovoDocumento& ADocumento) {
    for (std::size_t i = 0; i < ADocumento.Linhas.size(); ++i) {
        const auto& linha = ADocumento.Linhas[i];
        // An empty entry is skipped but keeps its position, so a test can leave a gap: with only
        // the third entry filled, REC3 is written and REC1 and REC2 stay as the INSERT left them.
        if (!linha)
            continue;
        const std::string p = "REC" + std::to_string(i + 1);
        // The column prefix comes from the position, so index 0 writes REC1_ID, REC1_VALOR and so
        // on. Every line gets base 0 and kind 'TAXA'; only the revenue, value type, reference and
        // value come from the test.
        Exec(std::string("UPDATE ") + ATabela + " SET " + p + "_ID = :RID, " + p + "_TIPO_VALOR = :TIPO, " +
                 p + "_BASE_CALCULO = 0, " + p + "_REFERENCIA = :REFERENCIA, " + p + "_VALOR = :VALOR, " + p +
                 "_TIPO_RECEITA = 'TAXA' WHERE " + AChave + " = :ID",
             {TValue(linha->Receita), TValue(linha->TipoValor), TValue(TDecimal::Parse(linha->Referencia)),
              TValue(TDecimal::Parse(linha->Valor)), TValue(AId)});
    }
}

int TDocumentosDatabase::NovoAlvara(const RNovoDocumento& ADocumento) {
    // One counter serves permits, declarations and certificates, so within a fixture two documents
    // never share an id, even across kinds. A mix-up between tables then shows as a missing row.
    const int id = ++FProximo;
    // Written by SQL and not through the service, so a test can start from any status, base or
    // total, even one that does not match the lines. A Contribuinte of 0 stands for the default
    // buyer.
    Exec("INSERT INTO TB_ALVARA (ID_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, "
         "BASE_CALCULO, "
         "STATUS, ID_TIPO_ALVARA, ID_CONTRIBUINTE, VALOR_TOTAL_RECEITAS) VALUES (:ID, DATE '2026-01-05', "
         "DATE '2026-01-31', DATE '2026-01-05', DATE '2026-12-31', :BASE, :STATUS, 1, :CONTRIBUINTE, :TOTAL)",
         {TValue(id), ValorOuNulo(ADocumento.Base), TValue(ADocumento.Status),
          TValue(ADocumento.Contribuinte ? ADocumento.Contribuinte : Comprador),
          TValue(TDecimal::Parse(ADocumento.Total))});
    Linhas("TB_ALVARA", "ID_ALVARA", id, ADocumento);
    return id;
}

int TDocumentosDatabase::NovoItbi(const RNovoDocumento& ADocumento, int AIdImovel) {
    const int id = ++FProximo;
    // The transaction value is fixed at 250000 and is independent of the base, which comes from
    // ADocumento or stays NULL. A test that needs the two to agree has to set Base itself.
    Exec("INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, ID_ADQUIRENTE, ID_TRANSMITENTE, "
         "NATUREZA_TRANSACAO, FINANCIADO, TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, "
         "ID_CARTORIO, "
         "VALOR_TRANSACAO, BASE_CALCULO, STATUS, ID_IMOVEL, VALOR_TOTAL_RECEITAS) VALUES (:ID, DATE "
         "'2026-02-14', "
         "DATE '2026-03-01', :ADQUIRENTE, 502, '99', 'N', 0, 'S', 'N', 1, 250000, :BASE, :STATUS, :IMOVEL, "
         ":TOTAL)",
         {TValue(id), TValue(ADocumento.Contribuinte ? ADocumento.Contribuinte : Comprador),
          ValorOuNulo(ADocumento.Base), TValue(ADocumento.Status), TValue(AIdImovel),
          TValue(TDecimal::Parse(ADocumento.Total))});
    Linhas("TB_ITBI", "ID_ITBI", id, ADocumento);
    return id;
}

int TDocumentosDatabase::NovoHabite(const RNovoDocumento& ADocumento) {
    const int id = ++FProximo;
    // The work's data are fixed, with an area of 1234.5 and 12 units, and are not used to derive
    // the base or the total. Street and district 1 must already exist in the migrated database.
    Exec("INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, "
         "OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, "
         "CEP, "
         "ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, ESPECIFICACAO, BASE_CALCULO, STATUS, "
         "VALOR_TOTAL_RECEITAS) VALUES (:ID, 'T', DATE '2026-04-20', DATE '2026-05-20', 'Edifício Central', "
         "1234.5, "
         "12, DATE '2024-01-10', '77/2024', 1, '300', 1, '49000000', :CONTRIBUINTE, 'Engª Júlia', '12345', "
         "'SE', "
         "'Residencial', :BASE, :STATUS, :TOTAL)",
         {TValue(id), TValue(ADocumento.Contribuinte ? ADocumento.Contribuinte : Comprador),
          ValorOuNulo(ADocumento.Base), TValue(ADocumento.Status),
          TValue(TDecimal::Parse(ADocumento.Total))});
    Linhas("TB_HABITE", "ID_HABITE", id, ADocumento);
    return id;
}

int TDocumentosDatabase::NovoImovel(int ACodigo, int ASequencial) {
    // The property below refers to location factor 1, so the first call creates it and later calls
    // find it, which avoids a duplicate key.
    if (Valor("SELECT COUNT(*) FROM TB_FATOR_LOCALIZACAO WHERE ID_FATOR_LOCALIZACAO = 1").AsInteger() == 0)
        Exec("INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) VALUES (1, 'CENTRO')");
    // Drawn from the table's generator and not from FProximo, so a property later inserted with an
    // id from the same generator cannot collide. RDB$DATABASE is Firebird's one-row system table,
    // which makes the SELECT return exactly one value.
    const int id = Valor("SELECT GEN_ID(TB_IMOVEL_PK, 1) FROM RDB$DATABASE").AsInteger();
    // Rows with the same code but different sequence numbers can be told apart: code 10 with
    // sequence 1 gives lot 10, command "I" and area 301, and with sequence 2 the same lot, command
    // "A" and area 302.
    Exec("INSERT INTO TB_IMOVEL (ID, CODIGO, SEQUENCIAL, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, "
         "INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, PROPRIETARIO_TIPO, PROPRIETARIO_CPF_CNPJ, "
         "PROPRIETARIO_NOME, ID_PROPRIETARIO, SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, "
         "SU_COLETA_LIXO, "
         "SU_ESGOTO, SU_SARJETA, SU_GALERIA_PLUVIAL, SU_TELEFONE, SU_FOSSA, SU_POCO, DATA, USUARIO, GLEBA, "
         "ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, CORRESPONDENCIA_ID, "
         "CORRESPONDENCIA_ID_BAIRRO, "
         "AREA_TERRENO) VALUES (:ID, :CODIGO, :SEQUENCIAL, :COMANDO, 1, 1, 1, :LOTE, 1, 'F', '52998224725', "
         "'MARIA VENDEDORA', 502, 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', TIMESTAMP "
         "'2025-06-01 10:00:00', "
         "'teste', 'N', 1, 1, 1, 1, 1, :AREA)",
         {TValue(id), TValue(ACodigo), TValue(ASequencial), TValue(std::string(ASequencial == 1 ? "I" : "A")),
          TValue(ACodigo), TValue(TDecimal(300 + ASequencial))});
    return id;
}

std::vector<std::string> TDocumentosDatabase::Mensagens() {
    return FVistas.Novas(*FDialogos);
}

void TDocumentosDatabase::NegarPermissao(const std::string& AChave) {
    ProcessoDocumentos().Negar(AChave);
}

// Refers to the process's printer, not to a copy, so setting PdfPath or Encaminhar here affects
// the next print made through it, until the fixture is destroyed and resets it.
TImpressoraDocumentos& TDocumentosDatabase::Impressora() {
    return *ImpressoraDocumentosDoProcesso();
}

} // namespace Zuv::Documents::Testing
