// Every register descriptor against a database of the current schema: its query runs and holds its grid
// columns, its fields name mapped members, its rules and lookups exist, and its required set is the one the
// screen asks.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Mapping.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Registers.Descritor.h"
#include "Zuv.Ui.Registers.Regras.h"

using namespace Zuv::Ui::Registers;

namespace {

// The tests share one migrated database and read it; the mapping explorer belongs to each test's
// own fixture object. Descriptors are checked against both, the database for their queries and the
// explorer for their entities.
class TDescritores : public ::testing::Test {
protected:
    static Zuv::Migrations::Testing::TMigratedDatabase& Db() {
        // Built at the first call and kept for the rest of the run, so the migrations are not
        // repeated for each test. A test that changed rows here would change what the later ones
        // see.
        static Zuv::Migrations::Testing::TMigratedDatabase db{58};
        return db;
    }
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
};

} // namespace

// Walks the whole list of descriptors, so a new register is covered as soon as it is listed. The
// trace names the class in each failure.
TEST_F(TDescritores, EveryQueryRunsAndHoldsItsColumnsAndEveryFieldNamesAMember) {
    std::set<std::string> classes;
    for (const auto& d : Descritores()) {
        SCOPED_TRACE(d.Classe);
        EXPECT_TRUE(classes.insert(d.Classe).second);
        auto query = Db().Connection()->CreateQuery();
        // The false condition lets the database check the query and describe its columns without
        // fetching a row. Being wrapped as a subquery also means that a descriptor's SQL must be a
        // plain select that can stand in parentheses.
        query->SetSQLText("select * from (" + d.Sql + ") where 1 = 0");
        // A query that does not open has no columns to look up, so the test ends here instead of
        // reporting each column as absent.
        ASSERT_NO_THROW(query->Open());
        for (const auto& c : d.Colunas)
            EXPECT_NE(query->FindField(c.Campo), nullptr) << c.Campo;
        // The grid's order is given by column names too, and these must be in the query's result
        // even where no shown column uses them.
        for (const auto& o : d.Ordem)
            EXPECT_NE(query->FindField(o.Column), nullptr) << o.Column;
        const auto& map = Explorer->GetClassMap(d.Entidade);
        EXPECT_NO_THROW(map.Member(d.Chave));
        // The descriptor's key must be the first id member of the entity, not just some mapped
        // member.
        EXPECT_EQ(map.IdMembers.front(), d.Chave);
        for (const auto& c : d.Campos) {
            // A field may have no member behind it; there is then no mapping to check, though its
            // lookup is still checked further down.
            if (c.Membro.empty())
                continue;
            // A lookup that defines a reference fills an association of the entity, so its name is
            // sought among the associations. The other fields, remaining lookups included, name an
            // ordinary member.
            if (c.Tipo == TTipoCampo::Lookup && c.Lookup->DefineReferencia) {
                EXPECT_NE(map.FindAssociation(c.Membro), nullptr) << c.Membro;
            } else {
                EXPECT_NO_THROW(map.Member(c.Membro)) << c.Membro;
            }
            // A text field takes no more than its column holds; the numbers typed with their punctuation
            // and stored as digits take the punctuation besides.
            static const std::set<std::string> pontuados{
                "TFCadReceitas.ed_codigo_orcamento", "TFCadTomadores.ed_cpf_cnpj", "TFCadTomadores.ed_cep"};
            // A CNPJ shows why some are left out: its 14 digits take 18 characters when typed as
            // 11.222.333/0001-81. The exceptions are named by class and field, so a field of the
            // same name on another register is still measured. A size of zero is not compared.
            if (c.Tipo == TTipoCampo::Texto && c.Tamanho > 0 && map.FindColumnByMember(c.Membro) &&
                !pontuados.count(d.Classe + "." + c.Nome)) {
                EXPECT_LE(c.Tamanho, map.Member(c.Membro).Length) << c.Membro;
            }
        }
        for (const auto& r : d.Regras)
            EXPECT_NE(RegraCadastro(r), nullptr) << r;
        for (const auto& c : d.Campos)
            if (c.Lookup) {
                // Descritor throws for a class it does not know, so not throwing is the proof that
                // the lookup's screen exists.
                EXPECT_NO_THROW(Descritor(c.Lookup->Tela)) << c.Lookup->Tela;
            }
    }
    // Adding or removing a register means changing this number, and a new one also needs its entry
    // in the required fields below.
    EXPECT_EQ(classes.size(), 26u);
}

TEST_F(TDescritores, RequiredFieldsAreTheScreensOwn) {
    // An empty list says that the register requires nothing, which is different from having no
    // entry: a descriptor without an entry fails the test.
    const std::map<std::string, std::vector<std::string>> esperados = {
        {"TFCadTipoAlvara", {"ed_descricao"}},
        {"TFCadCartorios", {"ed_nome"}},
        {"TFCadNaturezaITBI",
         {"ed_codigo", "ed_descricao", "ed_permitir_transmitente", "ed_fracao_valor_venal"}},
        {"TFCadTICidade", {"ed_codigo_ibge", "ed_cidade", "ed_uf", "ed_cep"}},
        {"TFCadTipoLogradouros", {"ed_descricao"}},
        {"TFCadLogradouros", {"ed_descricao", "ed_tipo", "ed_cidade"}},
        {"TFCadBairros", {"ed_bairro", "ed_cidade"}},
        {"TFCadFatorLocalizacao", {"ed_descricao"}},
        {"TFCadIsencao", {"ed_descricao"}},
        {"TFCadMotivoCancelamento", {"ed_descricao"}},
        {"TFCadServicos",
         {"ed_descricao", "ed_codigo_servico", "ed_aliquota_iss", "ed_reducao_base_calculo",
          "ed_deduzir_inss", "ed_irrf_deducao", "ed_cobrar_taxa"}},
        {"TFCadBancos", {"ed_codigo", "ed_descricao"}},
        {"TFCadTISegmentos", {"ed_codigo", "ed_descricao"}},
        {"TFCadTIValores", {"ed_codigo", "ed_descricao"}},
        {"TFCadConvenios",
         {"ed_data", "ed_banco", "ed_banco_agencia", "ed_numero_convenio", "ed_pix", "ed_febraban_produto",
          "ed_febraban_segmento", "ed_febraban_valor", "ed_febraban_empresa"}},
        {"TFCadIR",
         {"ed_data", "ed_deducao_simplificada", "ed_faixa1", "ed_aliquota1", "ed_deducao1", "ed_faixa2",
          "ed_aliquota2", "ed_deducao2", "ed_faixa3", "ed_aliquota3", "ed_deducao3", "ed_faixa4",
          "ed_aliquota4", "ed_deducao4", "ed_aliquota_irpj"}},
        {"TFCadUFIR", {"ed_valor"}},
        {"TFCadINSS", {"ed_aliquota", "ed_valor_teto"}},
        {"TFCadTIDAMTipo", {"ed_codigo", "ed_descricao"}},
        {"TFCadTIGenerica", {}},
        {"TFCadTISituacaoCadastral", {}},
        {"TFCadTIMotivoSituacaoCadastral", {}},
        {"TFCadTILCP116", {}},
        {"TFCadTICNAE", {}},
        {"TFCadReceitas", {"ed_descricao", "ed_tipo", "ed_aliquota", "ed_possui_teto"}},
        {"TFCadTomadores",
         {"ed_tipo", "ed_nome", "ed_cpf_cnpj", "ed_orgao_publico", "ed_uf", "ed_cidade", "ed_logradouro",
          "ed_numero", "ed_bairro", "ed_cep"}},
    };
    for (const auto& d : Descritores()) {
        const auto it = esperados.find(d.Classe);
        // This has to stop the test, because the next line reads through the iterator and there is
        // nothing to read at the end of the map.
        ASSERT_NE(it, esperados.end()) << d.Classe;
        // The lists are compared in order as well as in content, so moving a required field within
        // a descriptor means moving it here.
        EXPECT_EQ(d.Obrigatorios(), it->second) << d.Classe;
    }
}

TEST_F(TDescritores, PrefixesAndOpeningModesFollowTheMenu) {
    struct Case {
        const char* classe;
        const char* prefixo;
        TAbertura abertura;
    };
    // The four registers that open as SistemaOuBusca have an empty permission prefix, and the
    // others listed here have one of their own and open the standard way.
    for (const Case& c :
         {Case{"TFCadTICidade", "", TAbertura::SistemaOuBusca},
          Case{"TFCadTISegmentos", "", TAbertura::SistemaOuBusca},
          Case{"TFCadTIValores", "", TAbertura::SistemaOuBusca},
          Case{"TFCadTIDAMTipo", "", TAbertura::SistemaOuBusca},
          Case{"TFCadConvenios", "TAB_CONV", TAbertura::Padrao},
          Case{"TFCadBancos", "TAB_BANC", TAbertura::Padrao},
          Case{"TFCadMotivoCancelamento", "TAB_CAN", TAbertura::Padrao},
          Case{"TFCadNaturezaITBI", "TAB_NAT_ITBI", TAbertura::Padrao},
          Case{"TFCadIR", "TAB_IR", TAbertura::Padrao}, Case{"TFCadReceitas", "TAB_REC", TAbertura::Padrao},
          Case{"TFCadTomadores", "TAB_TOMADOR", TAbertura::Padrao}}) {
        const auto& d = Descritor(c.classe);
        EXPECT_EQ(d.PermissaoRadical, c.prefixo) << c.classe;
        EXPECT_EQ(d.Abertura, c.abertura) << c.classe;
    }
    // An unknown class is an exception and not an empty descriptor; the lookup check in the first
    // test depends on this.
    EXPECT_THROW(Descritor("TFCadInexistente"), Platform::Rtl::Exception);
}

TEST_F(TDescritores, TheActivityListShowsOnlySubclasses) {
    using Zuv::Migrations::Testing::Scalar;
    // The counts run over the descriptor's own query, so they test what the screen lists and not a
    // copy of its condition.
    const std::string sql = Descritor("TFCadTICNAE").Sql;
    EXPECT_EQ(
        Scalar(*Db().Connection(), "select count(*) from (" + sql + ") where subclasse is null").AsInt64(),
        0);
    // Without this, an empty list would satisfy the first count. The last count does the same for
    // the filter: the table does hold rows with no subclass, so there is something to leave out.
    EXPECT_GT(Scalar(*Db().Connection(), "select count(*) from (" + sql + ")").AsInt64(), 1000);
    EXPECT_GT(Scalar(*Db().Connection(), "select count(*) from ti_cnae where subclasse is null").AsInt64(),
              0);
}

// A column shown with a Portuguese word is headed with its accents, as the clerk reads the edit's caption
// ("Descrição:"), not with the field's name.
TEST_F(TDescritores, ShownColumnCaptionsCarryTheirAccents) {
    // The words are sought anywhere in the caption, so a longer one holding "CODIGO" fails too.
    // "CÓDIGO" passes, because the accented letter does not match the plain one.
    const std::vector<std::string> semAcento{"DESCRICAO", "CODIGO", "NUMERO",  "SITUACAO", "ALIQUOTA",
                                             "FRACAO",    "ORGAO",  "REDUCAO", "DEDUCAO",  "ISENCAO"};
    for (const auto& d : Descritores())
        for (const auto& c : d.Colunas)
            for (const auto& palavra : semAcento)
                if (!c.Oculta) {
                    // Hidden columns are passed over, as their caption is not shown to the clerk.
                    EXPECT_EQ(c.Titulo.find(palavra), std::string::npos) << d.Classe << " " << c.Campo;
                }
    // Without the flag, a renamed or dropped column would leave the loop with nothing to compare
    // and the test would pass.
    bool achou = false;
    for (const auto& c : Descritor("TFCadNaturezaITBI").Colunas)
        if (c.Campo == "DESCRICAO") {
            achou = true;
            // The caption carries the accents while Campo stays plain, since that is the name the
            // column has in the query.
            EXPECT_EQ(c.Titulo, "DESCRIÇÃO");
        }
    EXPECT_TRUE(achou);
}

// The takers' name, manager, position and foreign address take upper case; the e-mail, the house number and
// the complement are stored as typed.
TEST_F(TDescritores, TakerTextFieldsTakeTheirCase) {
    const auto& d = Descritor("TFCadTomadores");
    for (const auto& [campo, maiusculas] :
         std::vector<std::pair<std::string, bool>>{{"ed_nome", true},
                                                   {"ed_gestor", true},
                                                   {"ed_cargo", true},
                                                   {"ed_endereco_estrangeiro", true},
                                                   {"ed_email", false},
                                                   {"ed_numero", false},
                                                   {"ed_complemento", false}}) {
        const auto* c = d.Campo(campo);
        // Campo gives null for a name the descriptor does not have, so a renamed field ends the
        // test here before the pointer is used.
        ASSERT_NE(c, nullptr) << campo;
        EXPECT_EQ(c->Maiusculas, maiusculas) << campo;
    }
}
