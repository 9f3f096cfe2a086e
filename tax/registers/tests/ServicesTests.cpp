// The parameters, taxpayer and city data services on a database of the current schema version.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include "DataService.Cidade.h"
#include "DataService.Contribuinte.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Log.Entidades.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.CommandListener.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Audit.Manager.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Registers.Contribuinte.Detalhes.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Registers.Registration.h"
#include "Zuv.Registers.Segredos.h"
#include "uAuditDataLogger.h"

using namespace Zuv::Registers;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Vantrel::Persistence::TGenericDAO;
using Zuv::Migrations::Testing::Count;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using Zuv::Migrations::Testing::TMigratedDatabase;

namespace {

// A database of the current version with one explorer of the taxation mapping for every service of the test.
class TRegistersDatabase : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the database outlives the explorer and the
    // data-access objects that derived fixtures add.
    TMigratedDatabase Db{58};
    // Sharing one explorer lets a listener on its events observe the commands of each service
    // built here.
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();

    // A service as a screen holds it: a data-access object of its own over its own connection.
    template <class S, class E> std::shared_ptr<S> Service() {
        // Two calls give two services that share no loaded objects, so a change passes from one to
        // the other through the database alone.
        return std::make_shared<S>(std::make_shared<TGenericDAO<E>>(true, Db.Connect(), Explorer));
    }
    std::shared_ptr<TParametroService> Parametros() { return Service<TParametroService, TParametro>(); }
    std::shared_ptr<TContribuinteService> Contribuintes() {
        return Service<TContribuinteService, TContribuinte>();
    }
    std::shared_ptr<TCidadeService> Cidades() { return Service<TCidadeService, TCidade>(); }

    // Runs a whole transaction around one entity. The commit is what lets the services on other
    // connections see the row.
    void Salvar(Vantrel::Persistence::IDAO<>& ADAO, const Platform::Orm::TObjectRef& AEntity) {
        ADAO.StartTransaction();
        ADAO.Save(AEntity);
        ADAO.Commit();
    }
};

// ---- Parameters ----

using TParametros = TRegistersDatabase;

TEST_F(TParametros, EmptyTableGivesNullAndTheFirstSavedRowIsFoundAfterwards) {
    // The migrated database already has a parameters row, as the tests below read one without
    // inserting it, so the empty case has to be made.
    Exec(*Db.Connection(), "DELETE FROM TB_PARAMETROS");
    auto servico = Parametros();
    // An empty table is a normal answer, null, and not an error.
    EXPECT_EQ(servico->getParametroFromDB(), nullptr);
    EXPECT_EQ(servico->CountAll(), 0);

    // The parameters form saves the first row through an instance of its own.
    auto formulario = Parametros();
    auto novo = std::make_shared<TParametro>();
    novo->SetCnpj("12345678000199");
    novo->SetNome("PREFEITURA DE TESTE");
    novo->SetCep("01000000");
    // The setters in the list must share one signature, because the loop variable has a single
    // member-pointer type. A column added with another type needs its own call.
    for (auto set :
         {&TParametro::SetPreencherDataNaOp, &TParametro::SetExibirInformacaoCreditoContaCorrenteNaOp,
          &TParametro::SetExibirMultaJuros, &TParametro::SetHabiteCobrarTxExpediente,
          &TParametro::SetImpNotaAposPagamento, &TParametro::SetImpAlvAposPagamento,
          &TParametro::SetImpItbiAposPagamento, &TParametro::SetImpHabAposPagamento,
          &TParametro::SetExibirCarimboOpNota, &TParametro::SetAlvaraCobrarTaxa})
        (novo.get()->*set)("N");
    // These setters take a different text value, so they have a loop of their own.
    for (auto set : {&TParametro::SetImpNotaAposPagamentoTe, &TParametro::SetImpAlvAposPagamentoTe,
                     &TParametro::SetImpItbiAposPagamentoTe, &TParametro::SetImpHabAposPagamentoTe})
        (novo.get()->*set)("SEM VALOR");
    novo->SetHabiteTipoCalculo("A");
    novo->SetCertidaoValidade(30);
    novo->SetCertidaoProxNumero(1);
    novo->SetNotaSerie("001");
    // The model is loaded through formulario, the same service that saves novo, so both belong to
    // one data-access object.
    novo->SetCertidaoModelo(formulario->Find<TModeloCertidaoNegativa>(TValue(1)));
    ASSERT_NE(novo->CertidaoModelo(), nullptr);
    Salvar(*formulario, Platform::Orm::TObjectRef::Of(novo));

    // This is the service that found the table empty before, so its earlier null must not be
    // remembered.
    auto lido = servico->getParametroFromDB();
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->Id(), novo->Id());
    EXPECT_EQ(lido->Nome(), "PREFEITURA DE TESTE");
}

TEST_F(TParametros, TheSameObjectComesBackWithTheValuesOfTheMoment) {
    auto global = Parametros();
    auto primeiro = global->getParametroFromDB();
    ASSERT_NE(primeiro, nullptr);
    // Copies are taken, because later calls refresh the object that primeiro points to and would
    // change the values compared against.
    const std::string nomeOriginal = primeiro->Nome();
    const int proximo = primeiro->CertidaoProxNumero();

    // An unsaved change is replaced by the database's value at the next call.
    primeiro->SetNome("ALTERADO SEM SALVAR");
    EXPECT_EQ(global->getParametroFromDB()->Nome(), nomeOriginal);

    // A change saved through another instance, and a column raised by SQL of its own, reach the same object.
    auto formulario = Parametros();
    auto outro = formulario->getParametroFromDB();
    // The two services hold different objects for the same row, so what follows can reach primeiro
    // only by being read again.
    ASSERT_NE(outro, primeiro);
    outro->SetNome("PREFEITURA RENOMEADA");
    // No Save is needed: outro was loaded by this service, so Flush finds the change and writes
    // it.
    formulario->StartTransaction();
    formulario->Flush();
    formulario->Commit();
    // Plain SQL bypasses the services, so no loaded object knows of the new number until the row
    // is read again.
    Exec(*Db.Connection(), "UPDATE TB_PARAMETROS SET CERTIDAO_PROX_NUMERO = CERTIDAO_PROX_NUMERO + 1");

    auto depois = global->getParametroFromDB();
    // Pointers are compared: a caller that kept the first object sees the new values without
    // asking for another one.
    EXPECT_EQ(depois, primeiro);
    EXPECT_EQ(depois->Nome(), "PREFEITURA RENOMEADA");
    EXPECT_EQ(depois->CertidaoProxNumero(), proximo + 1);
}

TEST_F(TParametros, TwoRowsGiveTheFirstWithoutError) {
    // Read while the table has a single row, so this is the key of the original.
    const std::string primeiro = Scalar(*Db.Connection(), "SELECT ID FROM TB_PARAMETROS").AsString();
    // A copy of the row under another key, every column as it stands.
    std::string colunas, valores;
    // Both lists grow in step, in the same column order. For the columns ID and NOME they become
    // "ID, NOME" and "'segunda-linha', NOME", so a new column is copied without changing the test.
    for (const auto& coluna : Zuv::Migrations::Testing::Columns(*Db.Connection(), "TB_PARAMETROS")) {
        colunas += (colunas.empty() ? "" : ", ") + coluna;
        valores += (valores.empty() ? "" : ", ") + (coluna == "ID" ? std::string("'segunda-linha'") : coluna);
    }
    Exec(*Db.Connection(),
         "INSERT INTO TB_PARAMETROS (" + colunas + ") SELECT " + valores + " FROM TB_PARAMETROS");
    ASSERT_EQ(Count(*Db.Connection(), "TB_PARAMETROS"), 2);
    auto lido = Parametros()->getParametroFromDB();
    ASSERT_NE(lido, nullptr);
    // The original row is returned, not the copy, and the second row raises no error.
    EXPECT_EQ(lido->Id(), primeiro);
}

// Collects the audit records that the managers of one explorer produce.
class TCaptureAppender : public Vantrel::Core::TLogAppenderBase {
public:
    // Waits for background tasks before taking the lock. Waiting with the lock held could block
    // for good, because DoSend needs the same lock to finish; reading without the wait could come
    // too early.
    std::vector<std::string> Dados(const std::string& ATabela) {
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard lock(FLock);
        std::vector<std::string> dados;
        for (const auto& [tabela, texto] : FWritten)
            if (tabela == ATabela)
                dados.push_back(texto);
        return dados;
    }

protected:
    // Events whose data object is of another type are ignored. The two texts are kept rather than
    // the event, so the record need not outlive this call.
    void DoSend(const Vantrel::Core::TLogEvent& event) override {
        if (auto* r = dynamic_cast<Vantrel::Persistence::TAuditDataLog*>(event.DataObject.get())) {
            std::lock_guard lock(FLock);
            FWritten.emplace_back(r->Tabela(), r->Dados());
        }
    }

private:
    // Guards FWritten between the writing side and the test that reads it.
    std::mutex FLock;
    std::vector<std::pair<std::string, std::string>> FWritten;
};

class TCaptureSql : public Platform::Orm::TTextCommandListener {
public:
    // Detaches here and not later, because the members are destroyed right after this body and a
    // command arriving then would write into them.
    ~TCaptureSql() override { Detach(); }
    std::string Text() {
        std::lock_guard lock(FLock);
        return FText;
    }

protected:
    void WriteText(const std::string& text) override {
        std::lock_guard lock(FLock);
        // The line break keeps neighbouring commands apart, so a search cannot match across two of
        // them.
        FText += text + "\n";
    }

private:
    std::mutex FLock;
    std::string FText;
};

// Keeps a key installed for the life of the object. It must be created before the first Protect or
// Reveal of a test and stay until the last.
struct TChaveDeTeste {
    TChaveDeTeste() {
        TProtecaoSegredo::SetChaveProvider(
            [] { return std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="); });
    }
    ~TChaveDeTeste() { TProtecaoSegredo::SetChaveProvider({}); }
};

TEST_F(TParametros, ClientSecretIsStoredProtectedAndReachesNoAuditOrLog) {
    // The container is global to the process, so the registration runs once even when the test is
    // repeated in the same run.
    static std::once_flag sink;
    std::call_once(sink, [] {
        auto& container = Platform::Di::GlobalContainer();
        // The types listed are the constructor's parameters, in order, and have to follow any
        // change of that constructor.
        container.RegisterType<Vantrel::Core::IAuditDataLogger, Vantrel::Persistence::TAuditDataLogger>()
            .WithConstructor<std::string, Vantrel::Core::TLogAppenderList, bool>();
        container.Build();
    });
    TChaveDeTeste chave;
    auto appender = std::make_shared<TCaptureAppender>();
    // The manager works on the shared explorer, so it records the changes that formulario flushes.
    Vantrel::Persistence::TAuditManager audit("registros", "Registros", Explorer, {appender}, false);
    TCaptureSql sql;
    sql.Attach(Explorer->Events());

    const std::string segredo = "segredo-do-cliente-42";
    auto formulario = Parametros();
    auto parametro = formulario->getParametroFromDB();
    ASSERT_NE(parametro, nullptr);
    // A column without protection changes in the same flush, which shows below that the audit
    // record does hold ordinary values.
    parametro->SetNfseAdnApiClientId("cliente-id");
    // The secret is protected on its way into the entity, so the flush handles just the protected
    // text.
    TParametroService::SetClientSecret(*parametro, segredo);
    formulario->StartTransaction();
    formulario->Flush();
    formulario->Commit();
    // Detached before the checks, so the queries below add nothing to the captured text.
    sql.Detach();

    // Reads the raw column, without the service that would turn it back into the secret.
    const std::string guardado =
        Scalar(*Db.Connection(), "SELECT NFSE_ADN_API_CLIENT_SECRET FROM TB_PARAMETROS").AsString();
    EXPECT_EQ(guardado.rfind("enc:v1:", 0), 0u) << guardado;
    EXPECT_LE(guardado.size(), 80u);
    // A new service reads it from the database, so the secret comes from the stored text and not
    // from the object changed above.
    EXPECT_EQ(TParametroService::ClientSecret(*Parametros()->getParametroFromDB()), segredo);

    const auto dados = appender->Dados("TB_PARAMETROS");
    // One changed row gives one audit record. ASSERT is needed because dados[0] follows.
    ASSERT_EQ(dados.size(), 1u);
    // The record still says that the column changed, but masks both the old and the new value.
    EXPECT_NE(dados[0].find(R"({"Column":"NFSE_ADN_API_CLIENT_SECRET","Old":"***","New":"***"})"),
              std::string::npos)
        << dados[0];
    EXPECT_NE(dados[0].find("cliente-id"), std::string::npos) << dados[0];
    const std::string comandos = sql.Text();
    // Proves that the listener captured something; otherwise the searches for the secret would
    // also pass on an empty text.
    EXPECT_NE(comandos.find("UPDATE"), std::string::npos);
    for (const std::string& texto : {dados[0], comandos}) {
        EXPECT_EQ(texto.find(segredo), std::string::npos);
        // The first seven characters are the prefix "enc:v1:". Cutting them off searches for the
        // protected content itself, which must not appear either.
        EXPECT_EQ(texto.find(guardado.substr(7)), std::string::npos);
    }
}

TEST_F(TParametros, StoredClientSecretPlainOrDamaged) {
    TChaveDeTeste chave;
    auto servico = Parametros();
    struct Case {
        std::string guardado;
        std::string lido; // "" with erro: it raises
        bool erro;
    };
    // The cases are a plain value, an empty one, a prefix followed by text that is not Base64, and
    // a prefix followed by Base64 that does not belong to the key.
    for (const auto& c : std::vector<Case>{{"segredo-antigo-em-claro", "segredo-antigo-em-claro", false},
                                           {"", "", false},
                                           {"enc:v1:%%%%", "", true},
                                           {"enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "", true}}) {
        // Written by SQL, so the value arrives in the column without being protected first.
        Exec(*Db.Connection(), "UPDATE TB_PARAMETROS SET NFSE_ADN_API_CLIENT_SECRET = :S",
             {TValue(c.guardado)});
        // The same service is used in each round and has to pick up the value just written.
        auto parametro = servico->getParametroFromDB();
        if (!c.erro) {
            EXPECT_EQ(TParametroService::ClientSecret(*parametro), c.lido);
            // The rest of the loop body is for the values that must raise.
            continue;
        }
        try {
            TParametroService::ClientSecret(*parametro);
            // Reached only when the call above returned normally.
            ADD_FAILURE() << c.guardado;
        } catch (const ESegredoProtegido& e) {
            EXPECT_NE(std::string(e.what()).find("NFSE_ADN_API_CLIENT_SECRET"), std::string::npos)
                << e.what();
        }
    }
    // A secret too long to fit protected is refused and the row keeps its value.
    auto parametro = servico->getParametroFromDB();
    // A copy, so the comparison does not follow a change of the entity.
    const std::string antes = parametro->NfseAdnApiClientSecret();
    // 39 bytes is one more than an 80-character column can take protected. The refusal has to come
    // before the entity is assigned.
    EXPECT_THROW(TParametroService::SetClientSecret(*parametro, std::string(39, 's')), ESegredoProtegido);
    EXPECT_EQ(parametro->NfseAdnApiClientSecret(), antes);
}

// ---- Taxpayers ----

class TContribuintes : public TRegistersDatabase {
protected:
    // Left untyped, because the fixture saves and finds several entity types through it. Its
    // initializer uses Db and Explorer, which the base class has already built.
    std::shared_ptr<TGenericDAO<>> Dao = std::make_shared<TGenericDAO<>>(true, Db.Connect(), Explorer);
    std::shared_ptr<TServico> Servico;

    // Stores the one service row that each taxpayer from Novo refers to, so it must exist before
    // the first call.
    void SetUp() override {
        Servico = std::make_shared<TServico>();
        Servico->SetDescricao("SERVIÇO DE TESTE");
        Servico->SetIssAliquota(Platform::Rtl::TDecimal::Parse("2"));
        Servico->SetInssCobranca("N");
        Servico->SetTaxaCobranca("N");
        Servico->SetReducaoBaseCalculo(Platform::Rtl::TDecimal::Parse("0"));
        Salvar(*Dao, Platform::Orm::TObjectRef::Of(Servico));
    }

    // Builds a taxpayer with the fields these tests need, saves it and returns the saved object.
    // The save also gives it its key, which callers read through IdContribuinte. A test passes
    // ASituacao when the status matters to it.
    std::shared_ptr<TContribuinte> Novo(const std::string& ANome, const std::string& ACpfCnpj,
                                        const std::string& ASituacao = "02") {
        auto c = std::make_shared<TContribuinte>();
        c->SetNome(ANome);
        c->SetCpfCnpj(ACpfCnpj);
        // The kind follows from the length: 11 characters give "F", any other length "J". Numbers
        // therefore have to be passed without punctuation.
        c->SetTipo(ACpfCnpj.size() == 11 ? "F" : "J");
        c->SetRegimeTributacao(0);
        c->SetRegimeEspecialTributacao(0);
        c->SetCep("01000000");
        c->SetEnderecoNumero("10");
        // A status is found by its text code, whereas the street and district below are found by
        // an integer key.
        c->SetStatus(Dao->Find(typeid(TSituacaoCadastral), TValue(ASituacao)).As<TSituacaoCadastral>());
        // Street 1 and district 1 come with the migrated database; no test here inserts them.
        c->SetLogradouro(Dao->Find(typeid(TLogradouro), TValue(1)).As<TLogradouro>());
        c->SetBairro(Dao->Find(typeid(TBairro), TValue(1)).As<TBairro>());
        c->SetServico(Servico);
        // The related rows were loaded or saved through this same Dao, so the save meets objects
        // that it already knows.
        Salvar(*Dao, Platform::Orm::TObjectRef::Of(c));
        return c;
    }
};

TEST_F(TContribuintes, LookupsByFormattedOrPlainNumber) {
    auto pessoa = Novo("MARIA DA SILVA", "12345678909");
    auto empresa = Novo("EMPRESA LTDA", "11222333000181");
    auto servico = Contribuintes();
    struct Case {
        const char* numero;
        std::shared_ptr<TContribuinte> dono; // null: nobody holds it
    };
    // Other characters are dropped first, then the whole number has to match. "123456789090"
    // begins with a stored number but has 12 digits and finds nobody; the two numbers in one text
    // make 25 digits and find nobody either.
    for (const auto& c : std::vector<Case>{{"123.456.789-09", pessoa},
                                           {"12345678909", pessoa},
                                           {" 123 456 789 09 ", pessoa},
                                           {"11.222.333/0001-81", empresa},
                                           {"11222333000181", empresa},
                                           {"98765432100", nullptr},
                                           {"", nullptr},
                                           {"abc", nullptr},
                                           {"123456789090", nullptr},
                                           {"112223330001812", nullptr},
                                           {"11.222.333/0001-81 e 123.456.789-09", nullptr}}) {
        // An excluded key of 0 leaves the holder in, so this asks whether anybody has the number.
        EXPECT_EQ(servico->ExisteContribuinte(c.numero, 0), c.dono != nullptr) << c.numero;
        EXPECT_EQ(servico->GetNomeContribuinte(c.numero), c.dono ? c.dono->Nome() : "") << c.numero;
        // Nobody found gives 0 here and an empty name above, without an exception.
        EXPECT_EQ(servico->GetIdContribuinte(c.numero), c.dono ? c.dono->IdContribuinte() : 0) << c.numero;
        if (c.dono) {
            // Its own key leaves it out; another key or a key not above 0 leaves nobody out.
            EXPECT_FALSE(servico->ExisteContribuinte(c.numero, c.dono->IdContribuinte())) << c.numero;
            // A key other than the holder's stands for a different taxpayer being edited, so the
            // number counts as taken.
            EXPECT_TRUE(servico->ExisteContribuinte(c.numero, c.dono->IdContribuinte() + 1000)) << c.numero;
            EXPECT_TRUE(servico->ExisteContribuinte(c.numero, -1)) << c.numero;
        }
    }
}

// The count takes over the filter of the given statement. It selects A, B and C, of which C has
// status "08" and is not counted, leaving 2. The statement ends in a line comment without a line
// break, so text appended directly after it would be lost in that comment.
TEST_F(TContribuintes, ActiveCountFollowsTheListsFilter) {
    Novo("FILTRO A", "11111111111");
    Novo("FILTRO B", "22222222222");
    Novo("FILTRO C", "33333333333", "08");
    Novo("FORA DO FILTRO", "44444444444");
    Novo("FILTRO D SUSPENSO", "55555555555", "03");
    auto servico = Contribuintes();
    // The list's statement as the grid manager hands it out: its filter and order, literals in the text.
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(
                  "select c.id_contribuinte, c.nome, c.status from tb_contribuinte c\n"
                  "where (c.nome like 'FILTRO%') and (c.nome <> 'FILTRO D SUSPENSO')\n"
                  "order by c.nome -- the list's order"),
              2);
    // Without a filter A, B and FORA DO FILTRO count. C with "08" and D with "03" do not, which
    // makes 3.
    EXPECT_EQ(servico->GetQtdContribuintesAtivos("select status from tb_contribuinte"), 3);
    // A statement that the database rejects raises; it does not count as zero.
    EXPECT_THROW(servico->GetQtdContribuintesAtivos("select nome from tb_nao_existe"), std::exception);
}

TEST_F(TContribuintes, DeleteTakesTheDetailRowsInOneTransaction) {
    auto c = Novo("COM DETALHES", "12345678909");
    auto cnae = std::make_shared<TContribuinteCnae>();
    cnae->SetCnae("6201-5/01");
    cnae->SetDenominacao("DESENVOLVIMENTO DE PROGRAMAS");
    cnae->SetPrincipal(std::string("S"));
    // Both sides are linked: the reference on the row names its owner, and the collection holds
    // the row for the flush.
    cnae->SetContribuinte(c);
    c->Cnaes().Add(cnae);
    for (const char* tipo : {"S", "R"}) {
        auto r = std::make_shared<TContribuinteRepresentante>();
        r->SetCpfCnpj("98765432100");
        r->SetNomeRazaoSocial(std::string("REPRESENTANTE ") + tipo);
        r->SetTipo(tipo);
        r->SetContribuinte(c);
        c->Representantes().Add(r);
    }
    // The detail rows were not saved one by one; flushing the taxpayer that Dao already holds
    // stores them with it.
    Dao->StartTransaction();
    Dao->Flush();
    Dao->Commit();
    // A second taxpayer shows that the deletion is limited to the key given.
    auto outro = Novo("FICA", "11222333000181");
    auto& con = *Db.Connection();
    const TValue id(c->IdContribuinte());
    // Checks that the rows are there first, as the zero counts after the deletion would otherwise
    // prove nothing.
    ASSERT_EQ(Count(con, "TB_CONTRIBUINTE_CNAE", "CONTRIBUINTE_ID = :ID", {id}), 1);
    ASSERT_EQ(Count(con, "TB_CONTRIBUINTE_REPRESENTANTE", "CONTRIBUINTE_ID = :ID", {id}), 2);

    // Deleted through a new service, which has not loaded the taxpayer or its details and starts
    // from the key alone.
    Contribuintes()->DeletarContribuinte(c->IdContribuinte());
    EXPECT_EQ(Count(con, "TB_CONTRIBUINTE", "ID_CONTRIBUINTE = :ID", {id}), 0);
    EXPECT_EQ(Count(con, "TB_CONTRIBUINTE_CNAE", "CONTRIBUINTE_ID = :ID", {id}), 0);
    EXPECT_EQ(Count(con, "TB_CONTRIBUINTE_REPRESENTANTE", "CONTRIBUINTE_ID = :ID", {id}), 0);
    EXPECT_EQ(Count(con, "TB_CONTRIBUINTE_SITUACAO", "CONTRIBUINTE_ID = :ID", {id}), 0);
    EXPECT_EQ(Count(con, "TB_CONTRIBUINTE", "ID_CONTRIBUINTE = :ID", {TValue(outro->IdContribuinte())}), 1);
    // A key that no longer exists raises a business error and is not passed over in silence.
    EXPECT_THROW(Contribuintes()->DeletarContribuinte(c->IdContribuinte()),
                 Vantrel::Core::EBusinessException);
}

// A property version owned by a taxpayer, on the register's first street and district.
std::string Imovel(int AId, int ACodigo, int ASequencial, int AProprietario) {
    // The columns are listed first and the values follow in the same order, so a change in one
    // list needs the same change in the other.
    std::string sql =
        "INSERT INTO TB_IMOVEL (ID, CODIGO, SEQUENCIAL, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, "
        "INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_PROPRIETARIO, PROPRIETARIO_TIPO, "
        "PROPRIETARIO_NOME, DATA, USUARIO, ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, "
        "CORRESPONDENCIA_ID, CORRESPONDENCIA_ID_BAIRRO, GLEBA";
    for (const char* su : {"CALCAMENTO", "ILUMINACAO", "LIMPEZA", "AGUA", "COLETA_LIXO", "ESGOTO", "SARJETA",
                           "GALERIA_PLUVIAL", "TELEFONE", "FOSSA", "POCO"})
        sql += std::string(", SU_") + su;
    // ACodigo is written twice, as CODIGO and as INSCRICAO_UNIDADE. Versions of one property thus
    // share both and differ in ID and SEQUENCIAL.
    sql += ") VALUES (" + std::to_string(AId) + ", " + std::to_string(ACodigo) + ", " +
           std::to_string(ASequencial) + ", 'I', 1, 1, 1, 1, " + std::to_string(ACodigo) + ", " +
           std::to_string(AProprietario) +
           ", 'F', 'PROPRIETARIO', CURRENT_TIMESTAMP, 'teste', 901, 1, 1, 1, 1, 'N'";
    // One value for each of the eleven SU_ columns named above; the two counts have to stay equal.
    for (int i = 0; i < 11; ++i)
        sql += ", 'S'";
    return sql + ")";
}

TEST_F(TContribuintes, DeleteIsRefusedWhileAnythingRefersToTheTaxpayer) {
    auto& con = *Db.Connection();
    // Imovel writes 901 as the location factor, so this row has to exist before a property is
    // inserted.
    Exec(con, "INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) VALUES (901, 'CENTRO')");
    // The ITBI row below refers to this registry office by the same number.
    Exec(con, "INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (901, 'CARTORIO DE TESTE')");
    struct Case {
        const char* nome;
        // Statements that make the taxpayer (ID) referred to; OUTRO is another taxpayer.
        std::function<std::vector<std::string>(int ID, int OUTRO)> refere;
        // The table, the column and the part of the message that the refusal must report for this
        // case.
        std::string tabela, coluna, mensagem;
    };
    const std::vector<Case> casos = {
        {"slip",
         [](int id, int) {
             // One slip is enough: a single referring row must stop the deletion.
             return std::vector<std::string>{
                 "INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
                 "BASE_CALCULO_ALIQUOTA, "
                 "PIX, STATUS, ID_CONTRIBUINTE) VALUES (901, 1, 1, 0, 0, 'N', 'L', " +
                 std::to_string(id) + ")"};
         },
         "TB_DAM", "ID_CONTRIBUINTE", "1 DAM"},
        {"ITBI seller",
         [](int id, int outro) {
             // The property and the buyer's side belong to the other taxpayer, so the seller
             // column is the sole reference to the one being deleted. The property goes in first
             // because the ITBI row points to it.
             return std::vector<std::string>{
                 Imovel(902, 902, 1, outro),
                 "INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, FINANCIADO, "
                 "TIPO_INSTRUMENTO, "
                 "TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, "
                 "NATUREZA_TRANSACAO, ID_CARTORIO) VALUES (902, CURRENT_DATE, CURRENT_DATE, 'N', 0, 'S', "
                 "'N', 902, " +
                     std::to_string(outro) + ", " + std::to_string(id) + ", '01', 901)"};
         },
         "TB_ITBI", "ID_TRANSMITENTE", "1 ITBI como transmitente"},
        {"property owner, two versions",
         [](int id, int) {
             // Two rows with the same code 903 and sequence 1 and 2 are two versions of one
             // property. The expected message therefore says 1, not 2.
             return std::vector<std::string>{Imovel(903, 903, 1, id), Imovel(904, 903, 2, id)};
         },
         "TB_IMOVEL", "ID_PROPRIETARIO", "1 imóvel como proprietário"},
    };
    int n = 0;
    for (const auto& caso : casos) {
        ++n;
        // The counter completes the number to 11 digits here and to 14 on the next line, so each
        // case has its own numbers and Novo derives "F" and "J". This works for up to nine cases.
        auto c = Novo(std::string("REFERIDO ") + caso.nome, "1234567890" + std::to_string(n));
        auto outro = Novo("OUTRO", "1122233300018" + std::to_string(n));
        // The statements run in the order given, so a row that others refer to has to come first.
        for (const auto& sql : caso.refere(c->IdContribuinte(), outro->IdContribuinte()))
            Exec(con, sql);
        const TValue id(c->IdContribuinte());
        try {
            Contribuintes()->DeletarContribuinte(c->IdContribuinte());
            // Reached only if the deletion went through. It reports the case and lets the loop go
            // on.
            ADD_FAILURE() << caso.nome << ": deleted";
        } catch (const Vantrel::Core::ERestrictionInDeleteOperation& e) {
            EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
            // Both assertions protect the calls to front() below.
            ASSERT_NE(e.NumberOfDependenteRecords(), nullptr);
            // One entry means that a single kind of reference was found, so the case set up no
            // second one by accident.
            ASSERT_EQ(e.NumberOfDependenteRecords()->size(), 1u) << e.what();
            EXPECT_EQ(e.NumberOfDependenteRecords()->front().DetailTable.Table, caso.tabela);
            EXPECT_EQ(e.NumberOfDependenteRecords()->front().DetailTable.Column, caso.coluna);
            // Holds for the property with two versions as well: the count is of properties, not of
            // rows.
            EXPECT_EQ(e.NumberOfDependenteRecords()->front().RecordCount, 1);
        }
        // After the refusal the taxpayer must still be there.
        EXPECT_EQ(Count(con, "TB_CONTRIBUINTE", "ID_CONTRIBUINTE = :ID", {id}), 1) << caso.nome;
    }
}

// ---- Cities ----

using TCidades = TRegistersDatabase;

TEST_F(TCidades, ExactCodeOnlyAndTwoRowsRaise) {
    auto dao = std::make_shared<TGenericDAO<>>(true, Db.Connect(), Explorer);
    // Saves a city in a transaction of its own, so the services built afterwards can find it.
    auto nova = [&](const char* codigo, const char* nome) {
        auto c = std::make_shared<TCidade>();
        c->SetCodigo(codigo);
        c->SetDescricao(nome);
        c->SetUf("SP");
        Salvar(*dao, Platform::Orm::TObjectRef::Of(c));
        return c;
    };
    // The base script's city is São Paulo; a second city beside it.
    nova("3304557", "RIO DE JANEIRO");
    // The key is read from the database instead of being assumed, because this row was not created
    // by the test.
    const int sp =
        Scalar(*Db.Connection(), "SELECT ID_CIDADE FROM TC_CIDADE WHERE CODIGO = '3550308'").AsInteger();
    auto servico = Cidades();
    auto achada = servico->GetCidadeByIbge("3550308");
    ASSERT_NE(achada, nullptr);
    EXPECT_EQ(achada->IdCidade(), sp);
    EXPECT_EQ(achada->Descricao(), "SÃO PAULO");
    // Asking again gives the same object, not a second copy of the row.
    EXPECT_EQ(servico->GetCidadeByIbge("3550308"), achada);
    EXPECT_EQ(servico->GetCidadeByIbge("3304557")->Descricao(), "RIO DE JANEIRO");
    // The code is compared as exact text: a leading zero, a surrounding space, a shorter or a
    // longer number finds nothing. The result is null, not an error.
    for (const char* codigo : {"03550308", "355030", " 3550308", "3550308 ", "", "SP", "33045570"})
        EXPECT_EQ(servico->GetCidadeByIbge(codigo), nullptr) << codigo;

    // The table accepts a second row with the same code, so the service has to deal with the
    // duplicate itself.
    nova("3550308", "SÃO PAULO (REPETIDA)");
    // A new service is used because the earlier one already holds the city. Two matches raise an
    // error rather than one being picked silently.
    EXPECT_THROW(Cidades()->GetCidadeByIbge("3550308"), Platform::Orm::EResultsNotUnique);
}

} // namespace

TEST(RegistersRegistration, TheServicesAnswerTheirContracts) {
    // The registration has to run before the registry is queried.
    RegisterRegistersClasses();
    auto& registry = Platform::Di::ClassRegistry();
    struct Case {
        const char* guid;
        const char* classe;
    };
    for (const auto& c : std::vector<Case>{{"{4F1DDCFC-0F82-4CEE-9111-1B84B9461192}", "TParametroService"},
                                           {"{87116751-07C7-434C-B7C9-CB450182B337}", "TContribuinteService"},
                                           {"{5B241024-A785-4CA0-AE61-A3E2F5361A35}", "TCidadeService"}}) {
        const auto classes = registry.Implementing(Platform::Rtl::StringToGUID(c.guid));
        // Exactly one class may answer each contract; with none or two the choice would fail or be
        // ambiguous.
        ASSERT_EQ(classes.size(), 1u) << c.classe;
        EXPECT_NE(classes.front()->QualifiedName().find(c.classe), std::string::npos);
        // Being listed is not enough: the registry must also be able to construct the class.
        EXPECT_TRUE(classes.front()->CanCreate());
    }
}

// ---- Taxpayer detail pages ----

namespace {

// The taxpayer as a new screen reads it: another data-access object over another connection.
std::shared_ptr<TContribuinte> Recarregado(TMigratedDatabase& ADb,
                                           const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer,
                                           int AId, std::shared_ptr<TGenericDAO<>>& ADao) {
    // The data-access object is handed back through ADao, so the caller keeps it for as long as it
    // uses the taxpayer loaded from it.
    ADao = std::make_shared<TGenericDAO<>>(true, ADb.Connect(), AExplorer);
    return ADao->Find(typeid(TContribuinte), TValue(AId)).As<TContribuinte>();
}

} // namespace

TEST_F(TContribuintes, CnaeRowsKeepOneMainActivityAndOnlyTheRowsLeftAreStored) {
    auto c = Novo("COM CNAES", "52998224725");
    // The page object works on c itself, so its changes are stored when Dao, which holds c, is
    // flushed.
    TCnaesContribuinte cnaes(c);
    cnaes.Carregar();
    // The first activity comes as the main one: the page checks the box while there is none.
    EXPECT_FALSE(cnaes.ExistePrincipal());
    // Rows not stored yet get negative ids, which cannot clash with the positive keys of stored
    // rows.
    EXPECT_EQ(cnaes.ProximoIdTemporario(), -1);
    // An id of 0 asks for a new row. The empty result means that nothing was refused.
    ASSERT_FALSE(cnaes.Salvar(0, "4711-3/02", true, "COMERCIO VAREJISTA"));
    EXPECT_TRUE(cnaes.ExistePrincipal());
    ASSERT_FALSE(cnaes.Salvar(0, "6201-5/01", false, "DESENVOLVIMENTO DE PROGRAMAS"));
    ASSERT_FALSE(cnaes.Salvar(0, "8599-6/04", false, "TREINAMENTO"));
    // The ids run down in order of entry: -1, -2 and -3 for the three rows.
    EXPECT_EQ(cnaes.Linhas()[1].Id, -2);
    // Editing a row added in this editing changes that row's entry alone; a missing description refuses.
    ASSERT_FALSE(cnaes.Salvar(-2, "6202-3/00", false, "CUSTOMIZAVEL"));
    EXPECT_EQ(cnaes.Salvar(0, "0000-0/00", false, "")->Mensagem, TCnaesContribuinte::MensagemCnae);
    // A new main activity demotes the old one; the first row added is deleted before the save.
    ASSERT_FALSE(cnaes.Salvar(-3, "8599-6/04", true, "TREINAMENTO"));
    // Row -1 was the main activity until row -3 took over. There is one main activity at a time,
    // and Salvar clears the old one.
    EXPECT_FALSE(cnaes.Linhas()[0].Principal);
    ASSERT_TRUE(cnaes.Excluir(-1));
    // Three rows were added and one deleted; the refused entry without a description added none.
    EXPECT_EQ(cnaes.Linhas().size(), 2u);
    Dao->StartTransaction();
    Dao->Flush();
    Dao->Commit();

    // Declared before lidos, so it is destroyed after it.
    std::shared_ptr<TGenericDAO<>> dao;
    TCnaesContribuinte lidos(Recarregado(Db, Explorer, c->IdContribuinte(), dao));
    lidos.Carregar();
    // Compared through a map by code, so the check does not depend on the order in which the rows
    // come back.
    std::map<std::string, std::pair<std::string, bool>> porCodigo;
    for (const auto& l : lidos.Linhas())
        porCodigo[l.Cnae] = {l.Denominacao, l.Principal};
    EXPECT_EQ(porCodigo, (std::map<std::string, std::pair<std::string, bool>>{
                             {"6202-3/00", {"CUSTOMIZAVEL", false}}, {"8599-6/04", {"TREINAMENTO", true}}}));
    // The row that is not the main activity is stored as 'N', not as null.
    EXPECT_EQ(Count(*Db.Connection(), "TB_CONTRIBUINTE_CNAE", "CONTRIBUINTE_ID = :ID AND PRINCIPAL = 'N'",
                    {TValue(c->IdContribuinte())}),
              1);
    // A stored row is changed and deleted by its key.
    const int chave = lidos.Linhas()[0].Id;
    EXPECT_GT(chave, 0);
    // The first call removes the row and the second finds no such key, so it answers false instead
    // of raising.
    EXPECT_TRUE(lidos.Excluir(chave));
    EXPECT_FALSE(lidos.Excluir(chave));
}

// Needs no database: the rows live in the taxpayer's collection until something flushes it.
TEST(CnaesContribuinte, ARowAddedAfterADeletionNeverTakesTheIdOfARowStillHeld) {
    auto c = std::make_shared<TContribuinte>();
    TCnaesContribuinte cnaes(c);
    cnaes.Carregar();
    for (const char* codigo : {"4711-3/02", "6202-3/00", "8599-6/04"})
        ASSERT_FALSE(cnaes.Salvar(0, codigo, false, "ATIVIDADE"));
    // Leaves the rows -2 and -3. An id worked out from the number of rows would be -3 for the next
    // one and clash with the row already there.
    ASSERT_TRUE(cnaes.Excluir(-1));
    ASSERT_FALSE(cnaes.Salvar(0, "0111-3/01", false, "NOVA"));
    std::set<int> ids;
    for (const auto& l : cnaes.Linhas())
        ids.insert(l.Id);
    // Three rows and three different ids; a repeated id would make the set smaller.
    EXPECT_EQ(ids.size(), 3u);
    // Changing the row -3 changes that row only.
    ASSERT_FALSE(cnaes.Salvar(-3, "8599-6/03", false, "MUDADA"));
    std::map<std::string, std::string> porCodigo;
    // Reads the entities of the taxpayer and not the page's rows, so it shows that the change
    // reached the right one.
    for (const auto& e : c->Cnaes().Items())
        porCodigo[e->Cnae()] = e->Denominacao();
    EXPECT_EQ(porCodigo, (std::map<std::string, std::string>{
                             {"6202-3/00", "ATIVIDADE"}, {"8599-6/03", "MUDADA"}, {"0111-3/01", "NOVA"}}));
}

TEST_F(TContribuintes, RepresentativesShowTheirNumberByDigitCountBeforeAndAfterReload) {
    // Each call leaves one value blank, and the refusal names the field of that value.
    EXPECT_EQ(TRepresentantesContribuinte::Recusa("", "J", "1", "A")->Campo, "ed_representante_tipo");
    EXPECT_EQ(TRepresentantesContribuinte::Recusa("S", "", "1", "A")->Campo, "ed_representante_tipo_pessoa");
    // A mask without digits counts as an empty number.
    EXPECT_EQ(TRepresentantesContribuinte::Recusa("S", "J", "__.___", "A")->Campo,
              "ed_representante_cpf_cnpj");
    // A name made of spaces counts as empty.
    EXPECT_EQ(TRepresentantesContribuinte::Recusa("S", "J", "1", "  ")->Mensagem,
              TRepresentantesContribuinte::MensagemRepresentante);
    auto c = Novo("COM SOCIOS", "11222333000181");
    TRepresentantesContribuinte representantes(c);
    representantes.Carregar();
    representantes.Adicionar("S", "EMPRESA SOCIA", "11.222.333/0001-81");
    representantes.Adicionar("R", "JOSE", "52998224725");
    representantes.Adicionar("R", "APAGADO", "12345678909");
    // The display format follows the number of digits: 14 give the company form and 11 the
    // personal one. The second was entered without punctuation and is shown with it all the same.
    EXPECT_EQ(representantes.Linhas()[0].CpfCnpj, "11.222.333/0001-81");
    EXPECT_EQ(representantes.Linhas()[1].CpfCnpj, "529.982.247-25");
    // The argument is the position in the list, not an id as for the activities. Position 2 is the
    // third row, APAGADO.
    ASSERT_TRUE(representantes.Excluir(2));
    Dao->StartTransaction();
    Dao->Flush();
    Dao->Commit();
    // The number was entered with punctuation, but the column holds digits alone.
    EXPECT_EQ(
        Scalar(*Db.Connection(), "select cpf_cnpj from tb_contribuinte_representante where tipo = 'S' and "
                                 "contribuinte_id = " +
                                     std::to_string(c->IdContribuinte()))
            .AsString(),
        "11222333000181");
    std::shared_ptr<TGenericDAO<>> dao;
    TRepresentantesContribuinte lidos(Recarregado(Db, Explorer, c->IdContribuinte(), dao));
    lidos.Carregar();
    // A set, because the order after reloading does not matter; it also shows that the deleted
    // representative was not stored.
    std::set<std::string> numeros;
    for (const auto& l : lidos.Linhas())
        numeros.insert(l.CpfCnpj);
    EXPECT_EQ(numeros, (std::set<std::string>{"11.222.333/0001-81", "529.982.247-25"}));
}

TEST_F(TContribuintes, ASituationEntryGoesOnTopDatedTodayAndSetsTheStatusOnceSaved) {
    struct Case {
        const char *situacao, *motivo, *observacao, *campo;
    };
    // Each case leaves one value blank, and a single space counts as blank. The refusal has to
    // name that very field.
    for (const Case& r :
         {Case{"", "01", "X", "ed_situacao_cadastral"}, Case{"08", " ", "X", "ed_motivo_situacao_cadastral"},
          Case{"08", "01", "", "ed_situacao_cadastral_observacao"}})
        EXPECT_EQ(TSituacoesCadastrais::Recusa(r.situacao, r.motivo, r.observacao)->Campo, r.campo);
    auto c = Novo("A BAIXAR", "12345678909");
    TSituacoesCadastrais historico(c);
    historico.Carregar();
    // Compared with the count from before, so the test does not depend on entries that the
    // taxpayer may already have.
    const auto antes = historico.Linhas().size();
    // Carries a time of day on purpose; the entry must keep the date and drop 15:30.
    const auto hoje = Platform::Rtl::EncodeDateTime(2026, 12, 16, 15, 30, 0, 0);
    // The status and the reason are found through Dao, which also holds the taxpayer, so one flush
    // stores them together.
    historico.Adicionar(
        Dao->Find(typeid(TSituacaoCadastral), TValue(std::string("08"))).As<TSituacaoCadastral>(),
        Dao->Find(typeid(TMotivoSituacaoCadastral), TValue(std::string("01"))).As<TMotivoSituacaoCadastral>(),
        "ENCERROU AS ATIVIDADES", hoje);
    ASSERT_EQ(historico.Linhas().size(), antes + 1);
    // The newest entry is at the front right away, before anything is stored.
    EXPECT_EQ(historico.Linhas().front().Codigo, "08");
    EXPECT_EQ(historico.Linhas().front().Data, Platform::Rtl::EncodeDate(2026, 12, 16));
    Dao->StartTransaction();
    Dao->Flush();
    Dao->Commit();
    // The taxpayer's own status column follows the new entry: Novo set "02", and after the commit
    // it reads "08".
    EXPECT_EQ(Scalar(*Db.Connection(), "select status from tb_contribuinte where id_contribuinte = " +
                                           std::to_string(c->IdContribuinte()))
                  .AsString(),
              "08");
    std::shared_ptr<TGenericDAO<>> dao;
    TSituacoesCadastrais lido(Recarregado(Db, Explorer, c->IdContribuinte(), dao));
    lido.Carregar();
    // The reloaded list has one more entry than before, so the change of status produced no second
    // entry by itself.
    ASSERT_EQ(lido.Linhas().size(), antes + 1);
    // The order survives the reload: the latest entry is still first, together with its reason and
    // remark.
    EXPECT_EQ(lido.Linhas().front().Codigo, "08");
    EXPECT_EQ(lido.Linhas().front().Observacao, "ENCERROU AS ATIVIDADES");
    EXPECT_EQ(lido.Linhas().front().MotivoCodigo, "01");
}
