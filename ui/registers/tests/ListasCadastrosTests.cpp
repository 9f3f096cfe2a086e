// The taxpayer and property lists' rules: their action matrices (without a display or a database), then over
// a version-58 database with a plain grid view and the server grid manager: the active-taxpayer count under a
// user filter, one row per property code with its newest values, rows lacking a land factor, street or
// district hidden, and the cancellation (blocked only by an entered slip) that leaves the new version focused
// at the same code.
#include <gtest/gtest.h>
#include <map>
#include "DataService.Contribuinte.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.DateTime.h"
#include "UFListasCadastros.Presenter.h"
#include "Vantrel.UI.Grid.Basic.h"
#include "Zuv.Documents.Testing.h"

using namespace Zuv::Ui;
using namespace Zuv::Ui::Registers;
using Platform::Rtl::TValue;

namespace {

using V = std::vector<std::string>;

// Keeps the descriptor's own order, so the expected lists must follow the order in which the
// actions are declared. An action without a predicate counts as enabled for every row, the empty
// one included.
V AcoesHabilitadas(const TListaBasePresenter& ALista, const TLinhaLista& ALinha) {
    V nomes;
    for (const auto& a : ALista.Descritor().Acoes)
        if (!a.Habilitada || a.Habilitada(ALinha))
            nomes.push_back(a.Nome);
    return nomes;
}

// An item's own predicate wins. Without one the item follows the action it names, and an item that
// names no action in the descriptor stays off. This is how the pop-up can offer something while
// the button of the same action is disabled. Items with an empty caption are skipped.
V ItensHabilitados(const TListaBasePresenter& ALista, const TLinhaLista& ALinha) {
    V itens;
    for (const auto& i : ALista.Descritor().Menu) {
        if (i.Caption.empty())
            continue;
        bool ativo = false;
        if (i.Habilitado)
            ativo = i.Habilitado(ALinha);
        else
            for (const auto& a : ALista.Descritor().Acoes)
                if (a.Nome == i.Acao)
                    ativo = !a.Habilitada || a.Habilitada(ALinha);
        if (ativo)
            itens.push_back(i.Caption);
    }
    return itens;
}

} // namespace

TEST(ListasCadastrosRegras, PropertyActionsFollowTheCommandAndTheExemption) {
    // The grid gets no connection and is never opened. The predicates are called directly on rows
    // built by hand.
    TcxGridManager gerente;
    TQueryGridData grid("teste.view", "");
    TImoveisPresenter p(grid, gerente);
    struct Case {
        std::string Nome;
        TLinhaLista Linha;
        V Acoes, Menu;
    };
    // Builds a row holding only the two columns these rules are given. A default TValue stands for
    // a property without an exemption.
    const auto linha = [](const char* AComando, TValue AIsencao) {
        return TLinhaLista::De({{"COMANDO", TValue(std::string(AComando))}, {"ID_ISENCAO", AIsencao}});
    };
    // Commands "A" and "I" both leave the property open to editing and cancelling. "C" removes
    // both, and it also turns off the exemption button although that row carries exemption 3, so
    // the command outweighs the exemption. The last case is the default row, which stands for an
    // empty list.
    for (const Case& c : std::vector<Case>{
             {"ativo isento",
              linha("A", TValue(3)),
              {"Novo", "Editar", "Visualizar", "Cancelar", "BCI", "Isencao", "Filtrar"},
              {"Incluir Imóvel", "Alterar Imóvel", "Cancelar Imóvel", "Imprimir BCI",
               "Imprimir Requisição de Isenção de IPTU/TSU", "Filtrar Imóveis"}},
             // Without exemption the button is off while the pop-up still offers the request.
             {"ativo sem isenção",
              linha("I", TValue()),
              {"Novo", "Editar", "Visualizar", "Cancelar", "BCI", "Filtrar"},
              {"Incluir Imóvel", "Alterar Imóvel", "Cancelar Imóvel", "Imprimir BCI",
               "Imprimir Requisição de Isenção de IPTU/TSU", "Filtrar Imóveis"}},
             // Cancelled: only the card; Enter still views it.
             {"cancelado",
              linha("C", TValue(3)),
              {"Novo", "Visualizar", "BCI", "Filtrar"},
              {"Incluir Imóvel", "Imprimir BCI", "Filtrar Imóveis"}},
             {"vazia", TLinhaLista(), {"Novo", "Filtrar"}, {"Incluir Imóvel", "Filtrar Imóveis"}}}) {
        EXPECT_EQ(AcoesHabilitadas(p.Lista(), c.Linha), c.Acoes) << c.Nome;
        EXPECT_EQ(ItensHabilitados(p.Lista(), c.Linha), c.Menu) << c.Nome;
    }
    // On a cancelled property the double click names an action that is off, while Enter names one
    // that stays on.
    EXPECT_EQ(p.Lista().Descritor().AcaoDuploClique, "Editar");
    EXPECT_EQ(p.Lista().Descritor().AcaoEnter, "Visualizar");

    TCadastroEconomicoPresenter c(grid, gerente);
    // The key alone makes the difference: a row with nothing but ID_CONTRIBUINTE turns on Editar
    // and Excluir, and the empty row leaves them off.
    EXPECT_EQ(AcoesHabilitadas(c.Lista(), TLinhaLista()), (V{"Novo", "Filtrar"}));
    EXPECT_EQ(AcoesHabilitadas(c.Lista(), TLinhaLista::De({{"ID_CONTRIBUINTE", TValue(1)}})),
              (V{"Novo", "Editar", "Excluir", "Filtrar"}));
    // The two lists key their styles differently: the taxpayers by the status text, the properties
    // by the command letter.
    EXPECT_EQ(EstiloStatus(c.Lista().Descritor(), "ATIVA"), "stContribuinteAtivo");
    EXPECT_EQ(EstiloStatus(c.Lista().Descritor(), "BAIXADA"), "stDocumentoCancelado");
    EXPECT_EQ(EstiloStatus(p.Lista().Descritor(), "C"), "stDocumentoCancelado");
    EXPECT_EQ(EstiloStatus(p.Lista().Descritor(), "A"), "stDocumentoEmitido");
}

namespace {

// Holds one manager and one grid for the presenter that each test creates on its own stack. The
// grid receives a callable for the connection, bound to this fixture, so it must not be used after
// the fixture is gone.
class ListasCadastros : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    TcxGridManager Gerente;
    TQueryGridData Grid{"FImoveis.view", "", [this] { return Conexao(); }};

    ListasCadastros() {
        auto& container = Platform::Di::GlobalContainer();
        // The container is global and outlives a single test, while this constructor runs again
        // for each one. The check keeps the service from being registered twice. The class found
        // in the registry is dereferenced at once, so it must already be registered there.
        if (!container.IsRegistered<Zuv::Model::IContribuinteService>())
            container.RegisterClass<Zuv::Model::IContribuinteService>(
                *Platform::Di::ClassRegistry().Find<Zuv::Registers::TContribuinteService>());
        container.Build();
    }
    // A property version whose ten land factors are set (the list joins them).
    int Imovel(int ACodigo, int ASequencial, const char* AComando = nullptr) {
        const int id = NovoImovel(ACodigo, ASequencial);
        // One unset factor is enough to hide a property from the list, so every factor gets a
        // value before the row is used. The test of hidden rows then unsets one of them again.
        Exec("UPDATE TB_IMOVEL SET FATOR_OCUPACAO = 1, FATOR_TOPOGRAFIA = 1, FATOR_SITUACAO_TERRENO = 1, "
             "FATOR_PEDOLOGIA = 1, FATOR_UTILIZACAO = 1, FATOR_PATRIMONIO = 1, FATOR_ISENTO_IPTU = 1, "
             "FATOR_ISENTO_TSU = 1, FATOR_USO_IMOVEL = 1, FATOR_LIMITACAO = 1 WHERE ID = :ID",
             {TValue(id)});
        // Without a command the row keeps the one NovoImovel gave it, which the list counts as
        // active.
        if (AComando)
            Exec("UPDATE TB_IMOVEL SET COMANDO = :C WHERE ID = :ID",
                 {TValue(std::string(AComando)), TValue(id)});
        return id;
    }
    void Dam(int ACodigo, const char* AStatus) {
        // The counter is static, so slip numbers go on from 7001 across the tests of one run and
        // do not repeat.
        static int proximo = 7000;
        Exec("INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
             "BASE_CALCULO_ALIQUOTA, PIX, "
             "ID_TIPO_DAM, CODIGO_IMOVEL, STATUS, DATA_LANCAMENTO, DATA_VENCIMENTO, VALOR_TOTAL) VALUES "
             "(:ID, 1, 1, "
             "0, 0, 'N', 3, :CODIGO, :STATUS, DATE '2020-01-01', DATE '2020-01-31', 10)",
             {TValue(++proximo), TValue(ACodigo), TValue(std::string(AStatus))});
    }
};

} // namespace

TEST_F(ListasCadastros, ActiveTaxpayerCountFollowsTheUsersFilterWithTheThousandsSeparator) {
    Exec(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1234) DO BEGIN "
        "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, CEP, "
        "ENDERECO_NUMERO, ID_LOGRADOURO, ID_BAIRRO, ID_SERVICO) VALUES (10000 + :I, IIF(:I < 1001, '02', "
        "'08'), "
        "'F', LPAD(CAST(:I AS VARCHAR(11)), 11, '0'), 1, 'LOTE ' || :I, '49000000', '1', 1, 1, 701); I = I + "
        "1; "
        "END END");
    Grid.SetViewKey("FCadastroEconomico.view");
    TCadastroEconomicoPresenter p(Grid, Gerente);
    p.Lista().Abrir();
    EXPECT_EQ(Grid.FieldValue("NOME").AsString(), "CONSTRUTORA COMPRADORA LTDA"); // by name
    // The 1001 active rows of the load and the two active taxpayers of the base data make 1003.
    EXPECT_EQ(p.Lista().Contadores(), V{"Contribuintes Ativos = 1.003"});
    // The name filter drops the two base taxpayers and keeps the 1234 loaded rows, 1001 of them
    // active. The filter shows in the rows and the count once the list is reloaded.
    Gerente.AddFilter(Grid,
                      {RFiltroInfo("NOME", TValue(std::string("LOTE %")), TOperadorCondicional::toContem)});
    p.Lista().Recarregar();
    EXPECT_EQ(Grid.RecordCount(), 1234);
    EXPECT_EQ(p.Lista().Contadores(), V{"Contribuintes Ativos = 1.001"});
    Gerente.ClearFilters(Grid);
    // The apostrophe in the value must not break the statement. No name matches, so the counter
    // reads 0 and the focused row is empty, which leaves the same two actions as an empty list.
    Gerente.AddFilter(
        Grid, {RFiltroInfo("NOME", TValue(std::string("%nobody's%")), TOperadorCondicional::toContem)});
    p.Lista().Recarregar();
    EXPECT_EQ(p.Lista().Contadores(), V{"Contribuintes Ativos = 0"});
    EXPECT_EQ(AcoesHabilitadas(p.Lista(), p.Lista().Linha()), (V{"Novo", "Filtrar"}));
}

// The last permit's columns come from the database's procedure, as on the register form's grid: the newest
// permit of any status (one still entered included), nothing for a taxpayer without one.
TEST_F(ListasCadastros, TheLastPermitIsTheOneTheRegisterFormShows) {
    Zuv::Documents::Testing::RNovoDocumento entrado;
    entrado.Status = "L";
    NovoAlvara(entrado);
    Grid.SetViewKey("FCadastroEconomico.view");
    TCadastroEconomicoPresenter p(Grid, Gerente);
    p.Lista().Abrir();
    ASSERT_TRUE(Grid.Locate("ID_CONTRIBUINTE", TValue(Comprador)));
    // Only the date part is compared, so a time of day stored with the entry does not matter.
    EXPECT_EQ(Grid.FieldValue("ALV_DATA_LANCAMENTO").AsDateTime().DatePart(),
              Platform::Rtl::EncodeDate(2026, 1, 5));
    EXPECT_EQ(Grid.FieldValue("ALV_TIPO_ALVARA").AsString(), "LOCALIZAÇÃO");
    ASSERT_TRUE(Grid.Locate("ID_CONTRIBUINTE", TValue(Vendedor)));
    EXPECT_TRUE(Grid.FieldValue("ALV_DATA_LANCAMENTO").IsNull());
    EXPECT_TRUE(Grid.FieldValue("ALV_TIPO_ALVARA").IsNull());
}

TEST_F(ListasCadastros, OneRowPerCodeWithTheNewestValuesAndRowsLackingALandFactorStreetOrDistrictHidden) {
    // Code 100 gets two versions, code 200 a single cancelled one and codes 300 to 302 an
    // incomplete one each. Two rows are expected: the second version of 100, and 200.
    Imovel(100, 1);
    const int nova = Imovel(100, 2);
    Exec("UPDATE TB_IMOVEL SET PROPRIETARIO_NOME = 'NOVO DONO' WHERE ID = :ID", {TValue(nova)});
    Imovel(200, 1, "C");
    // Each incomplete property (a factor unset, a street or district that names nothing, as a database whose
    // property table predates the address keys may hold) under its own code: none of them shows.
    Exec("ALTER TABLE TB_IMOVEL DROP CONSTRAINT TB_IMOVEL_FK03");
    // Both keys go before the loop below, because it stores a street and a district number that
    // name no row.
    Exec("ALTER TABLE TB_IMOVEL DROP CONSTRAINT TB_IMOVEL_FK04");
    int codigo = 300;
    // Each fragment is a whole assignment, which a parameter cannot carry, so it is joined into
    // the statement from fixed text. The post-increment uses codes 300, 301 and 302 and leaves
    // codigo at 303, the bound of the check further down.
    for (const char* semDado :
         {"FATOR_LIMITACAO = NULL", "LOGRADOURO_ID = 987654", "LOGRADOURO_ID_BAIRRO = 987654"})
        Exec("UPDATE TB_IMOVEL SET " + std::string(semDado) + " WHERE ID = :ID",
             {TValue(Imovel(codigo++, 1))});
    TImoveisPresenter p(Grid, Gerente);
    p.Lista().Abrir();
    ASSERT_EQ(Grid.RecordCount(), 2);
    for (int c = 300; c < codigo; ++c)
        EXPECT_FALSE(Grid.Locate("CODIGO", TValue(c))) << c;
    ASSERT_TRUE(Grid.Locate("CODIGO", TValue(100)));
    EXPECT_EQ(Grid.FieldValue("ID").AsInteger(), nova);
    EXPECT_EQ(Grid.FieldValue("PROPRIETARIO_NOME").AsString(), "NOVO DONO");
    EXPECT_EQ(Grid.FieldValue("STATUS_DESCRICAO").AsString(), "ATIVO");
    EXPECT_EQ(Grid.FieldValue("PROPRIETARIO_CPF_CNPJ").AsString(), "529.982.247-25");
    EXPECT_EQ(p.Lista().Contadores(), (V{"Imóveis Ativos = 1", "Imóveis Cancelados = 1"}));
    // A search from the end limited to position 0 is a test for the prefix. The rest of the title
    // is left open.
    EXPECT_EQ(p.Lista().TituloExportacao().rfind("IMÓVEIS - ", 0), 0u);
}

TEST_F(ListasCadastros, AnEnteredSlipBlocksTheCancellationPaidOrCancelledOnesDoNot) {
    Imovel(100, 1);
    Imovel(200, 1);
    // Code 100 has one entered slip. Code 200 has a paid and a cancelled one, so it shows that
    // neither of these statuses blocks.
    Dam(100, "L");
    Dam(200, "P");
    Dam(200, "C");
    Exec("INSERT INTO TB_MOTIVO_CANCELAMENTO (ID_MOTIVO_CANCELAMENTO, DESCRICAO) VALUES (901, 'DEMOLIÇÃO')");
    TImoveisPresenter p(Grid, Gerente);
    std::vector<int> pedidos;
    // Takes the place of the dialog that asks for the reason. It counts the requests and answers
    // with the reason inserted above.
    p.PedirMotivoCancelamento = [&pedidos]() -> std::optional<int> {
        pedidos.push_back(901);
        return 901;
    };
    p.Lista().Abrir();
    ASSERT_TRUE(Grid.Locate("CODIGO", TValue(100)));
    // The result is dropped so that the comparison below sees only the messages of this
    // cancellation.
    Mensagens();
    p.Lista().Executar("Cancelar");
    EXPECT_EQ(Mensagens(),
              V{"Informação: O registro de imóvel selecionado não pode ser cancelado, pois possui "
                "débitos!\nRegularize a situação do imóvel para poder cancelá-lo."});
    // The refusal comes before the reason is asked for.
    EXPECT_TRUE(pedidos.empty());

    ASSERT_TRUE(Grid.Locate("CODIGO", TValue(200)));
    const int antigo = Grid.FieldValue("ID").AsInteger();
    p.Lista().Executar("Cancelar");
    EXPECT_EQ(pedidos.size(), 1u);
    // The new version at the same code, focused after the reload, with the counts moved by one.
    EXPECT_EQ(Grid.FieldValue("CODIGO").AsInteger(), 200);
    EXPECT_NE(Grid.FieldValue("ID").AsInteger(), antigo);
    EXPECT_EQ(Grid.FieldValue("SEQUENCIAL").AsInteger(), 2);
    EXPECT_EQ(Grid.FieldValue("STATUS_DESCRICAO").AsString(), "CANCELADO");
    // Both properties were active before. One cancellation makes it one active and one cancelled,
    // and the old version of code 200 is not counted beside the new one.
    EXPECT_EQ(p.Lista().Contadores(), (V{"Imóveis Ativos = 1", "Imóveis Cancelados = 1"}));
    EXPECT_EQ(AcoesHabilitadas(p.Lista(), p.Lista().Linha()), (V{"Novo", "Visualizar", "BCI", "Filtrar"}));
}
