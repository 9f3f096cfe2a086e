// The three document services on a migrated database: the slip each writes, the issue's counters, status and
// printed document, the cancellation's refusals and its effects, the counters of a list, permissions, unknown
// documents and the print-options request.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <thread>
#include "Platform.Db.Connection.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Documents.Impressao.h"
#include "Zuv.Documents.Testing.h"

namespace {

using namespace Zuv::Documents;
using namespace Zuv::Documents::Testing;

// One of the three documents as the tests drive it.
struct RTipoDocumento {
    const char* Nome; // as the printer records it
    // Stored in the slip's ID_TIPO_DAM, and also what the fixture's helpers branch on: 2 is the
    // permit, 4 the ITBI, and anything else falls through to the Habite-se.
    int TipoDam;
    const char* Tabela;
    const char* Chave;
    // Used in the title of the cancellation dialog and in the refusal for a paid slip, so it must
    // match the services' spelling, accents included.
    const char* Palavra;
    // Start of the permission keys: "_EMI" is appended for issuing and "_CAN" for cancelling, as
    // in LAN_ALV_EMI.
    const char* Prefixo;
};

// Gives the three services one set of calls, so that a test can loop over Tipos() and expect the
// same behaviour of each. The helpers turn a type into the matching service call, and Dams and
// Linha read back what was stored.
class DocumentServices : public TDocumentosDatabase {
protected:
    // The order matters: the lock test takes entry 0 as the permit, and the dialog test pairs its
    // expectations with these entries by index.
    static const std::vector<RTipoDocumento>& Tipos() {
        static const std::vector<RTipoDocumento> tipos{
            {"ALVARA", 2, "TB_ALVARA", "ID_ALVARA", "Alvará", "LAN_ALV"},
            {"ITBI", 4, "TB_ITBI", "ID_ITBI", "ITBI", "LAN_ITBI"},
            {"HABITE", 6, "TB_HABITE", "ID_HABITE", "Habite-se", "LAN_HABITE"}};
        return tipos;
    }

    int Novo(const RTipoDocumento& ATipo, const RNovoDocumento& ADocumento) {
        if (ATipo.TipoDam == 2)
            return NovoAlvara(ADocumento);
        if (ATipo.TipoDam == 4)
            return NovoItbi(ADocumento, Imovel());
        return NovoHabite(ADocumento);
    }
    // Creates the property on first use and returns the same key afterwards, so that the ITBIs of
    // a test and their cancellations name one property version. Its code, 9001, is what the ITBI
    // slip is expected to carry.
    int Imovel() {
        if (!FImovel)
            FImovel = NovoImovel(9001, 1);
        return FImovel;
    }
    void Emitir(const RTipoDocumento& ATipo, int AId, bool ADocumento = true, bool ADam = true,
                bool AVias = false) {
        if (ATipo.TipoDam == 2)
            Alvaras()->EmitirAlvara(AId, ADocumento, ADam, AVias);
        else if (ATipo.TipoDam == 4)
            Itbis()->EmitirITBI(AId, ADocumento, ADam, AVias);
        else
            Habites()->EmitirHabite(AId, ADocumento, ADam, AVias);
    }
    void SalvarDAM(const RTipoDocumento& ATipo, int AId) {
        if (ATipo.TipoDam == 2)
            Alvaras()->SalvarDAM(AId);
        else if (ATipo.TipoDam == 4)
            Itbis()->SalvarDAM(AId);
        else
            Habites()->SalvarDAM(AId);
    }
    // The ITBI cancellation also takes the property version and the seller. False means refused
    // with a message; a denied key or an unknown document throws instead.
    bool Cancelar(const RTipoDocumento& ATipo, int AId) {
        if (ATipo.TipoDam == 2)
            return Alvaras()->CancelarAlvara(AId);
        if (ATipo.TipoDam == 4)
            return Itbis()->CancelarITBI(AId, Imovel(), Vendedor);
        return Habites()->CancelarHabite(AId);
    }
    // Returns the counts in the order issued, launched, cancelled, that is status E, L, C,
    // whichever service answers.
    std::vector<int> Contadores(const RTipoDocumento& ATipo, const std::string& ASql) {
        if (ATipo.TipoDam == 2) {
            auto s = Alvaras();
            return {s->getQtdAlvarasEmitidos(ASql), s->getQtdAlvarasLancados(ASql),
                    s->getQtdAlvarasCancelados(ASql)};
        }
        if (ATipo.TipoDam == 4) {
            auto s = Itbis();
            return {s->getQtdITBIsEmitidos(ASql), s->getQtdITBIsLancados(ASql),
                    s->getQtdITBIsCancelados(ASql)};
        }
        auto s = Habites();
        return {s->getQtdHabitesEmitidos(ASql), s->getQtdHabitesLancados(ASql),
                s->getQtdHabitesCancelados(ASql)};
    }
    // The document's slips, oldest first.
    std::vector<std::vector<TValue>> Dams(const RTipoDocumento& ATipo, int AId) {
        // The tests read these columns by position, for example 1 for the status, 2 for the print
        // counter and 12 for the barcode, so a new column belongs at the end. The filter needs the
        // type as well, because the slips of all three documents share TB_DAM.
        return Linhas(
            "SELECT ID_DAM, STATUS, QTD_IMPRESSAO, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_ALIQUOTA, "
            "VALOR_TOTAL, VALOR_PARCELA, REC1_ID, REC2_ID, REC3_ID, PIX, CODIGO_BARRAS, LINHA_DIGITAVEL, "
            "ID_CONTRIBUINTE, CODIGO_IMOVEL, CANCELAMENTO_MOTIVO, BASE_CALCULO_VALOR, DATA_LANCAMENTO "
            "FROM TB_DAM WHERE ID_DOCUMENTO = :D AND ID_TIPO_DAM = :T ORDER BY ID_DAM",
            {TValue(AId), TValue(ATipo.TipoDam)});
    }
    // Columns by position: status, print counter, cancellation reason and cancellation date. A
    // missing document makes at(0) throw, so the test fails there instead of reading an empty row.
    std::vector<TValue> Linha(const RTipoDocumento& ATipo, int AId) {
        return Linhas(
                   std::string("SELECT STATUS, QTD_IMPRESSAO, CANCELAMENTO_MOTIVO, CANCELAMENTO_DATA FROM ") +
                       ATipo.Tabela + " WHERE " + ATipo.Chave + " = :ID",
                   {TValue(AId)})
            .at(0);
    }
    static RNovoDocumento LinhasUmETres() {
        RNovoDocumento d;
        d.Linhas[0] = RLinhaDocumento{ReceitaConvenio, "I", "2.00", "20.00"};
        d.Linhas[2] = RLinhaDocumento{ReceitaTaxa, "U", "10.00", "130.00"};
        return d;
    }

    // Key of the property made by Imovel(); 0 until it is first needed.
    int FImovel = 0;
};

TEST_F(DocumentServices, TheFirstIssueWritesOneSlipAndTheNextOnlyCountsAnotherPrint) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        const int id = Novo(tipo, LinhasUmETres());
        Emitir(tipo, id, true, true, false);
        auto dams = Dams(tipo, id);
        ASSERT_EQ(dams.size(), 1u);
        const auto& dam = dams[0];
        EXPECT_EQ(dam[1].AsString(), "L");
        EXPECT_EQ(dam[2].AsInteger(), 1);
        // A document's slip is a single payment, stored as instalment 0 of 1, so the instalment
        // value equals the total of 150.00.
        EXPECT_EQ(dam[3].AsInteger(), 0);
        EXPECT_EQ(dam[4].AsInteger(), 1);
        EXPECT_EQ(dam[5].AsString(), "100.00");
        EXPECT_EQ(dam[6].AsString(), "150.00");
        EXPECT_EQ(dam[7].AsString(), "150.00");
        // Lines 1 and 3 stay in their places; line 2 stays empty.
        EXPECT_EQ(dam[8].AsInteger(), ReceitaConvenio);
        EXPECT_TRUE(dam[9].IsNull());
        EXPECT_EQ(dam[10].AsInteger(), ReceitaTaxa);
        // Agreement 804 has no Pix; its barcode carries the slip's key, so it was made after the insert.
        EXPECT_EQ(dam[11].AsString(), "N");
        ASSERT_EQ(dam[12].AsString().size(), 44u);
        EXPECT_NE(dam[12].AsString().find(std::to_string(dam[0].AsInteger())), std::string::npos);
        // The typed line is stored with its groups set apart by double blanks.
        EXPECT_NE(dam[13].AsString().find("  "), std::string::npos);
        EXPECT_EQ(dam[14].AsInteger(), Comprador);
        EXPECT_EQ(dam[17].AsString(), "1000.00");
        // Only the ITBI slip names a property, and it does so by the property's code, not by the
        // version key the document holds.
        if (tipo.TipoDam == 4) {
            EXPECT_EQ(dam[15].AsInteger(), 9001);
        } else {
            EXPECT_TRUE(dam[15].IsNull());
        }
        const auto linha = Linha(tipo, id);
        EXPECT_EQ(linha[0].AsString(), "E");
        EXPECT_EQ(linha[1].AsInteger(), 1);
        ASSERT_EQ(Impressora().Impressoes.size(), 1u);
        const auto& impressao = Impressora().Impressoes[0];
        EXPECT_EQ(impressao.Documento, tipo.Nome);
        EXPECT_EQ(impressao.Id, id);
        EXPECT_TRUE(impressao.Pagina && impressao.Dam && !impressao.Vias);
        // The printer reads the issue's own transaction.
        EXPECT_EQ(impressao.StatusVisto, "E");
        EXPECT_EQ(impressao.QtdVista, 1);

        // A reprint without the document page but with the copies: the existing slip is reused,
        // and both its counter and the document's go from 1 to 2.
        Emitir(tipo, id, false, true, true);
        dams = Dams(tipo, id);
        ASSERT_EQ(dams.size(), 1u);
        EXPECT_EQ(dams[0][2].AsInteger(), 2);
        EXPECT_EQ(Linha(tipo, id)[1].AsInteger(), 2);
        ASSERT_EQ(Impressora().Impressoes.size(), 2u);
        EXPECT_FALSE(Impressora().Impressoes[1].Pagina);
        EXPECT_TRUE(Impressora().Impressoes[1].Vias);
        // The recorder lives through the whole test, so it is emptied for the next type, whose
        // first print is again expected at index 0.
        Impressora().Impressoes.clear();
    }
}

TEST_F(DocumentServices, AStationThatFindsTheDocumentLockedWritesNoSecondSlip) {
    const int id = NovoAlvara(LinhasUmETres());
    // The other station has locked the permit and written its slip, not yet committed.
    auto outra = Db().Connect();
    auto transacao = outra->BeginTransaction();
    Zuv::Migrations::Testing::Rows(*outra, "SELECT ID_ALVARA FROM TB_ALVARA WHERE ID_ALVARA = :ID WITH LOCK",
                                   {TValue(id)});
    Zuv::Migrations::Testing::Exec(
        *outra,
        "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_DOCUMENTO, STATUS, PARCELA_NUM, "
        "PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, PIX) VALUES "
        "(GEN_ID(TB_DAM_PK, 1), 2, :D, 'L', 0, 1, 1000, 100, 'N')",
        {TValue(id)});
    auto servico = Alvaras();
    std::exception_ptr erro;
    // The call blocks on the lock, so it runs on its own thread. An exception leaving a thread
    // would end the process, so it is kept and examined after the join.
    std::thread estacao([&servico, &erro, id] {
        try {
            servico->SalvarDAM(id);
        } catch (...) {
            erro = std::current_exception();
        }
    });
    // Until this station's lock request waits on the other's.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looks in Firebird's monitoring table for a running statement with the lock clause. The
    // query's own text contains those words too, so its connection is excluded; otherwise it would
    // find itself at once.
    while (
        Valor(
            "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'with lock' "
            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                .AsInteger() == 0 &&
        std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Ends the other station's transaction, which frees the row and makes its slip visible. This
    // has to precede the join, since the thread is waiting for that lock.
    transacao->Commit();
    estacao.join();
    // Refused as a conflict or finding the committed slip: either way the permit keeps one slip.
    EXPECT_EQ(
        Linhas("SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM = 2 AND ID_DOCUMENTO = :D", {TValue(id)})[0][0]
            .AsInteger(),
        1);
    // With no lock in the way, a further call must find the committed slip and add none.
    servico->SalvarDAM(id);
    EXPECT_EQ(Dams(Tipos()[0], id).size(), 1u);
    // The waiting station either found the committed slip or was refused as an update conflict.
    if (erro) {
        // The kept exception is thrown again to look at its type: a database error must be an
        // update conflict, and any other exception fails the test.
        try {
            std::rethrow_exception(erro);
        } catch (const Platform::Db::EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), Platform::Db::TDatabaseErrorKind::UpdateConflict) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not an update conflict: " << e.what();
        }
    }
}

TEST_F(DocumentServices, TheSlipTakesPixAndBarcodeFromTheAgreementOfItsFirstLineThatHasOne) {
    struct Case {
        int Receita;
        const char* Pix;
        std::size_t Barras;
    };
    for (const auto& tipo : Tipos())
        for (const Case& c : {Case{ReceitaConvenioPix, "S", 44}, Case{ReceitaConvenio, "N", 44},
                              Case{ReceitaSemConvenio, "N", 0}}) {
            SCOPED_TRACE(std::string(tipo.Nome) + " " + std::to_string(c.Receita));
            RNovoDocumento d;
            d.Linhas[1] = RLinhaDocumento{ReceitaSemConvenio, "V", "0.00", "15.00"};
            d.Linhas[3] = RLinhaDocumento{c.Receita, "V", "0.00", "135.00"};
            const int id = Novo(tipo, d);
            SalvarDAM(tipo, id);
            const auto dams = Dams(tipo, id);
            ASSERT_EQ(dams.size(), 1u);
            EXPECT_EQ(dams[0][11].AsString(), c.Pix);
            // A null barcode counts as length 0, so the case without an agreement fits the same
            // comparison.
            EXPECT_EQ(dams[0][12].IsNull() ? 0u : dams[0][12].AsString().size(), c.Barras);
            // A second call finds the slip and writes none.
            SalvarDAM(tipo, id);
            EXPECT_EQ(Dams(tipo, id).size(), 1u);
        }
}

TEST_F(DocumentServices, WithoutTheSlipPageTheSlipIsStillWrittenAndCounted) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        const int id = Novo(tipo, LinhasUmETres());
        // The slip flag is off, which only leaves the slip's page out of the print: the slip is
        // still written and its counter still goes to 1.
        Emitir(tipo, id, true, false, false);
        const auto dams = Dams(tipo, id);
        ASSERT_EQ(dams.size(), 1u);
        EXPECT_EQ(dams[0][2].AsInteger(), 1);
        EXPECT_EQ(Linha(tipo, id)[0].AsString(), "E");
        // The recorder is not emptied between types here, so the last entry is the one that
        // belongs to this issue.
        ASSERT_FALSE(Impressora().Impressoes.empty());
        EXPECT_FALSE(Impressora().Impressoes.back().Dam);
    }
}

TEST_F(DocumentServices, ASlipCancelledInTheSlipListStopsANewOne) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        const int id = Novo(tipo, LinhasUmETres());
        // Writes the slip without issuing the document, so both print counters are still untouched
        // when the slip is cancelled.
        SalvarDAM(tipo, id);
        Exec("UPDATE TB_DAM SET STATUS = 'C' WHERE ID_DOCUMENTO = :D AND ID_TIPO_DAM = :T",
             {TValue(id), TValue(tipo.TipoDam)});
        // The cancelled slip still counts as the document's slip, so no other is written. The
        // document's counter goes to 1, while the slip keeps status C and a counter of 0.
        Emitir(tipo, id);
        const auto dams = Dams(tipo, id);
        ASSERT_EQ(dams.size(), 1u);
        EXPECT_EQ(dams[0][1].AsString(), "C");
        EXPECT_EQ(dams[0][2].AsInteger(), 0);
        EXPECT_EQ(Linha(tipo, id)[1].AsInteger(), 1);
    }
}

TEST_F(DocumentServices, TheCancelReasonNeedsFifteenCharactersOnceTrimmedAndIsStoredAsTyped) {
    struct Case {
        std::string Motivo;
        bool Aceito;
    };
    // The length is taken after trimming blanks, tabs and line ends. The first reason has 20
    // characters but only 14 without its leading blanks, one too few; the last has exactly 15
    // between its tab and blanks.
    const std::vector<Case> casos{{"      14 caracteres!", false}, // 20 characters, 6 leading blanks
                                  {" \t \t \r\n", false},
                                  {"", false},
                                  {"\t  15 caracteres!!  ", true}};
    for (const auto& tipo : Tipos())
        for (const Case& c : casos) {
            SCOPED_TRACE(std::string(tipo.Nome) + " [" + c.Motivo + "]");
            const int id = Novo(tipo, LinhasUmETres());
            Emitir(tipo, id);
            // Drops the messages shown so far, so that the check below sees only those of this
            // cancellation.
            Mensagens();
            // The headless dialog cannot wait for typing, so the answer is queued before the call
            // that asks for it.
            Dialogos().PushInput(c.Motivo);
            EXPECT_EQ(Cancelar(tipo, id), c.Aceito);
            const auto shown = Dialogos().Shown();
            ASSERT_FALSE(shown.empty());
            // An accepted reason leaves the input box as the last one shown. A refused one is
            // followed by the message about the length, which puts the input box second to last.
            EXPECT_EQ(shown[shown.size() - (c.Aceito ? 1 : 2)].Title,
                      std::string("Cancelamento de ") + tipo.Palavra);
            const auto linha = Linha(tipo, id);
            const auto dams = Dams(tipo, id);
            ASSERT_EQ(dams.size(), 1u);
            if (c.Aceito) {
                EXPECT_EQ(linha[0].AsString(), "C");
                // The text is kept with its outer blanks, on the document and on its slip alike;
                // trimming serves only to measure it.
                EXPECT_EQ(linha[2].AsString(), c.Motivo);
                EXPECT_FALSE(linha[3].IsNull());
                EXPECT_EQ(dams[0][1].AsString(), "C");
                EXPECT_EQ(dams[0][16].AsString(), c.Motivo);
            } else {
                EXPECT_EQ(Mensagens().back(), "Informação: O motivo deve conter, no mínimo, 15 caracteres!");
                EXPECT_EQ(linha[0].AsString(), "E");
                EXPECT_EQ(dams[0][1].AsString(), "L");
            }
        }
}

TEST_F(DocumentServices, APaidSlipRefusesTheCancelAndADocumentWithoutSlipsIsCancelledAlone) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        const int pago = Novo(tipo, LinhasUmETres());
        SalvarDAM(tipo, pago);
        // Marks the slip as paid from the test's own connection, as a payment recorded elsewhere
        // would appear to the service.
        Exec("UPDATE TB_DAM SET STATUS = 'P' WHERE ID_DOCUMENTO = :D AND ID_TIPO_DAM = :T",
             {TValue(pago), TValue(tipo.TipoDam)});
        // Another open slip of the same document does not change the answer.
        Exec("INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_DOCUMENTO, STATUS, PARCELA_NUM, PARCELA_QTD, "
             "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, PIX) VALUES (GEN_ID(TB_DAM_PK, 1), :T, :D, 'L', 0, "
             "1, 0, "
             "100, 'N')",
             {TValue(tipo.TipoDam), TValue(pago)});
        Mensagens();
        Dialogos().PushInput("Motivo suficientemente longo");
        EXPECT_FALSE(Cancelar(tipo, pago));
        EXPECT_EQ(Mensagens().back(), std::string("Informação: Não é possível cancelar este ") +
                                          tipo.Palavra + " pois o DAM referente já foi pago!");
        EXPECT_EQ(Linha(tipo, pago)[0].AsString(), "L");
        // Index 1 is the slip inserted later, since the rows come in key order. It stays open: the
        // refusal leaves the document's other slips alone as well.
        EXPECT_EQ(Dams(tipo, pago)[1][1].AsString(), "L");

        // Neither issued nor given a slip, so the cancellation has only the document's own row to
        // change, and it goes straight from L to C.
        const int semDam = Novo(tipo, LinhasUmETres());
        Dialogos().PushInput("Motivo suficientemente longo");
        EXPECT_TRUE(Cancelar(tipo, semDam));
        EXPECT_EQ(Linha(tipo, semDam)[0].AsString(), "C");
        EXPECT_TRUE(Dams(tipo, semDam).empty());
    }
}

TEST_F(DocumentServices, TheCountersCountTheListsRowsByStatus) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        // Two issued, three launched and one cancelled, in mixed order, which gives the expected
        // {2, 3, 1}. Each type has its own table, so the rounds do not add up.
        for (const char* status : {"E", "E", "L", "C", "L", "L"}) {
            RNovoDocumento d;
            d.Status = status;
            Novo(tipo, d);
        }
        const std::string lista = std::string("select * from ") + tipo.Tabela;
        EXPECT_EQ(Contadores(tipo, lista), (std::vector<int>{2, 3, 1}));
        // A list without rows gives zeros, and so does an empty statement, which a screen may pass
        // before it has a list.
        EXPECT_EQ(Contadores(tipo, lista + " where 1 = 0"), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(Contadores(tipo, ""), (std::vector<int>{0, 0, 0}));
    }
}

TEST_F(DocumentServices, ARefusedKeyChangesNothing) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        // Only the keys of this round's type are refused, for example LAN_ITBI_EMI and
        // LAN_ITBI_CAN.
        NegarPermissao(std::string(tipo.Prefixo) + "_EMI");
        NegarPermissao(std::string(tipo.Prefixo) + "_CAN");
        const int id = Novo(tipo, LinhasUmETres());
        EXPECT_THROW(Emitir(tipo, id), Vantrel::Core::EBusinessException);
        // A valid reason is queued, so the exception can only come from the refused key and not
        // from a reason that is too short.
        Dialogos().PushInput("Motivo suficientemente longo");
        EXPECT_THROW(Cancelar(tipo, id), Vantrel::Core::EBusinessException);
        EXPECT_TRUE(Dams(tipo, id).empty());
        EXPECT_EQ(Linha(tipo, id)[0].AsString(), "L");
        // The counter stays null, as the new document left it, and is not set to 0: nothing was
        // written to the row.
        EXPECT_TRUE(Linha(tipo, id)[1].IsNull());
    }
    EXPECT_TRUE(Impressora().Impressoes.empty());
}

TEST_F(DocumentServices, UnknownDocumentsAndAMissingBaseChangeNothing) {
    for (const auto& tipo : Tipos()) {
        SCOPED_TRACE(tipo.Nome);
        // Writing a slip for an unknown document returns quietly, whereas issuing or cancelling
        // one throws.
        SalvarDAM(tipo, 99999);
        EXPECT_TRUE(Dams(tipo, 99999).empty());
        EXPECT_THROW(Emitir(tipo, 99999), Vantrel::Core::EBusinessException);
        // Refused before the reason is asked.
        EXPECT_THROW(Cancelar(tipo, 99999), Vantrel::Core::EBusinessException);
        EXPECT_TRUE(Dams(tipo, 99999).empty());
        if (tipo.TipoDam == 4) {
            // A declaration that names no property version: the issue stops with its message, nothing
            // written.
            const int perdido = Novo(tipo, LinhasUmETres());
            Exec("UPDATE TB_ITBI SET ID_IMOVEL = NULL WHERE ID_ITBI = :ID", {TValue(perdido)});
            try {
                Emitir(tipo, perdido);
                ADD_FAILURE() << "issued without its property";
            } catch (const Vantrel::Core::EBusinessException& e) {
                EXPECT_STREQ(e.what(), "Imóvel não encontrado");
            }
            EXPECT_TRUE(Dams(tipo, perdido).empty());
            EXPECT_EQ(Linha(tipo, perdido)[0].AsString(), "L");
            // Null and 0 both mean never issued, so either is accepted.
            const TValue emissoes = Linha(tipo, perdido)[1];
            EXPECT_TRUE(emissoes.IsNull() || emissoes.AsInteger() == 0);
        }

        RNovoDocumento semBase = LinhasUmETres();
        // Without a calculation base the slip cannot be filled in. The conversion error must undo
        // the whole issue: no slip, status still L and, as checked after the loop, nothing
        // printed.
        semBase.Base.reset();
        const int id = Novo(tipo, semBase);
        EXPECT_THROW(Emitir(tipo, id), Zuv::Dam::ENullConvertException);
        EXPECT_TRUE(Dams(tipo, id).empty());
        EXPECT_EQ(Linha(tipo, id)[0].AsString(), "L");
    }
    EXPECT_TRUE(Impressora().Impressoes.empty());
}

TEST_F(DocumentServices, TheIssueDialogIssuesWithItsAnswersAndNothingWhenClosed) {
    std::vector<RPedidoImpressao> pedidos;
    std::optional<ROpcoesImpressao> resposta;
    // Stands in for the print-options window: it keeps each request and returns the current
    // answer. An empty answer means the user closed the window.
    SetDialogoImpressao([&](const RPedidoImpressao& APedido) {
        pedidos.push_back(APedido);
        return resposta;
    });
    struct Case {
        const char* Janela;
        bool Mostrar, Preset;
    };
    // Matched by index with Tipos(). Asked with the show flag off, the Habite-se still opens with
    // its document ticked, while the other two do not.
    const Case casos[] = {{"TFImprimirAlvara", false, false},
                          {"TFImprimirITBI", false, false},
                          {"TFImprimirHabite", false, true}};
    for (std::size_t i = 0; i < Tipos().size(); ++i) {
        const auto& tipo = Tipos()[i];
        SCOPED_TRACE(tipo.Nome);
        const int id = Novo(tipo, LinhasUmETres());
        auto dialogo = [&](int AId, bool AMostrar) {
            if (tipo.TipoDam == 2)
                Alvaras()->DialogoEmissao(AId, AMostrar);
            else if (tipo.TipoDam == 4)
                Itbis()->DialogoEmissao(AId, AMostrar);
            else
                Habites()->DialogoEmissao(AId, AMostrar);
        };
        // First round: the window is closed without an answer, so the request arrives but no slip
        // is written and the status stays L.
        resposta.reset();
        pedidos.clear();
        dialogo(id, casos[i].Mostrar);
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0].Janela, casos[i].Janela);
        EXPECT_EQ(pedidos[0].IdDocumento, id);
        EXPECT_EQ(pedidos[0].MostrarDocumento, casos[i].Preset);
        EXPECT_TRUE(Dams(tipo, id).empty());
        EXPECT_EQ(Linha(tipo, id)[0].AsString(), "L");

        // Second round: the answer leaves out the document page and asks for the slip and the
        // copies. With the show flag on, all three types open with the document ticked, yet it is
        // the answer that decides what is printed.
        resposta = ROpcoesImpressao{false, true, true};
        dialogo(id, true);
        EXPECT_TRUE(pedidos.back().MostrarDocumento);
        EXPECT_EQ(Dams(tipo, id).size(), 1u);
        EXPECT_EQ(Linha(tipo, id)[0].AsString(), "E");
        ASSERT_FALSE(Impressora().Impressoes.empty());
        const auto& impressao = Impressora().Impressoes.back();
        EXPECT_TRUE(!impressao.Pagina && impressao.Dam && impressao.Vias);

        // The permission is checked before the window opens, so a refused key throws and no
        // request reaches the dialog.
        NegarPermissao(std::string(tipo.Prefixo) + "_EMI");
        pedidos.clear();
        EXPECT_THROW(dialogo(id, true), Vantrel::Core::EBusinessException);
        EXPECT_TRUE(pedidos.empty());
    }
}

} // namespace
