// The taxation module's server entities and services: the classes come from the desktop's declarations with
// the server's differences, the logos belong to no model, and the revenue codes travel with their agreement
// when the request expands references.
#include <gtest/gtest.h>

#include <fstream>
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.XData.Json.h"
#include "Zuv.Entidades.h"

namespace {

using Platform::Orm::TMappingExplorer;
using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::XData::TJsonValue;

// The taxation tables of the tenant "demo", as its taxation database holds them (the module updates no
// structure), with one agreement, a code that names it and one that names none.
struct TReceitas {
    // The keys of the two saved codes, which the tests need for their addresses and to find the
    // codes in a list.
    std::int32_t ComConvenio = 0, SemConvenio = 0;
    TReceitas() {
        auto& host = Servidor();
        auto connection = host.ConnectAsTenant("demo");
        // The tables must exist before the manager saves anything, and the module makes none
        // itself.
        Platform::Orm::TDatabaseManager(connection, TMappingExplorer::Get("Zuv")).UpdateDatabase();
        Platform::Orm::TObjectManager manager(connection, TMappingExplorer::Get("Zuv"));
        auto convenio = std::make_shared<Suite::Zuv::TConvenio>();
        convenio->SetData(Platform::Rtl::Now());
        // This value marks a fully written agreement: the tests look for BancoAgencia to tell the
        // whole object from a bare reference.
        convenio->SetBancoAgencia(std::string("0001"));
        // The agreement gets a reference of its own, so that the Get test can see how far the
        // expansion goes.
        auto banco = std::make_shared<Suite::Zuv::TBanco>();
        banco->SetCodigo("001");
        banco->SetDescricao("Banco do Povo");
        convenio->SetBanco(banco);
        auto com = std::make_shared<Suite::Zuv::TReceita>();
        com->SetDescricao("ISS");
        com->SetConvenio(convenio);
        auto sem = std::make_shared<Suite::Zuv::TReceita>();
        sem->SetDescricao("Taxa de expediente");
        // Only the codes are saved explicitly; the agreement and its bank are reached through the
        // references that start at com.
        manager.Save(com);
        manager.Save(sem);
        // The keys are read after Save, since nothing here sets them beforehand.
        ComConvenio = com->IdReceita();
        SemConvenio = sem->IdReceita();
    }
    // The rows are made once per executable, by whichever test asks first, so the tests can run
    // alone or in any order without adding the rows again.
    static TReceitas& Get() {
        static TReceitas receitas;
        return receitas;
    }
};

// Finds the code with the given key in a list answer, or null when it is not there. The key is
// compared as text, the form in which Text() gives it. The result points into ALista, which must
// outlive it.
const TJsonValue* DaLista(const TJsonValue& ALista, std::int32_t AId) {
    for (const auto& item : ALista.Find("value")->Items())
        if (item.Find("IdReceita")->Text() == std::to_string(AId))
            return &item;
    return nullptr;
}

TEST(ZuvReceita, TheListCarriesEachAgreementOnlyWhenTheExpandLevelIsANumberAboveZero) {
    const auto& r = TReceitas::Get();
    const auto token = TokenDe("demo", "u-zuv");
    struct RCaso {
        std::vector<std::pair<std::string, std::string>> Headers;
        bool Expandido;
    };
    // The first three cases, no header, "abc" and "0", must all leave the agreement as a
    // reference; only "1" expands it.
    for (const auto& c : std::vector<RCaso>{{{}, false},
                                            {{{"XData-ExpandLevel", "abc"}}, false},
                                            {{{"XData-ExpandLevel", "0"}}, false},
                                            {{{"XData-ExpandLevel", "1"}}, true}}) {
        // The label tells in a failure message which case of the loop went wrong.
        const std::string rotulo = c.Headers.empty() ? "no header" : c.Headers[0].second;
        const auto resposta =
            Enviar("GET", Servidor().TenantUrl("demo", "zuv/Receita/List"), token, {}, c.Headers);
        ASSERT_EQ(resposta.Status, 200) << rotulo << " " << resposta.Body;
        const auto lista = TJsonValue::Parse(resposta.Body);
        const auto* com = DaLista(lista, r.ComConvenio);
        const auto* sem = DaLista(lista, r.SemConvenio);
        // The assertion guards the dereferences below: a code missing from the list fails the test
        // instead of crashing it.
        ASSERT_TRUE(com && sem) << rotulo;
        const auto* convenio = com->Find("Convenio");
        ASSERT_TRUE(convenio && convenio->IsObject()) << rotulo;
        // The presence of BancoAgencia must equal the expected expansion, so the same line catches
        // an agreement wrongly written out for "abc" and one left bare for "1".
        EXPECT_EQ(convenio->Find("BancoAgencia") != nullptr, c.Expandido) << rotulo << " " << resposta.Body;
        // The key is there in both forms: an agreement that is not expanded is still an object
        // that says which agreement it is.
        EXPECT_TRUE(convenio->Find("IdConvenio")) << rotulo;
        // A code without an agreement carries an explicit null at every level; the member is not
        // left out, or Find would give no value to ask.
        EXPECT_TRUE(sem->Find("Convenio")->IsNull()) << rotulo;
    }
}

// Runs the same four headers as the list test, but expects the whole agreement in each case,
// because the replaced Get operation fills it in at level 0.
TEST(ZuvReceita, GetAnswersTheCodeWithItsWholeAgreementAtEveryExpandLevel) {
    const auto& r = TReceitas::Get();
    const auto token = TokenDe("demo", "u-zuv");
    for (const auto& headers :
         std::vector<std::vector<std::pair<std::string, std::string>>>{{},
                                                                       {{"XData-ExpandLevel", "abc"}},
                                                                       {{"XData-ExpandLevel", "0"}},
                                                                       {{"XData-ExpandLevel", "1"}}}) {
        const std::string rotulo = headers.empty() ? "no header" : headers[0].second;
        const auto resposta =
            Enviar("GET", Servidor().TenantUrl("demo", "zuv/Receita/Get?Id=" + std::to_string(r.ComConvenio)),
                   token, {}, headers);
        ASSERT_EQ(resposta.Status, 200) << rotulo << " " << resposta.Body;
        const auto receita = TJsonValue::Parse(resposta.Body);
        EXPECT_EQ(receita.Find("Descricao")->Text(), "ISS") << rotulo;
        const auto* convenio = receita.Find("Convenio");
        ASSERT_TRUE(convenio && convenio->IsObject()) << rotulo << " " << resposta.Body;
        // The presence is asserted before the text is read, so a bare reference fails here with
        // the answer's body in the message.
        ASSERT_TRUE(convenio->Find("BancoAgencia")) << rotulo << " " << resposta.Body;
        EXPECT_EQ(convenio->Find("BancoAgencia")->Text(), "0001") << rotulo;
        // The agreement's own references stay references, as one expand level writes them.
        const auto* banco = convenio->Find("Banco");
        ASSERT_TRUE(banco && banco->IsObject()) << rotulo << " " << resposta.Body;
        // The stored bank does have a Descricao, "Banco do Povo", so its absence shows that the
        // bank was left as a reference, not that the data was empty.
        EXPECT_FALSE(banco->Find("Descricao")) << rotulo << " " << resposta.Body;
    }
}

// Covers the edges of Get: a code that names no agreement, a key that finds nothing, and a write
// that the user may not make.
TEST(ZuvReceita, GetAnswersACodeWithoutAgreementWithAnEmptyAgreement) {
    const auto& r = TReceitas::Get();
    const auto resposta =
        Enviar("GET", Servidor().TenantUrl("demo", "zuv/Receita/Get?Id=" + std::to_string(r.SemConvenio)),
               TokenDe("demo", "u-zuv"));
    ASSERT_EQ(resposta.Status, 200) << resposta.Body;
    EXPECT_TRUE(TJsonValue::Parse(resposta.Body).Find("Convenio")->IsNull());
    // No row is expected to have this key. The tables exist by now, so the answer is the 404 of a
    // missing entity and not the 403 of missing tables.
    EXPECT_EQ(
        Enviar("GET", Servidor().TenantUrl("demo", "zuv/Receita/Get?Id=999999"), TokenDe("demo", "u-zuv"))
            .Status,
        404);
    // The tables of "demo" exist and the same user reads the codes, so this 403 concerns the
    // write: the token lists no permissions.
    EXPECT_EQ(Enviar("POST", Servidor().TenantUrl("demo", "zuv/Convenio/Post"), TokenDe("demo", "u-zuv"),
                     R"({"Entity": {"Data": "2025-01-01"}})")
                  .Status,
              403);
}

// The first half needs "outra" still without its tables, and the second half makes them for the
// rest of the run. Another test that creates them earlier would break this one.
TEST(ZuvReceita, ATenantWithoutTheTaxationTablesAnswersAsASetThatGrantsNothing) {
    // "outra" has no taxation tables: every read of both sets is refused as an ungranted set's, never a 500.
    const auto outra = TokenDe("outra", "u-zuv");
    // Two ways in are covered. The List and Get routes are refused by the check in the services,
    // the plain set addresses, with and without a key, by the check in the module's request
    // handler.
    for (const std::string caminho :
         {"zuv/Receita/List", "zuv/Receita/Get?Id=1", "zuv/Convenio/List", "zuv/Convenio/Get?Id=1",
          "zuv/Receita", "zuv/Receita(1)", "zuv/Convenio", "zuv/Convenio(1)"}) {
        const auto r = Enviar("GET", Servidor().TenantUrl("outra", caminho), outra);
        EXPECT_EQ(r.Status, 403) << caminho << " " << r.Body;
        // The text is compared as well as the status, so both ways in must give the same refusal.
        EXPECT_EQ(Mensagem(r), "Permissão negada.") << caminho;
    }
    // Made while the server runs, the tables are served from the next request on.
    auto connection = Servidor().ConnectAsTenant("outra");
    // The same server goes on running. The refused requests stored no missing table as missing, so
    // the next request asks the database again and finds it.
    Platform::Orm::TDatabaseManager(connection, TMappingExplorer::Get("Zuv")).UpdateDatabase();
    for (const std::string caminho :
         {"zuv/Receita/List", "zuv/Convenio/List", "zuv/Receita", "zuv/Convenio"}) {
        const auto r = Enviar("GET", Servidor().TenantUrl("outra", caminho), outra);
        EXPECT_EQ(r.Status, 200) << caminho << " " << r.Body;
        // The new tables are empty, and the service route and the generic set must write that in
        // exactly the same way.
        EXPECT_EQ(r.Body, R"({"value":[]})") << caminho;
    }
    // The same address gave 403 above. A 404 now shows that the check passed and that the row was
    // really looked for.
    EXPECT_EQ(Enviar("GET", Servidor().TenantUrl("outra", "zuv/Receita/Get?Id=1"), outra).Status, 404);
    // A tenant whose tables exist (with rows) reads them.
    const auto& r = TReceitas::Get();
    // Reads one code through the generic set, so the handler's check is also seen to let an
    // existing row through.
    const auto demo =
        Enviar("GET", Servidor().TenantUrl("demo", "zuv/Receita(" + std::to_string(r.ComConvenio) + ")"),
               TokenDe("demo", "u-zuv"));
    EXPECT_EQ(demo.Status, 200) << demo.Body;
}

TEST(ZuvEntidades, TheServerClassesTakeTheDesktopMembersWithTheServerDifferences) {
    // Called for its effect alone: it makes the tables of "demo", whose columns are read below.
    TReceitas::Get();
    const auto explorer = TMappingExplorer::Get("Zuv");
    EXPECT_EQ(explorer->FindClassMap("TParametroLogomarca"), nullptr) << "the logos are in no model";
    // The count covers the whole "Zuv" model, so adding or removing an entity means changing this
    // number.
    EXPECT_EQ(explorer->Classes().size(), 56u);
    auto banco = Servidor().ConnectAsTenant("demo");
    auto coluna = [&](const std::string& ATabela, const std::string& AColuna) {
        return Valor(*banco,
                     "SELECT data_type || ':' || COALESCE(character_maximum_length::text, '-') || ':' || "
                     "is_nullable FROM information_schema.columns WHERE table_schema = 'zuv' AND "
                     "table_name = '" +
                         ATabela + "' AND column_name = '" + AColuna + "'");
    };
    struct RColuna {
        std::string Tabela, Coluna, Forma;
    };
    for (const auto& c :
         std::vector<RColuna>{{"tb_contribuinte", "status", "character varying:1:NO"},
                              {"tb_contribuinte", "nit_pis", "character varying:11:YES"},
                              {"tb_contribuinte", "regime_apuracao_sn", "<none>"},
                              {"tb_iptu_lancamentos", "vvt_formula", "character varying:500:YES"},
                              {"tb_parametros", "id", "<none>"},
                              {"tb_parametros", "nfse_adn_api_client_secret", "<none>"},
                              {"tb_parametros", "certidao_legislacao", "text:-:YES"},
                              {"tb_nota_fiscal", "nfse_api_id", "<none>"},
                              {"tb_dam", "pix", "<none>"},
                              {"tb_tomador", "endereco_estrangeiro", "<none>"},
                              {"ti_cnae", "versao", "<none>"},
                              {"tb_certidao_negativa", "titulo", "<none>"}}) {
        EXPECT_EQ(coluna(c.Tabela, c.Coluna), c.Forma) << c.Tabela << "." << c.Coluna;
    }
    // The relkind 'S' selects sequences, so the answer "1" means that a sequence of this name
    // exists in the schema, not a table or an index.
    EXPECT_EQ(Valor(*banco, "SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE c.relkind = 'S' AND n.nspname = 'zuv' AND c.relname = 'tb_receita_pk'"),
              "1");
    const auto& parametro = explorer->GetClassMap(typeid(Suite::Zuv::TParametro));
    EXPECT_EQ(parametro.IdMembers, std::vector<std::string>{"Cnpj"});
}

} // namespace

namespace {

// The entity generator refuses a declaration it does not understand, naming the file and the line.
TEST(SuiteEntitiesGenerator, RefusesWhatItDoesNotUnderstandNamingTheLine) {
    Platform::Db::Testing::TTempFolder pasta("zuv-suite-decl");
    const std::string cabecalho = "namespace Suite::Teste\nregister RegisterTeste\n";
    const std::string entidade = "entity TA table=TB_A schema=s models=M\n  key Id guid\n"
                                 "  column Id ID string varchar(36) required\n";
    struct RCaso {
        std::string Texto, Linha, Motivo;
    };
    for (const auto& c : std::vector<RCaso>{
             {cabecalho + entidade + "  column Nome NOME texto varchar(10) required\nend\n",
              ":6:", "unknown property type"},
             {cabecalho + entidade + "  column Nome NOME string varchar(x) required\nend\n",
              ":6:", "unknown SQL type"},
             {cabecalho + entidade + "  ref B B_ID TB varchar(36) null\nend\n", ":6:", "unknown class TB"},
             {cabecalho + entidade + "  column Nome NOME string varchar(10)\nend\n", ":6:", "exactly one of"},
             {cabecalho + entidade +
                  "end\nentity TA table=TB_B models=M\n  key Id guid\n  column Id ID string "
                  "varchar(36) required\nend\n",
              ":7:", "declared twice"},
             {cabecalho + "enum E texto A=1\n", ":3:", "enum takes"},
             // A NOT NULL foreign column is written only by an owner's save that cascades to the details.
             {cabecalho + entidade + "  detail Bs TA foreign=A_ID required\nend\n",
              ":6:", "required needs foreign= and a list that cascades saves"},
             {cabecalho + "from TAlvara schema=zuv models=Zuv\n  drop NAO_EXISTE\nend\n",
              ":4:", "maps no column"}}) {
        const auto arquivo = pasta.Path() / "Teste.Entidades.decl";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the generator starts. Opening it truncates the file, so no case sees the
        // previous one's text.
        std::ofstream(arquivo) << c.Texto;
        // The desktop declarations are passed only when the text has a "from" clause, which takes
        // its columns from them; the other cases run without the option.
        const auto r = Suite::Zuv::Testing::Rodar(std::string(SUITE_PYTHON) + " " + SUITE_ENTITIES_TOOL +
                                                      " " + arquivo.string() + " " + pasta.Path().string() +
                                                      (c.Texto.find("from ") != std::string::npos
                                                           ? std::string(" --desktop ") + SUITE_DESKTOP_DECL
                                                           : std::string()),
                                                  pasta.Path().string());
        // Only a nonzero status is asked for, since the exact number std::system gives depends on
        // the platform.
        EXPECT_NE(r.Status, 0) << c.Motivo;
        EXPECT_NE(r.Erro.find("Teste.Entidades.decl" + c.Linha), std::string::npos)
            << c.Motivo << ": " << r.Erro;
        EXPECT_NE(r.Erro.find(c.Motivo), std::string::npos) << r.Erro;
    }
}

} // namespace
