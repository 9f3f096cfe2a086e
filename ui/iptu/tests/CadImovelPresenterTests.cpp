// The property register window's field rules, driven without a display on a database of the current schema.
#include <functional>
#include <map>
#include <stdexcept>
#include <gtest/gtest.h>
#include "Platform.Orm.Exceptions.h"
#include "ContribuintesTeste.h"
#include "Entidades.Zuv.h"
#include "UFCadImovel.Presenter.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"

using namespace Zuv::Ui::Iptu;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::TIptuAmbiente;
using CI = TCampoImovel;

namespace {

// Drives TCadImovelPresenter the way the window would. The tests load an existing or a new
// property, choose list items by position, type texts, then read back the presenter's lists, flags
// and fields, or save through a TGenericDAO and look at the rows written. Each test gets a new
// environment, whose connection and recorded dialogs the checks use. SetUp loads the lists first,
// because the choices are positions in them. The last test needs no fixture and checks the field
// table alone.
class CadImovel : public ::testing::Test {
protected:
    // Declared before the presenter and the DAO, so it is built first and destroyed last, and both
    // can rely on it throughout.
    TIptuAmbiente Amb;
    TCadImovelPresenter P;
    void SetUp() override {
        Zuv::Ui::Iptu::Testing::RegistrarContribuintes();
        P.CarregarListas();
    }
    // The text of the latest dialog, or blank when none was shown, so that it can also be used in
    // failure messages.
    std::string UltimaMensagem() {
        auto caixas = Amb.Dialogos().Shown();
        return caixas.empty() ? std::string() : caixas.back().Message;
    }
    int Inteiro(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), ASql, AParams);
    }
    // The fixture house of 2024, loaded for editing.
    std::shared_ptr<Zuv::Model::TImovel> Casa() {
        Amb.CriarExercicio2024();
        FDaoCasa =
            std::make_unique<Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel>>(true, Amb.Conexao());
        return FDaoCasa->Find(TValue(Amb.NovoImovel()));
    }
    // The DAO the fixture house was read with, which its saves go through.
    std::unique_ptr<Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel>> FDaoCasa;
    // Brings the presenter to the state of an edit in progress: command, then fields, then the
    // rules that follow from them. The total building area of 90,00 satisfies the save checks, so
    // a test that then spoils one field is stopped by that field alone.
    void Editar(const Zuv::Model::TImovel& AImovel) {
        P.Comando = 'A';
        P.PreencherCampos(AImovel);
        P.AposNovoOuEditar(AImovel);
        P.Campos[CI::AreaTotalEdificacao] = "90,00";
    }
};

// Each factor list holds every item of its own factor in TI_FATOR_ITENS, in item-code order, and nothing of
// another factor.
TEST_F(CadImovel, EachFactorListHoldsTheItemsOfItsOwnFactor) {
    const std::pair<TCampoImovel, const char*> fatores[] = {{CI::FatorOcupacao, "FT_OCU"},
                                                            {CI::FatorTopografia, "FT_TOP"},
                                                            {CI::FatorSituacaoTerreno, "FT_SIT"},
                                                            {CI::FatorPedologia, "FT_PED"},
                                                            {CI::FatorUtilizacao, "FT_UTI"},
                                                            {CI::FatorPatrimonio, "FT_PAT"},
                                                            {CI::FatorIsentoIptu, "FT_ISE_IPTU"},
                                                            {CI::FatorIsentoTsu, "FT_ISE_TSU"},
                                                            {CI::FatorUsoImovel, "FT_USO"},
                                                            {CI::FatorLimitacao, "FT_LIM"},
                                                            {CI::FatorCaracterizacao, "FE_CAR"},
                                                            {CI::FatorRevestimentoExterno, "FE_REV"},
                                                            {CI::FatorPiso, "FE_PIS"},
                                                            {CI::FatorForro, "FE_FOR"},
                                                            {CI::FatorCobertura, "FE_COB"},
                                                            {CI::FatorInstalacaoSanitaria, "FE_SAN"},
                                                            {CI::FatorPosicao, "FE_POS"},
                                                            {CI::FatorTipoConstrucao, "FE_TIP"},
                                                            {CI::FatorEstrutura, "FE_EST"},
                                                            {CI::FatorEstadoConservacao, "FE_CON"},
                                                            {CI::FatorInstalacaoEletrica, "FE_ELE"},
                                                            {CI::FatorFachada, "FE_FAC"}};
    // Ties this table to the presenter: a factor list added there but not here makes the counts
    // differ from 22 and fails the test.
    EXPECT_EQ(std::size(fatores),
              TCadImovelPresenter::ListasTerreno().size() + TCadImovelPresenter::ListasEdificacao().size());
    for (const auto& [lista, fator] : fatores) {
        SCOPED_TRACE(fator);
        // The expected items are built from the table itself, as id and "code - description",
        // which is the text the presenter must show.
        std::vector<std::pair<int, std::string>> itens;
        for (const auto& l : Linhas(
                 *Amb.Conexao(),
                 "SELECT ID_ITEM, COD_ITEM, DESCRICAO FROM TI_FATOR_ITENS WHERE FATOR = :F ORDER BY COD_ITEM",
                 {{"F", TValue(std::string(fator))}}))
            itens.emplace_back(l.Inteiro("ID_ITEM"), l.Texto("COD_ITEM") + " - " + l.Texto("DESCRICAO"));
        // Without this, a factor with no rows would compare two empty lists and pass.
        EXPECT_FALSE(itens.empty());
        EXPECT_EQ(P.Listas[lista].Itens, itens);
    }
}

TEST_F(CadImovel, TheOccupationSituationAndFrontageRulesFollowTheChoices) {
    // The test chooses positions up to 1 and up to 2 in these lists, so it stops here if the data
    // has fewer items.
    ASSERT_GE(P.Listas[CI::FatorOcupacao].Itens.size(), 2u);
    ASSERT_GE(P.Listas[CI::FatorSituacaoTerreno].Itens.size(), 3u);
    // A built occupation enables and requires the building lists; the first item hides and clears them.
    P.Escolher(CI::FatorOcupacao, 1);
    EXPECT_TRUE(P.PaginaEdificacao);
    EXPECT_TRUE(P.Obrigatorio(CI::FatorCaracterizacao));
    // A building list and the unit area are filled first, so that the change of occupation has
    // something to clear. Position -1 means no choice.
    P.Escolher(CI::FatorCaracterizacao, 0);
    P.Campos[CI::AreaUnidade] = "80,00";
    P.Escolher(CI::FatorOcupacao, 0);
    EXPECT_FALSE(P.PaginaEdificacao);
    EXPECT_FALSE(P.Habilitado(CI::FatorCaracterizacao));
    EXPECT_FALSE(P.Obrigatorio(CI::AreaUnidade));
    EXPECT_EQ(P.Listas[CI::FatorCaracterizacao].Posicao, -1);
    EXPECT_EQ(P.Campos[CI::AreaUnidade], "");

    // The frontage 12.5 fills the lighting frontage when lighting is chosen.
    P.Alterar(CI::TestadaImovel, "12,50");
    // Here the property frontage is already complete when lighting is chosen, so the choice itself
    // copies it.
    P.Escolher(CI::Iluminacao, 0);
    EXPECT_TRUE(P.Obrigatorio(CI::IluminacaoTestada));
    EXPECT_EQ(P.Campos[CI::IluminacaoTestada], "12,50");
    // The third situation item: no paving, no lighting or cleaning frontage, a frontage of 0 allowed.
    P.Escolher(CI::Limpeza, 0);
    P.Escolher(CI::FatorSituacaoTerreno, 2);
    EXPECT_FALSE(P.Habilitado(CI::CalcamentoTipo));
    // The paving list is both disabled and forced to its first item.
    EXPECT_EQ(P.Listas[CI::CalcamentoTipo].Posicao, 0);
    EXPECT_FALSE(P.Habilitado(CI::IluminacaoTestada));
    EXPECT_FALSE(P.Habilitado(CI::LimpezaTestada));
    EXPECT_EQ(P.Campos[CI::IluminacaoTestada], "");
    P.Escolher(CI::FatorSituacaoTerreno, 1);
    EXPECT_TRUE(P.Habilitado(CI::CalcamentoTipo));
    // Going back to the second situation item frees the paving list and leaves it without a
    // choice, instead of keeping the forced first item.
    EXPECT_EQ(P.Listas[CI::CalcamentoTipo].Posicao, -1);
    // A paving item after the first opens the paving frontage for input.
    P.Escolher(CI::CalcamentoTipo, 1);
    EXPECT_TRUE(P.Habilitado(CI::CalcamentoTestada));
}

// Typing the property frontage key by key leaves the served frontages alone; once its edit finishes, each one
// that is on and empty takes it whole, and one already filled keeps its value.
TEST_F(CadImovel, TheServedFrontagesTakeThePropertyFrontageWholeWhenItsEditFinishes) {
    Zuv::Model::TImovel novo;
    P.Comando = 'I';
    P.AposNovoOuEditar(novo);
    // The third situation item would disable paving; the second one leaves all three services
    // available.
    P.Escolher(CI::FatorSituacaoTerreno, 1);
    const std::pair<TCampoImovel, TCampoImovel> servicos[] = {{CI::CalcamentoTipo, CI::CalcamentoTestada},
                                                              {CI::Iluminacao, CI::IluminacaoTestada},
                                                              {CI::Limpeza, CI::LimpezaTestada}};
    for (const auto& [lista, testada] : servicos) {
        // Paving takes its second item, since the first is the one forced when there is no paving.
        // Lighting and cleaning are switched on by their first item. The property frontage is
        // still blank, so nothing is copied yet.
        P.Escolher(lista, lista == CI::CalcamentoTipo ? 1 : 0);
        EXPECT_TRUE(P.Habilitado(testada)) << NomeDoCampo(testada);
        EXPECT_EQ(P.Campos[testada], "") << NomeDoCampo(testada);
    }
    // The partial texts show why copying waits for the end of the edit: a copy at the first key
    // would put "1" in the served frontages, and as a filled one keeps its value, "12,5" would
    // never arrive.
    for (const char* digitado : {"1", "12", "12,", "12,5"}) {
        P.Alterar(CI::TestadaImovel, digitado);
        for (const auto& [lista, testada] : servicos)
            EXPECT_EQ(P.Campos[testada], "") << NomeDoCampo(testada) << " after \"" << digitado << "\"";
    }
    P.Concluir(CI::TestadaImovel);
    for (const auto& [lista, testada] : servicos)
        EXPECT_EQ(P.Campos[testada], "12,5") << NomeDoCampo(testada);
    // With lighting at "10,00" and cleaning at "12,5" from the first edit, a property frontage of
    // "20" changes neither: a value copied earlier counts as filled just like a typed one.
    P.Campos[CI::IluminacaoTestada] = "10,00";
    P.Alterar(CI::TestadaImovel, "20");
    P.Concluir(CI::TestadaImovel);
    EXPECT_EQ(P.Campos[CI::IluminacaoTestada], "10,00");
    EXPECT_EQ(P.Campos[CI::LimpezaTestada], "12,5");
}

TEST_F(CadImovel, TheDetailTabsAndTheOwnersDocumentFollowTheirRules) {
    // The municipality's patrimony table with its fourth item (aforamento).
    Zuv::Iptu::Sql::Executar(*Amb.Conexao(),
                             "INSERT INTO TI_FATOR_ITENS (ID_ITEM, FATOR, COD_ITEM, DESCRICAO) VALUES "
                             "(GEN_ID(TI_FATOR_ITENS_PK, 1), 'FT_PAT', 4, 'Aforado')");
    // SetUp read the lists before the row was inserted, so they are read again to include it.
    P.CarregarListas();
    ASSERT_GE(P.Listas[CI::FatorPatrimonio].Itens.size(), 4u);
    // Both exemptions start on their second item, so that the first patrimony item can be seen
    // moving them to position 0.
    P.Escolher(CI::FatorIsentoIptu, 1);
    P.Escolher(CI::FatorIsentoTsu, 1);
    P.Escolher(CI::FatorPatrimonio, 0);
    EXPECT_EQ(P.Listas[CI::FatorIsentoIptu].Posicao, 0);
    EXPECT_EQ(P.Listas[CI::FatorIsentoTsu].Posicao, 0);
    EXPECT_TRUE(P.PaginaIsencao);
    EXPECT_TRUE(P.Obrigatorio(CI::Isencao));
    EXPECT_FALSE(P.PaginaAforamento);
    // Filled so that the later check can tell that leaving the exemption clears the reason.
    P.Campos[CI::Isencao] = "3";
    P.Escolher(CI::FatorPatrimonio, 3, true);
    // TSU is still on its first item at this point, and the exemption tab is expected to stay
    // although IPTU has left its own.
    P.Escolher(CI::FatorIsentoIptu, 1, true);
    EXPECT_TRUE(P.PaginaIsencao);
    P.Escolher(CI::FatorIsentoTsu, 1, true);
    // With both exemptions on the second item, entering the patrimony field removes the exemption
    // tab and its reason, and the fourth patrimony item brings up the aforamento tab as the active
    // one.
    P.Entrar(CI::FatorPatrimonio);
    EXPECT_FALSE(P.PaginaIsencao);
    EXPECT_EQ(P.Campos[CI::Isencao], "");
    EXPECT_TRUE(P.PaginaAforamento);
    EXPECT_EQ(P.PaginaDetalheAtiva, "Aforamento");
    for (const auto c :
         {CI::ForoTipoProprietario, CI::ForoNumeroLivro, CI::ForoNumeroFolha, CI::ForoDataExpedicao})
        EXPECT_TRUE(P.Obrigatorio(c)) << NomeDoCampo(c);

    P.Alterar(CI::ProprietarioTipo, "F");
    // Only the last check digit is wrong. For 529982247 the weights 10 to 2 sum to 295, remainder
    // 9 by 11, giving 2. With that digit, the weights 11 to 2 sum to 347, remainder 6, giving 5.
    // The valid ending is therefore 25, not 26.
    P.Campos[CI::ProprietarioCpfCnpj] = "529.982.247-26";
    EXPECT_FALSE(P.SairDocumento(false));
    EXPECT_EQ(Amb.Dialogos().Shown().back().Message, "CPF inválido!");
    // The same wrong number is accepted when the argument is true.
    EXPECT_TRUE(P.SairDocumento(true));
    P.Campos[CI::ProprietarioCpfCnpj] = "529.982.247-25";
    EXPECT_TRUE(P.SairDocumento(false));
    // The change of person type swaps caption and mask and empties the field, since a CPF does not
    // fit the CNPJ mask.
    P.Alterar(CI::ProprietarioTipo, "J");
    EXPECT_EQ(P.RotuloDocumento, "CNPJ:");
    EXPECT_EQ(P.MascaraDocumento, Zuv::Ui::TTipoPessoa::Juridica);
    EXPECT_EQ(P.Campos[CI::ProprietarioCpfCnpj], "");
}

TEST_F(CadImovel, TheSaveChecksStopInOrderAndTwoSavesWriteTwoVersions) {
    Amb.CriarExercicio2024();
    const int id = Amb.NovoImovel();
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel> dao(true, Amb.Conexao());
    auto imovel = dao.Find(TValue(id));
    ASSERT_TRUE(imovel);
    P.Comando = 'A';
    P.PreencherCampos(*imovel);
    P.AposNovoOuEditar(*imovel);
    // Each field is spoiled, refused and then put right before the next one, so every refusal
    // comes from a single rule.
    P.Campos[CI::Unidade] = "";
    EXPECT_FALSE(P.Salvar(imovel, dao));
    EXPECT_EQ(UltimaMensagem(), "Localização cartográfica incompleta!");
    P.Campos[CI::Unidade] = "1";
    P.Escolher(CI::Iluminacao, 0);
    P.Campos[CI::IluminacaoTestada] = "99,00";
    EXPECT_FALSE(P.Salvar(imovel, dao));
    EXPECT_EQ(UltimaMensagem(),
              "A testada servida por iluminação pública não pode ser maior que a testada do imóvel!");
    // Equal to the property's own frontage, which is still allowed; only a larger value is
    // refused.
    P.Campos[CI::IluminacaoTestada] = "12,00";
    // Below the unit's area. The total may equal the unit's area but not be smaller.
    P.Campos[CI::AreaTotalEdificacao] = "10,00";
    EXPECT_FALSE(P.Salvar(imovel, dao));
    EXPECT_EQ(UltimaMensagem(), "A área total da edificação deve ser maior ou igual a área da unidade!");
    P.Campos[CI::AreaTotalEdificacao] = "90,00";
    const int codigo = imovel->Codigo();
    // Versions of a property share its CODIGO and differ in SEQUENCIAL, so this counts the
    // versions.
    auto contar = [&] {
        return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = :C",
                                       {{"C", TValue(codigo)}});
    };
    ASSERT_TRUE(P.Salvar(imovel, dao));
    ASSERT_TRUE(P.Salvar(imovel, dao));
    // The property starts with one row and each save adds another: 1 + 2 = 3, with 3 as the
    // highest SEQUENCIAL.
    EXPECT_EQ(contar(), 3);
    EXPECT_EQ(Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(),
                                      "SELECT MAX(SEQUENCIAL) FROM TB_IMOVEL WHERE CODIGO = :C",
                                      {{"C", TValue(codigo)}}),
              3);
    // With this set, a save updates the current row, so the count stays at 3.
    P.ManterSequencial = true;
    ASSERT_TRUE(P.Salvar(imovel, dao));
    EXPECT_EQ(contar(), 3);
    // Another station changes the kept row's number since: this save of a number over it is refused and
    // writes nothing.
    const auto numero = [&] {
        return Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT LOGRADOURO_NUMERO FROM TB_IMOVEL WHERE ID = :ID",
                                     {{"ID", TValue(imovel->Id())}})
            .AsString();
    };
    // A second connection plays the other station.
    auto outra = Amb.Conexao()->Clone();
    Zuv::Iptu::Sql::Executar(*outra, "UPDATE TB_IMOVEL SET LOGRADOURO_NUMERO = '900' WHERE ID = :ID",
                             {{"ID", TValue(imovel->Id())}});
    outra->Disconnect();
    P.Campos[CI::Numero] = "1234";
    // The object still carries the number from before the other station's update, so the save
    // finds the row changed. It must throw, not return false as the field checks do.
    EXPECT_THROW(P.Salvar(imovel, dao), Platform::Orm::EConcurrentUpdate);
    EXPECT_EQ(numero(), "900");
    EXPECT_EQ(contar(), 3);
}

TEST_F(CadImovel, EachSaveCheckStopsWithItsMessageOnItsFieldAndWritesNothing) {
    auto imovel = Casa();
    ASSERT_TRUE(imovel);
    Zuv::Iptu::Testing::RImovelTeste vizinho;
    // The neighbour differs from the house only in its block, so setting the house's block to 7
    // makes the two locations equal.
    vizinho.Quadra = 7;
    Amb.NovoImovel(vizinho);
    std::vector<TCampoImovel> focos;
    // Stands in for the window's focus change and records each field the presenter asks to focus.
    P.Focar = [&](TCampoImovel ACampo) { focos.push_back(ACampo); };
    // One refused save: the message, the field that must get the focus, and the change that
    // provokes them. The changes run later, inside the loop, after the fields are reloaded.
    struct Caso {
        const char* Mensagem;
        TCampoImovel Foco;
        std::function<void()> Mudar;
    };
    // The first two cases share a message: a blank lot and a sector of five digits both count as
    // an incomplete location, but each puts the focus on its own field.
    const Caso casos[] = {
        {"Localização cartográfica incompleta!", CI::Lote, [&] { P.Campos[CI::Lote] = ""; }},
        {"Localização cartográfica incompleta!", CI::Setor, [&] { P.Campos[CI::Setor] = "12345"; }},
        {"Já existe um imóvel cadastrado com a mesma localização cartográfica informada!", CI::Distrito,
         [&] { P.Campos[CI::Quadra] = "7"; }},
        {"A testada servida por calçamento não pode ser maior que a testada do imóvel!",
         CI::CalcamentoTestada,
         [&] {
             P.Escolher(CI::CalcamentoTipo, 1);
             // One hundredth above the house's frontage of 12,00, the smallest excess that two
             // decimals can show.
             P.Campos[CI::CalcamentoTestada] = "12,01";
         }},
        {"A testada servida de limpeza pública não pode ser maior que a testada do imóvel!",
         CI::LimpezaTestada,
         [&] {
             P.Escolher(CI::Limpeza, 0);
             P.Campos[CI::LimpezaTestada] = "50,00";
         }},
        {"A testada do imóvel não pode ser igual a 0 (zero)!", CI::TestadaImovel,
         [&] {
             // The served frontages go to 0 as well. Left at a positive value they would be
             // greater than the property's 0 and break a second rule.
             for (const auto c : {CI::TestadaImovel, CI::IluminacaoTestada, CI::LimpezaTestada})
                 P.Campos[c] = "0";
         }},
        {"A área da unidade deve ser maior que 0 (zero)!", CI::AreaUnidade,
         [&] { P.Campos[CI::AreaUnidade] = "0"; }},
        {"A área total da edificação deve ser maior que 0 (zero)!", CI::AreaTotalEdificacao,
         [&] { P.Campos[CI::AreaTotalEdificacao] = ""; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Mensagem);
        // Reloads the fields from the unsaved object, which removes the change made by the case
        // before.
        Editar(*imovel);
        c.Mudar();
        // Cleared after the change, so that only focus requests made by the save itself are
        // compared.
        focos.clear();
        EXPECT_FALSE(P.Salvar(imovel, *FDaoCasa));
        EXPECT_EQ(UltimaMensagem(), c.Mensagem);
        EXPECT_EQ(focos, std::vector<TCampoImovel>{c.Foco});
        // Still the one original row: a refused save adds no version.
        EXPECT_EQ(
            Inteiro("SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = :C", {{"C", TValue(imovel->Codigo())}}),
            1);
    }
    // On the third situation item a frontage of 0 passes.
    Editar(*imovel);
    // This item also empties the lighting and cleaning frontages, so none of them exceeds the
    // property's 0. Validar runs the checks without saving.
    P.Escolher(CI::FatorSituacaoTerreno, 2);
    P.Campos[CI::TestadaImovel] = "0";
    EXPECT_TRUE(P.Validar(imovel->Codigo())) << UltimaMensagem();
}

TEST_F(CadImovel, TheFirstOccupationItemSavesTheTwelveBuildingFactorsEmpty) {
    auto imovel = Casa();
    ASSERT_TRUE(imovel);
    // Joins the twelve columns into one condition with OR. The count is then 1 if at least one
    // factor is filled, and 0 only when all twelve are null.
    std::string algum;
    for (const char* coluna :
         {"FATOR_CARACTERIZACAO", "FATOR_REVESTIMENTO_EXTERNO", "FATOR_PISO", "FATOR_FORRO",
          "FATOR_COBERTURA", "FATOR_INSTALACAO_SANITARIA", "FATOR_POSICAO", "FATOR_TIPO_CONSTRUCAO",
          "FATOR_ESTRUTURA", "FATOR_ESTADO_CONSERVACAO", "FATOR_INSTALACAO_ELETRICA", "FATOR_FACHADA"})
        algum += std::string(algum.empty() ? "" : " OR ") + coluna + " IS NOT NULL";
    const std::string contar =
        "SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = :C AND SEQUENCIAL = :S AND (" + algum + ")";
    const int codigo = imovel->Codigo();
    // The first version must have a building factor filled; otherwise the 0 expected after the
    // save would prove nothing.
    ASSERT_EQ(Inteiro(contar, {{"C", TValue(codigo)}, {"S", TValue(1)}}), 1);
    Editar(*imovel);
    ASSERT_GE(P.Listas[CI::FatorCaracterizacao].Posicao, 0);
    P.Escolher(CI::FatorOcupacao, 0);
    ASSERT_TRUE(P.Salvar(imovel, *FDaoCasa)) << UltimaMensagem();
    // The save wrote version 2, so the change is looked for there while version 1 keeps its
    // factors.
    EXPECT_EQ(Inteiro(contar, {{"C", TValue(codigo)}, {"S", TValue(2)}}), 0);
    // The building's areas and number of floors must be null as well, not 0.
    EXPECT_EQ(
        Inteiro(
            "SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = :C AND SEQUENCIAL = 2 AND AREA_UNIDADE IS NULL "
            "AND AREA_TOTAL_EDIFICACAO IS NULL AND QTD_PAVIMENTOS_EDIFICACAO IS NULL",
            {{"C", TValue(codigo)}}),
        1);
}

TEST_F(CadImovel, AnOwnerWithALiveIptuSlipIsLockedAndShowsTheNote) {
    auto imovel = Casa();
    ASSERT_TRUE(imovel);
    const int lote = Amb.NovoLote();
    // The slips made below need an assessment to refer to; the first one of the new batch serves.
    const int lancamento = Inteiro("SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L",
                                   {{"L", TValue(lote)}});
    struct Caso {
        bool Proprietario;
        const char* Dam; // the status of the property's IPTU slip, null for none
        bool Bloqueado;
    };
    // The lock needs both conditions: an owner on the property and a slip with status "L" or "P".
    // A slip with "C", no slip, or a slip without an owner leaves the fields open.
    for (const auto& c : std::vector<Caso>{{false, nullptr, false},
                                           {true, nullptr, false},
                                           {true, "C", false},
                                           {false, "L", false},
                                           {true, "L", true},
                                           {true, "P", true}}) {
        SCOPED_TRACE(testing::Message() << c.Proprietario << " " << (c.Dam ? c.Dam : "-"));
        // Removes the slip of the case before, which would otherwise still count in this one.
        Zuv::Iptu::Sql::Executar(*Amb.Conexao(), "DELETE FROM TB_DAM");
        if (c.Dam)
            Amb.NovoDam(lancamento, c.Dam, imovel->Codigo());
        // The owner is set on the object only and not saved, while the slip is in the database.
        // The fields are loaded again afterwards so that the rules run on the new combination.
        imovel->SetIdProprietario(c.Proprietario ? Platform::Orm::Nullable<int>(1)
                                                 : Platform::Orm::Nullable<int>());
        P.Comando = 'A';
        P.PreencherCampos(*imovel);
        P.AposNovoOuEditar(*imovel);
        EXPECT_EQ(P.NotaItbiVisivel, c.Bloqueado);
        // The whole identification of the owner is locked or open together: type, document and
        // name.
        for (const auto campo : {CI::ProprietarioTipo, CI::ProprietarioCpfCnpj, CI::ProprietarioNome})
            EXPECT_EQ(P.Habilitado(campo), !c.Bloqueado) << NomeDoCampo(campo);
    }
}

TEST_F(CadImovel, AChangedExemptionWritesItsHistoryAndAnUnchangedOneNone) {
    Amb.CriarExercicio2024();
    const int id = Amb.NovoImovel();
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel> dao(true, Amb.Conexao());
    auto imovel = dao.Find(TValue(id));
    ASSERT_TRUE(imovel);
    // Reads the exemption entries afresh at each call, oldest first, so that the checks can
    // compare their order too.
    auto historicos = [&] {
        std::vector<std::string> h;
        for (const auto& v : Zuv::Iptu::Sql::Coluna(*Amb.Conexao(),
                                                    "SELECT HISTORICO FROM TB_IMOVEL_HISTORICO "
                                                    "WHERE CODIGO_IMOVEL = :C AND TIPO_HISTORICO = "
                                                    "'ISENCAO_IPTU_TSU' ORDER BY ID_HISTORICO",
                                                    {{"C", TValue(imovel->Codigo())}}))
            h.push_back(v.AsString());
        return h;
    };
    P.Comando = 'A';
    P.PreencherCampos(*imovel);
    P.AposNovoOuEditar(*imovel);
    P.Campos[CI::AreaTotalEdificacao] = "90,00";
    // An exempt property (first exemption item) with a reason: the history names the reason's text.
    P.Escolher(CI::FatorIsentoIptu, 0);
    ASSERT_TRUE(P.PaginaIsencao);
    // The reason is stored by its id, 2, while the history entry takes the text from the
    // description field.
    P.Campos[CI::Isencao] = "2";
    P.Campos[CI::DescricaoIsencao] = "TEMPLO RELIGIOSO";
    ASSERT_TRUE(P.Salvar(imovel, dao)) << UltimaMensagem();
    EXPECT_EQ(imovel->IdIsencao().ValueOrDefault(0), 2);
    EXPECT_EQ(historicos(), std::vector<std::string>{"Motivo da isenção: TEMPLO RELIGIOSO"});
    // Shown again and saved unchanged: no entry.
    P.PreencherCampos(*imovel);
    // The reload takes up the reason just saved, so the next save sees no difference and the
    // history stays at one entry.
    EXPECT_EQ(P.IsencaoCarregada(), 2);
    P.AposNovoOuEditar(*imovel);
    ASSERT_TRUE(P.Salvar(imovel, dao));
    EXPECT_EQ(historicos().size(), 1u);
    // The exemption taken away: the cancellation entry.
    P.PreencherCampos(*imovel);
    P.AposNovoOuEditar(*imovel);
    // Both taxes have to leave their first item, since the exemption tab stays while one of them
    // is still exempt.
    P.Escolher(CI::FatorIsentoIptu, 1);
    P.Escolher(CI::FatorIsentoTsu, 1);
    ASSERT_FALSE(P.PaginaIsencao);
    ASSERT_TRUE(P.Salvar(imovel, dao));
    // The cancelled reason is saved as null, and the cancellation is added after the first entry,
    // which stays.
    EXPECT_FALSE(imovel->IdIsencao().HasValue());
    EXPECT_EQ(historicos(), (std::vector<std::string>{"Motivo da isenção: TEMPLO RELIGIOSO",
                                                      "Isenção de IPTU/TSU cancelada."}));
}

TEST_F(CadImovel, TheAddressAndLocationActionsAskFirstAndCheckTheLocation) {
    Amb.CriarExercicio2024();
    const int id = Amb.NovoImovel();
    Zuv::Iptu::Testing::RImovelTeste outro;
    outro.Quadra = 7;
    Amb.NovoImovel(outro);
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel> dao(true, Amb.Conexao());
    auto imovel = dao.Find(TValue(id));
    P.Comando = 'A';
    P.PreencherCampos(*imovel);
    EXPECT_EQ(P.Campos[CI::Logradouro], "1");
    EXPECT_EQ(P.Campos[CI::Bairro], "1");
    // The property's address copied after Yes; nothing after No.
    P.Campos[CI::Numero] = "120";
    P.Campos[CI::Cep] = "99010-100";
    // A number different from the property's 120, so that an unwanted copy after No would show.
    P.Campos[CI::CorrespNumero] = "9";
    // The answer is queued before the call, because the question is asked and answered inside it.
    Amb.Dialogos().PushAnswer(false);
    EXPECT_FALSE(P.UsarEnderecoImovel());
    EXPECT_EQ(P.Campos[CI::CorrespNumero], "9");
    Amb.Dialogos().PushAnswer(true);
    EXPECT_TRUE(P.UsarEnderecoImovel());
    EXPECT_EQ(Amb.Dialogos().Shown().back().Message,
              "Deseja usar o endereço do imóvel como endereço para correspondência?");
    EXPECT_EQ(P.Campos[CI::CorrespNumero], "120");
    EXPECT_EQ(P.Campos[CI::CorrespCep], "99010-100");
    // An owner that is no registered taxpayer.
    P.Campos[CI::ProprietarioCpfCnpj] = "529.982.247-25";
    Amb.Dialogos().PushAnswer(true);
    EXPECT_FALSE(P.UsarEnderecoProprietario());
    EXPECT_EQ(UltimaMensagem(), "Proprietário informado não está cadastrado no sistema!");

    // Leaving the unit: no check while a part is empty or the focus goes back to a part; a taken location
    // warns.
    struct Caso {
        const char* Quadra;
        std::optional<TCampoImovel> Destino;
        bool Cancelar;
        bool Aceito;
    } casos[] = {{"", CI::ProprietarioNome, false, true}, {"7", CI::Quadra, false, true},
                 {"7", std::nullopt, true, true},         {"7", CI::FatorLocalizacao, false, false},
                 {"7", std::nullopt, false, false},       {"1", CI::FatorLocalizacao, false, true}};
    for (const auto& c : casos) {
        P.Campos[CI::Quadra] = c.Quadra;
        // Recorded dialogs add up over the test, so each case compares with the count before it:
        // one more when refused, none when accepted.
        const auto antes = Amb.Dialogos().Shown().size();
        // The property's own code is passed along. In the last case, block 1 is its own location
        // and must not count as taken.
        EXPECT_EQ(P.SairUnidade(imovel->Codigo(), c.Destino, c.Cancelar), c.Aceito)
            << c.Quadra << " "
            << (c.Destino    ? NomeDoCampo(*c.Destino)
                : c.Cancelar ? "Cancelar"
                             : "-");
        EXPECT_EQ(Amb.Dialogos().Shown().size(), antes + (c.Aceito ? 0 : 1));
    }
    // The last case shows no dialog, so this is the warning of the refused case before it.
    EXPECT_EQ(UltimaMensagem(),
              "Já existe um imóvel cadastrado com a mesma localização cartográfica informada!");
}

} // namespace

namespace {

// The property fields' table: one name for each id, in the ids' order, each found by its name and prefixed by
// its kind ("lb_" for a caption, "cb_" or "ed_" for a list, "ed_" for the others); the factor lists are
// lists.
TEST(CadImovelCampos, EveryFieldIsNamedOnceByItsKindAndFoundByItsName) {
    using K = TControleImovel;
    // A repeated name is not inserted a second time, so the map ends up smaller than the table and
    // the size check below fails.
    std::map<std::string, TCampoImovel> porNome;
    std::size_t ordem = 0;
    for (const auto& c : CamposImovel()) {
        SCOPED_TRACE(c.Nome);
        // The ids must run from 0 without gaps in the table's order, so a field's id is also its
        // position: the third entry has id 2.
        EXPECT_EQ(c.Campo, static_cast<TCampoImovel>(ordem++));
        EXPECT_STREQ(NomeDoCampo(c.Campo), c.Nome);
        EXPECT_EQ(CampoDoNome<TCampoImovel>(c.Nome), c.Campo);
        porNome.emplace(c.Nome, c.Campo);
        const std::string prefixo = std::string(c.Nome).substr(0, 3);
        if (c.Controle == K::Rotulo)
            EXPECT_EQ(prefixo, "lb_");
        else if (c.Controle == K::Lista)
            EXPECT_TRUE(prefixo == "cb_" || prefixo == "ed_") << prefixo;
        else
            EXPECT_EQ(prefixo, "ed_");
    }
    EXPECT_EQ(porNome.size(), CamposImovel().size());
    // Together with the unbroken order above, this shows that the table covers every id up to
    // Poco. A field added after Poco needs this line changed.
    EXPECT_EQ(CamposImovel().back().Campo, TCampoImovel::Poco);
    // A copy, since the building lists are appended to it.
    std::vector<TCampoImovel> fatores = TCadImovelPresenter::ListasTerreno();
    const auto& edificacao = TCadImovelPresenter::ListasEdificacao();
    fatores.insert(fatores.end(), edificacao.begin(), edificacao.end());
    EXPECT_EQ(fatores.size(), 22u);
    for (const auto campo : fatores) {
        const auto& c = Zuv::Ui::DescricaoDoCampo(campo);
        EXPECT_EQ(c.Controle, K::Lista) << c.Nome;
        // The factor lists are held to a stricter rule than other lists, which may also start with
        // "ed_".
        EXPECT_EQ(std::string(c.Nome).substr(0, 3), "cb_") << c.Nome;
    }

    // A name that is not in the table gives an empty result, not an exception.
    EXPECT_FALSE(CampoDoNome<TCampoImovel>("ed_inscricao"));
}

} // namespace
