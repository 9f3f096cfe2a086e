// The shared register entities on PostgreSQL: their models, the stored texts of the enumerations, the joined
// addresses, the partners' unique key and the cascades of a person's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include "Comum.Entidade.ContaBancaria.h"
#include "Comum.Entidade.Pessoa.h"
#include "Comum.Registration.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.DateTime.h"

namespace {

using namespace Suite::Comum;
using Platform::Orm::TMappingExplorer;
using Platform::Orm::TObjectManager;

// One database with the shared registers' schema for the whole executable.
struct TDatabase {
    // A database made for this run. It is declared before the constructor body uses it to connect
    // and build the schema.
    Platform::Db::Testing::TTempPostgresDatabase Database;
    // Registers the classes before asking the explorer for the "Comum" model, since the model is
    // built from what is registered by then. UpdateDatabase then creates the tables that the tests
    // query as comum.TB_*.
    TDatabase() {
        RegisterComumClasses();
        Platform::Orm::TDatabaseManager(Database.Connect(), TMappingExplorer::Get("Comum")).UpdateDatabase();
    }
    // Built on the first call and kept until the program ends, so the schema is made once and rows
    // saved by one test are still there for the next. That is why the tests use different
    // documents and bank codes: a repeated one would hit a unique key in whichever test ran
    // second.
    static TDatabase& Get() {
        static TDatabase database;
        return database;
    }
    std::string Text(const std::string& ASql) {
        auto connection = Database.Connect();
        auto query = connection->CreateQuery();
        query->SetSQLText(ASql);
        query->Open();
        return query->Eof() ? std::string("<none>") : query->Fields()[0].AsString();
    }
};

// Each call makes a new manager over the shared database. A test that wants to see stored state
// takes a second one, because the first still holds the objects it saved.
std::unique_ptr<TObjectManager> Manager() {
    // The database first: it registers the classes that the explorer takes in when it is first made.
    auto connection = TDatabase::Get().Database.Connect();
    return std::make_unique<TObjectManager>(connection, TMappingExplorer::Get("Comum"));
}

// The city every address of a test shares: the stored row, else a new one that the first save stores.
std::shared_ptr<TCidade> Palmas(TObjectManager& AManager) {
    // The code is the city's key, so a second new object with the same code would clash with a row
    // left by an earlier test. Looking it up first lets the tests run in any order, alone or
    // together.
    if (auto found = AManager.Find<TCidade>(Platform::Rtl::TValue(std::string("1721000"))))
        return found;
    auto cidade = std::make_shared<TCidade>();
    cidade->SetCodigo("1721000");
    cidade->SetDescricao("Palmas");
    cidade->SetUf("TO");
    return cidade;
}

// Fills the fields these tests give every person and saves nothing. The name is built from the
// document, so "52998224725" becomes "Pessoa 52998224725".
std::shared_ptr<TPessoa> NewPessoa(const std::string& ACpfCnpj, TEnumTipoPessoa ATipo) {
    auto p = std::make_shared<TPessoa>();
    p->SetTipo(ATipo);
    p->SetCpfCnpj(ACpfCnpj);
    p->SetNomeRazaoSocial("Pessoa " + ACpfCnpj);
    p->SetDataCadastroInclusao(Platform::Rtl::Now());
    return p;
}

// Makes an address that differs from its siblings by kind and number only. The city is passed in,
// so that two addresses of one person share one TCidade object and do not bring two new ones with
// the same key.
std::shared_ptr<TPessoaEndereco> NewEndereco(const std::shared_ptr<TCidade>& ACidade, TEnumTipoEndereco ATipo,
                                             const std::string& ANumero) {
    auto e = std::make_shared<TPessoaEndereco>();
    e->SetTipoEndereco(ATipo);
    e->SetLogradouro("Quadra 104 Norte");
    e->SetNumero(ANumero);
    e->SetBairro("Plano Diretor Norte");
    e->SetCep("77006000");
    e->SetCidade(ACidade);
    return e;
}

// Needs no database: it reads the mapping alone. For each model it collects the class names and
// checks both directions, since a class that slips into a model is as much a mistake here as one
// that is absent.
TEST(ComumModels, EachClassBelongsToTheModelsOfTheModulesThatReadIt) {
    // Called directly because this test does not go through TDatabase. In a full run the
    // constructor of TDatabase calls it as well, so registering twice has to be harmless.
    RegisterComumClasses();
    struct Case {
        std::string Model;
        std::vector<std::string> Has, HasNot;
    };
    // A model without entries in one of the lists is checked in the other direction only: "Login"
    // names nothing it must have, and just demands that TCidade and TPessoa stay out.
    for (const auto& c : std::vector<Case>{
             {"Comum",
              {"TCidade", "TBanco", "TCnae", "TPessoa", "TPessoaEndereco", "TContaBancaria", "TTipoPoder"},
              {}},
             {"Protocolo",
              {"TCidade", "TCnae", "TPessoa", "TEndereco"},
              {"TBanco", "TContaBancaria", "TTipoPoder"}},
             {"Compras", {"TBanco", "TPorteEmpresa", "TContaBancaria"}, {"TTipoPoder", "TTipoAdministracao"}},
             {"Kuz", {"TTipoPoder", "TTipoAdministracao", "TBanco", "TPessoaSocio"}, {}},
             {"Login", {}, {"TCidade", "TPessoa"}}}) {
        std::vector<std::string> names;
        for (const auto& map : TMappingExplorer::Get(c.Model)->Classes())
            names.push_back(map->ClassName);
        for (const auto& n : c.Has)
            EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << c.Model << " lacks " << n;
        for (const auto& n : c.HasNot)
            EXPECT_EQ(std::find(names.begin(), names.end(), n), names.end()) << c.Model << " has " << n;
    }
}

// Checks both directions of the conversion: values to texts through plain SQL, then texts to
// values through a second manager.
TEST(ComumEntities, EnumerationsAreStoredAsTheirTexts) {
    auto manager = Manager();
    auto pessoa = NewPessoa("11222333000181", TEnumTipoPessoa::Juridica);
    const auto cidade = Palmas(*manager);
    // The numbers "10" and "20" give the query below its order, so the kinds come back as "C,R"
    // whatever order the rows were inserted in.
    pessoa->Enderecos().Add(NewEndereco(cidade, TEnumTipoEndereco::Comercial, "10"));
    pessoa->Enderecos().Add(NewEndereco(cidade, TEnumTipoEndereco::Residencial, "20"));
    manager->Save(pessoa);
    auto& db = TDatabase::Get();
    EXPECT_EQ(db.Text("SELECT TIPO FROM comum.TB_PESSOA WHERE CPF_CNPJ = '11222333000181'"), "J");
    // The address row and its link to the person are in two tables, joined on ENDERECO_ID = ID;
    // the enumeration's text is in the TB_ENDERECO half.
    EXPECT_EQ(db.Text("SELECT string_agg(e.TIPO_ENDERECO, ',' ORDER BY e.NUMERO) FROM comum.TB_ENDERECO e "
                      "JOIN comum.TB_PESSOA_ENDERECO pe ON pe.ENDERECO_ID = e.ID "
                      "JOIN comum.TB_PESSOA p ON p.ID = pe.PESSOA_ID WHERE p.CPF_CNPJ = '11222333000181'"),
              "C,R");
    // Read back through a fresh manager: the subclass comes back, with its texts turned into values.
    auto reader = Manager();
    auto again = reader->Find<TPessoa>(Platform::Rtl::TValue(pessoa->Id()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Tipo(), TEnumTipoPessoa::Juridica);
    // An ASSERT, because the checks below index into the list and would go out of range on an
    // empty one.
    ASSERT_EQ(again->Enderecos().Count(), 2);
    std::vector<TEnumTipoEndereco> tipos;
    for (const auto& e : again->Enderecos().Items())
        tipos.push_back(e->TipoEndereco());
    // Searched for and not compared by position, since nothing here fixes the order in which the
    // list is loaded. The city check below may use index 0 because both addresses share the same
    // city.
    EXPECT_NE(std::find(tipos.begin(), tipos.end(), TEnumTipoEndereco::Comercial), tipos.end());
    EXPECT_EQ(again->Enderecos()[0]->Cidade()->Descricao(), "Palmas");
}

// Saves two addresses, removes one from the list and flushes. The row must go from both joined
// tables, while the address that stayed keeps its row.
TEST(ComumEntities, AnAddressTakenOutOfItsListIsDeletedWithTheNextSave) {
    auto manager = Manager();
    auto pessoa = NewPessoa("52998224725", TEnumTipoPessoa::Fisica);
    const auto cidade = Palmas(*manager);
    auto fica = NewEndereco(cidade, TEnumTipoEndereco::Residencial, "1");
    auto sai = NewEndereco(cidade, TEnumTipoEndereco::Comercial, "2");
    pessoa->Enderecos().Add(fica);
    pessoa->Enderecos().Add(sai);
    manager->Save(pessoa);
    // Read after the save, which has given the address its id by then. The assertion matters
    // because the counts of "0" below would prove nothing for an id that never belonged to a row.
    const std::string saiId = sai->Id();
    ASSERT_FALSE(saiId.empty());
    pessoa->Enderecos().Remove(sai);
    // Remove changes the list in memory; it is the flush that carries the deletion to the
    // database.
    manager->Flush();
    auto& db = TDatabase::Get();
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM comum.TB_ENDERECO WHERE ID = '" + saiId + "'"), "0");
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM comum.TB_PESSOA_ENDERECO WHERE ENDERECO_ID = '" + saiId + "'"),
              "0");
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM comum.TB_ENDERECO WHERE ID = '" + fica->Id() + "'"), "1");
}

// The first partner row is stored and read back, then a second row for the same company and
// partner must make the flush fail, leaving one row.
TEST(ComumEntities, TwoPartnerRowsForOnePartnerAreRefused) {
    auto manager = Manager();
    auto socio = NewPessoa("39053344705", TEnumTipoPessoa::Fisica);
    // The partner is a person of its own and is saved first, so that both partner rows refer to a
    // stored person.
    manager->Save(socio);
    auto empresa = NewPessoa("04252011000110", TEnumTipoPessoa::Juridica);
    auto primeiro = std::make_shared<TPessoaSocio>();
    primeiro->SetSocio(socio);
    primeiro->SetParticipacaoSocietaria(Platform::Rtl::TDecimal::Parse("60.00"));
    empresa->Socios().Add(primeiro);
    manager->Save(empresa);
    // Compared as text, which also pins the two decimal places: "60" would fail.
    EXPECT_EQ(TDatabase::Get().Text("SELECT PARTICIPACAO_SOCIETARIA FROM comum.TB_PESSOA_SOCIO WHERE ID = '" +
                                    primeiro->Id() + "'"),
              "60.00");
    auto segundo = std::make_shared<TPessoaSocio>();
    segundo->SetSocio(socio);
    empresa->Socios().Add(segundo);
    EXPECT_ANY_THROW(manager->Flush());
    // The refused row is the caller's to take back out.
    empresa->Socios().Remove(segundo);
    // Counts by the company's document, so partner rows that other tests may store do not disturb
    // the result.
    EXPECT_EQ(TDatabase::Get().Text(
                  "SELECT COUNT(*) FROM comum.TB_PESSOA_SOCIO s JOIN comum.TB_PESSOA p ON p.ID = s.PESSOA_ID "
                  "WHERE p.CPF_CNPJ = '04252011000110'"),
              "1");
}

// Runs each pair of saves against the shared database. The second object repeats the unique value
// of the first, and its save has to throw.
TEST(ComumEntities, UniqueCodesAreRefused) {
    struct Case {
        std::string What;
        // The two steps are functions that take a manager, so the loop decides which manager runs
        // each of them.
        std::function<void(TObjectManager&)> First, Second;
    };
    auto banco = [](const std::string& ACodigo) {
        auto b = std::make_shared<TBanco>();
        b->SetCodigo(ACodigo);
        b->SetNome("Banco " + ACodigo);
        return b;
    };
    for (const auto& c : std::vector<Case>{
             {"bank code", [&](TObjectManager& m) { m.Save(banco("0001")); },
              [&](TObjectManager& m) { m.Save(banco("0001")); }},
             {"person document",
              [](TObjectManager& m) { m.Save(NewPessoa("98765432100", TEnumTipoPessoa::Fisica)); },
              [](TObjectManager& m) { m.Save(NewPessoa("98765432100", TEnumTipoPessoa::Fisica)); }}}) {
        auto manager = Manager();
        c.First(*manager);
        // The second save goes through a new manager, which knows nothing of the first object. The
        // refusal therefore cannot come from the first manager's memory of it.
        EXPECT_ANY_THROW(c.Second(*Manager())) << c.What;
    }
}

// Saves the account alone: its bank and kind are new objects that must be stored along with it, or
// the second manager could not reach them.
TEST(ComumEntities, ABankAccountReachesItsBankAndKind) {
    auto manager = Manager();
    auto tipo = std::make_shared<TTipoContaBancaria>();
    tipo->SetCodigo(1);
    tipo->SetDescricao("Conta corrente");
    auto banco = std::make_shared<TBanco>();
    // Differs from the "0001" of the unique code test, since both banks end up in the same
    // database.
    banco->SetCodigo("0237");
    banco->SetNome("Bradesco");
    auto conta = std::make_shared<TContaBancaria>();
    conta->SetTipoContaBancaria(tipo);
    conta->SetBanco(banco);
    conta->SetAgencia("1234");
    conta->SetAgenciaDv("5");
    conta->SetConta("98765");
    conta->SetContaDv("0");
    manager->Save(conta);
    auto reader = Manager();
    auto again = reader->Find<TContaBancaria>(Platform::Rtl::TValue(conta->Id()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Banco()->Codigo(), "0237");
    EXPECT_EQ(again->TipoContaBancaria()->Descricao(), "Conta corrente");
    // The operation was never set. The entity must read it back as null, and the column must hold
    // a real NULL and not an empty text, which the query below tells apart.
    EXPECT_TRUE(again->PagamentoOperacao().IsNull());
    EXPECT_EQ(TDatabase::Get().Text("SELECT OPERACAO IS NULL FROM comum.TB_CONTA_BANCARIA WHERE ID = '" +
                                    conta->Id() + "'"),
              "True");
}

} // namespace
