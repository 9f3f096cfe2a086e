// The bank return steps on a database of the current schema: import, locate and settle of the slips a
// collection return pays, the refusals that keep a file from being stored twice or in part, and the deletion.
#include <gtest/gtest.h>
#include "Zuv.Dam.Testing.h"
#include "RetornoTestFiles.h"
#include "UArquivoRetorno.h"
#include "tax/dam/UFuncoes.h"
#include "UProcessamentoRetorno.h"

using namespace Zuv::Dam;
using namespace Zuv::Dam::Testing;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Zuv::Migrations::Testing::Count;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Rows;
using Zuv::Migrations::Testing::Scalar;

namespace {

class TRetornos : public TDamDatabase {
protected:
    void SetUp() override { InstalarHost({}); }

    std::shared_ptr<IArquivoRetornoLayout> Layout(const std::string& AConteudo) {
        auto layout = TArquivoRetornoFactory::getLayout("RCB001 (150)");
        layout->setConteudo(AConteudo);
        EXPECT_TRUE(layout->IsValidLayout()) << layout->getError();
        return layout;
    }
    TProcessamentoRetorno Passo() {
        return TProcessamentoRetorno(
            std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Db.Connect(), Explorer));
    }
    int Importar(const std::string& AConteudo, const TProgressoRetorno& AProgresso = {}) {
        return Passo().Importar(*Layout(AConteudo), "/tmp/retornos/RET0001.ret", AProgresso);
    }
    static std::string Seq(int n) {
        char s[9];
        std::snprintf(s, sizeof s, "%08d", n);
        return s;
    }
    std::string Linha(const std::shared_ptr<TDam>& ADam, int ASeq,
                      const std::string& ARecebido = "000000010050") {
        return Detalhe(ADam->CodigoBarras().Value(), "20240311", ARecebido, Seq(ASeq));
    }
    // Status and error of the rows of a return, by sequence.
    std::vector<std::pair<std::string, std::string>> Estados(int AIdRetorno) {
        std::vector<std::pair<std::string, std::string>> estados;
        for (const auto& linha :
             Rows(*Db.Connection(),
                  "SELECT STATUS, ERRO FROM TB_RETORNO_BANCARIO_REGISTROS WHERE ID_RETORNO = "
                  ":ID ORDER BY SEQUENCIAL_REGISTRO",
                  {TValue(AIdRetorno)}))
            estados.emplace_back(linha[0].AsString(),
                                 linha[1].IsNull() ? std::string() : linha[1].AsString());
        return estados;
    }
    std::string StatusRetorno(int AIdRetorno) {
        return Scalar(*Db.Connection(), "SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = :ID",
                      {TValue(AIdRetorno)})
            .AsString();
    }
};

using E = std::pair<std::string, std::string>;

TEST_F(TRetornos, ImportLocateSettleAndLocateAgain) {
    auto aberto = NovoDam({.Pix = "N"});
    auto manual = NovoDam({.Pix = "N"});
    auto cancelado = NovoDam({.Status = "C", .Pix = "N"});
    auto apagado = NovoDam({.Pix = "N"});
    const std::string codigoApagado = apagado->CodigoBarras().Value();
    Exec(*Db.Connection(), "DELETE FROM TB_DAM WHERE ID_DAM = :ID", {TValue(apagado->IdDam())});
    std::string alheio = aberto->CodigoBarras().Value();
    alheio.replace(33, 11, "99999999999");
    const std::string arquivo = Arquivo({Linha(aberto, 1), Linha(manual, 2), Linha(cancelado, 3),
                                         Detalhe(codigoApagado, "20240311", "000000010000", Seq(4)),
                                         Detalhe(alheio, "20240311", "000000010000", Seq(5))});

    const int id = Importar(arquivo);
    EXPECT_EQ(StatusRetorno(id), "I");
    auto retorno = Rows(*Db.Connection(),
                        "SELECT BANCO, NUMERO_CONVENIO, SEQUENCIAL_ARQUIVO, NOME_ARQUIVO, LEIAUTE_ARQUIVO, "
                        "QTD_REGISTROS, USUARIO FROM TB_RETORNO_BANCARIO WHERE ID = :ID",
                        {TValue(id)})
                       .at(0);
    EXPECT_EQ(retorno[0].AsString(), "001");
    EXPECT_EQ(retorno[1].AsString(), "123456");
    EXPECT_EQ(retorno[2].AsString(), "000017");
    EXPECT_EQ(retorno[3].AsString(), "RET0001.ret");
    EXPECT_EQ(retorno[4].AsString(), "RCB001 (150)");
    EXPECT_EQ(retorno[5].AsInteger(), 5);
    EXPECT_EQ(retorno[6].AsString(), "TESTE");
    EXPECT_EQ(
        Estados(id),
        (std::vector<E>{{"I", ""}, {"I", ""}, {"I", ""}, {"I", ""}, {"E", "Registro não gerado pelo ZUV"}}));
    EXPECT_TRUE(Scalar(*Db.Connection(),
                       "SELECT ID_DAM FROM TB_RETORNO_BANCARIO_REGISTROS WHERE ID_RETORNO = :ID AND "
                       "SEQUENCIAL_REGISTRO = 5",
                       {TValue(id)})
                    .IsNull());

    // Paid by hand after the import.
    Exec(*Db.Connection(), "UPDATE TB_DAM SET STATUS = 'P', TIPO_BAIXA = 'M' WHERE ID_DAM = :ID",
         {TValue(manual->IdDam())});
    Passo().Localizar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    const std::vector<E> localizados{{"L", ""},
                                     {"E", "DAM já está pago. Tipo de baixa = M"},
                                     {"E", "DAM cancelado"},
                                     {"E", "DAM não localizado"},
                                     {"E", "Registro não gerado pelo ZUV"}};
    EXPECT_EQ(Estados(id), localizados);
    EXPECT_EQ(
        Scalar(*Db.Connection(),
               "SELECT TIPO_DAM FROM TB_RETORNO_BANCARIO_REGISTROS WHERE ID_RETORNO = :ID AND "
               "SEQUENCIAL_REGISTRO = 1",
               {TValue(id)})
            .AsString(),
        Scalar(*Db.Connection(), "SELECT DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = 5").AsString());

    const auto baixa = Passo().Baixar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    EXPECT_EQ(baixa.Baixados, 1);
    EXPECT_EQ(baixa.Recusados, 0);
    auto pago = Ler(aberto->IdDam());
    EXPECT_EQ(pago->Status().Value(), "P");
    EXPECT_EQ(pago->TipoBaixa().Value(), "R");
    EXPECT_EQ(pago->ValorPago().Value(), D("100.50"));
    EXPECT_EQ(pago->DataPagamento().Value(), EncodeDate(2024, 3, 11));
    EXPECT_EQ(pago->RetornoId().Value(), id);
    EXPECT_EQ(pago->RetornoSequencialRegistro().Value(), 1);
    EXPECT_EQ(StatusRetorno(id), "P");
    EXPECT_EQ(Estados(id)[0], (E{"B", ""}));
    EXPECT_EQ(Ler(manual->IdDam())->TipoBaixa().Value(), "M");

    // Locating and settling again keeps the settled row as it is.
    Passo().Localizar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    Passo().Baixar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    EXPECT_EQ(Estados(id)[0], (E{"B", ""}));
    EXPECT_EQ(Ler(aberto->IdDam())->RetornoId().Value(), id);
}

TEST_F(TRetornos, AFileIsImportedOnceAndNeverInPart) {
    auto dam = NovoDam({.Pix = "N"});
    const std::string arquivo = Arquivo({Linha(dam, 1)});
    const int id = Importar(arquivo);
    const auto retornos = Count(*Db.Connection(), "TB_RETORNO_BANCARIO");
    const auto registros = Count(*Db.Connection(), "TB_RETORNO_BANCARIO_REGISTROS");
    try {
        Importar(arquivo);
        FAIL() << "the same file was imported twice";
    } catch (const ERetornoJaImportado& e) {
        EXPECT_STREQ(e.what(), "Esse arquivo já foi importado.");
    }
    EXPECT_EQ(Count(*Db.Connection(), "TB_RETORNO_BANCARIO"), retornos);
    EXPECT_EQ(Count(*Db.Connection(), "TB_RETORNO_BANCARIO_REGISTROS"), registros);

    // Another sequence of the same bank and agreement is another file.
    const int outro = Importar(Arquivo({Linha(dam, 1)}, -1, Header("2", "000018")));
    EXPECT_NE(outro, id);

    // Two details with one sequence number refuse the whole file, naming it.
    try {
        Importar(Arquivo({Linha(dam, 7), Linha(dam, 8), Linha(dam, 7)}, -1, Header("2", "000019")));
        FAIL() << "a file with a repeated sequence was stored";
    } catch (const ERetornoInvalido& e) {
        EXPECT_NE(std::string(e.what()).find("sequencial 7"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Count(*Db.Connection(), "TB_RETORNO_BANCARIO"), retornos + 1);

    // A failure after half of the records stores nothing of the file.
    int vistos = 0;
    TProgressoRetorno falha{nullptr, [&] {
                                if (++vistos == 2)
                                    throw Platform::Rtl::Exception("falha simulada");
                            }};
    EXPECT_THROW(Importar(Arquivo({Linha(dam, 1), Linha(dam, 2), Linha(dam, 3), Linha(dam, 4)}, -1,
                                  Header("2", "000020")),
                          falha),
                 Platform::Rtl::Exception);
    EXPECT_EQ(Count(*Db.Connection(), "TB_RETORNO_BANCARIO"), retornos + 1);
    EXPECT_EQ(Count(*Db.Connection(), "TB_RETORNO_BANCARIO_REGISTROS"), registros + 1);
}

TEST_F(TRetornos, SettlingRereadsEachSlipAndFailsAsAWhole) {
    std::vector<std::shared_ptr<TDam>> dams;
    std::vector<std::string> linhas;
    for (int i = 1; i <= 6; ++i) {
        dams.push_back(NovoDam({.Pix = "N"}));
        linhas.push_back(Linha(dams.back(), i));
    }
    const int id = Importar(Arquivo(linhas));
    Passo().Localizar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    ASSERT_EQ(Estados(id), std::vector<E>(6, E{"L", ""}));

    // A failure after half the records leaves every slip and row as it was.
    int vistos = 0;
    TProgressoRetorno falha{nullptr, [&] {
                                if (++vistos == 3)
                                    throw Platform::Rtl::Exception("falha simulada");
                            }};
    EXPECT_THROW(Passo().Baixar(id, TProcessamentoRetorno::ConsultaPadrao(), falha),
                 Platform::Rtl::Exception);
    for (const auto& dam : dams)
        EXPECT_EQ(Ler(dam->IdDam())->Status().Value(), "L");
    EXPECT_EQ(Estados(id), std::vector<E>(6, E{"L", ""}));
    EXPECT_EQ(StatusRetorno(id), "I");

    // Changed since they were located: paid by hand, cancelled, another slip's barcode.
    Exec(*Db.Connection(), "UPDATE TB_DAM SET STATUS = 'P', TIPO_BAIXA = 'M' WHERE ID_DAM = :ID",
         {TValue(dams[0]->IdDam())});
    Exec(*Db.Connection(), "UPDATE TB_DAM SET STATUS = 'C' WHERE ID_DAM = :ID", {TValue(dams[1]->IdDam())});
    Exec(*Db.Connection(), "UPDATE TB_DAM SET CODIGO_BARRAS = :C WHERE ID_DAM = :ID",
         {TValue(dams[5]->CodigoBarras().Value()), TValue(dams[2]->IdDam())});

    // A filtered grid settles only its rows.
    RConsultaRegistros filtrada = TProcessamentoRetorno::ConsultaPadrao();
    filtrada.Sql.insert(filtrada.Sql.begin() + 3, " and sequencial_registro <= :ate");
    filtrada.Parametros.emplace_back("ate", TValue(4));
    const auto baixa = Passo().Baixar(id, filtrada, {});
    // Four rows looked at: one settled, three refused.
    EXPECT_EQ(baixa.Baixados, 1);
    EXPECT_EQ(baixa.Recusados, 3);
    const auto estados = Estados(id);
    EXPECT_EQ(estados[0], (E{"E", "DAM já está pago. Tipo de baixa = M"}));
    EXPECT_EQ(estados[1], (E{"E", "DAM cancelado"}));
    EXPECT_EQ(estados[2].first, "E");
    EXPECT_NE(estados[2].second.find(Platform::Rtl::Trim(linhas[2].substr(37, 44))), std::string::npos)
        << estados[2].second;
    EXPECT_EQ(estados[3], (E{"B", ""}));
    EXPECT_EQ(estados[4], (E{"L", ""}));
    EXPECT_EQ(estados[5], (E{"L", ""}));
    EXPECT_EQ(Ler(dams[0]->IdDam())->TipoBaixa().Value(), "M");
    EXPECT_EQ(Ler(dams[2]->IdDam())->Status().Value(), "L");
    EXPECT_EQ(Ler(dams[3]->IdDam())->Status().Value(), "P");
    EXPECT_EQ(Ler(dams[4]->IdDam())->Status().Value(), "L");
}

// The return layout holds six digits of the slip's key, so a record can name another slip: the whole barcode
// must match the slip's own before anything is settled.
TEST_F(TRetornos, ARecordSettlesOnlyTheSlipWhoseBarcodeItCarries) {
    auto dam = NovoDam({.Valor = D("100.00"), .Pix = "N"});
    auto outroValor = NovoDam({.Valor = D("55.00"), .Pix = "N"});
    std::string codigo = outroValor->CodigoBarras().Value();
    // The same layout with the first slip's key in it: the key positions read dam, the rest does not match.
    char chave[7];
    std::snprintf(chave, sizeof chave, "%06d", dam->IdDam());
    codigo.replace(27, 6, chave);
    const int id = Importar(Arquivo({Detalhe(codigo, "20240311", "000000005500", Seq(1))}));
    // The general digit no longer agrees: refused at the import, and never located.
    const std::string erro =
        "Linha 2, código de barras (posições 38 a 81, campo G5): o dígito verificador não "
        "confere com o código; o DAM do registro não pode ser identificado com segurança.";
    EXPECT_EQ(Estados(id)[0], (E{"E", erro}));
    Passo().Localizar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    EXPECT_EQ(Estados(id)[0], (E{"E", erro}));
    Passo().Baixar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    EXPECT_EQ(Ler(dam->IdDam())->Status().Value(), "L");
    EXPECT_EQ(StatusRetorno(id), "I");
}

TEST_F(TRetornos, DeletingAReturn) {
    auto dam = NovoDam({.Pix = "N"});
    const int processado = Importar(Arquivo({Linha(dam, 1)}));
    Passo().Localizar(processado, TProcessamentoRetorno::ConsultaPadrao(), {});
    Passo().Baixar(processado, TProcessamentoRetorno::ConsultaPadrao(), {});
    try {
        TProcessamentoRetorno::Excluir(processado, *Db.Connect());
        FAIL();
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_STREQ(e.what(), "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    }
    EXPECT_EQ(
        Count(*Db.Connection(), "TB_RETORNO_BANCARIO_REGISTROS", "ID_RETORNO = :ID", {TValue(processado)}),
        1);

    const int importado = Importar(Arquivo({Linha(dam, 1), Linha(dam, 2)}, -1, Header("2", "000030")));
    TProcessamentoRetorno::Excluir(importado, *Db.Connect());
    EXPECT_EQ(Count(*Db.Connection(), "TB_RETORNO_BANCARIO", "ID = :ID", {TValue(importado)}), 0);
    EXPECT_EQ(
        Count(*Db.Connection(), "TB_RETORNO_BANCARIO_REGISTROS", "ID_RETORNO = :ID", {TValue(importado)}), 0);
}

TEST(RetornoLocalizavel, TheRowsTheLocateStepLooksAt) {
    const std::string inteira = Detalhe(std::string("81630000001234501232024031000004200000000000"));
    const std::string semData =
        Detalhe(std::string("81630000001234501232024031000004200000000000"), "20240230");
    struct Case {
        const char* status;
        bool dam;
        std::string linha;
        bool localizavel;
    };
    for (const Case& c : std::vector<Case>{{"I", true, inteira, true},
                                           {"E", true, inteira, true},
                                           {"E", false, inteira, false},
                                           {"E", true, semData, false},
                                           {"E", true, inteira.substr(0, 90), false},
                                           {"L", true, inteira, false},
                                           {"B", true, inteira, false}})
        EXPECT_EQ(TProcessamentoRetorno::Localizavel(c.status, c.dam, c.linha), c.localizavel)
            << c.status << " " << c.linha.size();
}

TEST_F(TRetornos, RecordsThatCannotBeUsedAreStoredWithTheirError) {
    auto dam = NovoDam({.Pix = "N"});
    const std::string semCodigo = Detalhe(std::string(44, ' '), "20240311", "000000001000", Seq(2));
    const std::string curta = Linha(dam, 3).substr(0, 60);
    const int id = Importar(Arquivo({Linha(dam, 1, "00000001x000"), semCodigo, Linha(dam, 4)}));
    const auto estados = Estados(id);
    ASSERT_EQ(estados.size(), 3u);
    const std::string erroValor =
        "Linha 2, valor recebido (posições 82 a 93, campo G6): \"00000001x000\" não "
        "é um valor em centavos.";
    EXPECT_EQ(estados[0], (E{"E", erroValor}));
    EXPECT_EQ(estados[1].first, "E");
    EXPECT_EQ(estados[2], (E{"I", ""}));
    EXPECT_EQ(StatusRetorno(id), "I");
    // The row of the unreadable value names its slip, but it has no value to settle it with: locate and
    // settle leave it with its error, and only the whole line settles the slip.
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "SELECT ID_DAM FROM TB_RETORNO_BANCARIO_REGISTROS WHERE ID_RETORNO = :ID AND "
                     "SEQUENCIAL_REGISTRO = 1",
                     {TValue(id)})
                  .AsInteger(),
              dam->IdDam());
    Passo().Localizar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    EXPECT_EQ(Estados(id)[0], (E{"E", erroValor}));
    EXPECT_EQ(Estados(id)[2], (E{"L", ""}));
    const auto baixa = Passo().Baixar(id, TProcessamentoRetorno::ConsultaPadrao(), {});
    EXPECT_EQ(baixa.Baixados, 1);
    EXPECT_EQ(baixa.Recusados, 0);
    EXPECT_EQ(Estados(id)[0], (E{"E", erroValor}));
    EXPECT_EQ(Ler(dam->IdDam())->RetornoSequencialRegistro().Value(), 4);
    EXPECT_EQ(Ler(dam->IdDam())->ValorPago().Value(), D("100.50"));
    // A short line is a record with its error; the rest of the file is read.
    const int outro = Importar(Arquivo({curta, Linha(dam, 5)}, -1, Header("2", "000031")));
    const auto segundo = Estados(outro);
    ASSERT_EQ(segundo.size(), 2u);
    EXPECT_EQ(segundo[1], (E{"I", ""}));
    EXPECT_EQ(segundo[0].first, "E");
}

} // namespace
