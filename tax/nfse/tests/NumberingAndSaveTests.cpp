// The invoice service's queries and the register window's numbering, checks and save, without a window, on a
// version-58 database: the month's INSS, the list counters with bound values, the code checks, numbering
// kinds A, D and N, refused input that stores nothing, items replaced as a whole, and the other-station
// guard.
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "UFCadNotaFiscal.Gravacao.h"
#include "UFCadNotaFiscal.Impostos.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Platform.Db.Connection.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Nfse.Testing.h"
#include <functional>

using namespace Zuv::Model;
using namespace Zuv::Nfse;
using namespace Zuv::Nfse::Testing;
using Platform::Rtl::EncodeDate;

namespace {

// Runs the save path of an invoice against a real database, and checks both the returned object
// and the stored rows. Tests build an edit record with Edicao, pick a numbering kind with
// Numeracao, and pass the record through Salvar, which computes the charges and then saves.
// Refused input comes back as a null invoice with a message and a field to focus, while refusals
// by the service and database errors come as exceptions. A second station is simulated by writing
// a clashing invoice at the moment the save's own INSERT is about to run.
class GravacaoNota : public TNotaFiscalDatabase {
protected:
    // The DAO is untyped, so one object serves every entity class; Ler supplies the type on each
    // call.
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDao = Dao();
    std::shared_ptr<TNotaFiscalService> FServico = Servico();

    // Looks an entity up by its runtime type and key, then casts the untyped result back to T.
    template <class T> std::shared_ptr<T> Ler(int AId) {
        return FDao->Find(typeid(T), TValue(AId)).template As<T>();
    }
    // Builds a record that passes the save's checks, so a test can spoil one part and know what
    // caused the refusal. The default items add up to 1000.00. The code is left unset, which suits
    // kinds A and D, where the save assigns it; tests of kind N must set it themselves.
    RNotaEdicao Edicao(TDateTime AData, std::vector<const char*> AValores = {"600.00", "400.00"}) {
        RNotaEdicao e;
        e.Serie = "A";
        e.DataEmissao = AData;
        e.DataVencimento = AData;
        e.TipoRecibo = "L";
        e.Historico = "Serviços de consultoria";
        e.Prestador = Ler<TContribuinte>(PrestadorF);
        e.Servico = Ler<TServico>(IdServicoNota);
        e.Tomador = Ler<TTomador>(TomadorPublico);
        int ordem = 0;
        // Quantity is 1, so the same text serves as unit value and line total. The order starts at
        // 1 because it is incremented before use.
        for (const char* v : AValores)
            e.Itens.push_back({++ordem, "UN", "Item " + std::to_string(ordem), D("1"), D(v), D(v)});
        return e;
    }
    // Changes the kind in the parameters table. Call it before Salvar or before building a
    // TGravacaoNotaFiscal, since those take the parameters when they are made.
    void Numeracao(const char* AKind) {
        Exec("UPDATE TB_PARAMETROS SET COD_NOTA_NUMERACAO = ?", {TValue(AKind)});
    }
    // Saves as the window does: the charges of what it holds, then the save.
    std::shared_ptr<TNotaFiscal> Salvar(const RNotaEdicao& AEdicao,
                                        std::shared_ptr<TNotaFiscal> ANota = nullptr,
                                        TCampoNota* AFoco = nullptr) {
        // The saver and the engine are made anew on each call, so a kind changed by Numeracao
        // between two saves takes effect in the second one.
        TGravacaoNotaFiscal gravacao(FServico, Parametros());
        TCalculoImpostosNota motor(Parametros(), FDao);
        // The charges must be computed first: the save receives the engine and stores the charges
        // it holds at that moment.
        motor.CalcularImpostos(TGravacaoNotaFiscal::CalculoDe(AEdicao));
        return gravacao.Salvar(AEdicao, motor, std::move(ANota), AFoco);
    }
    // The table name is joined into the text because SQL cannot bind identifiers; callers pass
    // literals.
    long long Qtd(const char* ATabela) {
        return Valor(std::string("SELECT COUNT(*) FROM ") + ATabela).AsInt64();
    }
};

} // namespace

TEST_F(GravacaoNota, MonthInssSumsIssuedInvoicesOfTheProviderRoundedToCents) {
    // Varies just the four values that decide whether an invoice belongs to the month's sum,
    // leaving the rest at the defaults.
    const auto nova = [this](const char* AStatus, const char* AData, const char* AInss, int APrestador) {
        RNovaNota n;
        n.Status = AStatus;
        n.Data = AData;
        n.Inss = AInss;
        n.Prestador = APrestador;
        return NovaNota(n);
    };
    // The first and the last day of March are both used, so an exclusive bound at either end of
    // the month would lose a row. The amounts add up to 30.009, which must come out as 30.01;
    // cutting off the third decimal would give 30.00.
    nova("E", "2024-03-01", "10.005", PrestadorF);
    nova("E", "2024-03-31", "20.004", PrestadorF);
    nova("L", "2024-03-15", "500.00", PrestadorF); // entered only
    nova("E", "2024-04-01", "500.00", PrestadorF); // next month
    nova("E", "2024-03-15", "500.00", PrestadorJ); // another provider
    EXPECT_EQ(FServico->GetTotalContribuicaoInss(PrestadorF, 2024, 3), D("30.01"));
    EXPECT_EQ(FServico->GetNotasComInss(PrestadorF, 2024, 3).size(), 2u);
    // A month without invoices gives a plain zero, not an error or a null.
    EXPECT_EQ(FServico->GetTotalContribuicaoInss(PrestadorF, 2024, 2), TDecimal());
    // December is tried because its end falls at the turn of the year, where month arithmetic
    // easily goes wrong.
    EXPECT_EQ(FServico->GetTotalContribuicaoInss(PrestadorF, 2024, 12), TDecimal());
}

TEST_F(GravacaoNota, ListCountersCountTheListsRowsByStatusWithItsBoundValues) {
    for (const char* status : {"L", "L", "E", "C"}) {
        RNovaNota n;
        n.Status = status;
        NovaNota(n);
    }
    // This invoice keeps the default status, which is L, but belongs to the other provider. It
    // must stay out of the counts bound to PrestadorF, and it is the third row when the list is
    // not limited to a provider.
    RNovaNota outra;
    outra.Prestador = PrestadorJ;
    NovaNota(outra);
    const std::string lista = "select * from tb_nota_fiscal where id_prestador = :prestador";
    // The counters take the list's own SQL together with its named values, so the count covers the
    // same rows as the list on screen.
    const TParametrosSql valores = {{"prestador", TValue(PrestadorF)}};
    EXPECT_EQ(FServico->getQtdNotasLancadas(lista, valores), 2);
    EXPECT_EQ(FServico->getQtdNotasEmitidas(lista, valores), 1);
    EXPECT_EQ(FServico->getQtdNotasCanceladas(lista, valores), 1);
    // The counter's status is applied on top of the list's own filter: a list already limited to L
    // holds no issued invoice, so the result is 0 and not the count of the whole table.
    EXPECT_EQ(FServico->getQtdNotasEmitidas("select * from tb_nota_fiscal where status = 'L'"), 0);
    EXPECT_EQ(FServico->getQtdNotasLancadas("select * from tb_nota_fiscal where status = 'L'"), 3);
}

TEST_F(GravacaoNota, CodeLookupsChecksAndCounters) {
    RNovaNota a, b;
    // The two invoices form a fixed order for the cases below: code 100 on 10 March and code 200
    // on 20 March.
    a.Codigo = 100, a.Data = "2024-03-10";
    b.Codigo = 200, b.Data = "2024-03-20";
    const int idA = NovaNota(a);
    NovaNota(b);
    EXPECT_EQ(FServico->getIdNotaFiscal(100), idA);
    // An unknown code gives 0, while an unknown id in getCodigoNotaFiscal below throws. Callers of
    // the first must test for 0.
    EXPECT_EQ(FServico->getIdNotaFiscal(999), 0);
    EXPECT_EQ(FServico->getCodigoNotaFiscal(idA), 100);
    EXPECT_EQ(FServico->getIdTomador(idA), TomadorPublico);
    EXPECT_EQ(FServico->getTipoReciboNotaFiscal(idA), "B");
    try {
        FServico->getCodigoNotaFiscal(424242);
        ADD_FAILURE() << "an unknown invoice must be refused";
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_EQ(e.Message(), "Nota fiscal 424242 não encontrada.");
    }
    EXPECT_TRUE(FServico->ExisteCodigoAutomatico(200));
    EXPECT_FALSE(FServico->ExisteCodigoAutomatico(150));
    // Menor expects an earlier invoice with a greater code, Maior a later invoice with a smaller
    // code.
    struct Case {
        int Dia, Codigo;
        bool Menor, Maior;
    };
    // Code 150 on day 15 lies between 100 and 200 and is in order. Code 250 is above the 200 of
    // the later day 20, so Maior is set; code 50 is below the 100 of the earlier day 10, so Menor
    // is set. Days 5 and 25 lie outside both invoices, where just one of the two directions can
    // fail.
    for (const Case& c : std::vector<Case>{{15, 150, false, false},
                                           {15, 250, false, true},
                                           {15, 50, true, false},
                                           {5, 300, false, true},
                                           {25, 50, true, false}}) {
        const TDateTime dia = EncodeDate(2024, 3, c.Dia);
        EXPECT_EQ(FServico->ExisteNotaComDataMenorECodigoMaior(dia, c.Codigo), c.Menor)
            << c.Dia << "/" << c.Codigo;
        EXPECT_EQ(FServico->ExisteNotaComDataMaiorECodigoMenor(dia, c.Codigo), c.Maior)
            << c.Dia << "/" << c.Codigo;
        // The combined check must agree with the two single ones: out of order in either direction
        // is out of order.
        EXPECT_EQ(FServico->CodigoAutomaticoForaDeOrdem(dia, c.Codigo), c.Menor || c.Maior);
    }
    // The procedure's proposal: after the day's first code, or after the last code before the day.
    EXPECT_EQ(FServico->getProxCodigoNotaFiscal(EncodeDate(2024, 3, 15)), 101);
    // Day 20 has code 200 of its own, so that one is continued and not the 100 of day 10.
    EXPECT_EQ(FServico->getProxCodigoNotaFiscal(EncodeDate(2024, 3, 20)), 201);

    FServico->IncrementarQtdEmissoes(idA);
    FServico->AlterarStatus("E", idA);
    // Both columns are read in one query. In SQL a null operand makes the whole concatenation
    // null, so "1E" also proves that neither column is null.
    EXPECT_EQ(
        Valor("SELECT QTD_EMITIDA || STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(idA)})
            .AsString(),
        "1E");
    // The item is inserted directly because NovaNota is given no items here, and the deletion
    // needs something to remove.
    Exec("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, DESCRICAO, QUANTIDADE, VALOR_UNITARIO, "
         "ID_NOTA_FISCAL) VALUES (1, 1, 'X', 1, 1, ?)",
         {TValue(idA)});
    FServico->deletarServicos(idA);
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 0);
}

TEST_F(GravacaoNota, NumberingKindsAandDTakeTheNextCodeOfTheDay) {
    // On the numbering's base date the range of kind A starts at 0, so the first code is 1.
    EXPECT_EQ(InicioFaixaDia("A", DataBaseNumeracao()) + 1, 1);
    // A greatest code of 0 stands for a day without invoices, and the next code is then the first
    // of the range.
    EXPECT_EQ(ProximoCodigoFaixa(InicioFaixaDia("A", DataBaseNumeracao()), 0, DataBaseNumeracao()), 1);

    Numeracao("A");
    const TDateTime dia = EncodeDate(2024, 3, 15);
    // Kind A gives each day a block of 1000 codes: 15/03/2024 is 5918 days after 01/01/2008, so
    // the block starts at 5918000 and the first code is 5918001.
    EXPECT_EQ(Salvar(Edicao(dia))->CodigoAutomatico(), 5918001);
    EXPECT_EQ(Salvar(Edicao(dia))->CodigoAutomatico(), 5918002);
    Numeracao("D");
    // Kind D builds the block from the date as year, month and day, 240315, followed by three
    // digits. The codes of kind A stored for the same day lie outside this block and do not
    // disturb it, so counting starts at 001.
    EXPECT_EQ(Salvar(Edicao(dia))->CodigoAutomatico(), 240315001);
    EXPECT_EQ(Salvar(Edicao(dia))->CodigoAutomatico(), 240315002);
    // A code of the day's range typed by hand meanwhile counts as taken.
    RNovaNota digitada;
    digitada.Codigo = 240315007;
    // The date is the day before on purpose: the next number is found by the code's range, not by
    // the emission date. A search by date would miss 007 and give 003.
    digitada.Data = "2024-03-14";
    NovaNota(digitada);
    EXPECT_EQ(Salvar(Edicao(dia))->CodigoAutomatico(), 240315008);

    // A full day is refused, and nothing is stored.
    Exec("UPDATE TB_NOTA_FISCAL SET CODIGO_AUTOMATICO = 240315999 WHERE CODIGO_AUTOMATICO = 240315008");
    // The count is taken after the row was moved to 999, the last code of the block. The next one
    // would be 240316000, which belongs to the following day.
    const long long antes = Qtd("TB_NOTA_FISCAL");
    try {
        Salvar(Edicao(dia));
        ADD_FAILURE() << "a full day must be refused";
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_EQ(e.Message(),
                  "Não há mais números disponíveis para notas fiscais em 15/03/2024: o limite é de 999 "
                  "notas por dia.");
    }
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL"), antes);
}

TEST_F(GravacaoNota, TypedCodesOfKindNAreCheckedAndAskedAbout) {
    Numeracao("N");
    RNovaNota depois;
    // This invoice has code 50 and a later date than the one being saved, so it serves both the
    // duplicate check and the order check.
    depois.Codigo = 50;
    depois.Data = "2024-03-20";
    NovaNota(depois);
    auto e = Edicao(EncodeDate(2024, 3, 15));
    // Marks the code as typed by the user, so it goes through the checks of kind N.
    e.CodigoHabilitado = true;
    TCampoNota foco = TCampoNota::Nenhum;

    // A duplicate is refused outright: a message, no question, and the focus on the code.
    e.Codigo = 50;
    EXPECT_EQ(Salvar(e, nullptr, &foco), nullptr);
    EXPECT_EQ(foco, TCampoNota::Codigo);
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{"Informação: O código da nota já existe!"}));

    e.Codigo = 60; // greater than the code of a later invoice
    // The answer must be queued before the save, because the question is asked in the middle of
    // it.
    Dialogos().PushAnswer(false);
    EXPECT_EQ(Salvar(e, nullptr, &foco), nullptr);
    EXPECT_EQ(foco, TCampoNota::Codigo);
    // Just the question is listed and not the earlier duplicate message, so Mensagens hands over
    // what arrived since its last call.
    EXPECT_EQ(Mensagens(),
              (std::vector<std::string>{
                  "Confirmação: Código da nota fora de ordem: \rExiste nota fiscal com data de emissão "
                  "superior a atual com código menor.\rDeseja continuar utilizando essa numeração?"}));
    // Answering no leaves just the invoice inserted at the start of the test.
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL"), 1);
    // With a yes the same record is stored under the code out of order: the order check warns,
    // while the duplicate check forbids.
    Dialogos().PushAnswer(true);
    EXPECT_EQ(Salvar(e)->CodigoAutomatico(), 60);

    TGravacaoNotaFiscal gravacao(FServico, Parametros());
    EXPECT_EQ(gravacao.KindNumeracao(), "N");
    // The table now holds 50 on the 20th and 60 on the 15th. The proposal is 61, so it follows the
    // greatest code before the day and not the code of the latest date, which would give 51.
    EXPECT_EQ(gravacao.CodigoProposto(EncodeDate(2024, 3, 21)), 61);
    // In kind N a missing code is not filled in by the save; it fails the check.
    e.Codigo.reset();
    EXPECT_FALSE(gravacao.ValidarCodigo(e));
}

TEST_F(GravacaoNota, RefusedInputStoresNothing) {
    // Each case spoils one part of a valid record. Estragar is a plain function pointer, so its
    // lambdas cannot capture anything.
    struct Case {
        const char* Nome;
        void (*Estragar)(RNotaEdicao&);
        std::string Mensagem;
        TCampoNota Foco;
    };
    // The due date is one day before the emission on the 15th. In the 01/01/2008 case both dates
    // move together, so the due date check passes and the emission check is the one that answers;
    // the limit itself is refused, as the date must be greater.
    const std::vector<Case> cases = {
        {"no items", [](RNotaEdicao& e) { e.Itens.clear(); },
         "Informação: A nota fiscal deve conter pelo menos um serviço!", TCampoNota::Itens},
        {"due before emission", [](RNotaEdicao& e) { e.DataVencimento = EncodeDate(2024, 3, 14); },
         "Informação: A data de vencimento de ser maior ou igual a data de emissão da nota fiscal!",
         TCampoNota::DataVencimento},
        {"01/01/2008", [](RNotaEdicao& e) { e.DataEmissao = e.DataVencimento = EncodeDate(2008, 1, 1); },
         "Informação: A data de emissão tem que ser maior que 01/01/2008!", TCampoNota::DataEmissao},
        {"no taker", [](RNotaEdicao& e) { e.Tomador.reset(); },
         "Informação: Preencha todos os campos obrigatórios!", TCampoNota::Nenhum},
        {"no provider", [](RNotaEdicao& e) { e.Prestador.reset(); },
         "Informação: Preencha todos os campos obrigatórios!", TCampoNota::Nenhum},
    };
    for (const Case& c : cases) {
        auto e = Edicao(EncodeDate(2024, 3, 15));
        c.Estragar(e);
        // The focus starts at a value no case expects, so a result of Nenhum proves that the save
        // set it and did not leave it alone.
        TCampoNota foco = TCampoNota::Codigo;
        EXPECT_EQ(Salvar(e, nullptr, &foco), nullptr) << c.Nome;
        EXPECT_EQ(foco, c.Foco) << c.Nome;
        EXPECT_EQ(Mensagens(), std::vector<std::string>{c.Mensagem}) << c.Nome;
    }
    // Counted once after all the cases, so a row left by any of them would show here.
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL"), 0);
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 0);
}

TEST_F(GravacaoNota, TheSaveStoresTotalsChargesAndItemsAndReplacesTheItemsAsAWhole) {
    auto e = Edicao(EncodeDate(2025, 6, 10), {"600.00", "400.00"});
    // The works fields are filled along with their visible tab, so the checks below can see how
    // they are stored.
    e.AbaObraVisivel = true;
    e.ObraTipo = 3;
    e.ObraCep = "80020-310";
    e.ObraLogradouro = "Rua A";
    auto nota = Salvar(e);
    ASSERT_TRUE(nota);
    const int id = nota->IdNotaFiscal();
    // Reads one column of the saved row by its id, so the checks compare what the database holds
    // and not the object in memory.
    const auto linha = [&](const char* ACampos) {
        return Valor(std::string("SELECT ") + ACampos + " FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?",
                     {TValue(id)});
    };
    EXPECT_EQ(linha("STATUS").AsString(), "L");
    // The total is 600.00 + 400.00. ISS is 5 % of it, 50.00, and INSS is 11 %, 110.00. IR has no
    // charge on this amount, so its id is null and not zero.
    EXPECT_EQ(linha("VALOR_TOTAL").AsDecimal(), D("1000.00"));
    EXPECT_EQ(linha("ALIQUOTA_BASE_CALCULO").AsDecimal(), D("100.00"));
    EXPECT_EQ(linha("ISS_VALOR").AsDecimal(), D("50.00"));
    EXPECT_EQ(linha("INSS_VALOR").AsDecimal(), D("110.00"));
    EXPECT_TRUE(linha("IR_ID").IsNull());
    // The postal code loses its hyphen on the way to the column, and a field left empty becomes
    // null, not an empty text.
    EXPECT_EQ(linha("OBRA_CEP").AsString(), "80020310");
    EXPECT_TRUE(linha("OBRA_COMPLEMENTO").IsNull());
    EXPECT_EQ(linha("INSS_COMPLEMENTO").AsString(), "N");
    EXPECT_NE(linha("DETALHE_CALCULO_ISS").AsString().find("VALOR DO IMPOSTO"), std::string::npos);
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 2);

    // Edited with one item of 0: the items are replaced, and the base percentage of a zero total is 0.
    TGravacaoNotaFiscal gravacao(FServico, Parametros());
    TCalculoImpostosNota motor(Parametros(), FDao);
    // Reads the stored invoice back into an edit record and loads its three charges, ISS, INSS and
    // the fee, into the engine.
    auto lida = gravacao.PreencherCampos(*nota, motor);
    EXPECT_EQ(lida.Itens.size(), 2u);
    EXPECT_EQ(lida.ObraTipo, 3);
    EXPECT_EQ(motor.Impostos().size(), 3u);
    lida.Itens = {{1, "UN", "Sem custo", D("1"), D("0"), D("0")}};
    // Calls the saver directly with the engine as loaded, without computing again. Passing the
    // existing invoice makes this an update, and the single item must take the place of the two
    // stored ones.
    ASSERT_TRUE(gravacao.Salvar(lida, motor, nota));
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 1);
    EXPECT_EQ(linha("ALIQUOTA_BASE_CALCULO").AsDecimal(), TDecimal());
    EXPECT_EQ(linha("VALOR_TOTAL").AsDecimal(), TDecimal());
}

TEST_F(GravacaoNota, AFailingItemFailsTheWholeSave) {
    auto e = Edicao(EncodeDate(2025, 6, 10));
    auto nota = Salvar(e);
    ASSERT_TRUE(nota);
    auto alterada = e;
    // Both this flag and the invoice passed to Salvar mark the save as a change of an existing
    // row.
    alterada.Inserindo = false;
    alterada.Historico = "Alterada";
    alterada.Itens.push_back({3, "UN", std::string(150, 'x'), D("1"), D("5"), D("5")}); // beyond its column
    // The third item fails in the database while the header and the first two items are
    // acceptable. The old item count and the old text below show that the whole change was rolled
    // back.
    EXPECT_ANY_THROW(Salvar(alterada, nota));
    EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 2);
    EXPECT_EQ(Valor("SELECT HISTORICO FROM TB_NOTA_FISCAL").AsString(), "Serviços de consultoria");
}

TEST_F(GravacaoNota, AnInvoiceIssuedOrCancelledElsewhereIsNotOverwritten) {
    auto e = Edicao(EncodeDate(2025, 6, 10));
    auto nota = Salvar(e);
    ASSERT_TRUE(nota);
    auto alterada = e;
    alterada.Inserindo = false;
    // The changed text is the marker: if it reaches the table, the guard has failed.
    alterada.Historico = "Alterada";
    for (const auto& [status, mensagem] :
         {std::pair{"E", "Essa nota fiscal já foi emitida por outro usuário!"},
          std::pair{"C", "Essa nota fiscal já foi cancelada por outro usuário!"}}) {
        // The status changes behind the object in memory, which still holds the one it was saved
        // with. The save must therefore look at the stored status and not at the object's. There
        // is one invoice in the table, so no id is needed.
        Exec("UPDATE TB_NOTA_FISCAL SET STATUS = ?", {TValue(status)});
        try {
            Salvar(alterada, nota);
            ADD_FAILURE() << status;
        } catch (const Vantrel::Core::EBusinessException& ex) {
            EXPECT_EQ(ex.Message(), mensagem);
        }
        EXPECT_EQ(Valor("SELECT HISTORICO FROM TB_NOTA_FISCAL").AsString(), "Serviços de consultoria");
    }
}

TEST_F(GravacaoNota, ANewOrDuplicatedInvoiceStartsFromTodayWithTheCopiedParts) {
    Numeracao("N");
    auto e = Edicao(EncodeDate(2024, 3, 15), {"250.00"});
    e.CodigoHabilitado = true;
    e.Codigo = 41;
    e.AbaObraVisivel = true;
    e.ObraTipo = 2;
    e.ObraCib = "12345678";
    const auto origem = Salvar(e);
    ASSERT_TRUE(origem);
    TGravacaoNotaFiscal gravacao(FServico, Parametros());
    // Today comes from the database server, so the comparison does not depend on the clock of the
    // machine running the test.
    const TDateTime hoje = Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();

    const auto nova = gravacao.Novo();
    EXPECT_TRUE(nova.Inserindo);
    EXPECT_EQ(nova.Serie, "A");
    // Just the date part is compared, as the emission date may carry a time.
    EXPECT_EQ(nova.DataEmissao->DatePart(), hoje);
    EXPECT_TRUE(nova.CodigoHabilitado);
    // Code 41 is the last one before today, so 42 is proposed.
    EXPECT_EQ(nova.Codigo, 42);
    EXPECT_TRUE(nova.Itens.empty());

    // The copy takes provider, taker, receipt type, text and items from the source. The dates
    // start from today, and the works data is left out: ObraTipo is 0 although the source has 2.
    const auto copia = gravacao.Novo(origem->IdNotaFiscal());
    EXPECT_EQ(copia.Prestador->IdContribuinte(), PrestadorF);
    EXPECT_EQ(copia.Tomador->IdTomador(), TomadorPublico);
    EXPECT_EQ(copia.TipoRecibo, "L");
    EXPECT_EQ(copia.Historico, "Serviços de consultoria");
    ASSERT_EQ(copia.Itens.size(), 1u);
    EXPECT_EQ(copia.Itens[0].ValorTotal, D("250.00"));
    EXPECT_EQ(copia.ObraTipo, 0);
    EXPECT_EQ(copia.DataVencimento->DatePart(), hoje);
    EXPECT_THROW(gravacao.Novo(424242), Vantrel::Core::EBusinessException);
}

namespace {

// Another station that stores an invoice with the very number a save is about to write, as the save's INSERT
// is about to run (after the save read the day's greatest code): for the first ATimes inserts.
class TOutraEstacao {
public:
    // The subscription captures this, so the object has to stay at its address for as long as it
    // listens. The members are set before subscribing, since an event needs both of them.
    TOutraEstacao(std::function<void(int)> AGravar, int AVezes)
        : FGravar(std::move(AGravar)), FVezes(AVezes) {
        FToken = Platform::Orm::TMappingExplorer::Default()->Events().SubscribeSqlExecuting(
            [this](const Platform::Orm::RSqlExecutingArgs& a) { Interceptar(a); });
    }
    // The explorer is shared and outlives this object, so without unsubscribing a later insert
    // would call into a destroyed one.
    ~TOutraEstacao() { Platform::Orm::TMappingExplorer::Default()->Events().UnsubscribeSqlExecuting(FToken); }
    // Counts the tries of the save, whether or not their number was taken.
    int Insercoes = 0;
    // The numbers taken so far; its size is also the count compared with FVezes.
    std::vector<int> Tomados;

private:
    void Interceptar(const Platform::Orm::RSqlExecutingArgs& AArgs) {
        // Matches the header's INSERT by its beginning, with a space or a parenthesis after the
        // name. A shorter prefix would also match the inserts into TB_NOTA_FISCAL_ITEM.
        if (AArgs.Sql.rfind("INSERT INTO TB_NOTA_FISCAL ", 0) != 0 &&
            AArgs.Sql.rfind("INSERT INTO TB_NOTA_FISCAL(", 0) != 0)
            return;
        ++Insercoes;
        // With a limit of 0 the object takes no number and just counts.
        if (static_cast<int>(Tomados.size()) >= FVezes)
            return;
        // The mapper names its parameters by position: the number is the value of the column's place.
        const std::string colunas =
            AArgs.Sql.substr(AArgs.Sql.find('(') + 1, AArgs.Sql.find(')') - AArgs.Sql.find('(') - 1);
        // Walks the column list and counts commas. For "(ID, CODIGO_AUTOMATICO, SERIE)" the second
        // name matches with posicao 1, so the number is the second parameter. Leading blanks are
        // cut before comparing, and a list without the column ends the search without taking
        // anything.
        std::size_t posicao = 0, inicio = 0;
        for (;;) {
            const std::size_t fim = colunas.find(',', inicio);
            std::string coluna =
                colunas.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
            coluna.erase(0, coluna.find_first_not_of(' '));
            if (Platform::Rtl::AsciiUpperCase(coluna) == "CODIGO_AUTOMATICO")
                break;
            if (fim == std::string::npos)
                return;
            inicio = fim + 1;
            ++posicao;
        }
        Tomados.push_back(AArgs.Params.at(posicao).Value.AsInteger());
        // Runs before the save's own INSERT, which then meets the number already stored.
        FGravar(Tomados.back());
    }
    std::function<void(int)> FGravar;
    int FVezes;
    int FToken = 0;
};

} // namespace

TEST_F(GravacaoNota, ANumberTakenByAnotherStationMeanwhileIsTakenAgainInANewTransaction) {
    const TDateTime dia = EncodeDate(2024, 3, 15);
    // The other station's rows get explicit ids from 90001 on. The counter lives outside the
    // cases, so no id is used twice.
    int proximoId = 90000;
    const auto gravarOutra = [&](int ACodigo) {
        RNovaNota outra;
        outra.Id = ++proximoId;
        outra.Codigo = ACodigo;
        outra.Data = "2024-03-15";
        NovaNota(outra);
    };
    struct Case {
        const char* Kind;
        int Roubos;
        int Esperado;
    };
    // In kind A one number, 5918001, is taken, so the save ends with 002. In kind D 001 and 002
    // are taken, so it ends with 003.
    for (const Case& c : std::vector<Case>{{"A", 1, 5918002}, {"D", 2, 240315003}}) {
        // Items refer to their invoices, so they are deleted first. Each case needs empty tables
        // for its numbers to start at 001.
        Exec("DELETE FROM TB_NOTA_FISCAL_ITEM");
        Exec("DELETE FROM TB_NOTA_FISCAL");
        Numeracao(c.Kind);
        // Declared inside the loop so that its subscription ends with the case and the next one
        // starts with its own counters.
        TOutraEstacao outra(gravarOutra, c.Roubos);
        const auto nota = Salvar(Edicao(dia));
        ASSERT_TRUE(nota) << c.Kind;
        EXPECT_EQ(nota->CodigoAutomatico(), c.Esperado) << c.Kind;
        // One insert for each number lost and one that succeeds. The other station's own inserts
        // are not counted.
        EXPECT_EQ(outra.Insercoes, c.Roubos + 1) << c.Kind;
        // Each try wrote nothing of its own: one invoice of ours with its two items, and the other station's
        // rows.
        EXPECT_EQ(Qtd("TB_NOTA_FISCAL"), c.Roubos + 1) << c.Kind;
        EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 2) << c.Kind;
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = ?",
                        {TValue(nota->IdNotaFiscal())})
                      .AsInt64(),
                  2)
            << c.Kind;
    }
}

TEST_F(GravacaoNota, TheNumberRetryIsBoundedAndOtherErrorsFailAtOnce) {
    const TDateTime dia = EncodeDate(2024, 3, 15);
    int proximoId = 90000;
    const auto gravarOutra = [&](int ACodigo) {
        RNovaNota outra;
        outra.Id = ++proximoId;
        outra.Codigo = ACodigo;
        outra.Data = "2024-03-15";
        NovaNota(outra);
    };
    Numeracao("A");
    {
        // A station that always wins: the save gives up after its tries with the key's own error.
        TOutraEstacao outra(gravarOutra, 1000);
        try {
            Salvar(Edicao(dia));
            ADD_FAILURE() << "the save must give up";
        } catch (const Platform::Db::EDatabaseError& e) {
            // The error that leaves the save must still be recognisable as a number clash after
            // the last try.
            EXPECT_TRUE(ChoqueDeCodigo(e)) << e.Message();
        }
        EXPECT_EQ(outra.Insercoes, TGravacaoNotaFiscal::TentativasNumeracao);
        // Each try lost its number to one row of the other station. Those rows stay, and the save
        // adds none of its own.
        EXPECT_EQ(Qtd("TB_NOTA_FISCAL"), TGravacaoNotaFiscal::TentativasNumeracao);
        EXPECT_EQ(Qtd("TB_NOTA_FISCAL_ITEM"), 0);
    }
    {
        // A failing item is no number clash: one try, nothing stored.
        TOutraEstacao contador(gravarOutra, 0);
        auto e = Edicao(dia);
        e.Itens.push_back({3, "UN", std::string(150, 'x'), D("1"), D("5"), D("5")});
        EXPECT_ANY_THROW(Salvar(e));
        // The header's INSERT ran once before the item failed, so the error came after numbering
        // and still did not start a new try.
        EXPECT_EQ(contador.Insercoes, 1);
        // The count is unchanged from the block above, so the header written before the failing
        // item was rolled back.
        EXPECT_EQ(Qtd("TB_NOTA_FISCAL"), TGravacaoNotaFiscal::TentativasNumeracao);
    }
    {
        // Kind "N" keeps the typed code: a clash there is the user's to resolve, not retried.
        Numeracao("N");
        TOutraEstacao outra(gravarOutra, 1);
        auto e = Edicao(dia);
        e.CodigoHabilitado = true;
        // The code is free when the save checks it and is taken just before the INSERT, so the key
        // is the one to refuse it.
        e.Codigo = 777;
        EXPECT_THROW(Salvar(e), Platform::Db::EDatabaseError);
        EXPECT_EQ(outra.Insercoes, 1);
        // The one row with 777 is the other station's.
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL WHERE CODIGO_AUTOMATICO = 777").AsInt64(), 1);
    }
}
