// What only the ITBI and the occupancy certificate do: the owner transfer and its restore on the property's
// newest version with their history rows, and the certificate numbering on the key generator.
#include <gtest/gtest.h>
#include "Vantrel.Exceptions.h"
#include "Zuv.Documents.Testing.h"

namespace {

using namespace Zuv::Documents::Testing;

// Reads back what an issue and a cancel leave in the database. The tests compare stored rows
// instead of return values, because each transfer of the owner adds a version of the property and
// a history row.
class ItbiOwnerTransfer : public TDocumentosDatabase {
protected:
    // The property's versions, by SEQUENCIAL: sequential, command, owner, owner's name, area, correspondence
    // number.
    std::vector<std::vector<TValue>> Versoes(int ACodigo) {
        // The tests read these columns by position, so a new one belongs at the end. USUARIO comes
        // last, at index 6, and shows who wrote the version.
        return Linhas("SELECT SEQUENCIAL, COMANDO, ID_PROPRIETARIO, PROPRIETARIO_NOME, AREA_TERRENO, "
                      "CORRESPONDENCIA_NUMERO, USUARIO FROM TB_IMOVEL WHERE CODIGO = :C ORDER BY SEQUENCIAL",
                      {TValue(ACodigo)});
    }
    // Returns only the history texts of type 'ITBI', oldest first by ID_HISTORICO, so a test can
    // compare the whole sequence of transfers at once.
    std::vector<std::string> Historicos(int ACodigo) {
        std::vector<std::string> textos;
        for (const auto& linha :
             Linhas("SELECT HISTORICO FROM TB_IMOVEL_HISTORICO WHERE CODIGO_IMOVEL = :C AND "
                    "TIPO_HISTORICO = 'ITBI' ORDER BY ID_HISTORICO",
                    {TValue(ACodigo)}))
            textos.push_back(linha[0].AsString());
        return textos;
    }
    static RNovoDocumento Declaracao() {
        RNovoDocumento d;
        d.Linhas[0] = RLinhaDocumento{ReceitaConvenio, "I", "2.00", "150.00"};
        return d;
    }
};

// The declaration is tied to version 1, version 2 is stored afterwards, and the later steps must
// start from version 2. The area 999 marks that version: finding it in versions 3 to 5 proves
// which row they were copied from.
TEST_F(ItbiOwnerTransfer, IssuesAndTheCancelBuildOnTheNewestVersionAndKeepAChangeSavedMeanwhile) {
    const int v1 = NovoImovel(7001, 1);
    const int itbi = NovoItbi(Declaracao(), v1);
    // A change of the property saved after the declaration was entered.
    NovoImovel(7001, 2);
    Exec("UPDATE TB_IMOVEL SET AREA_TERRENO = 999 WHERE CODIGO = 7001 AND SEQUENCIAL = 2");

    Itbis()->EmitirITBI(itbi, true, true, false);
    // The second issue is a reprint: it raises both print counters to 2 and adds no second TB_DAM
    // row, yet it still writes its own property version and history row.
    Itbis()->EmitirITBI(itbi, true, true, false);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM = 4 AND ID_DOCUMENTO = :D", {TValue(itbi)})
                  .AsInteger(),
              1);
    EXPECT_EQ(Valor("SELECT QTD_IMPRESSAO FROM TB_ITBI WHERE ID_ITBI = :D", {TValue(itbi)}).AsInteger(), 2);
    EXPECT_EQ(
        Valor("SELECT QTD_IMPRESSAO FROM TB_DAM WHERE ID_TIPO_DAM = 4 AND ID_DOCUMENTO = :D", {TValue(itbi)})
            .AsInteger(),
        2);

    // The reason has to be queued before the cancel runs, since no user is there to type it.
    Dialogos().PushInput("Desistência da compra pelo adquirente");
    // The cancel is given the id of version 1 although version 4 is the newest by now. The new row
    // must still be number 5 and carry the changed area.
    ASSERT_TRUE(Itbis()->CancelarITBI(itbi, v1, Vendedor));

    const auto versoes = Versoes(7001);
    // Two versions stored by the test, two from the issues and one from the cancel make 5. The
    // assertion stops the test here because the loop below indexes up to versoes[4].
    ASSERT_EQ(versoes.size(), 5u);
    struct Esperado {
        int Proprietario;
        const char* Nome;
        const char* Numero;
    };
    // Versions 3 and 4: the buyer at each issue (a repeated issue writes its own); 5: the seller restored.
    const Esperado esperados[] = {{Comprador, "CONSTRUTORA COMPRADORA LTDA", "20"},
                                  {Comprador, "CONSTRUTORA COMPRADORA LTDA", "20"},
                                  {Vendedor, "MARIA VENDEDORA", "7"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 3);
        // The first two rows are the test's own, so i = 0 reads index 2, which holds SEQUENCIAL 3.
        const auto& v = versoes[static_cast<std::size_t>(i) + 2];
        EXPECT_EQ(v[0].AsInteger(), i + 3);
        EXPECT_EQ(v[1].AsString(), "A");
        EXPECT_EQ(v[2].AsInteger(), esperados[i].Proprietario);
        EXPECT_EQ(v[3].AsString(), esperados[i].Nome);
        // The change of version 2 survives every new version.
        EXPECT_EQ(v[4].AsString(), "999.00");
        EXPECT_EQ(v[5].AsString(), esperados[i].Numero);
        EXPECT_EQ(v[6].AsString(), "teste");
    }
    EXPECT_EQ(
        Historicos(7001),
        (std::vector<std::string>{
            "ITBI emitido. Proprietário alterado para: CONSTRUTORA COMPRADORA LTDA(CNPJ: 11.222.333/0001-81)",
            "ITBI emitido. Proprietário alterado para: CONSTRUTORA COMPRADORA LTDA(CNPJ: 11.222.333/0001-81)",
            "ITBI cancelado. Proprietário alterado para: MARIA VENDEDORA(CPF: 529.982.247-25)"}));
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_ITBI WHERE ID_ITBI = :D", {TValue(itbi)}).AsString(), "C");
}

TEST_F(ItbiOwnerTransfer, ALostPropertyOrSellerRefusesTheCancelAndChangesNothing) {
    const int v1 = NovoImovel(7002, 1);
    const int itbi = NovoItbi(Declaracao(), v1);
    Itbis()->EmitirITBI(itbi, true, true, false);
    struct Case {
        int Imovel, Proprietario;
        const char* Mensagem;
    };
    // Each case breaks one argument and keeps the other valid, so the message shows which lookup
    // failed. Both run on the same issued declaration, which works because a refused cancel leaves
    // it as it was.
    for (const Case& c :
         {Case{999999, Vendedor, "Imóvel não encontrado"}, Case{v1, 999999, "Contribuinte não encontrado"}}) {
        SCOPED_TRACE(c.Mensagem);
        Dialogos().PushInput("Desistência da compra pelo adquirente");
        try {
            Itbis()->CancelarITBI(itbi, c.Imovel, c.Proprietario);
            ADD_FAILURE() << "no error";
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_EQ(std::string(e.what()), c.Mensagem);
        }
        // "E" is the status the issue left; a completed cancel would have made it "C". The slip
        // keeps "L", and the 2 versions are the stored one and the one from the issue.
        EXPECT_EQ(Valor("SELECT STATUS FROM TB_ITBI WHERE ID_ITBI = :D", {TValue(itbi)}).AsString(), "E");
        EXPECT_EQ(
            Valor("SELECT STATUS FROM TB_DAM WHERE ID_TIPO_DAM = 4 AND ID_DOCUMENTO = :D", {TValue(itbi)})
                .AsString(),
            "L");
        EXPECT_EQ(Versoes(7002).size(), 2u);
    }
}

class HabiteNumbering : public TDocumentosDatabase {};

// A number is valid only above the highest stored one, so gaps do not count: with 3 and 57 stored,
// 1 is free but refused, 57 is refused as taken, and 58 is the lowest accepted.
TEST_F(HabiteNumbering, TheNextNumberMustBeAboveEveryStoredCertificateAndSettingItHolds) {
    auto servico = Habites();
    EXPECT_TRUE(servico->ProxNumeroValido(1));
    EXPECT_FALSE(servico->ProxNumeroValido(0));
    EXPECT_FALSE(servico->ProxNumeroValido(-5));
    // MATCHING (ID_HABITE) updates a row that already has the number, so the setup does not fail
    // on a duplicate key.
    for (int numero : {3, 57})
        Exec("UPDATE OR INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, "
             "OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, "
             "ENDERECO_NUMERO, "
             "ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, ESPECIFICACAO, "
             "BASE_CALCULO) "
             "VALUES (:N, 'P', DATE '2026-01-02', DATE '2026-02-02', 'Obra', 10, 1, DATE '2025-01-01', '1', "
             "1, '1', "
             "1, '49000000', 501, 'Eng', '1', 'SE', 'Casa', 0) MATCHING (ID_HABITE)",
             {TValue(numero)});
    struct Case {
        int Numero;
        bool Valido;
    };
    for (const Case& c : {Case{1, false}, Case{57, false}, Case{58, true}, Case{1000, true}})
        EXPECT_EQ(servico->ProxNumeroValido(c.Numero), c.Valido) << c.Numero;

    // Set inside a transaction that then fails: the generator keeps the new value.
    servico->StartTransaction();
    // Firebird generators work outside transaction control, so the rollback cannot bring back the
    // earlier value. A number set here holds even when the save around it fails.
    servico->setIdAtual(57);
    servico->Rollback();
    EXPECT_EQ(servico->getIdAtual(), 57);
    // GEN_ID with step 1 moves the generator and returns 58. That it gives 58 right after
    // getIdAtual returned 57 also shows that reading the current number does not use one up.
    EXPECT_EQ(Valor("SELECT GEN_ID(TB_HABITE_PK, 1) FROM RDB$DATABASE").AsInteger(), 58);
    EXPECT_EQ(servico->getIdAtual(), 58);
}

} // namespace
