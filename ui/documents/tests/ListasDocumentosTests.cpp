// The document and slip lists' rules: the action matrices by status (without a display or a database), the
// edit modes, the slip's issue by type, the due-date and ITBI checks; then the lists over a version-58
// database with a plain grid view and the server grid manager: the month's opening order, the counters within
// a user filter, the insert, duplicate and edit chains through the window opener, the cancellation refusals
// and a row gone since the last reload.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.DateTime.h"
#include "UFListasDocumentos.Presenter.h"
#include "Vantrel.UI.FiltroSQL.h"
#include "Vantrel.UI.Grid.Basic.h"
#include "Zuv.Documents.Impressao.h"
#include "Platform.Rtl.Format.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Dam.Pix.Testing.h"
#include "Zuv.Documents.Testing.h"

using namespace Zuv::Ui;
using namespace Zuv::Ui::Documents;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;

namespace {

// The enabled actions of a descriptor for one row, as "Acao" names in the descriptor's order.
std::vector<std::string> Habilitadas(const RDescritorLista& ADescritor, const TLinhaLista& ALinha) {
    // An action without a rule counts as enabled for whatever row is given, the empty one
    // included. The rule is called only when set, since calling an empty std::function throws.
    std::vector<std::string> nomes;
    for (const auto& a : ADescritor.Acoes)
        if (!a.Habilitada || a.Habilitada(ALinha))
            nomes.push_back(a.Nome);
    return nomes;
}

// The captions of the menu items enabled for a row, in menu order. An item's own rule decides if
// it has one; otherwise the item follows the action it names, and stays disabled when no action
// has that name. Items without a caption are passed over.
std::vector<std::string> MenuHabilitado(const RDescritorLista& ADescritor, const TLinhaLista& ALinha) {
    std::vector<std::string> itens;
    for (const auto& i : ADescritor.Menu) {
        if (i.Caption.empty())
            continue;
        bool ativo = false;
        if (i.Habilitado) {
            ativo = i.Habilitado(ALinha);
        } else {
            for (const auto& a : ADescritor.Acoes)
                if (a.Nome == i.Acao)
                    ativo = !a.Habilitada || a.Habilitada(ALinha);
        }
        if (ativo)
            itens.push_back(i.Caption);
    }
    return itens;
}

// Makes a row out of column values alone, with no grid or query behind it. A test gives just the
// columns that the rule under test reads.
TLinhaLista Linha(std::map<std::string, TValue> AValores) {
    return TLinhaLista::De(std::move(AValores));
}

using V = std::vector<std::string>;

} // namespace

TEST(ListasDocumentosRegras, DocumentActionsFollowTheStatusAndAnEmptyListLeavesOnlyNewAndFilter) {
    // The grid gets no connection provider. That is enough here, because the list is never opened:
    // the test only asks the descriptor's rules about rows it makes itself.
    TcxGridManager gerente;
    TQueryGridData grid("teste.view", "");
    struct Case {
        TTipoDocumentoLista Tipo;
        std::string Status; // "" no row
        V Acoes, Menu;
    };
    // Written in the descriptor's own order, because the vectors are compared element by element;
    // moving an action in the descriptor breaks these expectations too.
    const V todas{"Novo", "Duplicar", "Editar", "Cancelar", "Emitir", "EmitirMenu", "Filtrar"};
    const V semLinha{"Novo", "Filtrar"};
    // A cancelled document loses Cancelar, Emitir and EmitirMenu but keeps Editar, which for it
    // opens the window for viewing. The menu expectations of the same cases leave the edit item
    // out.
    const V canceladoAcoes{"Novo", "Duplicar", "Editar", "Filtrar"};
    for (const Case& c : std::vector<Case>{
             {TTipoDocumentoLista::Alvara,
              "L",
              todas,
              {"Incluir Alvará", "Duplicar Alvará", "Editar Alvará", "Cancelar Alvará", "Imprimir Alvará",
               "Filtrar Alvarás"}},
             {TTipoDocumentoLista::Alvara,
              "E",
              todas,
              {"Incluir Alvará", "Duplicar Alvará", "Editar Alvará", "Cancelar Alvará", "Imprimir Alvará",
               "Filtrar Alvarás"}},
             // A cancelled permit: the button still views it, the pop-up offers no edit.
             {TTipoDocumentoLista::Alvara,
              "C",
              canceladoAcoes,
              {"Incluir Alvará", "Duplicar Alvará", "Filtrar Alvarás"}},
             {TTipoDocumentoLista::Alvara, "", semLinha, {"Incluir Alvará", "Filtrar Alvarás"}},
             {TTipoDocumentoLista::Itbi,
              "L",
              todas,
              {"Novo ITBI", "Duplicar ITBI", "Editar ITBI", "Cancelar ITBI", "Emitir ITBI", "Filtrar ITBIs"}},
             {TTipoDocumentoLista::Itbi,
              "E",
              todas,
              {"Novo ITBI", "Duplicar ITBI", "Editar ITBI", "Cancelar ITBI", "Emitir ITBI", "Filtrar ITBIs"}},
             {TTipoDocumentoLista::Itbi,
              "C",
              canceladoAcoes,
              {"Novo ITBI", "Duplicar ITBI", "Filtrar ITBIs"}},
             {TTipoDocumentoLista::Itbi, "", semLinha, {"Novo ITBI", "Filtrar ITBIs"}},
             {TTipoDocumentoLista::Habite,
              "L",
              todas,
              {"Novo Habite-se", "Duplicar Habite-se", "Editar Habite-se", "Cancelar Habite-se",
               "Emitir Habite-se", "Filtrar Habite-se"}},
             {TTipoDocumentoLista::Habite,
              "C",
              canceladoAcoes,
              {"Novo Habite-se", "Duplicar Habite-se", "Filtrar Habite-se"}},
             {TTipoDocumentoLista::Habite,
              "E",
              todas,
              {"Novo Habite-se", "Duplicar Habite-se", "Editar Habite-se", "Cancelar Habite-se",
               "Emitir Habite-se", "Filtrar Habite-se"}},
             {TTipoDocumentoLista::Habite, "", semLinha, {"Novo Habite-se", "Filtrar Habite-se"}}}) {
        TListaDocumentosPresenter p(c.Tipo, grid, gerente);
        // An empty status in the table means no row at all, hence a default TLinhaLista and not a
        // row whose STATUS is blank.
        const TLinhaLista linha = c.Status.empty() ? TLinhaLista() : Linha({{"STATUS", TValue(c.Status)}});
        const std::string nome = p.Tipo().Palavra + " " + c.Status;
        EXPECT_EQ(Habilitadas(p.Lista().Descritor(), linha), c.Acoes) << nome;
        EXPECT_EQ(MenuHabilitado(p.Lista().Descritor(), linha), c.Menu) << nome;
    }
}

TEST(ListasDocumentosRegras, SlipActionsByStatusTypeAndPaidValue) {
    TcxGridManager gerente;
    TQueryGridData grid("teste.view", "");
    TDAMsPresenter p(grid, gerente);
    struct Case {
        std::string Status;
        int Tipo;
        TValue Pago;
        V Acoes;
    };
    const V sempre{"Novo", "Retorno", "DamsIptu", "Filtrar"};
    // Builds the expected list of a row: com({"Emitir"}) gives Novo, Duplicar, Editar, Emitir,
    // Retorno, DamsIptu, and the loop adds Filtrar. This is not the descriptor's order, so both
    // sides are sorted before they are compared.
    const auto com = [&sempre](V AExtras) {
        V v{"Novo", "Duplicar", "Editar"};
        for (const auto& e : AExtras)
            v.push_back(e);
        v.insert(v.end(), {"Retorno", "DamsIptu"});
        return v;
    };
    // Read the cases as steps from the first one. Type 2 instead of 5 takes away Cancelar; a paid
    // value of 10.00 on a slip still in L takes away Vencimento; status P leaves only Emitir of
    // the extras, and C leaves none.
    for (const Case& c : std::vector<Case>{
             // Only a free slip in "L" can be cancelled; the due date only without a paid value.
             {"L", 5, TValue(), com({"Cancelar", "Vencimento", "Baixar", "Emitir"})},
             {"L", 2, TValue(), com({"Vencimento", "Baixar", "Emitir"})},
             {"L", 5, TValue(Platform::Rtl::TDecimal::Parse("10.00")), com({"Cancelar", "Baixar", "Emitir"})},
             {"P", 5, TValue(Platform::Rtl::TDecimal::Parse("10.00")), com({"Emitir"})},
             {"C", 5, TValue(), com({})}}) {
        auto esperado = c.Acoes;
        esperado.push_back("Filtrar");
        auto obtido = Habilitadas(
            p.Lista().Descritor(),
            Linha({{"STATUS", TValue(c.Status)}, {"ID_TIPO_DAM", TValue(c.Tipo)}, {"VALOR_PAGO", c.Pago}}));
        std::sort(esperado.begin(), esperado.end());
        std::sort(obtido.begin(), obtido.end());
        EXPECT_EQ(obtido, esperado) << c.Status << " " << c.Tipo;
    }
    // Without a row the comparison is not sorted, so here the descriptor's order counts: Novo,
    // Retorno, DamsIptu, Filtrar.
    EXPECT_EQ(Habilitadas(p.Lista().Descritor(), TLinhaLista()), sempre);
}

// ModoEdicaoDam weighs the status together with the number of prints. The order of its rules shows
// where two could apply: C with 3 prints is titled as cancelled and P with 1 print as paid,
// neither as already issued.
TEST(ListasDocumentosRegras, EditModeTablesFirstMatchWins) {
    struct Case {
        std::string Status;
        TValue Qtd;
        std::string Titulo;
        bool Edicao;
    };
    for (const Case& c : std::vector<Case>{
             {"L", TValue(0), "Edição de DAM", true},
             // A paid slip never printed opens for editing; a null count counts as never printed.
             {"P", TValue(0), "Edição de DAM", true},
             {"L", TValue(), "Edição de DAM", true},
             {"C", TValue(0), "Visualização de DAM   [DAM CANCELADO]", false},
             {"C", TValue(3), "Visualização de DAM   [DAM CANCELADO]", false},
             {"P", TValue(1), "Visualização de DAM   [DAM JÁ PAGO]", false},
             {"L", TValue(2), "Visualização de DAM   [DAM JÁ EMITIDO]", false}}) {
        const auto m = ModoEdicaoDam(c.Status, c.Qtd);
        EXPECT_EQ(m.Titulo, c.Titulo) << c.Status;
        EXPECT_EQ(m.Edicao, c.Edicao) << c.Status;
    }
    // Documents have no print count in this decision: the status alone chooses between editing and
    // viewing, and the type supplies the words of the title.
    struct CaseDoc {
        TTipoDocumentoLista Tipo;
        std::string Status, Titulo;
        bool Edicao;
    };
    for (const CaseDoc& c : std::vector<CaseDoc>{
             {TTipoDocumentoLista::Alvara, "L", "Edição de Alvará", true},
             {TTipoDocumentoLista::Alvara, "C", "Visualização de Alvará   [ALVARÁ CANCELADO]", false},
             {TTipoDocumentoLista::Alvara, "E", "Visualização de Alvará   [ALVARÁ JÁ EMITIDO]", false},
             {TTipoDocumentoLista::Itbi, "C", "Visualização de ITBI   [ITBI CANCELADO]", false},
             {TTipoDocumentoLista::Habite, "E", "Visualização de Habite-se   [HABITE-SE JÁ EMITIDO]",
              false}}) {
        const auto m = ModoEdicaoDocumento(TipoDocumentoLista(c.Tipo), c.Status);
        EXPECT_EQ(m.Titulo, c.Titulo);
        EXPECT_EQ(m.Edicao, c.Edicao) << c.Titulo;
    }
}

TEST(ListasDocumentosRegras, IssueBySlipTypeDueDateChecksAndCancellationChecks) {
    // Types 3 and 0 both lead to no issue at all: 3 is the IPTU slip, which has a list of its own,
    // and 0 shows that an unlisted number is answered and not rejected.
    for (const auto& [tipo, emissao] : std::vector<std::pair<int, TEmissaoDam>>{{1, TEmissaoDam::NotaFiscal},
                                                                                {2, TEmissaoDam::Alvara},
                                                                                {3, TEmissaoDam::Nenhuma},
                                                                                {4, TEmissaoDam::Itbi},
                                                                                {5, TEmissaoDam::ImprimirDam},
                                                                                {6, TEmissaoDam::Habite},
                                                                                {0, TEmissaoDam::Nenhuma}})
        EXPECT_EQ(EmissaoPorTipo(tipo), emissao) << tipo;

    // Day numbers of a single month are enough, since the rule only compares the dates with each
    // other.
    const auto d = [](int ADia) { return EncodeDate(2026, 3, ADia); };
    struct Case {
        int Lancamento, Vencimento, Novo, Hoje;
        std::string Recusa;
    };
    // The order of the checks can be followed here. With entry 20, due 10 and new date 15, the
    // entry date refuses although 15 is later than 10. A new date equal to the entry day or to the
    // current due date is refused as well. New date 12 passes both but falls before today, 13, so
    // the last check answers.
    for (const Case& c : std::vector<Case>{
             {1, 10, 20, 15, ""},
             {1, 10, 15, 15, ""}, // today itself is allowed
             {20, 10, 15, 5, "A data de vencimento deve ser maior que a data de lançamento do DAM!"},
             {1, 10, 1, 1, "A data de vencimento deve ser maior que a data de lançamento do DAM!"},
             {1, 10, 10, 5, "A data de vencimento deve ser maior que a data de vencimento atual!"},
             {1, 10, 12, 13, "A data de vencimento deve ser maior ou igual que a data atual!"}}) {
        // No refusal comes back as an empty optional, which value_or turns into the blank text of
        // the table.
        EXPECT_EQ(RecusaVencimento(d(c.Lancamento), d(c.Vencimento), d(c.Novo), d(c.Hoje)).value_or(""),
                  c.Recusa)
            << c.Novo;
    }

    const std::string revendido =
        "Não é possível cancelar esse ITBI, pois o adquirente é diferente do proprietário atual do imóvel.";
    const std::string semVendedor =
        "Não é possível cancelar esse ITBI, pois o mesmo não possui transmitente associado.";
    struct CaseItbi {
        TValue Adquirente, Atual, Transmitente;
        std::string Recusa;
    };
    // The buyer must still be the owner and a seller must exist. The last case breaks both rules
    // and gets the resale message, so the owner is checked before the seller.
    for (const CaseItbi& c : std::vector<CaseItbi>{{TValue(501), TValue(501), TValue(502), ""},
                                                   {TValue(501), TValue(777), TValue(502), revendido},
                                                   {TValue(501), TValue(501), TValue(), semVendedor},
                                                   {TValue(501), TValue(777), TValue(), revendido}}) {
        EXPECT_EQ(RecusaCancelamentoItbi(Linha({{"ID_ADQUIRENTE", c.Adquirente},
                                                {"ID_PROPRIETARIO_ATUAL", c.Atual},
                                                {"ID_TRANSMITENTE", c.Transmitente}}))
                      .value_or(""),
                  c.Recusa);
    }
    // The length is taken after trimming: this text has 16 characters with its blanks but 12
    // without them. The next one, with 14, is one short of the fifteen required.
    EXPECT_FALSE(MotivoCancelamentoDamValido("  curto demais  "));
    EXPECT_FALSE(MotivoCancelamentoDamValido("12345678901234"));
    EXPECT_TRUE(MotivoCancelamentoDamValido("motivo com acentuação"));
    EXPECT_TRUE(CertidaoPodeReimprimir(Linha({{"RESULTADO", TValue(std::string("N"))}})));
    EXPECT_FALSE(CertidaoPodeReimprimir(Linha({{"RESULTADO", TValue(std::string("P"))}})));
    // An empty row must be refused too; the list can ask this while nothing is selected.
    EXPECT_FALSE(CertidaoPodeReimprimir(TLinhaLista()));
}

TEST(ListasDocumentosRegras, CounterTextsAndTheMonthOfADate) {
    // Counts are written with a dot for the thousands, so 1001 becomes 1.001, while 0 is still
    // shown as a number.
    EXPECT_EQ(TextoContador("Contribuintes Ativos = %s", 1001), "Contribuintes Ativos = 1.001");
    EXPECT_EQ(TextoContador("DAMs Pagos = %s", 0), "DAMs Pagos = 0");
    // February of a leap year: the last day has to be worked out as the 29th and cannot come from
    // a fixed table of month lengths.
    const auto [inicio, fim] = MesDaData(EncodeDate(2024, 2, 17));
    EXPECT_EQ(inicio.Value(), EncodeDate(2024, 2, 1).Value());
    EXPECT_EQ(fim.Value(), EncodeDate(2024, 2, 29).Value());
}

namespace {

// Runs the lists against the test database but replaces what lies beyond them with recorders:
// windows asked for go to Pedidos, and ids sent to the print dialog go to Emissoes. A test then
// plays the window's part by calling the request's AoFechar itself.
class ListasDocumentos : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    TcxGridManager Gerente;
    TQueryGridData Grid{"FAlvaras.view", "", [this] { return Conexao(); }};
    std::vector<RPedidoTela> Pedidos;
    std::vector<int> Emissoes;

    ListasDocumentos() {
        // Answering with no options is the same as cancelling the dialog, so an issue goes as far
        // as asking and prints nothing.
        Zuv::Documents::SetDialogoImpressao([this](const Zuv::Documents::RPedidoImpressao& APedido)
                                                -> std::optional<Zuv::Documents::ROpcoesImpressao> {
            Emissoes.push_back(APedido.IdDocumento);
            return std::nullopt;
        });
        // The municipality's name is stored because the export titles end with it, as in "ALVARÁS
        // - Prefeitura de Itaúna".
        Exec("UPDATE TB_PARAMETROS SET NOME = 'Prefeitura de Itaúna', ID_RECEITA_TLL = 802, ID_RECEITA_ITBI "
             "= 801, "
             "ID_RECEITA_HABITE = 803");
    }
    // The recorder is put in place before the list opens. The presenter works on the fixture's
    // shared Grid, so a test for another document type must first call SetViewKey with that type's
    // view.
    std::unique_ptr<TListaDocumentosPresenter> Abrir(TTipoDocumentoLista ATipo) {
        auto p = std::make_unique<TListaDocumentosPresenter>(ATipo, Grid, Gerente);
        p->Lista().AbrirTela = [this](const RPedidoTela& APedido) { Pedidos.push_back(APedido); };
        p->Lista().Abrir();
        return p;
    }
    // A permit dated days from the server's today.
    int Alvara(const char* AStatus, int ADias = 0) {
        // The date is moved afterwards by the server's own CURRENT_DATE, the clock the list's
        // opening month is compared with; the test machine's date might differ. ADias is negative
        // for days in the past.
        Zuv::Documents::Testing::RNovoDocumento d;
        d.Status = AStatus;
        const int id = NovoAlvara(d);
        Exec("UPDATE TB_ALVARA SET DATA_LANCAMENTO = DATEADD(DAY, :D, CURRENT_DATE) WHERE ID_ALVARA = :ID",
             {TValue(ADias), TValue(id)});
        return id;
    }
    // Runs the very statement the manager built for the grid, wrapped as a subquery, so the ids
    // come back under the filters and in the order the list itself uses.
    std::vector<int> Ids(const char* ACampo) {
        std::vector<int> ids;
        auto linhas = Linhas("SELECT " + std::string(ACampo) + " FROM (" + Gerente.getSQLText(Grid) + ")");
        for (const auto& l : linhas)
            ids.push_back(l[0].AsInteger());
        return ids;
    }
};

} // namespace

TEST_F(ListasDocumentos, PermitsOpenOnTheServersMonthNewestFirstAndCountWithinTheUsersFilter) {
    // Permit d lies 400 days back and so outside the month on whatever day the test runs. Permit a
    // is moved one day back below, which puts it after b and c.
    const int a = Alvara("E"), b = Alvara("L"), c = Alvara("C"), d = Alvara("E", -400);
    Exec("UPDATE TB_ALVARA SET DATA_LANCAMENTO = DATEADD(DAY, -1, DATA_LANCAMENTO) WHERE ID_ALVARA = :ID",
         {TValue(a)});
    (void)d;
    auto p = Abrir(TTipoDocumentoLista::Alvara);
    // Only this month's permits (unless today is the first, when "a" lies in the month before).
    const bool primeiroDoMes =
        Valor("SELECT EXTRACT(DAY FROM CURRENT_DATE) FROM RDB$DATABASE").AsInteger() == 1;
    // Permits b and c share today's date, so the later id comes first among them. On the first of
    // a month, a belongs to the month before and drops out of both the list and the counter of
    // issued permits.
    EXPECT_EQ(Ids("ID_ALVARA"), primeiroDoMes ? std::vector<int>({c, b}) : std::vector<int>({c, b, a}));
    EXPECT_EQ(Grid.FieldValue("ID_ALVARA").AsInteger(), c);
    EXPECT_EQ(p->Lista().Contadores(), (V{primeiroDoMes ? "Alvarás Emitidos = 0" : "Alvarás Emitidos = 1",
                                          "Alvarás Lançados = 1", "Alvarás Cancelados = 1"}));
    EXPECT_EQ(Grid.FieldValue("CONTRIBUINTE_CPF_CNPJ").AsString(), "11.222.333/0001-81");

    // A user filter with a quote reaches the counters as a literal, never as statement text.
    Gerente.AddFilter(Grid, {RFiltroInfo("CONTRIBUINTE_NOME", TValue(std::string("%O'BRIEN%")),
                                         TOperadorCondicional::toContem)});
    // No taxpayer's name contains O'BRIEN, so the list empties and all three counters fall to zero
    // with it: they count within the filter, not over the whole month.
    p->Lista().Recarregar();
    EXPECT_EQ(Grid.RecordCount(), 0);
    EXPECT_EQ(p->Lista().Contadores(),
              (V{"Alvarás Emitidos = 0", "Alvarás Lançados = 0", "Alvarás Cancelados = 0"}));
    // An empty grid yields an empty row, so the rules tested above without a database apply here
    // as well.
    EXPECT_EQ(Habilitadas(p->Lista().Descritor(), p->Lista().Linha()), (V{"Novo", "Filtrar"}));
    EXPECT_EQ(p->Lista().TituloExportacao(), "ALVARÁS - Prefeitura de Itaúna");
}

TEST_F(ListasDocumentos, AReloadSeesAnotherStationsChangeAndLeavesACallersTransactionAlone) {
    for (const bool transacaoAberta : {false, true}) {
        SCOPED_TRACE(transacaoAberta ? "a caller's transaction open" : "no transaction open");
        // The permit starts outside the opening month and is therefore not in the first count.
        // That count is taken anew in the second pass, because the permit of the first pass has
        // stayed in this month.
        const int id = Alvara("L", -400);
        auto p = Abrir(TTipoDocumentoLista::Alvara);
        const int antes = Grid.RecordCount();
        std::shared_ptr<Platform::Db::IDBTransaction> chamador;
        if (transacaoAberta) {
            // The caller's transaction is opened after the list and holds an unconfirmed change on
            // the same connection. That change is the mark by which a stray commit would be
            // noticed later.
            chamador = Conexao()->BeginTransaction();
            Zuv::Migrations::Testing::Exec(*Conexao(),
                                           "UPDATE TB_PARAMETROS SET NOME = 'Alteração não confirmada'");
        }
        // Another station (the test's own connection) moves the old permit into this month and commits.
        Exec("UPDATE TB_ALVARA SET DATA_LANCAMENTO = CURRENT_DATE WHERE ID_ALVARA = :ID", {TValue(id)});
        p->Lista().Recarregar();
        // The reload has to see a row committed after the list was opened, also when the caller's
        // transaction began before that commit.
        EXPECT_EQ(Grid.RecordCount(), antes + 1);
        EXPECT_TRUE(Grid.Locate("ID_ALVARA", TValue(id)));
        if (chamador) {
            // The caller's work is neither committed nor ended by the list.
            EXPECT_TRUE(chamador->Active());
            // Had the reload committed on the caller's behalf, this rollback would come too late
            // and the unconfirmed name would be read back.
            chamador->Rollback();
            EXPECT_EQ(Valor("SELECT NOME FROM TB_PARAMETROS").AsString(), "Prefeitura de Itaúna");
        }
    }
}

TEST_F(ListasDocumentos,
       SavedInsertFocusesAndIssuesClosedUnsavedGoesToTheFirstRowDuplicateReturnsToItsSource) {
    // Both permits are of today, so fonte, which has the later id, is the first row and antigo the
    // second.
    const int antigo = Alvara("E", 0), fonte = Alvara("L", 0);
    Exec("UPDATE TB_ALVARA SET ID_CONTRIBUINTE = 502 WHERE ID_ALVARA = :ID", {TValue(antigo)});
    auto p = Abrir(TTipoDocumentoLista::Alvara);
    ASSERT_EQ(Grid.RecordCount(), 2);
    // Starts from the second row, so that a later move to the first one can be told from staying
    // in place.
    ASSERT_TRUE(Grid.Locate("ID_ALVARA", TValue(antigo)));

    // The request is only recorded. What the list does next depends on the state of the request's
    // entity at the moment AoFechar is called.
    p->Lista().Executar("Novo");
    ASSERT_EQ(Pedidos.size(), 1u);
    EXPECT_EQ(Pedidos[0].Classe, "TFCadAlvara");
    EXPECT_TRUE(Pedidos[0].Modo == ModoInsercaoLista());
    // Closed without saving: the first row.
    Pedidos[0].AoFechar();
    EXPECT_EQ(Grid.FieldValue("ID_ALVARA").AsInteger(), fonte);
    EXPECT_TRUE(Emissoes.empty());

    // Saved: the new permit is focused and its issue dialog opens.
    ASSERT_TRUE(Grid.Locate("ID_ALVARA", TValue(antigo)));
    p->Lista().Executar("Novo");
    // The test does the window's work: the permit is inserted in the database and its id is set on
    // the request's entity, from which the list learns that something was saved. Dated a day back,
    // it is not the newest, so its focus cannot be mistaken for the move to the first row.
    const int novo = Alvara("L", -1);
    Pedidos[1].Entidade.As<Zuv::Model::TAlvara>()->SetIdAlvara(novo);
    Pedidos[1].AoFechar();
    EXPECT_EQ(Emissoes, std::vector<int>{novo});
    EXPECT_EQ(Grid.FieldValue("ID_ALVARA").AsInteger(), novo);

    // A duplicate closed unsaved returns to its source.
    ASSERT_TRUE(Grid.Locate("ID_ALVARA", TValue(antigo)));
    p->Lista().Executar("Duplicar");
    ASSERT_EQ(Pedidos.size(), 3u);
    // The copy is made by the window and not by the list, which only passes on the id of the
    // source as a property.
    ASSERT_EQ(Pedidos[2].Propriedades.size(), 1u);
    EXPECT_EQ(Pedidos[2].Propriedades[0].first, "id_alvara_para_duplicar");
    EXPECT_EQ(Pedidos[2].Propriedades[0].second.AsInteger(), antigo);
    // The cursor is moved away on purpose: the return to antigo must come from the source kept
    // with the request, not from a cursor that never moved.
    Grid.Locate("ID_ALVARA", TValue(fonte));
    Pedidos[2].AoFechar();
    EXPECT_EQ(Grid.FieldValue("ID_ALVARA").AsInteger(), antigo);
}

TEST_F(ListasDocumentos, EditOpensByStatusAndARowGoneSinceTheReloadIsReported) {
    const int cancelado = Alvara("C"), lancado = Alvara("L");
    auto p = Abrir(TTipoDocumentoLista::Alvara);
    ASSERT_TRUE(Grid.Locate("ID_ALVARA", TValue(cancelado)));
    p->Lista().Executar("Editar");
    ASSERT_EQ(Pedidos.size(), 1u);
    EXPECT_EQ(Pedidos[0].Titulo, "Visualização de Alvará   [ALVARÁ CANCELADO]");
    // The status decides the mode as well as the title: the same action opens a cancelled permit
    // for viewing and an entered one for editing.
    EXPECT_TRUE(Pedidos[0].Modo == ModoVisualizacaoLista());
    EXPECT_EQ(Pedidos[0].Entidade.As<Zuv::Model::TAlvara>()->IdAlvara(), cancelado);
    ASSERT_TRUE(Grid.Locate("ID_ALVARA", TValue(lancado)));
    p->Lista().Executar("Editar");
    EXPECT_EQ(Pedidos[1].Titulo, "Edição de Alvará");
    EXPECT_TRUE(Pedidos[1].Modo == ModoEdicaoLista());

    // Deleted at another station: a message, a reload, nothing opened.
    Exec("DELETE FROM TB_ALVARA WHERE ID_ALVARA = :ID", {TValue(lancado)});
    // Reading the messages also empties them, so the comparison below holds just what the next
    // action says.
    Mensagens();
    p->Lista().Executar("Editar");
    // The grid still shows the deleted row, so the action has to look the record up again before
    // it asks for a window. The single row left afterwards shows that the list was reloaded.
    EXPECT_EQ(Pedidos.size(), 2u);
    EXPECT_EQ(Mensagens(), V{"Informação: O registro selecionado não existe mais. A lista será atualizada."});
    EXPECT_EQ(Grid.RecordCount(), 1);

    // A refused permission stops before anything opens.
    NegarPermissao("LAN_ALV_EDI");
    // A refusal travels as an exception out of Executar, and the number of recorded requests stays
    // the same.
    EXPECT_ANY_THROW(p->Lista().Executar("Editar"));
    EXPECT_EQ(Pedidos.size(), 2u);
}

TEST_F(ListasDocumentos, ItbiListOpensByTransactionDateAndRefusesCancellingAReTransferredDeclaration) {
    const int imovel = NovoImovel(9001, 1);
    Zuv::Documents::Testing::RNovoDocumento d;
    const int itbi = NovoItbi(d, imovel);
    const int semVendedor = NovoItbi(d, imovel);
    // The two dates are set far apart so that the test can tell them from each other: with the due
    // date five years back, the rows can only appear through their transaction date.
    Exec("UPDATE TB_ITBI SET DATA_TRANSACAO = CURRENT_DATE, DATA_VENCIMENTO = DATEADD(YEAR, -5, "
         "CURRENT_DATE)");
    Exec("UPDATE TB_ITBI SET ID_TRANSMITENTE = NULL WHERE ID_ITBI = :ID", {TValue(semVendedor)});
    // The buyer owns the property's newest version.
    Exec("UPDATE TB_IMOVEL SET ID_PROPRIETARIO = 501 WHERE ID = :ID", {TValue(imovel)});
    // The grid was built for the permits' view; the key has to change before the presenter opens
    // the ITBI list on it.
    Grid.SetViewKey("FITBIs.view");
    auto p = Abrir(TTipoDocumentoLista::Itbi);
    ASSERT_EQ(Grid.RecordCount(), 2);
    ASSERT_TRUE(Grid.Locate("ID_ITBI", TValue(semVendedor)));
    Mensagens();
    // The owner matches the buyer here, so the first check passes and the missing seller is what
    // stops the cancellation. The refusal comes before any reason is asked.
    p->Lista().Executar("Cancelar");
    EXPECT_EQ(
        Mensagens(),
        V{"Informação: Não é possível cancelar esse ITBI, pois o mesmo não possui transmitente associado."});

    // Sold again since: the newest version has another owner.
    const int versao = NovoImovel(9001, 2);
    // The current owner is a column of the list's query, so a change in the property is seen only
    // after a reload.
    p->Lista().Recarregar();
    ASSERT_TRUE(Grid.Locate("ID_ITBI", TValue(itbi)));
    EXPECT_EQ(Grid.FieldValue("ID_PROPRIETARIO_ATUAL").AsInteger(), 502);
    p->Lista().Executar("Cancelar");
    EXPECT_EQ(Mensagens(),
              V{"Informação: Não é possível cancelar esse ITBI, pois o adquirente é diferente do "
                "proprietário atual do imóvel."});
    // The refusal must leave the declaration untouched in the database, not merely show a message.
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_ITBI WHERE ID_ITBI = :ID", {TValue(itbi)}).AsString(), "L");

    // Owned by the buyer again: the cancel asks its reason, goes through and the list shows it cancelled.
    Exec("UPDATE TB_IMOVEL SET ID_PROPRIETARIO = 501 WHERE ID = :ID", {TValue(versao)});
    p->Lista().Recarregar();
    ASSERT_TRUE(Grid.Locate("ID_ITBI", TValue(itbi)));
    // The prompt is answered from a queue, so the reason has to be there before the action runs.
    Dialogos().PushInput("Declaração lançada em duplicidade");
    p->Lista().Executar("Cancelar");
    // The prompt is recorded among the messages too, ahead of the confirmation, which is why two
    // texts are expected.
    EXPECT_EQ(Mensagens(),
              (V{"Cancelamento de ITBI: Informe o motivo do cancelamento: ", "Informação: ITBI Cancelado!"}));
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_ITBI WHERE ID_ITBI = :ID", {TValue(itbi)}).AsString(), "C");
    // After the reload the list is back on the cancelled row and already shows its new status.
    EXPECT_EQ(Grid.FieldValue("ID_ITBI").AsInteger(), itbi);
    EXPECT_EQ(Grid.FieldValue("STATUS").AsString(), "C");
}

namespace {

// Adds to the document lists what the slips need: a Pix provider under the test's control, slips
// inserted directly, and a count of the list's reloads.
class ListaDams : public ListasDocumentos {
protected:
    Zuv::Dam::Testing::TPixServiceDouble Pix;
    int Recargas = 0;

    ListaDams() {
        // Works on a copy of the host and changes only its Pix configuration, so the other
        // handlers stay as they were when it is set again.
        auto host = Zuv::Dam::DamHost();
        host.PixConfiguracao = [this] { return Pix.Configuracao(); };
        Zuv::Dam::SetDamHost(std::move(host));
        // Written as an update or insert, so it works whether or not the database already has type
        // 5.
        Exec("UPDATE OR INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (5, 'DAM/TAXAS') "
             "MATCHING (COD_DAM_TIPO)");
        Grid.SetViewKey("FDAMs.view");
    }
    // Inserts a slip for taxpayer 501, entered today, due in ten days, worth 10 and never printed,
    // and returns its id. A Pix reference also sets the PIX mark to S; without one the mark is N
    // and the reference null.
    int Dam(const char* AStatus, int ATipo, const char* APixReferencia = nullptr) {
        // Static, so the numbers go on growing from one test to the next, and two slips of a run
        // do not get the same id.
        static int proximo = 8000;
        const TValue convenio = Valor("SELECT ID_CONVENIO FROM TB_RECEITA WHERE ID_RECEITA = 801");
        Exec("INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
             "BASE_CALCULO_ALIQUOTA, PIX, "
             "PIX_REFERENCIA, ID_CONVENIO, ID_TIPO_DAM, ID_DOCUMENTO, ID_CONTRIBUINTE, STATUS, "
             "DATA_LANCAMENTO, "
             "DATA_VENCIMENTO, VALOR_TOTAL, VALOR_PARCELA, QTD_IMPRESSAO) VALUES (:ID, 1, 1, 0, 0, :PIX, "
             ":REF, :CONV, "
             ":TIPO, 0, 501, :STATUS, CURRENT_DATE, DATEADD(DAY, 10, CURRENT_DATE), 10, 10, 0)",
             {TValue(++proximo), TValue(std::string(APixReferencia ? "S" : "N")),
              APixReferencia ? TValue(std::string(APixReferencia)) : TValue(), convenio, TValue(ATipo),
              TValue(std::string(AStatus))});
        return proximo;
    }
    // The reload counter is connected before the list opens, so the opening may already have
    // raised it. A test that counts reloads must note the value just before its action.
    std::unique_ptr<TDAMsPresenter> AbrirDams() {
        auto p = std::make_unique<TDAMsPresenter>(Grid, Gerente);
        p->Lista().AbrirTela = [this](const RPedidoTela& APedido) { Pedidos.push_back(APedido); };
        p->Lista().AoRecarregar = [this] { ++Recargas; };
        p->Lista().Abrir();
        return p;
    }
};

} // namespace

TEST_F(ListaDams, IssueQuestionNoStillReloadsAndAnUnconfirmedPixFallsBackToTheManualQuestion) {
    // Four slips, of which two are to be listed: iptu is left out for its type, 3, and antigo for
    // its entry date.
    const int livre = Dam("L", 5), pix = Dam("L", 5, "REF123"), iptu = Dam("L", 3), antigo = Dam("L", 5);
    (void)iptu;
    // Entered long ago though due this month: the list opens on the month of entry.
    Exec("UPDATE TB_DAM SET DATA_LANCAMENTO = DATEADD(DAY, -400, CURRENT_DATE), DATA_VENCIMENTO = "
         "CURRENT_DATE "
         "WHERE ID_DAM = :ID",
         {TValue(antigo)});
    auto p = AbrirDams();
    EXPECT_EQ(Grid.RecordCount(), 2); // IPTU slips have their own list
    // With its due date set to today, antigo would be listed if the month were taken from the due
    // date; its absence shows that the entry date is used.
    EXPECT_FALSE(Grid.Locate("ID_DAM", TValue(antigo)));
    EXPECT_EQ(p->Lista().Contadores(), (V{"DAMs Pagos = 0", "DAMs Lançados = 2", "DAMs Cancelados = 0"}));

    ASSERT_TRUE(Grid.Locate("ID_DAM", TValue(livre)));
    // Queues No for the question that follows the issue. The list must still reload exactly once
    // and come back to the same slip.
    Dialogos().PushAnswer(false);
    const int antes = Recargas;
    p->Lista().Executar("Emitir");
    EXPECT_EQ(Recargas, antes + 1);
    EXPECT_EQ(Grid.FieldValue("ID_DAM").AsInteger(), livre);

    // Not yet paid at the Pix provider: the manual question; No stops there.
    Pix.SetEstado("REF123", "ATIVA");
    ASSERT_TRUE(Grid.Locate("ID_DAM", TValue(pix)));
    Mensagens();
    Dialogos().PushAnswer(false);
    p->Lista().Executar("Baixar");
    EXPECT_EQ(Mensagens(), V{"Confirmação: Pagamento ainda não realizado. Deseja realizar baixa manual?"});
    EXPECT_TRUE(Pedidos.empty());
    Dialogos().PushAnswer(true);
    // Yes moves on to the settlement window, recorded here with the slip already loaded as its
    // entity. Nothing is settled yet, because that window never really opens.
    p->Lista().Executar("Baixar");
    ASSERT_EQ(Pedidos.size(), 1u);
    EXPECT_EQ(Pedidos[0].Classe, "TFBaixarDAM");
    EXPECT_EQ(Pedidos[0].Entidade.As<Zuv::Model::TDam>()->IdDam(), pix);

    // Paid: settled without the manual dialog.
    Pix.SetEstado("REF123", "CONCLUIDA", Platform::Rtl::TDecimal::Parse("10.00"));
    Mensagens();
    ASSERT_TRUE(Grid.Locate("ID_DAM", TValue(pix)));
    p->Lista().Executar("Baixar");
    EXPECT_EQ(Mensagens(), V{"Informação: Baixa realizada!"});
    EXPECT_EQ(Pedidos.size(), 1u);
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_DAM WHERE ID_DAM = :ID", {TValue(pix)}).AsString(), "P");
    // The settled slip moves from one counter to the other: entered goes from 2 to 1 and paid from
    // 0 to 1.
    EXPECT_EQ(p->Lista().Contadores(), (V{"DAMs Pagos = 1", "DAMs Lançados = 1", "DAMs Cancelados = 0"}));
}

TEST_F(ListaDams, CancelNeedsAReasonOfFifteenCharactersAndDebtModeShowsOnlyOverdueEnteredSlips) {
    const int livre = Dam("L", 5);
    auto p = AbrirDams();
    ASSERT_TRUE(Grid.Locate("ID_DAM", TValue(livre)));
    Mensagens();
    // Twelve characters with the blanks but five without them. The refused slip must still be in
    // L, so it can be cancelled again just below with a reason of 18 characters.
    Dialogos().PushInput("   curto    ");
    p->Lista().Executar("Cancelar");
    EXPECT_EQ(Mensagens().back(), "Informação: O motivo deve conter, no mínimo, 15 caracteres!");
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_DAM WHERE ID_DAM = :ID", {TValue(livre)}).AsString(), "L");
    Dialogos().PushInput("emitido por engano");
    p->Lista().Executar("Cancelar");
    EXPECT_EQ(Mensagens().back(), "Informação: DAM Cancelado!");
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_DAM WHERE ID_DAM = :ID", {TValue(livre)}).AsString(), "C");
    // Lets go of the first presenter before another one takes over the same grid.
    p.reset();

    // Both slips are made overdue by three days, so that only the status separates them: the
    // entered one is a debt, the paid one is not.
    const int vencido = Dam("L", 5), pago = Dam("P", 5);
    Exec("UPDATE TB_DAM SET DATA_VENCIMENTO = DATEADD(DAY, -3, CURRENT_DATE) WHERE ID_DAM IN (:A, :B)",
         {TValue(vencido), TValue(pago)});
    Dam("L", 5); // not yet due
    // A manager of its own, so that no filter of the first list reaches the debts.
    TcxGridManager outro;
    TDAMsPresenter debitos(Grid, outro);
    // These fields shape the filter the list opens on and therefore have to be set before Abrir.
    // The date is passed as text in day, month, year order.
    debitos.consulta_debito = true;
    debitos.id_contribuinte = 501;
    debitos.data_vencimento = Platform::Rtl::FormatDateTime("dd/mm/yyyy", Platform::Rtl::Today());
    debitos.Lista().Abrir();
    EXPECT_EQ(Grid.RecordCount(), 1);
    EXPECT_EQ(Grid.FieldValue("ID_DAM").AsInteger(), vencido);
    // The debts are the filter the list opens on: the clerk's search replaces it, and clearing the filter
    // widens the list to every slip but the IPTU ones.
    Zuv::Ui::TFiltroSQL pesquisa;
    pesquisa.AdicionarItemInteiro("Código do DAM", "ID_DAM");
    // The paid slip is not among the debts on show. Finding it proves that the search takes the
    // place of the opening filter instead of narrowing it further.
    Zuv::Ui::AplicarPesquisa(outro, Grid, pesquisa, pesquisa.Items().front(), TValue(pago));
    ASSERT_EQ(Grid.RecordCount(), 1);
    EXPECT_EQ(Grid.FieldValue("ID_DAM").AsInteger(), pago);
    outro.ClearFilters(Grid);
    outro.CarregarDados(Grid);
    // The expected number is counted in the database, so the test does not depend on how many
    // slips exist. The check that follows makes sure that the list has really grown past a single
    // row.
    EXPECT_EQ(Grid.RecordCount(), Valor("SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM <> 3").AsInteger());
    EXPECT_GT(Grid.RecordCount(), 1);
}

TEST_F(ListasDocumentos, OccupancyCertificatesOpenByIssueDateAndClearanceCodesShowInFourGroups) {
    Zuv::Documents::Testing::RNovoDocumento d;
    // The two certificates have their dates crossed: atual was issued today and fell due three
    // years ago, antigo the reverse. Only the one issued this month may be listed.
    const int atual = NovoHabite(d), antigo = NovoHabite(d);
    Exec(
        "UPDATE TB_HABITE SET DATA_EMISSAO = CURRENT_DATE, DATA_VENCIMENTO = DATEADD(YEAR, -3, CURRENT_DATE) "
        "WHERE ID_HABITE = :ID",
        {TValue(atual)});
    Exec(
        "UPDATE TB_HABITE SET DATA_EMISSAO = DATEADD(YEAR, -1, CURRENT_DATE), DATA_VENCIMENTO = CURRENT_DATE "
        "WHERE ID_HABITE = :ID",
        {TValue(antigo)});
    Grid.SetViewKey("FHabites.view");
    auto p = Abrir(TTipoDocumentoLista::Habite);
    ASSERT_EQ(Grid.RecordCount(), 1);
    EXPECT_EQ(Grid.FieldValue("ID_HABITE").AsInteger(), atual);
    EXPECT_EQ(Grid.FieldValue("LOGRADOURO").AsString().empty(), false);
    EXPECT_EQ(p->Lista().Contadores(),
              (V{"Habite-se Emitidos = 0", "Habite-se Lançados = 1", "Habite-se Cancelados = 0"}));
    EXPECT_EQ(p->Lista().TituloExportacao(), "HABITE - Prefeitura de Itaúna");
    p.reset();

    // Certificate 1 is negative and belongs to taxpayer 502; certificate 2, below, is positive,
    // belongs to 501 and was issued a day later, which makes it the first row.
    Exec("INSERT INTO TB_CERTIDAO_NEGATIVA (ID_CERTIDAO, NUMERO_CERTIDAO, VALIDADE, RESULTADO, "
         "CODIGO_AUTENTICIDADE, "
         "DATA_HORA_EMISSAO, USUARIO, ID_CONTRIBUINTE, VERSAO_RELATORIO) VALUES (1, 10, CURRENT_DATE, 'N', "
         "'ABCD1234EFGH5678', "
         "TIMESTAMP '2026-01-02 10:00:00', 'teste', 502, 1)");
    Exec("INSERT INTO TB_CERTIDAO_NEGATIVA (ID_CERTIDAO, NUMERO_CERTIDAO, VALIDADE, RESULTADO, "
         "CODIGO_AUTENTICIDADE, "
         "DATA_HORA_EMISSAO, USUARIO, ID_CONTRIBUINTE, VERSAO_RELATORIO) VALUES (2, 11, CURRENT_DATE, 'P', "
         "'0000111122223333', "
         "TIMESTAMP '2026-01-03 10:00:00', 'teste', 501, 1)");
    // The clearance certificates get a grid and a manager of their own, apart from the view and
    // the filters used above.
    TcxGridManager outro;
    TQueryGridData certidoes{"FCertidoesNegativas.view", "", [this] { return Conexao(); }};
    TCertidoesNegativasPresenter c(certidoes, outro);
    c.Lista().AbrirTela = [this](const RPedidoTela& APedido) { Pedidos.push_back(APedido); };
    c.Lista().Abrir();
    ASSERT_EQ(certidoes.RecordCount(), 2);
    // The newest first: the positive one, which cannot be reprinted by the button or the double click.
    EXPECT_EQ(certidoes.FieldValue("RESULTADO_DESCRICAO").AsString(), "POSITIVA");
    // The stored code has sixteen characters without separators; the list shows it in groups of
    // four joined by hyphens.
    EXPECT_EQ(certidoes.FieldValue("CODIGO_AUTENTICIDADE_DESCRICAO").AsString(), "0000-1111-2222-3333");
    EXPECT_FALSE(c.Lista().Habilitada("Imprimir"));
    Mensagens();
    // Enter does not simply ignore the disabled action: it explains why a positive certificate is
    // not printed.
    c.Lista().Enter();
    EXPECT_EQ(Mensagens(), V{"Atenção: Não é possível imprimir certidão positiva de débitos."});
    ASSERT_TRUE(certidoes.Locate("ID_CERTIDAO", TValue(1)));
    // Eleven digits are punctuated as a CPF, whereas the fourteen of a company come out as a CNPJ,
    // as in the permits' test.
    EXPECT_EQ(certidoes.FieldValue("CONTRIBUINTE_CPF_CNPJ").AsString(), "529.982.247-25");
    EXPECT_TRUE(c.Lista().Habilitada("Imprimir"));
    // On the negative certificate a double click prints at once; the recorded print must carry the
    // document kind and the id of the selected row.
    c.Lista().DuploClique();
    ASSERT_FALSE(Impressora().Impressoes.empty());
    EXPECT_EQ(Impressora().Impressoes.back().Documento, "CERTIDAO");
    EXPECT_EQ(Impressora().Impressoes.back().Id, 1);
    c.Lista().Executar("Nova");
    ASSERT_EQ(Pedidos.size(), 1u);
    EXPECT_EQ(Pedidos[0].Classe, "TFCadCertidaoNegativa");
}

// The same story for eight pairs of document type and action: the row is deleted after the list
// has loaded it, so the grid offers an action on a record that no longer exists.
TEST_F(ListasDocumentos, AnActionOnADocumentGoneSinceTheReloadIsReportedAndReloads) {
    struct Caso {
        TTipoDocumentoLista Tipo;
        const char* Vista;
        const char* Tabela;
        const char* Chave;
        std::string Acao;
    };
    const int imovel = NovoImovel(9002, 1);
    std::vector<Caso> casos;
    for (const std::string acao : {"Duplicar", "Cancelar", "Emitir"}) {
        casos.push_back({TTipoDocumentoLista::Alvara, "FAlvaras.view", "TB_ALVARA", "ID_ALVARA", acao});
        casos.push_back({TTipoDocumentoLista::Habite, "FHabites.view", "TB_HABITE", "ID_HABITE", acao});
        // The ITBI's own cancel checks read the row first; the issue and the copy reach the check at once.
        if (acao != "Cancelar")
            casos.push_back({TTipoDocumentoLista::Itbi, "FITBIs.view", "TB_ITBI", "ID_ITBI", acao});
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.Tabela) + " " + c.Acao);
        Zuv::Documents::Testing::RNovoDocumento d;
        // NovoItbi also needs a property; the one made before the loop serves all the ITBI cases.
        const int id = c.Tipo == TTipoDocumentoLista::Alvara   ? NovoAlvara(d)
                       : c.Tipo == TTipoDocumentoLista::Habite ? NovoHabite(d)
                                                               : NovoItbi(d, imovel);
        // The date column by which the type's list opens. It is set to today so that the new row
        // is sure to be on show before it is deleted.
        const std::string data = c.Tipo == TTipoDocumentoLista::Alvara   ? "DATA_LANCAMENTO"
                                 : c.Tipo == TTipoDocumentoLista::Habite ? "DATA_EMISSAO"
                                                                         : "DATA_TRANSACAO";
        Exec("UPDATE " + std::string(c.Tabela) + " SET " + data + " = CURRENT_DATE WHERE " + c.Chave +
                 " = :ID",
             {TValue(id)});
        // View and presenter have to agree, and the type changes from one case to the next, so the
        // key is set before each opening.
        Grid.SetViewKey(c.Vista);
        auto p = Abrir(c.Tipo);
        ASSERT_TRUE(Grid.Locate(c.Chave, TValue(id)));
        Exec("DELETE FROM " + std::string(c.Tabela) + " WHERE " + c.Chave + " = :ID", {TValue(id)});
        Mensagens();
        // The requests pile up over the loop, so the size is compared with the one just before the
        // action and not with zero.
        const auto pedidos = Pedidos.size();
        p->Lista().Executar(c.Acao);
        // Exactly one message: for a cancellation this also means that the missing record is
        // noticed before the reason is asked, as a prompt would be recorded here too.
        EXPECT_EQ(Mensagens(),
                  V{"Informação: O registro selecionado não existe mais. A lista será atualizada."});
        EXPECT_EQ(Pedidos.size(), pedidos);
        EXPECT_TRUE(Emissoes.empty());
        // The row was still found before the deletion; that it can no longer be located shows that
        // the action reloaded the list.
        EXPECT_FALSE(Grid.Locate(c.Chave, TValue(id)));
    }
}
