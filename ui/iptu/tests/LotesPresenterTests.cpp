// The IPTU batch windows' rules, driven without a display on a database of the current schema: the batches
// and assessments window over plain grid views, the new batch dialog, the progress windows with a real
// thread, one assessment's window and the two slip dialogs.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Threads.h"
#include "UExcecoesManager.h"
#include "UFIPTULancamento.Presenter.h"
#include "UFIPTUNovoLote.Presenter.h"
#include "UFIPTUProcessarLancamento.Presenter.h"
#include "UFIPTUs.Presenter.h"
#include "UFImprimirDAMsIPTU.Presenter.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.UI.Grid.Basic.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"

using namespace Zuv::Ui::Iptu;
using Platform::Rtl::TValue;
using Zuv::Iptu::TProcessadorTipoMensagem;
using Zuv::Iptu::Testing::RImovelTeste;
using Zuv::Iptu::Testing::TIptuAmbiente;
namespace Sql = Zuv::Iptu::Sql;

namespace {

// Google Test builds a new fixture for each TEST_F, so grids, manager and environment start over
// in every test. Amb is declared first and therefore destroyed last, after the grids and the
// manager. The presenters get the grids by reference, which lets a test read a row straight from
// the grid after the presenter has loaded it.
class Lotes : public ::testing::Test {
protected:
    TIptuAmbiente Amb;
    Zuv::Ui::TGridManagerBasico Gerente;
    Zuv::Ui::TQueryGridData GridLotes{"TFIPTUs.vLotes", ""};
    Zuv::Ui::TQueryGridData GridLancamentos{"TFIPTUs.vLancamentos", ""};

    // Gives the text of the latest box shown, or an empty string when there was none, so a missing
    // message fails the comparison instead of reading the back of an empty list. Boxes pile up
    // during a test: where the same text may come twice, compare the size of Shown() before and
    // after as well.
    std::string UltimaMensagem() {
        auto caixas = Amb.Dialogos().Shown();
        return caixas.empty() ? std::string() : caixas.back().Message;
    }
    void Executar(const std::string& sql, const Sql::TParametros& p = {}) {
        Sql::Executar(*Amb.Conexao(), sql, p);
    }
    // Three properties in one batch: new, inconsistent and exempt.
    int LoteComTres() {
        // The order matters: the exercise and the properties must exist before NovoLote, because
        // the batch gets its assessments from the properties already there.
        Amb.CriarExercicio2024();
        for (int q = 1; q <= 3; ++q) {
            RImovelTeste i;
            i.Quadra = q;
            Amb.NovoImovel(i);
        }
        const int lote = Amb.NovoLote();
        // Picks the middle assessment by its id, which relies on the three ids being consecutive:
        // with 10, 11 and 12, MIN + 1 is 11 and becomes 'I', the next statement turns 12 into 'Z',
        // and 10 stays 'N'. With a gap in the ids this update would match no row.
        Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'I' WHERE ID_LOTE = :L AND ID_LANCAMENTO = "
                 "(SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L) + 1",
                 {{"L", TValue(lote)}});
        Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'Z' WHERE ID_LOTE = :L AND ID_LANCAMENTO = "
                 "(SELECT MAX(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L)",
                 {{"L", TValue(lote)}});
        // Runs after both status changes, so what the procedure works out for the batch is based
        // on the final mix of one 'N', one 'I' and one 'Z'.
        Executar("EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(:L)", {{"L", TValue(lote)}});
        return lote;
    }
};

TEST_F(Lotes, WithoutBatchesEveryBatchButtonIsDisabledAndTheCountersAreZero) {
    TIPTUsPresenter p(GridLotes, GridLancamentos, Gerente);
    p.Abrir();
    EXPECT_FALSE(p.BotoesLoteHabilitados());
    EXPECT_FALSE(p.ItensLancamentoHabilitados());
    // The order of the counters is fixed, and other tests index it: 0 is Novo, 1 Processado, 3
    // Inconsistente and 4 Isento.
    EXPECT_EQ(p.Contadores(), (std::vector<std::string>{"Novo = 0", "Processado = 0", "Emitido = 0",
                                                        "Inconsistente = 0", "Isento = 0", "Cancelado = 0"}));
    // Without a current batch the booklet command returns silently. This differs from a batch that
    // has no issued assessment, which gets a warning.
    p.Carnes();
    EXPECT_TRUE(Amb.Dialogos().Shown().empty());
}

TEST_F(Lotes, TheListsShowCountersStylesAndButtonsOfTheCurrentBatch) {
    const int lote = LoteComTres();
    TIPTUsPresenter p(GridLotes, GridLancamentos, Gerente);
    p.Abrir();
    // Fatal checks, because the rest of the test reads rows by position and would mean nothing
    // with other counts.
    ASSERT_EQ(GridLotes.RecordCount(), 1);
    ASSERT_EQ(GridLancamentos.RecordCount(), 3);
    EXPECT_TRUE(p.BotoesLoteHabilitados());
    EXPECT_TRUE(p.ItensLancamentoHabilitados());
    EXPECT_EQ(p.Contadores()[0], "Novo = 1");
    EXPECT_EQ(p.Contadores()[3], "Inconsistente = 1");
    EXPECT_EQ(p.Contadores()[4], "Isento = 1");
    std::vector<std::string> estilos;
    // FieldValue reads the current row, so the loop has to move the grid along to collect one
    // style per assessment. The expected order N, I, Z is the order of the ids.
    for (int r = 0; r < GridLancamentos.RecordCount(); ++r) {
        GridLancamentos.SetCurrentRow(r);
        estilos.push_back(
            TIPTUsPresenter::EstiloLancamento(GridLancamentos.FieldValue("LANCAMENTO_STATUS").AsString()));
    }
    EXPECT_EQ(estilos, (std::vector<std::string>{"stIPTUNovo", "stIPTUInconsistente", "stIPTUIsento"}));
    EXPECT_EQ(TIPTUsPresenter::EstiloLote(GridLotes.FieldValue("STATUS").AsString()), "stDocumentoLancado");

    // No issued assessment: the booklet warns and prints nothing.
    bool imprimiu = false;
    p.ImprimirCarne = [&](int, int, const RFiltroGrid&) { imprimiu = true; };
    p.Carnes();
    EXPECT_EQ(UltimaMensagem(), "Não existem lançamentos emitidos!");
    EXPECT_FALSE(imprimiu);

    // The assessment viewed is selected again after its window closes.
    GridLancamentos.SetCurrentRow(2);
    // Row 2 is the exempt assessment, the one with the highest id. Its id is kept here because the
    // grid is reloaded while VerLancamento runs, and the row position alone would not prove that
    // the same record is selected again.
    const int visto = GridLancamentos.FieldValue("ID_LANCAMENTO").AsInteger();
    int aberto = 0;
    // Plays the part of the assessment's window: it changes the record while "open", from 'Z' to
    // 'P'. VerLancamento therefore has to reload after the callback returns and then find the id
    // again; the checks below see both the new status and the counter moving to Processado = 1.
    p.AbrirLancamento = [&](int id) {
        aberto = id;
        Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'P' WHERE ID_LANCAMENTO = :ID",
                 {{"ID", TValue(id)}});
        Executar("EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(:L)", {{"L", TValue(lote)}});
    };
    p.VerLancamento();
    EXPECT_EQ(aberto, visto);
    EXPECT_EQ(GridLancamentos.FieldValue("ID_LANCAMENTO").AsInteger(), visto);
    EXPECT_EQ(GridLancamentos.FieldValue("LANCAMENTO_STATUS").AsString(), "P");
    EXPECT_EQ(p.Contadores()[1], "Processado = 1");

    // A cancelled batch is red and disables the six buttons.
    Executar("UPDATE TB_IPTU_LOTES SET STATUS = 'C'");
    // The status was changed by SQL behind the grid's back, so the row must be read again before
    // its style and the buttons can follow.
    p.RecarregarLotes();
    EXPECT_EQ(TIPTUsPresenter::EstiloLote(GridLotes.FieldValue("STATUS").AsString()), "stDocumentoCancelado");
    EXPECT_FALSE(p.BotoesLoteHabilitados());
}

// A run killed midway changed assessments but never refreshed the batch row: the counters and totals shown
// are those of the assessments in the grid, not the row's old ones.
TEST_F(Lotes, TheCountersFollowTheAssessmentsAfterARunThatDidNotFinish) {
    const int lote = LoteComTres();
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'E', IPTU_VALOR_TOTAL = 120.50 WHERE ID_LOTE = :L AND "
             "STATUS = 'N'",
             {{"L", TValue(lote)}});
    // The batch row as the killed run left it.
    Executar(
        "UPDATE TB_IPTU_LOTES SET QTD_NOVO = 0, QTD_PROCESSADO = 3, QTD_EMITIDO = 0, QTD_INCONSISTENTE = 0, "
        "QTD_ISENTO = 0, VALOR_EMITIDO = 0 WHERE ID_LOTE = :L",
        {{"L", TValue(lote)}});
    TIPTUsPresenter p(GridLotes, GridLancamentos, Gerente);
    p.Abrir();
    ASSERT_EQ(GridLancamentos.RecordCount(), 3);
    EXPECT_EQ(p.Contadores(), (std::vector<std::string>{"Novo = 0", "Processado = 0", "Emitido = 1",
                                                        "Inconsistente = 1", "Isento = 1", "Cancelado = 0"}));
    // The correction also reaches the fields of the batch grid: VALOR_EMITIDO is stored as 0 but
    // reads 120.50, the value of the single issued assessment.
    EXPECT_EQ(GridLotes.FieldValue("QTD_LANCAMENTOS").AsInteger(), 3);
    EXPECT_EQ(GridLotes.FieldValue("VALOR_EMITIDO").AsString(), "120.50");
}

TEST_F(Lotes, ANewBatchNeedsAnOpenExerciseBeforeThePermission) {
    // The permission is denied from the start, so on the first call both obstacles are present and
    // the message tells which one is checked first. Once an exercise exists, the same call gets as
    // far as the permission and throws.
    Amb.NegarPermissao("LAN_IPTU_LOTE_INS");
    TIPTUsPresenter p(GridLotes, GridLancamentos, Gerente);
    bool abriu = false;
    // The assignment is also the return value: the dialog would report true, as if a batch had
    // been created, had it been reached.
    p.DialogoNovoLote = [&] { return abriu = true; };
    p.Abrir();
    p.NovoLote();
    EXPECT_EQ(UltimaMensagem(), "Não existe exercício aberto!");
    Amb.CriarExercicio2024();
    EXPECT_THROW(p.NovoLote(), Vantrel::Core::EBusinessException);
    EXPECT_FALSE(abriu);
}

TEST_F(Lotes, ProcessingAClosedExerciseIsRefusedAndTheBookletTakesTheGridsFilter) {
    const int lote = LoteComTres();
    TIPTUsPresenter p(GridLotes, GridLancamentos, Gerente);
    p.Abrir();
    // The exercise is closed after Abrir has loaded the lists, so the refusal shows that Processar
    // does not rely on what was loaded with them.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET EXERCICIO_ENCERRADO = 'S'");
    bool progresso = false;
    p.AbrirProgresso = [&](int, int, bool) { progresso = true; };
    p.Processar();
    EXPECT_EQ(UltimaMensagem(), "O exercício 01/01/2024 já está encerrado!");
    EXPECT_FALSE(progresso);

    // A name with a quote stays a bound value of the filter.
    Gerente.AddFilter(GridLancamentos,
                      {{"PROPRIETARIO_NOME", TValue("D'Ávila"), Zuv::Ui::TOperadorCondicional::toIgual}});
    Gerente.AddOrder(GridLancamentos, {{"PROPRIETARIO_NOME", Zuv::Ui::TOrderDirection::odDescending}});
    p.RecarregarLancamentos();
    // The filter carries SQL with named parameters and an order list kept apart. The quote must
    // not appear in the SQL text, since the name travels in Params. In the order pairs, true means
    // descending: the grid's own ID_LANCAMENTO comes first, ascending, and the added column
    // follows it.
    const auto filtro = p.FiltroLancamentos();
    EXPECT_EQ(filtro.Sql.find("D'"), std::string::npos);
    EXPECT_EQ(filtro.Ordem, (std::vector<std::pair<std::string, bool>>{{"ID_LANCAMENTO", false},
                                                                       {"PROPRIETARIO_NOME", true}}));
    // Running the filter proves that the SQL and its parameters fit together. No property belongs
    // to that owner, hence zero rows, and the count below shows the batch still has its three
    // assessments, so the filter is what removed them.
    EXPECT_EQ(Linhas(*Amb.Conexao(), filtro.Sql, filtro.Params).size(), 0u);
    EXPECT_EQ(Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L",
                           {{"L", TValue(lote)}}),
              3);
}

TEST_F(Lotes, TheNewBatchDialogChecksDescriptionCountAndOverlap) {
    Amb.CriarExercicio2024();
    for (int q = 1; q <= 2; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        Amb.NovoImovel(i);
    }
    TIPTUNovoLotePresenter d;
    std::vector<TCampoNovoLote> focos;
    d.Focar = [&focos](TCampoNovoLote ACampo) { focos.push_back(ACampo); };
    // Showing the dialog puts the focus on the exercise and fills the range. Faixa[2] and Faixa[7]
    // are the two ends of the block range and come up as 1 and 2, matching the two properties
    // created above.
    d.Mostrar();
    EXPECT_EQ(focos, std::vector<TCampoNovoLote>{TCampoNovoLote::Exercicio});
    EXPECT_EQ(d.Exercicios(), std::vector<std::string>{"01.01.2024"});
    EXPECT_EQ(d.Faixa[2], "1");
    EXPECT_EQ(d.Faixa[7], "2");
    EXPECT_EQ(d.QtdImoveis(), "2");
    // A refused edit returns false and leaves the field untouched: neither five digits nor a
    // letter gets in, and the value is still "1" afterwards.
    EXPECT_FALSE(d.AlterarFaixa(0, "12345"));
    EXPECT_FALSE(d.AlterarFaixa(0, "1a"));
    EXPECT_EQ(d.Faixa[0], "1");

    // Spaces alone count as no description. The refusal also moves the focus to the field to be
    // filled in.
    d.Descricao = "   ";
    EXPECT_FALSE(d.CriarLote());
    EXPECT_EQ(UltimaMensagem(), "Informe uma descrição para o lote!");
    EXPECT_EQ(focos, (std::vector<TCampoNovoLote>{TCampoNovoLote::Exercicio, TCampoNovoLote::Descricao}));
    d.Descricao = "LOTE 1";
    // An empty end is accepted while the user is typing, but the count then turns blank rather
    // than "0". CriarLote treats the incomplete range like one without properties and sends the
    // focus to its start.
    ASSERT_TRUE(d.AlterarFaixa(2, ""));
    EXPECT_EQ(d.QtdImoveis(), "");
    EXPECT_FALSE(d.CriarLote());
    EXPECT_EQ(UltimaMensagem(), "Não existem nenhum imóvel cadastrado no intervalo informado!");
    EXPECT_EQ(focos.back(), TCampoNovoLote::FaixaInicial);
    // Between these two edits the range runs backwards, from 7 to 2, so AlterarFaixa must not
    // refuse an end for being out of order with the other. The finished range 7 to 8 is valid but
    // holds no property, which gives "0".
    ASSERT_TRUE(d.AlterarFaixa(2, "7"));
    ASSERT_TRUE(d.AlterarFaixa(7, "8"));
    EXPECT_EQ(d.QtdImoveis(), "0");
    EXPECT_FALSE(d.CriarLote());
    EXPECT_EQ(UltimaMensagem(), "Não existem nenhum imóvel cadastrado no intervalo informado!");
    // Cancelling asks; No keeps the dialog.
    Amb.Dialogos().PushAnswer(false);
    EXPECT_FALSE(d.PodeFechar());

    // Narrowed to block 1, the range covers one of the two properties, hence the single assessment
    // counted below. After the creation PodeFechar returns true, with no answer queued for it this
    // time.
    ASSERT_TRUE(d.AlterarFaixa(2, "1"));
    ASSERT_TRUE(d.AlterarFaixa(7, "1"));
    EXPECT_TRUE(d.CriarLote());
    EXPECT_EQ(UltimaMensagem(), "Lote criado com sucesso!");
    EXPECT_TRUE(d.PodeFechar());
    EXPECT_EQ(Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L",
                           {{"L", TValue(d.IdLoteCriado())}}),
              1);

    // This second dialog keeps the range it opens with, blocks 1 to 2. The property in block 2 is
    // still free, but the one in block 1 already belongs to the first batch, and one overlap is
    // enough to refuse the whole range.
    TIPTUNovoLotePresenter outro;
    outro.Mostrar();
    outro.Descricao = "LOTE 2";
    EXPECT_FALSE(outro.CriarLote());
    EXPECT_EQ(
        UltimaMensagem(),
        "A faixa informada possui imóvel(is) que já estão incluídos em outro lote desse mesmo exercício!");
    // A closed year is never listed.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET EXERCICIO_ENCERRADO = 'S'");
    // Showing the same dialog again rebuilds the exercise list, so the exercise it offered before
    // is gone.
    outro.Mostrar();
    EXPECT_TRUE(outro.Exercicios().empty());
}

// Notifications straight into the window's handler: the counters, the log, the button and the close rule, for
// both windows, with the auto-close box ticked or not and a run that ended on an exception.
TEST(Progresso, AutoClosesOnlyWithoutErrorsAndStaysClosableAfterAnyEnd) {
    using T = TProcessadorTipoMensagem;
    // One way a run can go: which window it is, whether an error message and the final message
    // arrive, whether the auto-close box is ticked, and how many times the window should close by
    // itself.
    struct Caso {
        bool Emitir, Erro, Final, Auto;
        const char* Excecao; // the run-ended signal's exception, null for none
        int Fechamentos;
    };
    // Just the first two rows close by themselves: final message received, no error, box ticked.
    // An error, an unticked box or an exception each keeps the window open so that the log can be
    // read.
    for (const auto& c : std::vector<Caso>{{false, false, true, true, nullptr, 1},
                                           {true, false, true, true, nullptr, 1},
                                           {false, true, true, true, nullptr, 0},
                                           {false, true, false, true, nullptr, 0},
                                           {true, true, false, true, nullptr, 0},
                                           {false, false, true, false, nullptr, 0},
                                           {true, false, true, false, nullptr, 0},
                                           {false, false, false, true, "Conexão perdida", 0},
                                           {true, false, false, true, "Conexão perdida", 0}}) {
        SCOPED_TRACE(testing::Message()
                     << "emitir " << c.Emitir << " erro " << c.Erro << " final " << c.Final << " auto "
                     << c.Auto << " excecao " << (c.Excecao ? c.Excecao : "-"));
        TIPTUProgressoPresenter p(c.Emitir);
        EXPECT_EQ(p.Titulo(), c.Emitir ? "Emissão de IPTU" : "Processamento de IPTU");
        EXPECT_EQ(p.RotuloSucesso(), c.Emitir ? "Emitidos:" : "Validados:");
        p.FecharAutomaticamente = c.Auto;
        int fechou = 0;
        p.Fechar = [&] { ++fechou; };
        // A run under way, as Mostrar leaves it.
        p.Notificar(T::pmProcessamentoIniciado, 0, "", nullptr, 2);
        EXPECT_EQ(p.Botao, "Cancelar processamento");
        p.Notificar(T::pmProcessandoLancamento, 1, "Processando lançamento 1", nullptr, 2);
        // The value is chosen to need both separators: 1203.99 must be logged as "1.203,99".
        auto lancamento = std::make_shared<Zuv::Model::TIptuLancamento>();
        lancamento->SetIptuValor(Platform::Rtl::TDecimal::Parse("1203.99"));
        p.Notificar(T::pmValidado, 1, "", lancamento, 2);
        if (c.Erro)
            p.Notificar(T::pmErroLancamento, 0, "IPTU Zerado", nullptr, 2);
        if (c.Final)
            p.Notificar(T::pmProcessamentoFinalizado, 0, "", nullptr, 2);
        // Terminou is called in every case, with a null exception pointer for a normal end. It is
        // what makes the window closable when the final message never came, as in the rows with
        // Final false.
        p.Terminou(c.Excecao ? std::make_exception_ptr(std::runtime_error(c.Excecao)) : nullptr);
        EXPECT_EQ(fechou, c.Fechamentos);
        EXPECT_TRUE(p.PodeFechar());
        EXPECT_EQ(p.Botao, "OK");
        EXPECT_TRUE(p.BotaoHabilitado);
        // The condition groups as (Erro || Excecao) ? "1" : "0", so an exception that ends the run
        // is counted as an error like a failed assessment.
        EXPECT_EQ(p.Erros, c.Erro || c.Excecao ? "1" : "0");
        EXPECT_EQ(p.Atual, "1");
        EXPECT_EQ(p.Sucesso, "1");
        EXPECT_EQ(p.Log().front(), "Processamento Iniciado.");
        // The processing window logs the value of a validated assessment, the issuing one nothing.
        const auto& log = p.Log();
        // std::count compares whole log lines, so the value must stand on a line of its own,
        // exactly once.
        EXPECT_EQ(std::count(log.begin(), log.end(), "IPTU: 1.203,99"), c.Emitir ? 0 : 1);
        if (c.Excecao) {
            EXPECT_EQ(log.back(), c.Excecao);
        }
        // With the run over, the button closes the window through the same callback, on top of any
        // automatic close: the first row ends with 2 calls, the third with 1.
        p.ClicarBotao();
        EXPECT_EQ(fechou, c.Fechamentos + 1);
    }
}

// A run that ended on a failure from below logs it in the clerk's words: a lost connection or a full disk,
// never the driver's English text.
TEST(Progresso, ARunEndedByTheDatabaseLogsItInPortuguese) {
    struct Caso {
        Platform::Db::EDatabaseError Erro;
        std::string Inicio;
    };
    // The first error states its kind, ConnectionLost. The second is built without one, so a full
    // disk has to be recognised from the other details of the error.
    for (const auto& c : std::vector<Caso>{
             {Platform::Db::EDatabaseError("Error reading data from the connection.", 335544726, "08006",
                                           Platform::Db::TDatabaseErrorKind::ConnectionLost),
              Zuv::App::TTratamentoExcecoes::MensagemConexaoPerdida},
             {Platform::Db::EDatabaseError(
                  "I/O error during \"write\" operation for file \"/dados/zuv.fdb\"\n"
                  "Error while trying to write to file\nNo space left on device",
                  335544344, "HY000"),
              Zuv::App::TTratamentoExcecoes::MensagemDiscoCheio}}) {
        SCOPED_TRACE(c.Erro.what());
        TIPTUProgressoPresenter p(false);
        p.Notificar(TProcessadorTipoMensagem::pmProcessamentoIniciado, 0, "", nullptr, 2);
        // make_exception_ptr copies the error with its own type, so Terminou can still tell a
        // database error from others and read its details.
        p.Terminou(std::make_exception_ptr(c.Erro));
        // rfind with position 0 matches only at the start of the line, which makes this a prefix
        // test: the logged text may go on after the fixed message.
        EXPECT_EQ(p.Log().back().rfind(c.Inicio, 0), 0u) << p.Log().back();
        for (const char* cru : {"Error", "error", "No space"})
            EXPECT_EQ(p.Log().back().find(cru), std::string::npos) << p.Log().back();
        EXPECT_EQ(p.Erros, "1");
    }
}

TEST_F(Lotes, AProcessingRunCancelledWithEscEndsWithOkAndRefusesToCloseMeanwhile) {
    const int lote = LoteComTres();
    // Queue between the processing thread, which posts work for the main thread, and this test,
    // which plays the main thread. Lock guards Itens, and Chegou wakes the loop when an item
    // arrives. It is shared because the installed dispatcher keeps its own reference to it.
    struct TFila {
        std::mutex Lock;
        std::condition_variable Chegou;
        std::deque<std::function<void()>> Itens;
    };
    auto fila = std::make_shared<TFila>();
    // From here on, work meant for the main thread is queued instead of run, until the loop below
    // takes it out. It must be in place before Mostrar starts the thread.
    Platform::Rtl::TMainThreadDispatcher::Install([fila](std::function<void()> AWork) {
        std::lock_guard lock(fila->Lock);
        fila->Itens.push_back(std::move(AWork));
        fila->Chegou.notify_one();
    });
    TIPTUProgressoPresenter p(false);
    p.id_lote = lote;
    // Watches the thread object without keeping it alive. A shared_ptr here would itself be an
    // owner, so expired() would never turn true and the loop would run until its time limit.
    std::weak_ptr<Zuv::Iptu::TThreadIPTU> thread;
    p.CriarThread = [&](bool, int l, int a) {
        auto t = Zuv::Iptu::TProcessadorIPTU::Create(l, a);
        thread = t;
        return std::shared_ptr<Zuv::Iptu::TThreadIPTU>(t);
    };
    bool pediuFechar = false;
    p.Fechar = [&] { pediuFechar = true; };
    p.Mostrar();
    EXPECT_EQ(p.Exercicio, "01/01/2024");
    EXPECT_EQ(p.TotalImoveis, "3");
    EXPECT_TRUE(p.Ativo());
    bool cancelou = false;
    // Bounds the wait, so a run that hangs fails at the check after the loop instead of blocking
    // the whole test program. The steady clock is not affected by changes to the system time.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The thread's end is no event of the queue: the loop looks at it between short waits for the next item.
    while (!thread.expired() && std::chrono::steady_clock::now() < limite) {
        std::function<void()> item;
        {
            // wait_for releases the lock while it sleeps, so the thread can add items. On a
            // timeout it returns false, and the loop goes back to check whether the thread is
            // gone.
            std::unique_lock lock(fila->Lock);
            if (!fila->Chegou.wait_for(lock, std::chrono::milliseconds(20),
                                       [&] { return !fila->Itens.empty(); }))
                continue;
            item = std::move(fila->Itens.front());
            fila->Itens.pop_front();
        }
        // Runs after the lock has been released. Holding it would block the thread's posts for as
        // long as the item takes, and an item that posted work itself would deadlock, since
        // std::mutex is not recursive.
        item();
        // Cancels once, as soon as the first of the three assessments is shown as current. Until
        // the run has really ended the window refuses to close, and the button is disabled so that
        // the request cannot be repeated.
        if (!cancelou && p.Atual == "1") {
            EXPECT_FALSE(p.PodeFechar());
            p.ClicarBotao(); // Esc
            EXPECT_FALSE(p.BotaoHabilitado);
            cancelou = true;
        }
    }
    // The dispatcher is global to the program, so it is taken out before the fatal check below: a
    // failing ASSERT leaves the test at once and would skip this line, and later tests would post
    // to a queue that nobody empties.
    Platform::Rtl::TMainThreadDispatcher::Install(nullptr);
    ASSERT_TRUE(thread.expired());
    EXPECT_TRUE(cancelou);
    EXPECT_EQ(p.Log().back(), "Processamento Cancelado.");
    EXPECT_EQ(p.Botao, "OK");
    EXPECT_TRUE(p.PodeFechar());
    EXPECT_FALSE(pediuFechar);
}

TEST_F(Lotes, TheAssessmentWindowEnablesItsActionsByStatus) {
    struct Caso {
        std::string Status;
        bool Processar, Emitir, Carne, Cancelar;
        std::string Caption;
    };
    // Botoes depends on the status alone, so it is checked without loading anything. Issuing needs
    // 'P', the booklet needs 'E', and a cancelled assessment allows none of the four actions. The
    // cancel caption changes just for 'E'.
    for (const auto& c : std::vector<Caso>{{"E", false, false, true, true, "Cancelar Emissão"},
                                           {"C", false, false, false, false, "Cancelar"},
                                           {"N", true, false, false, true, "Cancelar"},
                                           {"I", true, false, false, true, "Cancelar"},
                                           {"P", true, true, false, true, "Cancelar"}}) {
        const auto b = TIPTULancamentoPresenter::Botoes(c.Status);
        EXPECT_EQ(b.Processar, c.Processar) << c.Status;
        EXPECT_EQ(b.Emitir, c.Emitir) << c.Status;
        EXPECT_EQ(b.ImprimirCarne, c.Carne) << c.Status;
        EXPECT_EQ(b.Cancelar, c.Cancelar) << c.Status;
        EXPECT_EQ(b.CaptionCancelar, c.Caption) << c.Status;
    }
    const int lote = LoteComTres();
    // The lowest id is the assessment that LoteComTres leaves as 'N', hence the status "NOVO"
    // below and a first calculated value of still 0,00.
    const int id =
        Sql::Inteiro(*Amb.Conexao(), "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L",
                     {{"L", TValue(lote)}});
    TIPTULancamentoPresenter p;
    p.id_lancamento = id;
    ASSERT_TRUE(p.Carregar());
    EXPECT_EQ(p.Status, "NOVO");
    ASSERT_EQ(p.Calculos.size(), 8u);
    EXPECT_EQ(p.Calculos[0].Aba, "IPTU");
    EXPECT_EQ(p.Calculos[0].Valor, "0,00");

    TIPTULancamentoPresenter perdido;
    bool fechou = false;
    perdido.Fechar = [&] { fechou = true; };
    // Far beyond the ids this test has created, so no such assessment exists. Carregar must then
    // tell the user, call Fechar and return false.
    perdido.id_lancamento = id + 1000;
    EXPECT_FALSE(perdido.Carregar());
    EXPECT_TRUE(fechou);
    EXPECT_EQ(UltimaMensagem(), "O lançamento " + std::to_string(id + 1000) + " não existe mais!");

    // The property gone while its assessment is shown: "Visualizar Imóvel" tells so and opens nothing.
    const int imovel =
        Sql::Inteiro(*Amb.Conexao(), "SELECT ID_IMOVEL FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                     {{"ID", TValue(id)}});
    // The property's id had to be read first, because this row holds it. The presenter p still has
    // the assessment it loaded earlier, so the command below works from data whose records are
    // gone.
    Executar("DELETE FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID", {{"ID", TValue(id)}});
    Executar("DELETE FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(imovel)}});
    // The number of boxes is compared as well as the text, to show that exactly one message came
    // from this call.
    const auto antes = Amb.Dialogos().Shown().size();
    p.VisualizarImovel();
    EXPECT_EQ(Amb.Dialogos().Shown().size(), antes + 1);
    EXPECT_EQ(UltimaMensagem(), "O imóvel deste lançamento não existe mais!");
}

TEST_F(Lotes, TheSlipDialogStoresBothLinesOnEveryTickedBatchAndRefusesWhatItCannotPrint) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    const int l1 = Amb.NovoLote();
    // Has no WHERE, yet touches the first batch alone, because the second is not created until
    // below.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C'");
    RImovelTeste i;
    i.Quadra = 2;
    Amb.NovoImovel(i);
    const int l2 = Amb.NovoLote();
    // Only the first batch is given a line here, while the list starts with the second, the newer
    // one. The dialog still comes up with "PRIMEIRA", so it does not simply take the line of the
    // first item listed. The second line falls back to its default text.
    Executar("UPDATE TB_IPTU_LOTES SET DAM_LINHA1 = 'PRIMEIRA' WHERE ID_LOTE = :L", {{"L", TValue(l1)}});
    TImprimirDAMsIPTUPresenter d;
    std::vector<int> impressos;
    d.ImprimirDAMsIPTU = [&](const std::vector<int>& lotes, bool, bool, int) { impressos = lotes; };
    d.Mostrar();
    ASSERT_EQ(d.Itens.size(), 2u);
    EXPECT_EQ(d.Itens[0].Lote.IdLote, l2);
    EXPECT_EQ(d.Itens[0].Texto, "LOTE: " + std::to_string(l2) + " | EXERCÍCIO: 01.01.2024");
    EXPECT_EQ(d.Linha1, "PRIMEIRA");
    EXPECT_EQ(d.Linha2, TImprimirDAMsIPTUPresenter::SLinha2Padrao);

    // Model 2 is refused unless the print is for single quotas. It is put back to 0 afterwards so
    // that the next refusal is due to the unticked batches and nothing else.
    d.Modelo = 2;
    EXPECT_FALSE(d.Imprimir());
    EXPECT_EQ(UltimaMensagem(), "Modelo de impressão habilitado somente para Cotas Únicas!");
    d.Modelo = 0;
    for (auto& item : d.Itens)
        item.Marcado = false;
    EXPECT_FALSE(d.Imprimir());
    EXPECT_EQ(UltimaMensagem(), "Selecione pelo menos 1 lote para impressão dos DAMs de IPTU!");
    EXPECT_TRUE(impressos.empty());

    for (auto& item : d.Itens)
        item.Marcado = true;
    // The text is put in capitals, accented letters included, and cut to 40 characters, which here
    // leaves the space after "CLARAS" as the last one. The limit counts characters, not bytes: the
    // three accented letters take two bytes each in UTF-8.
    d.SetLinha1("prefeitura de são joão das águas claras do norte");
    EXPECT_EQ(d.Linha1, "PREFEITURA DE SÃO JOÃO DAS ÁGUAS CLARAS ");
    // An emptied second line is a valid choice: it is stored as an empty text and not replaced by
    // the default.
    d.SetLinha2("");
    EXPECT_TRUE(d.Imprimir());
    EXPECT_EQ(impressos, (std::vector<int>{l2, l1}));
    // Both batches must carry the new pair of lines, so the "PRIMEIRA" stored earlier has been
    // overwritten too.
    EXPECT_EQ(Sql::Inteiro(*Amb.Conexao(),
                           "SELECT COUNT(*) FROM TB_IPTU_LOTES WHERE DAM_LINHA1 = :L1 AND DAM_LINHA2 = ''",
                           {{"L1", TValue(d.Linha1)}}),
              2);
}

TEST_F(Lotes, TheSlipReportFilterSwapsABackwardPeriodAndChecksItsFieldsInOrder) {
    TEscolherPeriodoIPTUPresenter d;
    EXPECT_TRUE(d.GrupoImovelHabilitado());
    EXPECT_TRUE(d.GrupoContribuinteHabilitado());
    // The fields are filled in step by step, and Confirmar must go on refusing until the last one
    // fits: first with nothing entered, then with dates but no status.
    EXPECT_FALSE(d.Confirmar());
    d.Data1Texto = "31/12/2024";
    d.Data2Texto = "01/01/2024";
    EXPECT_FALSE(d.Confirmar());
    EXPECT_FALSE(TEscolherPeriodoIPTUPresenter::SituacaoValida("X"));
    d.Situacao = "p";
    // Type 0 filters by property and switches the taxpayer group off. With no property chosen the
    // filter is incomplete and is refused; -1 stands for no type chosen, which needs neither.
    d.Tipo = 0;
    EXPECT_FALSE(d.GrupoContribuinteHabilitado());
    EXPECT_FALSE(d.Confirmar());
    d.Tipo = -1;
    // The dates were typed as 31/12/2024 to 01/01/2024. A backward period is not an error: the
    // ends are exchanged, so data1 holds the earlier day. The status typed as "p" comes out in
    // capitals.
    ASSERT_TRUE(d.Confirmar());
    EXPECT_EQ(Platform::Rtl::FormatDateTime("dd/mm/yyyy", d.data1), "01/01/2024");
    EXPECT_EQ(Platform::Rtl::FormatDateTime("dd/mm/yyyy", d.data2), "31/12/2024");
    EXPECT_EQ(d.status_dam, "P");
    EXPECT_TRUE(d.imovel.empty());
    // A day that does not exist, 29 February in a year that is not a leap year, and a month 13.
    // Each must add exactly one message.
    for (const char* invalida : {"32/01/2024", "29/02/2023", "12/13/2024"}) {
        const auto antes = Amb.Dialogos().Shown().size();
        EXPECT_FALSE(d.SairDaData("ed_data1", invalida)) << invalida;
        EXPECT_EQ(Amb.Dialogos().Shown().size(), antes + 1) << invalida;
        EXPECT_EQ(UltimaMensagem(), "Data Inválida!") << invalida;
    }
    // A blank date may be left without complaint, and 29 February is accepted in 2024, a leap
    // year. The unchanged number of boxes shows that both passed silently.
    const auto antes = Amb.Dialogos().Shown().size();
    EXPECT_TRUE(d.SairDaData("ed_data1", ""));
    EXPECT_TRUE(d.SairDaData("ed_data2", "29/02/2024"));
    EXPECT_EQ(Amb.Dialogos().Shown().size(), antes);
}

} // namespace
