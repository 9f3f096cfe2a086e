// The administration module over HTTP on the test host: a level's grade is unique, refused before anything is
// written, and the legislation keeps its crossed columns.
#include <gtest/gtest.h>

#include "Administracao.Entidades.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.XData.Json.h"

namespace {

using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::XData::TJsonValue;

std::string Url(const std::string& ACaminho) {
    return Servidor().TenantUrl("demo", "administracao/" + ACaminho);
}

std::string Nivel(int AGrau, const std::string& ADescricao) {
    return R"({"Entity": {"Descricao": ")" + ADescricao + R"(", "QtdDigito": 2, "GrauNivel": )" +
           std::to_string(AGrau) + "}}";
}

TEST(AdministracaoNivel, ATakenGradeIsRefusedAndNothingIsSaved) {
    auto banco = Servidor().ConnectAsTenant("demo");
    const auto token = TokenDe("demo", "u-adm");
    EXPECT_EQ(Enviar("POST", Url("Nivel/ExisteGrau"), token, R"({"Grau": 1})").Body, "false");
    // The operation has no method of its own, so it answers POST alone.
    EXPECT_EQ(Enviar("GET", Url("Nivel/ExisteGrau?Grau=1"), token).Status, 404);
    ASSERT_EQ(Enviar("POST", Url("Nivel/Post"), token, Nivel(1, "Secretaria")).Status, 200);
    const auto segundo = Enviar("POST", Url("Nivel/Post"), token, Nivel(2, "Departamento"));
    ASSERT_EQ(segundo.Status, 200) << segundo.Body;
    const auto repetido = Enviar("POST", Url("Nivel/Post"), token, Nivel(2, "Divisão"));
    EXPECT_EQ(repetido.Status, 400);
    EXPECT_EQ(Mensagem(repetido), "Grau/Nivel  já cadastrodo, informe outro numero!");
    EXPECT_EQ(Valor(*banco, "SELECT string_agg(GRAU_NIVEL || ':' || DESCRICAO, ' ' ORDER BY GRAU_NIVEL) "
                            "FROM administracao.TB_NIVEL"),
              "1:Secretaria 2:Departamento");
    EXPECT_EQ(Enviar("POST", Url("Nivel/ExisteGrau"), token, R"({"Grau": 2})").Body, "true");
    EXPECT_EQ(Enviar("POST", Url("Nivel/ExisteGrau"), token, R"({"Grau": 3})").Body, "false");

    // A change to another level's grade is not checked by the rule: the unique column refuses it.
    const std::string id = TJsonValue::Parse(segundo.Body).Find("Id")->Text();
    const auto mudanca = Enviar("PUT", Url("Nivel/Put"), token,
                                R"({"Entity": {"Id": ")" + id +
                                    R"(", "Descricao": "Departamento", "QtdDigito": 2, )"
                                    R"("GrauNivel": 1}})");
    EXPECT_EQ(mudanca.Status, 409) << mudanca.Body;
    EXPECT_EQ(Valor(*banco, "SELECT GRAU_NIVEL FROM administracao.TB_NIVEL WHERE ID = '" + id + "'"), "2");
}

TEST(AdministracaoLegislacao, TheNameIsKeptInTheNumberColumnAndTheNumberInTheNameColumn) {
    auto banco = Servidor().ConnectAsTenant("demo");
    const auto token = TokenDe("demo", "u-adm");
    // The act's contract has no class, so the act is written through the object manager of the module's model
    // and read back through the module's generic entity set.
    {
        Platform::Orm::TObjectManager manager(Servidor().ConnectAsTenant("demo"),
                                              Platform::Orm::TMappingExplorer::Get("Administracao"));
        auto tipo = std::make_shared<Suite::Administracao::TTipoLegislacao>();
        tipo->SetNome("Lei Ordinária");
        manager.Save(tipo);
        auto lei = std::make_shared<Suite::Administracao::TLegislacao>();
        lei->SetNome("Código Tributário");
        lei->SetNumero("1.234/2020");
        lei->SetEmenta("Institui o código");
        lei->SetTexto("Art. 1º");
        lei->SetDataPublicacao(Platform::Rtl::EncodeDate(2020, 3, 5));
        lei->SetTipoLegislacao(tipo);
        manager.Save(lei);
    }
    EXPECT_EQ(Valor(*banco, "SELECT NUMERO || '|' || NOME FROM administracao.TB_LEGISLACAO"),
              "Código Tributário|1.234/2020");
    const auto r = Enviar("GET", Url("Legislacao"), token);
    ASSERT_EQ(r.Status, 200) << r.Body;
    const auto lida = TJsonValue::Parse(r.Body).Find("value")->Items();
    ASSERT_EQ(lida.size(), 1u);
    EXPECT_EQ(lida[0].Find("Nome")->Text(), "Código Tributário");
    EXPECT_EQ(lida[0].Find("Numero")->Text(), "1.234/2020");
}

} // namespace
