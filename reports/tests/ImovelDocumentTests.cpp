// The property registration card and the IPTU exemption request through the document printer: factors with
// their placeholders, the first version's registration, urban services and the request's blocks.
#include <gtest/gtest.h>
#include <functional>
#include "DocumentSeed.h"
#include "UExcecoes.h"
#include "reports/documents/UFuncoesImovel.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;

namespace {

// Prints the property card and the exemption request from seeded property rows and compares the
// printed items with exact texts. The fixture writes the rows once per process, and the tests
// after it only read them, so they can run in any order. Two of the rows share property code 93501
// as versions 1 and 2, while the third has its own code, all twelve building factors and an
// exemption. Reports come either from the printer in preview or from the permission-checked
// launchers, and in both cases Last() hands over the one report shown.
constexpr int Primeira = 93501, Atual = 93502, Edificado = 93503;

// The building factor columns with their captions, in the card's order.
const std::vector<std::pair<std::string, std::string>> FatoresEdificacao = {
    {"fe_car", "Caracterização"},
    {"fe_rev", "Revestimento Externo"},
    {"fe_pis", "Piso"},
    {"fe_for", "Forro"},
    {"fe_cob", "Cobertura"},
    {"fe_san", "Instalação Sanitária"},
    {"fe_pos", "Posição"},
    {"fe_tip", "Tipo Construção"},
    {"fe_est", "Estrutura"},
    {"fe_con", "Estado de Conservação"},
    {"fe_ele", "Instalação Elétrica"},
    {"fe_fac", "Fachada"}};

// Adds one property version. The columns left out of the insert stay unset, above all the twelve
// building factors and the exemption, and the placeholder checks depend on that. The occupation
// factor is filled in for every row, so the card always has one factor to resolve. It is a plain
// insert, so a second call with the same id is not an update.
void InsertImovel(int AId, int ACodigo, int ASequencial, const std::string& AData,
                  const std::string& AUsuario) {
    // The six bound values follow the order in which the names appear in the text: id, codigo,
    // sequencial, dono, data, usuario. The owner's parameter comes after the literals 1 to 5 of
    // the inscription, which the exemption request prints back as Distrito 1 to Unidade 5.
    T::Exec(
        "insert into tb_imovel (id, codigo, sequencial, comando, gleba, inscricao_distrito, inscricao_setor, "
        "inscricao_quadra, inscricao_lote, inscricao_unidade, id_proprietario, proprietario_tipo, "
        "proprietario_cpf_cnpj, proprietario_nome, id_fator_localizacao, logradouro_id, logradouro_numero, "
        "logradouro_id_bairro, correspondencia_id, correspondencia_id_bairro, correspondencia_cep, "
        "area_terreno, "
        "area_unidade, su_calcamento, su_iluminacao, su_limpeza, su_agua, su_coleta_lixo, su_esgoto, "
        "su_sarjeta, "
        "su_galeria_pluvial, su_telefone, su_fossa, su_poco, fator_ocupacao, data, usuario) values (:id, "
        ":codigo, :sequencial, 'I', 'N', 1, 2, 3, 4, 5, :dono, 'F', '52998224725', 'Maria José Simões', "
        "93501, 1, "
        "'45', 1, 1, 1, '49010020', 360, 120, 'S', 'S', 'N', 'S', 'S', 'N', 'N', 'N', 'N', 'S', 'N', 93501, "
        "cast(:data as timestamp), :usuario)",
        {TValue(AId), TValue(ACodigo), TValue(ASequencial), TValue(Contribuinte), TValue(AData),
         TValue(AUsuario)});
}

// Adds the property rows to the common seed, which supplies the taxpayer used as owner id.
class ImovelDocuments : public TDocumentTest {
protected:
    void SetUp() override {
        // Must come first: it opens the test database and seeds the common rows that the
        // statements below build on.
        TDocumentTest::SetUp();
        // One flag for all tests of this fixture. It turns true only after the last statement, so
        // an exception part way leaves it false and the next test enters the block again.
        static bool seeded = false;
        if (!seeded) {
            T::Exec(
                "update or insert into tb_fator_localizacao (id_fator_localizacao, descricao) values (93501, "
                "'ZONA CENTRAL') matching (id_fator_localizacao)");
            // The insert that follows has no matching clause, so an item left by an earlier run is
            // removed first.
            T::Exec("delete from ti_fator_itens where id_item = 93501");
            // Takes the lowest existing factor code instead of assuming one. The item's id is
            // 93501 but its code is 93507, so a card that printed the id in place of the code
            // would fail the tests.
            T::Exec(
                "insert into ti_fator_itens (id_item, fator, cod_item, descricao) select 93501, min(fator), "
                "93507, 'Alvenaria' from ti_fator");
            T::Exec("update or insert into tb_isencao (id_isencao, descricao) values (935, 'Aposentado') "
                    "matching (id_isencao)");
            // Both rows carry code 93501 with sequence 1 and 2, and differ in date and user. That
            // lets the card test tell the registration (10/01/2020, CADASTRO) from the
            // modification (01/06/2025, REVISAO).
            InsertImovel(Primeira, 93501, 1, "2020-01-10 08:00:00", "CADASTRO");
            InsertImovel(Atual, 93501, 2, "2025-06-01 17:45:00", "REVISAO");
            InsertImovel(Edificado, 93503, 1, "2021-02-02 09:00:00", "CADASTRO");
            // Collects the assignments for one update. The separator is skipped only while the
            // text is still empty, which gives "fator_caracterizacao = 93501,
            // fator_revestimento_externo = 93501" and so on for the twelve columns.
            std::string sets;
            for (const char* column :
                 {"fator_caracterizacao", "fator_revestimento_externo", "fator_piso", "fator_forro",
                  "fator_cobertura", "fator_instalacao_sanitaria", "fator_posicao", "fator_tipo_construcao",
                  "fator_estrutura", "fator_estado_conservacao", "fator_instalacao_eletrica",
                  "fator_fachada"})
                sets += std::string(sets.empty() ? "" : ", ") + column + " = 93501";
            // Only this property gets building factors and an exemption; the other two keep them
            // unset for the placeholder cases.
            T::Exec("update tb_imovel set " + sets + ", id_isencao = 935 where id = :id",
                    {TValue(Edificado)});
            seeded = true;
        }
    }
};

} // namespace

// Prints the same card for a property without building factors and for one with all of them, so
// each of the twelve captions is checked in both forms.
TEST_F(ImovelDocuments, TheCardPrintsPlaceholdersForMissingBuildingFactorsAndTheItemsWhenSet) {
    FPrinter.ImprimirBCI(Atual, TDocumentOutput::Preview());
    auto report = Last();
    ASSERT_TRUE(report);
    // The alias completes the item's name: "fe_car" is read from "mBci_fe_car" and must print
    // "Caracterização: #######".
    for (const auto& [alias, caption] : FatoresEdificacao)
        EXPECT_EQ(Text(report, "mBci_" + alias), caption + ": #######") << alias;
    // The row stores item id 93501; the card prints that item's code and description.
    EXPECT_EQ(Text(report, "mBci_ft_ocu"), "Ocupação: 93507 - Alvenaria");
    EXPECT_EQ(Text(report, "mBciIsencao"), "Isenção: #############");
    // The version number is padded to six digits, so sequence 2 prints as 000002.
    EXPECT_EQ(Text(report, "mBciCodigo"), "Código: 93501 / 000002");
    // Registration comes from the first version, modification from this one.
    EXPECT_EQ(Text(report, "mBciCadastro"), "Cadastrado em: 10/01/2020 08:00 por CADASTRO");
    EXPECT_EQ(Text(report, "mBciModificacao"), "Modificado em: 01/06/2025 17:45 por REVISAO");
    EXPECT_EQ(Text(report, "mBciSU_CALCAMENTO"), "Calçamento: SIM");
    EXPECT_EQ(Text(report, "mBciSU_LIMPEZA"), "Limpeza Pública: NÃO");
    // The owner's document is stored as eleven bare digits and gets its punctuation in print.
    EXPECT_EQ(Text(report, "mBciProprietarioDoc"), "Documento: 529.982.247-25");
    EXPECT_EQ(Text(report, "mBciCepCorrespondencia"), "CEP: 49010-020");
    EXPECT_EQ(Text(report, "mBciFatorLocalizacao"), "93501 - ZONA CENTRAL");

    FPrinter.ImprimirBCI(Edificado, TDocumentOutput::Preview());
    report = Last();
    ASSERT_TRUE(report);
    for (const auto& [alias, caption] : FatoresEdificacao)
        EXPECT_EQ(Text(report, "mBci_" + alias), caption + ": 93507 - Alvenaria") << alias;
    EXPECT_EQ(Text(report, "mBciIsencao"), "Isenção: 935 - Aposentado");
}

// Covers three states of the request: a property with an exemption, one without, and an id that
// has no row.
TEST_F(ImovelDocuments, TheExemptionRequestPrintsOwnerInscriptionAndReason) {
    FPrinter.ImprimirRequerimentoIsencao(Edificado, TDocumentOutput::Preview());
    auto report = Last();
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mIseTitulo"), "REQUERIMENTO DE ISENÇÃO DO IPTU/TSU");
    EXPECT_EQ(Text(report, "mIseNome"), "Nome: Maria José Simões");
    EXPECT_EQ(Text(report, "mIseDocumento"), "CPF: 529.982.247-25");
    EXPECT_EQ(Text(report, "mIseInscricao"), "Distrito: 1   Setor: 2   Quadra: 3   Lote: 4   Unidade: 5");
    EXPECT_EQ(Text(report, "mIseMotivo"), "935. Aposentado");
    EXPECT_EQ(Text(report, "mIseAluguelSim"), "(   ) sim.   Valor do aluguel: R$ ______________");
    // Without an exemption the reason stays blank; a property with no row prints the empty form.
    FPrinter.ImprimirRequerimentoIsencao(Primeira, TDocumentOutput::Preview());
    EXPECT_EQ(Text(Last(), "mIseMotivo"), "");
    FPrinter.ImprimirRequerimentoIsencao(93599, TDocumentOutput::Preview());
    report = Last();
    ASSERT_TRUE(report);
    // Only the label is left, because no row supplied an owner.
    EXPECT_EQ(Text(report, "mIseNome"), "Nome: ");
}

// Each launcher is run first by a user who holds some other key, then by one who holds just the
// required key, which shows that the key is both needed and enough.
TEST_F(ImovelDocuments, TheLaunchersCheckTheirKeysBeforeReadingAnything) {
    struct Case {
        void (*Launch)(int);
        std::string Key, Object;
    };
    const std::vector<Case> cases = {
        {&Zuv::Reports::TFuncoesImovel::ImprimirBCI, "LAN_IMO_BCI", "mBciTitulo"},
        {&Zuv::Reports::TFuncoesImovel::ImprimirRequerimentoIsencao, "LAN_IMO_ISE", "mIseTitulo"}};
    for (const Case& c : cases) {
        T::LoginAs("FISCAL7", {"REL_IMO_BAIR"});
        EXPECT_THROW(c.Launch(Edificado), Zuv::App::EPermissionDenied) << c.Key;
        // A refused launch must leave the list empty; a leftover report would also make the later
        // Last() fail, since it wants exactly one.
        EXPECT_TRUE(FShown.Reports.empty()) << c.Key;
        T::LoginAs("FISCAL7", {c.Key});
        c.Launch(Edificado);
        EXPECT_EQ(Count(Last(), c.Object), 1u) << c.Key;
    }
}

// A preview's tab and its PDF's proposed name carry the document, the property's code and its owner, never
// the template's name; a property with no row still gets the kind and its key.
TEST_F(ImovelDocuments, ThePropertyDocumentsAreTitledByThePropertyAndItsOwner) {
    // Two of the cases below go through the launchers, which check these keys; the other two call
    // the printer directly.
    T::LoginAs("FISCAL7", {"LAN_IMO_BCI", "LAN_IMO_ISE"});
    // Holds a std::function and not a plain pointer because two of the cases capture the fixture
    // to reach its printer.
    struct Case {
        std::function<void(int)> Imprimir;
        int Imovel;
        std::string Titulo;
    };
    // The number in the title is the property's code, not the row's id: row 93502 is titled 93501.
    // Row 93599 does not exist, so its id stands in for the code and the owner part is dropped.
    const std::vector<Case> cases = {
        {[](int AId) { Zuv::Reports::TFuncoesImovel::ImprimirBCI(AId); }, Edificado,
         "BCI - Imóvel nº 93503 - Maria José Simões"},
        {[this](int AId) { FPrinter.ImprimirBCI(AId, TDocumentOutput::Preview()); }, Atual,
         "BCI - Imóvel nº 93501 - Maria José Simões"},
        {[](int AId) { Zuv::Reports::TFuncoesImovel::ImprimirRequerimentoIsencao(AId); }, Edificado,
         "Requerimento de Isenção - Imóvel nº 93503 - Maria José Simões"},
        {[this](int AId) { FPrinter.ImprimirRequerimentoIsencao(AId, TDocumentOutput::Preview()); }, 93599,
         "Requerimento de Isenção - Imóvel nº 93599"},
    };
    for (const Case& c : cases) {
        c.Imprimir(c.Imovel);
        auto report = Last();
        ASSERT_TRUE(report) << c.Titulo;
        EXPECT_EQ(report->Options.Title, c.Titulo);
    }
}
