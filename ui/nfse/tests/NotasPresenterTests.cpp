// The invoice list's rules over a plain grid view and the basic grid manager on a version-58 database: the
// situation texts and styles, the counters within the filter, the buttons and the menu by status, the actions
// with their permissions, what a register window's close leads to, a row deleted elsewhere, what other
// stations commit, and the transmission of an issued invoice through the local double of the NFS-e API.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include "RestService.VantrelApi.h"
#include "UFNotasFiscais.Presenter.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.UI.Grid.Basic.h"
#include "VantrelApiSettings.h"
#include "Zuv.Nfse.Api.Testing.h"
#include "Zuv.Nfse.Testing.h"

using namespace Zuv::Ui::Nfse;
using namespace Zuv::Nfse::Testing;

namespace {

// Runs the presenter without widgets: the grid and its manager are plain objects, and the requests
// to open the register window are collected instead of opening one.
class ListaNotas : public TNotaFiscalDatabase {
protected:
    Zuv::Ui::TGridManagerBasico Gerente;
    // The connection is given as a function, so it is fetched when the grid needs it and not while
    // the fixture is being constructed.
    Zuv::Ui::TQueryGridData Grid{"TFNotasFiscais.vNotas", "", [this] { return Conexao(); }};
    // One entry for each request, in order. A test calls the entry's AoFechar itself to play the
    // window's closing.
    std::vector<RPedidoCadastroNota> Pedidos;

    // The callback is set before the list is opened. The presenter works on the fixture's Grid and
    // Gerente, so it must not outlive the fixture; the tests hold it in a local variable.
    std::unique_ptr<TNotasFiscaisPresenter> Abrir() {
        auto p = std::make_unique<TNotasFiscaisPresenter>(Grid, Gerente);
        p->AbrirCadastro = [this](const RPedidoCadastroNota& APedido) { Pedidos.push_back(APedido); };
        p->Abrir();
        return p;
    }
    // An invoice of the current month.
    int NotaDoMes(const char* AStatus, const char* AAdn = "", int ATomador = TomadorPublico) {
        RNovaNota n;
        n.Status = AStatus;
        n.AdnStatus = AAdn;
        n.Tomador = ATomador;
        // The date comes from the database server and not from this machine, so that the invoice
        // falls in the month the list shows by default even if the two clocks differ.
        n.Data = Valor("SELECT CAST(CURRENT_DATE AS VARCHAR(10)) FROM RDB$DATABASE").AsString();
        // An invoice merely entered has not been issued yet, so its issue count is 0; the other
        // situations start with 1.
        n.QtdEmitida = std::string(AStatus) == "L" ? 0 : 1;
        return NovaNota(n);
    }
    // Reads the current row, so a Locate or a reload changes which invoice it speaks of.
    std::string Coluna(const char* AColuna) { return Grid.FieldValue(AColuna).AsString(); }
};

} // namespace

TEST_F(ListaNotas, SituationTextsStylesButtonsAndMenuFollowTheStatus) {
    // Two invoices share the status "E" and differ in what the national service reported: "shared"
    // reads as transmitted, while "processing" still reads as issued and may be sent.
    const int transmitida = NotaDoMes("E", "shared"), emitida = NotaDoMes("E", "processing"),
              lancada = NotaDoMes("L"), cancelada = NotaDoMes("C");
    auto p = Abrir();
    ASSERT_EQ(Grid.RecordCount(), 4);
    struct Case {
        int Id;
        std::string Texto, Estilo;
        bool Emitir, Transmitir, MenuEditar;
        std::string Cancelar;
    };
    // The style follows the status alone, so both "E" rows have the same one. A cancelled invoice
    // loses Emitir and Transmitir, and its cancel button turns into the undo.
    for (const Case& c : std::vector<Case>{
             {transmitida, "TRANSMITIDA", "stDocumentoEmitido", true, false, true, "&Cancelar Nota"},
             {emitida, "EMITIDA", "stDocumentoEmitido", true, true, true, "&Cancelar Nota"},
             {lancada, "LANÇADA", "stDocumentoLancado", true, false, true, "&Cancelar Nota"},
             {cancelada, "CANCELADA", "stDocumentoCancelado", false, false, false,
              "Desfazer Cancelamento"}}) {
        // Buttons, menu and column values all refer to the grid's current row, so it has to be
        // placed first.
        ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(c.Id)));
        EXPECT_EQ(Coluna("STATUS_DESCRICAO"), c.Texto);
        EXPECT_EQ(TNotasFiscaisPresenter::Estilo(Coluna("STATUS")), c.Estilo);
        const auto b = p->Botoes();
        // Editing stays available for a cancelled invoice on the button, because the register
        // window can open it for viewing; the menu below is stricter.
        EXPECT_TRUE(b.Nova && b.Duplicar && b.Editar && b.Cancelar) << c.Texto;
        EXPECT_EQ(b.Emitir, c.Emitir) << c.Texto;
        EXPECT_EQ(b.Transmitir, c.Transmitir) << c.Texto;
        EXPECT_EQ(b.TextoCancelar, c.Cancelar) << c.Texto;
        const auto m = p->Menu();
        EXPECT_TRUE(m.Incluir && m.Duplicar);
        EXPECT_EQ(m.Editar, c.MenuEditar) << c.Texto;
        // For a cancelled invoice the menu offers neither editing nor cancelling, so undoing a
        // cancellation is left to the button.
        EXPECT_EQ(m.Cancelar, c.MenuEditar) << c.Texto;
        EXPECT_EQ(m.Emitir, c.MenuEditar) << c.Texto;
    }
    // The documents under their masks, the taker's public-body flag.
    EXPECT_EQ(Coluna("TOMADOR_ORGAO_PUBLICO"), "S");
    // The hyphen comes from the document mask; the bare digits would have none.
    EXPECT_NE(Coluna("PRESTADOR_CPF_CNPJ").find('-'), std::string::npos);
    // The issued counter takes both "E" invoices, the transmitted one included, which gives 2 + 1
    // + 1 for the four rows.
    EXPECT_EQ(p->Contadores(),
              (std::vector<std::string>{"Notas Emitidas = 2", "Notas Lançadas = 1", "Notas Canceladas = 1"}));
}

TEST_F(ListaNotas, AnEmptyListDisablesEveryRowAction) {
    auto p = Abrir();
    const auto b = p->Botoes();
    EXPECT_TRUE(b.Nova);
    EXPECT_FALSE(b.Duplicar || b.Editar || b.Cancelar || b.Emitir || b.Transmitir);
    EXPECT_EQ(b.TextoCancelar, "&Cancelar Nota");
    EXPECT_FALSE(p->Menu().Duplicar || p->Menu().Editar);
    // Without a current row these calls return quietly: no exception and no request to open a
    // window.
    p->Editar();
    p->Emitir();
    EXPECT_TRUE(Pedidos.empty());
}

TEST_F(ListaNotas, CountersFollowTheUsersFilterAndUseTheThousandsSeparator) {
    NotaDoMes("E");
    NotaDoMes("L", "", TomadorPrivado);
    NotaDoMes("E", "shared", TomadorPrivado);
    RNovaNota antiga;
    antiga.Status = "E";
    antiga.Data = "2020-01-10"; // outside the month's default filter
    NovaNota(antiga);
    auto p = Abrir();
    // Three invoices have the status "E", but the one of 2020 lies outside the month, so 2 are
    // counted.
    EXPECT_EQ(p->Contadores()[0], "Notas Emitidas = 2");
    // The filter takes the taker's name from the database, so it matches whatever name the fixture
    // gave to that taker.
    Gerente.AddFilter(Grid, {Zuv::Ui::RFiltroInfo("TOMADOR_NOME",
                                                  TValue(Valor("SELECT NOME FROM TB_TOMADOR WHERE "
                                                               "ID_TOMADOR = ?",
                                                               {TValue(TomadorPrivado)})),
                                                  Zuv::Ui::TOperadorCondicional::toIgual)});
    p->Recarregar();
    EXPECT_EQ(Grid.RecordCount(), 2);
    // The counters use the grid's filter: the private taker has one entered and one issued invoice
    // in the month.
    EXPECT_EQ(p->Contadores(),
              (std::vector<std::string>{"Notas Emitidas = 1", "Notas Lançadas = 1", "Notas Canceladas = 0"}));

    // Clearing the filters removes the month's default filter too, which is why invoices of 2019
    // and 2020 are counted below.
    Gerente.ClearFilters(Grid);
    // One block inserts 1234 issued invoices on the server in a loop, with ids from 50000 to
    // 51233, instead of sending 1234 separate statements.
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1234) DO BEGIN "
         "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, DATA_VENCIMENTO, "
         "QTD_EMITIDA, "
         "TIPO_RECIBO, VALOR_TOTAL, STATUS, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, NOTA_SERIE, "
         "NFSE_API_ATTEMPTS) "
         "VALUES (50000 + :I, 50000 + :I, '2019-05-05', '2019-05-05', 1, 'B', 10, 'E', 501, 601, 701, 'A', "
         "0); "
         "I = I + 1; END END");
    p->Recarregar();
    // The 1234 inserted here and the 3 issued invoices created before make 1237, written with the
    // dot as thousands separator.
    EXPECT_EQ(p->Contadores()[0], "Notas Emitidas = 1.237");
}

TEST_F(ListaNotas, NewDuplicateAndEditOpenTheRegisterWindowAndItsCloseReloadsOrIssues) {
    // One invoice for each status, because the status decides how the register window is opened by
    // Editar.
    const int lancada = NotaDoMes("L"), emitida = NotaDoMes("E"), cancelada = NotaDoMes("C");
    auto p = Abrir();
    p->Nova();
    ASSERT_EQ(Pedidos.size(), 1u);
    EXPECT_EQ(Pedidos[0].Modo, TModoCadastroNota::Insercao);
    // Zero means that nothing is to be copied; Duplicar puts the id of the current invoice here.
    EXPECT_EQ(Pedidos[0].IdNotaParaDuplicar, 0);
    // Closed unsaved: a reload and nothing more.
    Pedidos[0].AoFechar(0);
    EXPECT_TRUE(Mensagens().empty());

    // Saved: the issue dialog at once, for the new invoice, which the reload then selects.
    const int nova = NotaDoMes("L");
    std::vector<int> dialogos;
    // Returning nullopt plays a clerk who closes the print options, so the dialog's invoice is
    // recorded and nothing is issued.
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(
        [&dialogos](
            const Zuv::Nfse::ROpcoesEmissaoNota& AOpcoes) -> std::optional<Zuv::Nfse::ROpcoesEmissaoNota> {
            dialogos.push_back(AOpcoes.NotaId);
            return std::nullopt;
        });
    // AoFechar receives the id that was saved, or 0 when the window was closed without saving. The
    // id decides whether the issue dialog follows the reload.
    Pedidos[0].AoFechar(nova);
    EXPECT_EQ(dialogos, std::vector<int>{nova});
    EXPECT_EQ(Grid.FieldValue("ID_NOTA_FISCAL").AsInteger(), nova);

    ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(emitida)));
    p->Duplicar();
    ASSERT_EQ(Pedidos.size(), 2u);
    EXPECT_EQ(Pedidos[1].IdNotaParaDuplicar, emitida);
    Pedidos[1].AoFechar(0);
    // A reload after an unsaved close keeps the list on the invoice it was on.
    EXPECT_EQ(Grid.FieldValue("ID_NOTA_FISCAL").AsInteger(), emitida);

    struct Case {
        int Id;
        TModoCadastroNota Modo;
        std::string Titulo;
    };
    // Only an entered invoice opens for edit. The issued and the cancelled one open for viewing,
    // with the reason in the title.
    for (const Case& c : std::vector<Case>{
             {lancada, TModoCadastroNota::Edicao, "Edição de Nota Fiscal"},
             {emitida, TModoCadastroNota::Visualizacao, "Visualização de Nota Fiscal   [NOTA JÁ EMITIDA]"},
             {cancelada, TModoCadastroNota::Visualizacao,
              "Visualização de Nota Fiscal   [NOTA CANCELADA]"}}) {
        ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(c.Id)));
        p->Editar();
        EXPECT_EQ(Pedidos.back().Modo, c.Modo);
        EXPECT_EQ(Pedidos.back().Titulo, c.Titulo);
        EXPECT_EQ(Pedidos.back().IdNota, c.Id);
    }
    // The lambda refers to the local vector dialogos, so the hook must be gone before the vector
    // is.
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(nullptr);
}

// Denies each key in turn and calls the action it guards. The list has a current row, so nothing
// but the permission can stop the action.
TEST_F(ListaNotas, ActionsCheckTheirPermissionBeforeAnything) {
    NotaDoMes("L");
    auto p = Abrir();
    std::vector<int> dialogos;
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(
        [&dialogos](
            const Zuv::Nfse::ROpcoesEmissaoNota& AOpcoes) -> std::optional<Zuv::Nfse::ROpcoesEmissaoNota> {
            dialogos.push_back(AOpcoes.NotaId);
            return std::nullopt;
        });
    struct Case {
        const char* Chave;
        std::function<void(TNotasFiscaisPresenter&)> Acao;
    };
    // Issuing and transmitting share the key LAN_NF_EMI, which is why it appears twice.
    for (const Case& c : std::vector<Case>{{"LAN_NF_INS", &TNotasFiscaisPresenter::Nova},
                                           {"LAN_NF_DUP", &TNotasFiscaisPresenter::Duplicar},
                                           {"LAN_NF_EDI", &TNotasFiscaisPresenter::Editar},
                                           {"LAN_NF_CAN", &TNotasFiscaisPresenter::Cancelar},
                                           {"LAN_NF_EMI", [](TNotasFiscaisPresenter& AP) { AP.Emitir(); }},
                                           {"LAN_NF_EMI", &TNotasFiscaisPresenter::Transmitir}}) {
        NegarPermissao(c.Chave);
        EXPECT_THROW(c.Acao(*p), Vantrel::Core::EBusinessException) << c.Chave;
    }
    EXPECT_TRUE(Pedidos.empty());
    EXPECT_TRUE(dialogos.empty());
    // The refused cancellation and issue left the invoice as it was entered.
    EXPECT_EQ(Status(Grid.FieldValue("ID_NOTA_FISCAL").AsInteger()), "L");
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(nullptr);
}

TEST_F(ListaNotas, CancelUndoAndARowDeletedElsewhere) {
    const int nota = NotaDoMes("E");
    NovoDam(nota, "L");
    auto p = Abrir();
    // The reason is queued before the call because the cancellation asks for it while it runs.
    Dialogos().PushInput("Nota emitida com valor errado");
    p->CancelarOuDesfazer();
    EXPECT_EQ(Status(nota), "C");
    EXPECT_EQ(Mensagens().back(), "Informação: Nota Fiscal Cancelada!");
    // The presenter reloaded the list by itself, so the current row already has the new status.
    EXPECT_EQ(p->Botoes().TextoCancelar, "Desfazer Cancelamento");
    Dialogos().PushInput("Cancelada por engano na data");
    p->CancelarOuDesfazer();
    // Undoing gives back the issued status the invoice had before, not the entered one.
    EXPECT_EQ(Status(nota), "E");
    EXPECT_EQ(Mensagens().back(), "Informação: Cancelamento da Nota Fiscal desfeito!");

    // The next part needs a row that the grid still shows and the database no longer has, so the
    // row is deleted after the reload and without telling the list.
    const int outra = NotaDoMes("L");
    p->Recarregar();
    ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(outra)));
    Exec("DELETE FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(outra)});
    p->Editar();
    // The missing invoice is noticed before the register window is requested.
    EXPECT_TRUE(Pedidos.empty());
    EXPECT_EQ(Mensagens(),
              std::vector<std::string>{
                  "Informação: A nota fiscal selecionada não existe mais. A lista será atualizada."});
    // The list reloaded itself after the message and only the first invoice remains.
    EXPECT_EQ(Grid.RecordCount(), 1);
}

TEST_F(ListaNotas, AReloadSeesWhatAnotherStationCommittedAlsoWhileACallersTransactionIsOpen) {
    const int nota = NotaDoMes("L");
    auto p = Abrir();
    ASSERT_EQ(Grid.RecordCount(), 1);
    // A transaction of a service's data-access object open on the shared connection, which has read the list.
    auto dao = Dao();
    // With this transaction open a reload cannot count on a fresh one of its own; it must still
    // see what others commit from here on.
    dao->StartTransaction();
    ASSERT_TRUE(Conexao()->InTransaction());
    p->Recarregar();
    // Another station (the test's own connection) issues the invoice and adds one, each committed.
    Exec("UPDATE TB_NOTA_FISCAL SET STATUS = 'E', QTD_EMITIDA = 1 WHERE ID_NOTA_FISCAL = ?", {TValue(nota)});
    // The second invoice is created through the test's own connection, so the grid does not know
    // it until the reload.
    const int outra = NotaDoMes("L");
    p->Recarregar();
    ASSERT_EQ(Grid.RecordCount(), 2);
    ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(nota)));
    EXPECT_EQ(Coluna("STATUS_DESCRICAO"), "EMITIDA");
    EXPECT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(outra)));
    EXPECT_EQ(p->Contadores(),
              (std::vector<std::string>{"Notas Emitidas = 1", "Notas Lançadas = 1", "Notas Canceladas = 0"}));
    // The transaction stays its owner's to end: the reload neither commits what the owner has written so far
    // nor keeps its rollback from undoing it.
    Zuv::Migrations::Testing::Exec(*Conexao(), "DELETE FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID",
                                   {TValue(outra)});
    p->Recarregar();
    // The deletion was made on the shared connection and is not committed, yet the list reads it
    // because it reads on the same connection.
    EXPECT_EQ(Grid.RecordCount(), 1);
    EXPECT_TRUE(Conexao()->InTransaction());
    // Valor reads through the test's own connection, which still finds both invoices. Had the
    // reload committed the owner's work, this would be 1.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL").AsInt64(), 2);
    dao->Rollback();
    p->Recarregar();
    // The rollback undid the deletion, so the invoice is back in the list.
    EXPECT_EQ(Grid.RecordCount(), 2);
}

namespace {

using Zuv::Nfse::Api::Testing::TNfseApiDouble;

// The list with the municipality's NFS-e integration switched on against the local double of the API.
class ListaNotasTransmissao : public ListaNotas {
protected:
    // Stands in for both the token service and the invoice API; its base addresses are handed out
    // through the settings provider.
    TNfseApiDouble Double;

    void SetUp() override {
        // The provider holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider([this] {
            return Zuv::Nfse::Api::TVantrelApiSettings{Double.ApiBaseUrl(false), Double.AuthBaseUrl(false),
                                                       "ZUV12D", "1.46.5"};
        });
        // The token cache outlives a test. A token obtained from an earlier double must not be
        // presented to this one.
        Zuv::Nfse::Api::ClearCachedAccessToken();
        // The credentials are the ones the double accepts, so the token request succeeds unless a
        // test changes them.
        Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_AMBIENTE = 2, NFSE_ADN_API_CLIENT_ID = ?, "
             "NFSE_ADN_API_CLIENT_SECRET = ?",
             {TValue(std::string(TNfseApiDouble::DefaultClientId)),
              TValue(std::string(TNfseApiDouble::DefaultClientSecret))});
        // The DPS names the service's LC 116 item.
        Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e "
             "desenvolvimento de "
             "sistemas') MATCHING (CODIGO)");
        Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '01.01' WHERE ID_SERVICO = ?", {TValue(IdServicoNota)});
    }
    void TearDown() override {
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider({});
        Zuv::Nfse::Api::ClearCachedAccessToken();
    }
    // An issued invoice of the month under the external id of an earlier attempt.
    int Emitida() {
        // The external id is derived from the invoice's own id, so it differs between invoices.
        const int id = NotaDoMes("E");
        Exec("UPDATE TB_NOTA_FISCAL SET NFSE_API_EXTERNAL_ID = ? WHERE ID_NOTA_FISCAL = ?",
             {TValue("ext-" + std::to_string(id)), TValue(id)});
        return id;
    }
};

} // namespace

TEST_F(ListaNotasTransmissao, AnIssuedInvoiceTransmittedReadsTransmittedAndCannotBeSentAgain) {
    // Entered only to show at the end that the transmission changed no other row.
    const int outra = NotaDoMes("L");
    const int nota = Emitida();
    auto p = Abrir();
    ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(nota)));
    EXPECT_EQ(Coluna("STATUS_DESCRICAO"), "EMITIDA");
    ASSERT_TRUE(p->Botoes().Transmitir);
    p->Transmitir();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Nota transmitida ao ADN com sucesso."});
    // One click, one submission: the invoice was not sent twice.
    EXPECT_EQ(Double.SubmissionCount(), 1);
    // Reloaded on the same invoice, which now reads as transmitted and counts as issued.
    EXPECT_EQ(Grid.FieldValue("ID_NOTA_FISCAL").AsInteger(), nota);
    EXPECT_EQ(Coluna("STATUS_DESCRICAO"), "TRANSMITIDA");
    EXPECT_EQ(Coluna("NFSE_API_ADN_STATUS"), "shared");
    // Sending is closed once the service has the invoice, while issuing again stays possible.
    EXPECT_FALSE(p->Botoes().Transmitir);
    EXPECT_TRUE(p->Botoes().Emitir);
    // Transmitted invoices remain within the issued counter, so it does not drop to 0.
    EXPECT_EQ(p->Contadores()[0], "Notas Emitidas = 1");
    ASSERT_TRUE(Grid.Locate("ID_NOTA_FISCAL", TValue(outra)));
    EXPECT_EQ(Coluna("STATUS_DESCRICAO"), "LANÇADA");
}
