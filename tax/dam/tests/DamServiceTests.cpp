// The DAM data service on a database of the current schema: counters, cancellation and its undo, the due-date
// change into a new slip, the IPTU batch operations, list counters, the revenue export and printing.
#include <gtest/gtest.h>
#include <mutex>
#include "Zuv.Dam.Testing.h"
#include "DataService.DocumentPrinter.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Dam.Receitas.h"

using namespace Zuv::Dam;
using namespace Zuv::Dam::Testing;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Zuv::Migrations::Testing::Count;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;

namespace {

using TDamServico = TDamDatabase;

// Three slips share document 77 and type 1, and a fourth differs only in its type, so a query that
// forgot the type would count 4.
TEST_F(TDamServico, CountersOfADocumentAndTheIssueCount) {
    auto pago = NovoDam({.Tipo = 1, .Documento = 77, .Status = "P"});
    auto cancelado = NovoDam({.Tipo = 1, .Documento = 77, .Status = "C"});
    auto lancado = NovoDam({.Tipo = 1, .Documento = 77});
    NovoDam({.Tipo = 2, .Documento = 77});
    // The issue counter is emptied and saved first, so that the service meets a null in the table
    // when it adds one.
    lancado->SetQtdImpressao(nullptr);
    Gravar();

    auto servico = Servico();
    EXPECT_EQ(servico->QtdDAM(77, 1), 3);
    EXPECT_TRUE(servico->ExisteDAM(77, 1));
    EXPECT_FALSE(servico->ExisteDAM(78, 1));
    EXPECT_TRUE(servico->DAMPago(77, 1));
    EXPECT_FALSE(servico->DAMPago(77, 2));

    // The call by document raises the open and the paid slip but leaves the cancelled one at 0.
    // The call by id adds to one slip, and an unknown id is an error.
    servico->IncrementarQtdEmissoes(77, 1);
    EXPECT_EQ(Ler(pago->IdDam())->QtdImpressao().Value(), 1);
    EXPECT_EQ(Ler(cancelado->IdDam())->QtdImpressao().Value(), 0);
    EXPECT_EQ(Ler(lancado->IdDam())->QtdImpressao().Value(), 1); // empty counts as 0
    servico->IncrementarQtdEmissoes(lancado->IdDam());
    EXPECT_EQ(Ler(lancado->IdDam())->QtdImpressao().Value(), 2);
    EXPECT_THROW(servico->IncrementarQtdEmissoes(999999), Platform::Rtl::EArgumentException);

    EXPECT_TRUE(servico->PossuiReceita(Ler(lancado->IdDam())));
    auto semReceita = Ler(lancado->IdDam());
    // No save follows, so the answer comes from the object handed over and not from the stored
    // row.
    semReceita->SetRec1Id(nullptr);
    EXPECT_FALSE(servico->PossuiReceita(semReceita));
}

TEST_F(TDamServico, CancellingOneSlipAndItsUndo) {
    auto dam = NovoDam({.Pix = "N"});
    auto servico = Servico();
    servico->CancelarDAM(dam->IdDam(), "ERRO DE DIGITAÇÃO");
    auto lido = Ler(dam->IdDam());
    EXPECT_EQ(lido->Status().Value(), "C");
    EXPECT_EQ(lido->CancelamentoMotivo().Value(), "ERRO DE DIGITAÇÃO");
    // Today is asked of the database, not of the test's own clock, so a different time zone on the
    // server cannot break the comparison. DatePart drops any time of day before the two are
    // compared.
    const TDateTime hoje = Scalar(*Db.Connection(), "SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    EXPECT_EQ(lido->CancelamentoData().Value().DatePart(), hoje);

    // Cancelling again changes nothing, not even the reason.
    Servico()->CancelarDAM(dam->IdDam(), "OUTRO MOTIVO");
    EXPECT_EQ(Ler(dam->IdDam())->CancelamentoMotivo().Value(), "ERRO DE DIGITAÇÃO");
    // An unknown id passes quietly here, unlike the issue counter, which raises an error for it.
    Servico()->CancelarDAM(999999, "NADA");

    Servico()->DesfazerCancelamentoDAM(dam->IdDam(), "DESFEITO");
    lido = Ler(dam->IdDam());
    // The undo puts the slip back to L and writes its own reason over the old one; the reason is
    // not cleared.
    EXPECT_EQ(lido->Status().Value(), "L");
    EXPECT_EQ(lido->CancelamentoMotivo().Value(), "DESFEITO");
    // An undo of a slip that is not cancelled does nothing.
    Servico()->DesfazerCancelamentoDAM(dam->IdDam(), "DE NOVO");
    EXPECT_EQ(Ler(dam->IdDam())->CancelamentoMotivo().Value(), "DESFEITO");
}

TEST_F(TDamServico, DocumentWideCancelAndUndoLeavePaidSlips) {
    auto pago = NovoDam({.Tipo = 2, .Documento = 5, .Pix = "N"});
    // The status stays L and only the paid amount is set. The slip is spared all the same, so the
    // cancellation by document looks at the amount paid and not just at the status.
    pago->SetValorPago(D("10.00"));
    Gravar();
    auto zero = NovoDam({.Tipo = 2, .Documento = 5, .Pix = "N"});
    // A paid amount of zero counts as unpaid, just like an empty one: this slip has to be
    // cancelled together with the open one.
    zero->SetValorPago(D("0.00"));
    Gravar();
    auto aberto = NovoDam({.Tipo = 2, .Documento = 5, .Pix = "N"});
    auto outro = NovoDam({.Tipo = 2, .Documento = 6, .Pix = "N"});

    Servico()->CancelarDAM(5, 2, "ALVARÁ CANCELADO");
    EXPECT_EQ(Ler(pago->IdDam())->Status().Value(), "L");
    EXPECT_EQ(Ler(zero->IdDam())->Status().Value(), "C");
    EXPECT_EQ(Ler(aberto->IdDam())->Status().Value(), "C");
    EXPECT_EQ(Ler(outro->IdDam())->Status().Value(), "L");

    Servico()->DesfazerCancelamentoDAM(5, 2, "ALVARÁ REATIVADO");
    EXPECT_EQ(Ler(zero->IdDam())->Status().Value(), "L");
    EXPECT_EQ(Ler(aberto->IdDam())->CancelamentoMotivo().Value(), "ALVARÁ REATIVADO");
    // The undo by document reaches only slips that were cancelled. The paid slip kept its status
    // L, so its reason must still be null.
    EXPECT_TRUE(Ler(pago->IdDam())->CancelamentoMotivo().IsNull());
}

TEST_F(TDamServico, DueDateChangeTable) {
    struct Case {
        const char* nome;
        int tipo;
        int parcelaNum;
        bool imovel;
        const char* parcela;
        const char* base;
        const char* juros;
        const char* multa;
        const char* aplicada;
        bool porcentagem;
        const char* total;
        const char* valorParcela;
        const char* multaAplicada; // nullptr: empty
    };
    // The total is the starting value plus interest and fine, and a percentage is then taken on
    // that sum: 105.00 at 10 % adds 10.50 and gives 115.50. With porcentagem false the 10 is not
    // charged. For 33.33 at 3 %, 34.3299 is cut to 34.32, while the fine of 0.9999 is stored as
    // 1.00. Only type 3 with installment 0 starts from the base, 120.00 instead of 108.00.
    const std::vector<Case> casos{
        {"installment, plain charges", 5, 1, false, "100.00", "100.00", "2.00", "3.00", "10", false, "105.00",
         "100.00", nullptr},
        {"applied fine on the charged value", 5, 1, false, "100.00", "100.00", "2.00", "3.00", "10", true,
         "115.50", "100.00", "10.50"},
        {"no charges: the installment truncated", 5, 1, false, "100.00", "100.00", "0", "0", "0", false,
         "100.00", "100.00", nullptr},
        {"fraction of a cent truncated", 5, 1, false, "33.33", "33.33", "0", "0", "3", true, "34.32", "33.33",
         "1.00"},
        {"single IPTU quota starts before its discount", 3, 0, true, "108.00", "120.00", "1.00", "0", "0",
         false, "121.00", "120.00", nullptr},
        {"ITBI keeps its installment", 4, 0, true, "108.00", "120.00", "1.00", "0", "0", false, "109.00",
         "108.00", nullptr},
        {"IPTU installment keeps its value", 3, 2, true, "40.00", "120.00", "0", "0", "0", false, "40.00",
         "40.00", nullptr},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        auto dam = NovoDam({.Tipo = c.tipo, .Documento = 9, .Valor = D(c.parcela), .Pix = "N"});
        dam->SetParcelaNum(c.parcelaNum);
        dam->SetBaseCalculoValor(D(c.base));
        // The property code is set only for the IPTU and ITBI rows; the others leave it as NovoDam
        // made it.
        if (c.imovel)
            dam->SetCodigoImovel(321);
        Gravar();
        // The id is passed by reference: it goes in as the old slip and comes back as the new one.
        // A copy is used so that dam still leads to the old slip afterwards.
        int id = dam->IdDam();
        Servico()->AlterarVencimentoGerandoNovoDAM(id, EncodeDate(2024, 5, 31), D(c.juros), D(c.multa),
                                                   D(c.aplicada), c.porcentagem);
        // Stops the test if no new slip was made, because the checks below would otherwise read
        // the old one as if it were new.
        ASSERT_NE(id, dam->IdDam());
        auto novo = Ler(id);
        EXPECT_EQ(novo->ValorTotal().Value(), D(c.total));
        EXPECT_EQ(novo->ValorParcela().Value(), D(c.valorParcela));
        if (c.multaAplicada)
            EXPECT_EQ(novo->MultaAplicada().Value(), D(c.multaAplicada));
        else
            EXPECT_TRUE(novo->MultaAplicada().IsNull());
        EXPECT_EQ(novo->DataVencimento().Value(), EncodeDate(2024, 5, 31));
        // The new slip remembers the due date of the slip it replaces, next to its own.
        EXPECT_EQ(novo->DataVencimentoOriginal().Value(), EncodeDate(2024, 3, 10));
        EXPECT_EQ(novo->Status().Value(), "L");
        EXPECT_EQ(novo->Juros().Value(), D(c.juros));
        // The new barcode carries the new value and due date.
        EXPECT_EQ(novo->CodigoBarras().Value().substr(19, 8), "20240531");
        auto antigo = Ler(dam->IdDam());
        EXPECT_EQ(antigo->Status().Value(), "C");
        // The old slip is cancelled with a reason that names the new id, which leaves a trail from
        // one to the other.
        EXPECT_EQ(antigo->CancelamentoMotivo().Value(),
                  "DAM cancelado para alteração de vencimento. Novo DAM gerado com código " +
                      std::to_string(id));
    }
    ASSERT_FALSE(Dialogos->Shown().empty());
    EXPECT_EQ(Dialogos->Shown().back().Message, "Data de vencimento alterada com sucesso!");
}

TEST_F(TDamServico, DueDateChangeRefusals) {
    auto dam = NovoDam({.Pix = "N"});
    // Counted after the first slip exists, so any difference later on comes from slips made after
    // this line.
    const auto antes = Count(*Db.Connection(), "TB_DAM");
    int id = dam->IdDam();
    try {
        // Interest of -200.00 pushes the total of a default slip below zero. The refusal has to
        // leave everything as it was: the id, the number of rows and the status of the old slip.
        Servico()->AlterarVencimentoGerandoNovoDAM(id, EncodeDate(2024, 5, 31), D("-200.00"), D("0"), D("0"),
                                                   false);
        FAIL() << "a negative total was accepted";
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_STREQ(e.what(), "Valor do novo DAM negativo!");
    }
    EXPECT_EQ(id, dam->IdDam());
    EXPECT_EQ(Count(*Db.Connection(), "TB_DAM"), antes);
    EXPECT_EQ(Ler(dam->IdDam())->Status().Value(), "L");

    // Paid and cancelled slips cannot be given a new due date, and the failed attempt must not
    // change their status.
    for (const char* status : {"P", "C"}) {
        auto outro = NovoDam({.Status = status, .Pix = "N"});
        int idOutro = outro->IdDam();
        EXPECT_THROW(Servico()->AlterarVencimentoGerandoNovoDAM(idOutro, EncodeDate(2024, 5, 31), D("1"),
                                                                D("0"), D("0"), false),
                     Vantrel::Core::EBusinessException)
            << status;
        EXPECT_EQ(Ler(idOutro)->Status().Value(), status);
    }
    // An id without a slip returns without any effect.
    int nenhum = 999999;
    Servico()->AlterarVencimentoGerandoNovoDAM(nenhum, EncodeDate(2024, 5, 31), D("1"), D("0"), D("0"),
                                               false);
    EXPECT_EQ(nenhum, 999999);
    // The two extra rows are the slips that the loop above created itself. Neither the refused
    // calls nor the unknown id added any.
    EXPECT_EQ(Count(*Db.Connection(), "TB_DAM"), antes + 2);
}

// The IPTU batch statements, on assessment rows of their own (their property and batch rows are not needed
// here).
TEST_F(TDamServico, IptuBatchCancelAndPaidCount) {
    // With these foreign keys in place, an assessment row could not be inserted without its parent
    // rows, so they are dropped first.
    for (const char* fk : {"TB_IPTU_LAN_FK0", "TB_IPTU_LAN_FK1", "TB_IPTU_LAN_FK3", "TB_IPTU_LAN_FK4",
                           "TB_IPTU_LAN_FK5", "TB_IPTU_LAN_FK6", "TB_IPTU_LAN_FK7", "TB_IPTU_LAN_FK8"})
        Exec(*Db.Connection(), std::string("ALTER TABLE TB_IPTU_LANCAMENTOS DROP CONSTRAINT ") + fk);
    // Inserts an assessment with a chosen id and batch. A slip belongs to it when its type is 3
    // and its document number equals that id.
    auto lancamento = [&](int id, int lote) {
        Exec(*Db.Connection(),
             "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, STATUS, STATUS_DATAHORA, STATUS_USUARIO, "
             "ID_LOTE, "
             "ID_IMOVEL) VALUES (:ID, 'E', CURRENT_TIMESTAMP, 'TESTE', :LOTE, 1)",
             {TValue(id), TValue(lote)});
    };
    lancamento(501, 50);
    lancamento(502, 50);
    lancamento(601, 60);
    auto lancado = NovoDam({.Tipo = 3, .Documento = 501, .Pix = "N"});
    auto pago = NovoDam({.Tipo = 3, .Documento = 502, .Status = "P", .Pix = "N"});
    // The paid slip gets both the status P and an amount, as a payment would leave it, so it has
    // to be counted as paid and also survive the cancellation of its batch.
    pago->SetValorPago(D("100.00"));
    Gravar();
    auto outroLote = NovoDam({.Tipo = 3, .Documento = 601, .Pix = "N"});
    // Carries the same document number 501 but another type. It guards the type condition:
    // matching on the number alone would cancel a slip that has nothing to do with the IPTU.
    auto outroTipo = NovoDam({.Tipo = 5, .Documento = 501, .Pix = "N"});

    auto servico = Servico();
    EXPECT_EQ(servico->QtdDAMsPagosIPTULote(50), 1);
    EXPECT_EQ(servico->QtdDAMsPagosIPTULote(60), 0);
    // Of the four slips, only the open one of batch 50 may change. The paid one, the one of batch
    // 60 and the one of type 5 keep their status.
    servico->CancelarDAMsIPTU(50, "LOTE CANCELADO");
    EXPECT_EQ(Ler(lancado->IdDam())->Status().Value(), "C");
    EXPECT_EQ(Ler(lancado->IdDam())->CancelamentoMotivo().Value(), "LOTE CANCELADO");
    EXPECT_EQ(Ler(pago->IdDam())->Status().Value(), "P");
    EXPECT_EQ(Ler(outroLote->IdDam())->Status().Value(), "L");
    EXPECT_EQ(Ler(outroTipo->IdDam())->Status().Value(), "L");
}

TEST_F(TDamServico, ListCountersCountTheRowsOfTheListInEachStatus) {
    NovoDam({.Documento = 31});
    NovoDam({.Documento = 31});
    NovoDam({.Documento = 31, .Status = "P"});
    NovoDam({.Documento = 31, .Status = "C"});
    NovoDam({.Documento = 32, .Status = "P"});
    auto servico = Servico();
    // The counters take the SQL text of a list and count within its rows, so the list must return
    // the status column. The slip of document 32 is paid as well, but it lies outside the list and
    // must not be counted.
    const std::string lista = "select d.id_dam, d.status from tb_dam d where d.id_documento = 31";
    EXPECT_EQ(servico->getQtdDAMsLancados(lista), 2);
    EXPECT_EQ(servico->getQtdDAMsPagos(lista), 1);
    EXPECT_EQ(servico->getQtdDAMsCancelados(lista), 1);
    EXPECT_EQ(servico->getQtdDAMsEmitidos(lista), 0);
    // A list without rows gives 0 and no error, and status is the only column this count needs.
    EXPECT_EQ(servico->getQtdDAMsPagos("select d.status from tb_dam d where d.id_documento = -1"), 0);
}

TEST_F(TDamServico, RevenueExportLinesAndFile) {
    auto segunda = NovaReceita("11130500", "TAXA DE LICENÇA", ConvenioPix);
    auto dam = NovoDam({.Documento = 44});
    dam->SetDataLancamento(EncodeDate(2024, 2, 29)); // the last day of the period counts
    // The third revenue place is filled and the second left alone. Places without a revenue give
    // no line, so this slip gives two lines, one for the first place and one for the third.
    dam->SetRec3Id(segunda->IdReceita());
    dam->SetRec3TipoValor(std::string("I"));
    dam->SetRec3BaseCalculo(D("1000.00"));
    dam->SetRec3Referencia(D("2.00"));
    dam->SetRec3Valor(D("20.00"));
    dam->SetDataPagamento(EncodeDate(2024, 3, 1));
    Gravar();
    auto cancelado = NovoDam({.Status = "C"});
    auto fora = NovoDam({});
    // One day after the period ends, this slip must stay out, while the one launched on 29
    // February is in.
    fora->SetDataLancamento(EncodeDate(2024, 3, 1));
    Gravar();
    // Created last but launched first. It has to lead the file, which shows that the lines follow
    // the launch date and not the order of the ids.
    auto primeiro = NovoDam({.Documento = 45});
    primeiro->SetDataLancamento(EncodeDate(2024, 2, 1));
    Gravar();

    const std::string conteudo =
        Servico()->ConteudoReceitasTributarias(EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29));
    const auto linhas = Platform::Rtl::SplitString(conteudo, "\r\n");
    // The indexes below depend on this count, so a mismatch ends the test and prints the whole
    // content.
    ASSERT_EQ(linhas.size(), 5u)
        << conteudo; // header, 1 + 2 lines, and the empty text after the last line end
    EXPECT_EQ(linhas[0], "12345678000199;2024;02;01");
    const std::string cliente =
        "11222333000181;EMPRESA DETESTE LTDA;;01001000;DAS FLORES;100;;CENTRO;;;4455;";
    // An unpaid slip leaves the payment date and the paid value empty. On a paid slip, every line
    // repeats its own value as the paid one: 100.00 for the first revenue and 20.00 for the other.
    EXPECT_EQ(linhas[1], "11120200;ZUV12D;" + std::to_string(primeiro->IdDam()) +
                             ";01/02/2024;45;0.00;01/02/2024;100.00;;;;;;" + cliente);
    EXPECT_EQ(linhas[2], "11120200;ZUV12D;" + std::to_string(dam->IdDam()) +
                             ";29/02/2024;44;0.00;29/02/2024;100.00;01/03/2024;100.00;;;;" + cliente);
    EXPECT_EQ(linhas[3], "11130500;ZUV12D;" + std::to_string(dam->IdDam()) +
                             ";29/02/2024;44;1000.00;29/02/2024;20.00;01/03/2024;20.00;;;;" + cliente);
    EXPECT_EQ(Platform::Rtl::SplitString(linhas[1], ";").size(), 25u);
    // The separators on both sides of the id keep a short id from matching inside a longer number.
    EXPECT_EQ(conteudo.find(";ZUV12D;" + std::to_string(cancelado->IdDam()) + ";"), std::string::npos);
    EXPECT_EQ(conteudo.find(";ZUV12D;" + std::to_string(fora->IdDam()) + ";"), std::string::npos);

    // The file: the save dialog's path, Windows-1252 bytes; a cancelled dialog writes nothing.
    const std::string pasta = ::testing::TempDir();
    std::string proposto;
    TDamHost host;
    // Stands in for the save dialog: it records the proposed name and answers with a path in the
    // temporary folder.
    host.EscolherArquivoSalvar = [&](const std::string&, const std::string& filtro, const std::string&,
                                     const std::string& nome) -> std::optional<std::string> {
        EXPECT_EQ(filtro, "Texto (*.csv)|*.csv");
        proposto = nome;
        return pasta + "/" + nome;
    };
    SetDamHost(host);
    // A revenue that no slip carries. The file must still equal the content taken before it
    // existed, so it adds no line.
    NovaReceita("11140000", "TAXA DE EXPEDIÇÃO", nullptr);
    Servico()->ExportarReceitasTributarias(EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(proposto, "REC-12345678000199-2024-02.csv");
    const std::string bytes = Platform::Rtl::ReadFileBytes(pasta + "/" + proposto);
    EXPECT_EQ(bytes, Platform::Rtl::Utf8ToWin1252(conteudo));
    EXPECT_EQ(Dialogos->Shown().back().Message, "Exportação concluída!");
    // Removed here so that the last check means something: the same name would be proposed again,
    // and a file left over from this run would look like one written after a cancelled dialog.
    std::remove((pasta + "/" + proposto).c_str());
    host.EscolherArquivoSalvar = [](const std::string&, const std::string&, const std::string&,
                                    const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    };
    SetDamHost(host);
    Servico()->ExportarReceitasTributarias(EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29));
    EXPECT_FALSE(Platform::Rtl::FileExists(pasta + "/" + proposto));
}

TEST_F(TDamServico, PrintingNeedsItsPermissionAndCountsTheIssue) {
    auto impressora = Impressora();
    // Empties the printer's list so that the counts below belong to this test alone.
    impressora->Dams.clear();
    auto dam = NovoDam({.Pix = "N"});
    InstalarHost({});
    // Without the permission the call fails before anything reaches the printer, and the issue
    // counter stays at 0. Counting before the check would record an issue that did not happen.
    EXPECT_THROW(Servico()->ImprimirDAM(dam->IdDam(), true), Platform::Rtl::Exception);
    EXPECT_TRUE(impressora->Dams.empty());
    EXPECT_EQ(Ler(dam->IdDam())->QtdImpressao().Value(), 0);
    // A host with nothing set in it raises a different error from a missing permission.
    SetDamHost({});
    EXPECT_THROW(Servico()->ImprimirDAM(dam->IdDam(), true), Platform::Rtl::EInvalidOperation);

    InstalarHost({"LAN_DAM_EMI"});
    Servico()->ImprimirDAM(dam->IdDam(), true);
    ASSERT_EQ(impressora->Dams.size(), 1u);
    EXPECT_EQ(impressora->Dams[0].Id, dam->IdDam());
    EXPECT_TRUE(impressora->Dams[0].Vias);
    EXPECT_EQ(impressora->Dams[0].Saida, TDocumentOutput::TKind::Preview);
    EXPECT_EQ(Ler(dam->IdDam())->QtdImpressao().Value(), 1);
}

TEST_F(TDamServico, IptuSlipsListNeedsTheMunicipalityCnpj) {
    std::vector<std::pair<std::string, int>> abertas;
    TDamHost host;
    host.MostrarDAMsIPTU = [&](const std::string& tipo, int id) { abertas.emplace_back(tipo, id); };
    SetDamHost(host);
    Servico()->MostrarDAMsIPTU("ID_LOTE", 12);
    // Called without arguments, the list opens with an empty field name and id 0, that is, without
    // a filter.
    Servico()->MostrarDAMsIPTU();
    ASSERT_EQ(abertas.size(), 2u);
    EXPECT_EQ(abertas[0], (std::pair<std::string, int>{"ID_LOTE", 12}));
    EXPECT_EQ(abertas[1], (std::pair<std::string, int>{"", 0}));

    // With an empty CNPJ the list must not open. The number of recorded calls stays at two and the
    // user gets a message instead of an exception.
    Exec(*Db.Connection(), "UPDATE TB_PARAMETROS SET CNPJ = ''");
    Servico()->MostrarDAMsIPTU("ID_IMOVEL", 3);
    EXPECT_EQ(abertas.size(), 2u);
    EXPECT_EQ(Dialogos->Shown().back().Message, "É necessário configurar os parâmetros da empresa!");
}

} // namespace

namespace {

TEST_F(TDamServico, SelicOfTheMonthsBetweenDueAndPayment) {
    // Clears the year first, so that the rates inserted below are the only ones of 2024 and April
    // and May are really absent.
    Exec(*Db.Connection(), "DELETE FROM TC_SELIC WHERE ANO = 2024");
    for (auto [mes, valor] :
         std::vector<std::pair<int, const char*>>{{1, "0.97"}, {2, "0.80"}, {3, "0.83"}, {6, "0.79"}})
        Exec(*Db.Connection(),
             "INSERT INTO TC_SELIC (ID, ANO, MES, VALOR) VALUES (GEN_ID(TC_SELIC_PK, 1), 2024, :M, :V)",
             {TValue(mes), TValue(D(valor))});
    auto conexao = Db.Connect();
    struct Case {
        TDateTime vencimento, pagamento;
        const char* acumulada;
        int falta;
    };
    // Adds the rates of the months strictly between due date and payment, plus 1.00 for the month
    // of payment. From 15 January to 10 April that is 0.80 + 0.83 + 1.00 = 2.63. Up to July, April
    // and May have no rate: they add nothing to the 3.42 and are reported as 2 missing months. The
    // 1.00 also applies to payment on the due date.
    for (const Case& c : std::vector<Case>{{EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 10), "2.63", 0},
                                           {EncodeDate(2024, 1, 15), EncodeDate(2024, 2, 5), "1.00", 0},
                                           {EncodeDate(2024, 1, 31), EncodeDate(2024, 1, 31), "1.00", 0},
                                           {EncodeDate(2024, 1, 15), EncodeDate(2024, 7, 1), "3.42", 2},
                                           {EncodeDate(2023, 12, 1), EncodeDate(2024, 3, 1), "2.77", 0}}) {
        SCOPED_TRACE(Platform::Rtl::DateToStr(c.pagamento));
        EXPECT_EQ(TFuncoesSelic::selic_acumulada(c.vencimento, c.pagamento, conexao), D(c.acumulada));
        EXPECT_EQ(TFuncoesSelic::selic_falta_mes(c.vencimento, c.pagamento, conexao), c.falta);
    }
}

// A revenue line's value is in cents as its two-decimal column would store it: Firebird rounds half away from
// zero, so 5 % of 246.90 (12.345) is 12.35 on the slip and in the table alike.
TEST_F(TDamServico, ALineIsValuedInCentsAsItsColumnStoresIt) {
    TReceita receita;
    receita.SetPossuiTeto("N");
    struct Case {
        const char* Tipo;
        const char* Referencia;
        const char* Base;
        const char* Ufm;
        const char* Exato; // the value before rounding
    };
    for (const Case& c : std::vector<Case>{{"I", "5", "246.90", "0", "12.345"},
                                           {"I", "5", "2.50", "0", "0.125"},
                                           {"I", "1.5", "1.00", "0", "0.015"},
                                           {"U", "0.01", "0", "4.50", "0.045"},
                                           {"V", "2.675", "0", "0", "2.675"}}) {
        const auto linha = ValorarLinha(c.Tipo, D(c.Referencia), D(c.Base), receita, D(c.Ufm));
        ASSERT_TRUE(linha) << c.Exato;
        // The exact value goes into the statement as a literal, so Firebird itself does the
        // rounding and gives the expected result.
        const TValue coluna = Scalar(*Db.Connection(), std::string("SELECT CAST(") + c.Exato +
                                                           " AS NUMERIC(15,2)) FROM RDB$DATABASE");
        EXPECT_EQ(linha->Valor, coluna.AsDecimal()) << c.Exato;
        if (std::string(c.Tipo) == "I") {
            // An indexed line can also be valued by this second function. Both have to round
            // alike, or a recalculated slip would differ by a cent from the one first issued.
            EXPECT_EQ(RecalcularIndice(D(c.Referencia), D(c.Base)).Valor, coluna.AsDecimal()) << c.Exato;
        }
    }

    // The line stored and read back keeps its cents.
    auto dam = NovoDam();
    const auto linha = ValorarLinha("I", D("5"), D("246.90"), receita, D("0"));
    dam->SetRec1Valor(linha->Valor);
    Gravar();
    // Reads the column by plain SQL instead of through the entity, so the value compared is the
    // one really stored.
    EXPECT_EQ(
        Scalar(*Db.Connection(), "SELECT REC1_VALOR FROM TB_DAM WHERE ID_DAM = :ID", {TValue(dam->IdDam())})
            .AsDecimal(),
        D("12.35"));
}

} // namespace
