// The revenue service: names, the dated rows of the income-tax, social-security and fiscal-unit tables, the
// income-tax brackets and the reasons why a tax is not charged.
#include <gtest/gtest.h>
#include "Zuv.Dam.Testing.h"

using namespace Zuv::Dam;
using namespace Zuv::Dam::Testing;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Zuv::Migrations::Testing::Exec;

namespace {

// Fixture whose tables hold only the rows written here. SetUp empties them and stores known rows
// through the helpers below, so every expected number in the tests can be traced back to one of
// its lines.
class TReceitas : public TDamDatabase {
protected:
    void SetUp() override {
        // Rows left by the base fixture would answer for dates before 2023, where the tests expect
        // zeros and the "Não existe registro" reasons.
        for (const char* tabela : {"TB_IR", "TB_INSS", "TB_UFIR"})
            Exec(*Db.Connection(), std::string("DELETE FROM ") + tabela);
        // 2023: four brackets; 2024: two brackets only, the first one at 0 %.
        Ir(EncodeDate(2023, 1, 1),
           {"1000.00", "0", "0", "2000.00", "7.5", "75", "3000.00", "15", "300", "4000.00", "22.5", "600"},
           "564.80", "15");
        // Six strings fill brackets 1 and 2 only, and the IRPJ rate of 0 gives a row that exists
        // yet charges nothing.
        Ir(EncodeDate(2024, 1, 1), {"2112.00", "0", "0", "2826.65", "7.5", "158.40"}, "528.00", "0");
        Inss(EncodeDate(2023, 1, 1), "11", "7507.49");
        // A zero rate beside a real ceiling: the ceiling must still be returned, while the reason
        // for not charging is the rate and not a missing row.
        Inss(EncodeDate(2024, 1, 1), "0", "7786.02");
        Ufir(EncodeDate(2024, 1, 1), "4.5678");
    }

    // The list is flat, three strings to a bracket: limit, rate, deduction. It must hold 3, 6 or
    // 12 strings, because brackets 3 and 4 are filled together.
    std::shared_ptr<TIr> Ir(TDateTime data, const std::vector<const char*>& faixas, const char* deducao,
                            const char* irpj) {
        auto ir = std::make_shared<TIr>();
        ir->SetData(data);
        ir->SetDeducaoSimplificada(D(deducao));
        ir->SetAliquotaIrpj(D(irpj));
        ir->SetFaixa1(D(faixas[0]));
        ir->SetAliquota1(D(faixas[1]));
        ir->SetDeducao1(D(faixas[2]));
        if (faixas.size() > 3) {
            ir->SetFaixa2(D(faixas[3]));
            ir->SetAliquota2(D(faixas[4]));
            ir->SetDeducao2(D(faixas[5]));
        }
        if (faixas.size() > 6) {
            ir->SetFaixa3(D(faixas[6]));
            ir->SetAliquota3(D(faixas[7]));
            ir->SetDeducao3(D(faixas[8]));
            ir->SetFaixa4(D(faixas[9]));
            ir->SetAliquota4(D(faixas[10]));
            ir->SetDeducao4(D(faixas[11]));
        }
        Salvar(ir);
        return ir;
    }
    void Inss(TDateTime data, const char* aliquota, const char* teto) {
        auto inss = std::make_shared<TInss>();
        inss->SetData(data);
        inss->SetAliquota(D(aliquota));
        inss->SetValorTeto(D(teto));
        Salvar(inss);
    }
    void Ufir(TDateTime data, const char* valor) {
        auto ufir = std::make_shared<TUfir>();
        ufir->SetData(data);
        ufir->SetValor(D(valor));
        Salvar(ufir);
    }
};

// A row stays in force from its own date until a later row replaces it. With no row on or before
// the date, each getter returns 0 instead of throwing.
TEST_F(TReceitas, RowsInForceByDate) {
    auto servico = Receitas();
    struct Case {
        TDateTime data;
        const char* teto;
        const char* aliquotaInss;
        const char* simplificada;
        const char* irpj;
        const char* ufir;
    };
    // The day before the first row gives zeros, and the first day already counts. 2023-07-15 still
    // reads the row of 2023-01-01, and 2030 reads the one of 2024. The UFIR table has a single
    // row, of 2024, so its 2023 answers are 0.
    for (const Case& c :
         std::vector<Case>{{EncodeDate(2022, 12, 31), "0", "0", "0", "0", "0"},
                           {EncodeDate(2023, 1, 1), "7507.49", "11", "564.80", "15", "0"},
                           {EncodeDate(2023, 7, 15), "7507.49", "11", "564.80", "15", "0"},
                           {EncodeDate(2024, 1, 1), "7786.02", "0", "528.00", "0", "4.5678"},
                           {EncodeDate(2030, 1, 1), "7786.02", "0", "528.00", "0", "4.5678"}}) {
        SCOPED_TRACE(Platform::Rtl::DateToStr(c.data));
        EXPECT_EQ(servico->getValorTetoINSS(c.data), D(c.teto));
        EXPECT_EQ(servico->getValorAliquotaINSS(c.data), D(c.aliquotaInss));
        EXPECT_EQ(servico->getValorDeducaoSimplificada(c.data), D(c.simplificada));
        EXPECT_EQ(servico->getValorAliquotaIRPJ(c.data), D(c.irpj));
        EXPECT_EQ(servico->getValorUFIR(c.data), D(c.ufir));
    }
    // A name is looked up by id, and an unknown id is an error, unlike a date without a row.
    EXPECT_EQ(servico->getNome(ReceitaPix->IdReceita()), "ISSQN - Imposto Sobre Serviços");
    EXPECT_THROW(servico->getNome(999999), Platform::Rtl::EArgumentException);
}

// A bracket applies to bases strictly above its limit, and the highest limit passed wins. In 2023
// a base of 3500.00 passes 3000.00 but not 4000.00, so it takes 15 % and the deduction of 300.
TEST_F(TReceitas, IncomeTaxBracketsAndTheReasonsNotToCharge) {
    auto servico = Receitas();
    struct Case {
        TDateTime data;
        const char* base;
        const char* aliquota;
        const char* deducao;
        const char* motivoIrpf;
    };
    // Mid-year dates, so both rely on the row of 1 January of their year.
    const TDateTime d2023 = EncodeDate(2023, 6, 1), d2024 = EncodeDate(2024, 6, 1);
    for (const Case& c : std::vector<Case>{
             {d2023, "999.99", "0", "0", "Valor da BC abaixo da 1a faixa da tabela de IR"},
             {d2023, "1000.00", "0", "0", "Valor da BC abaixo da 1a faixa da tabela de IR"},
             {d2023, "1000.01", "0", "0", "Alíquota igual a 0% na tabela de IR"},
             {d2023, "2000.00", "0", "0", "Alíquota igual a 0% na tabela de IR"}, // the bound falls below
             {d2023, "2000.01", "7.5", "75", ""},
             {d2023, "3500.00", "15", "300", ""},
             {d2023, "99999.00", "22.5", "600", ""},
             {d2024, "2826.65", "0", "0", "Alíquota igual a 0% na tabela de IR"},
             {d2024, "50000.00", "7.5", "158.40", ""}, // a table of two brackets answers from them
             {EncodeDate(2022, 1, 1), "5000.00", "0", "0",
              "Não existe registro na tabela de IR para a data"}}) {
        // The base comes first in the trace because several cases share a date.
        SCOPED_TRACE(std::string(c.base) + " " + Platform::Rtl::DateToStr(c.data));
        EXPECT_EQ(servico->getValorAliquotaIRPF(c.data, D(c.base)), D(c.aliquota));
        EXPECT_EQ(servico->getValorDeducaoIRPF(c.data, D(c.base)), D(c.deducao));
        // The reason is empty exactly in the cases with a rate above 0. Otherwise it tells apart a
        // base not above the first limit, a bracket at 0 % and a date without a row.
        EXPECT_EQ(servico->getMotivoNaoCobrancaIRPF(c.data, D(c.base)), c.motivoIrpf);
    }
    // The IRPJ and INSS reasons depend on the date alone, so they have no bracket case: only a
    // missing row, a zero rate or no reason.
    EXPECT_EQ(servico->getMotivoNaoCobrancaIRPJ(EncodeDate(2022, 1, 1)),
              "Não existe registro na tabela de IR para a data");
    EXPECT_EQ(servico->getMotivoNaoCobrancaIRPJ(d2023), "");
    EXPECT_EQ(servico->getMotivoNaoCobrancaIRPJ(d2024), "Alíquota igual a 0% na tabela de IR");
    EXPECT_EQ(servico->getMotivoNaoCobrancaINSS(EncodeDate(2022, 1, 1)),
              "Não existe registro na tabela de INSS para a data");
    EXPECT_EQ(servico->getMotivoNaoCobrancaINSS(d2023), "");
    EXPECT_EQ(servico->getMotivoNaoCobrancaINSS(d2024), "Alíquota igual a 0% na tabela de INSS");
}

TEST_F(TReceitas, TablesOfTheSameDateAndConfiguredRevenueCodes) {
    auto servico = Receitas();
    // The stored id is needed to ask about the row itself; the date is unique in the fixture, as
    // UniqueObject expects.
    auto ir = Dao->CreateCriteria(typeid(TIr))
                  .Add(Platform::Orm::Linq().Eq("Data", TValue(EncodeDate(2024, 1, 1))))
                  .UniqueObject()
                  .As<TIr>();
    ASSERT_TRUE(ir);
    // The second argument is the id to leave out. Any other id, 0 included, lets the row of that
    // date count as a clash.
    EXPECT_TRUE(servico->ExisteTabelaIR(EncodeDate(2024, 1, 1), 0));
    EXPECT_TRUE(servico->ExisteTabelaIR(EncodeDate(2024, 1, 1), ir->IdIr() + 1000));
    // A row does not clash with itself, so it can be saved again under its own date.
    EXPECT_FALSE(servico->ExisteTabelaIR(EncodeDate(2024, 1, 1), ir->IdIr()));
    // The date must match exactly; the row in force on 2 January is not enough.
    EXPECT_FALSE(servico->ExisteTabelaIR(EncodeDate(2024, 1, 2), 0));
    EXPECT_TRUE(servico->ExisteTabelaINSS(EncodeDate(2023, 1, 1), -1));
    EXPECT_FALSE(servico->ExisteTabelaINSS(EncodeDate(2023, 1, 2), -1));
    EXPECT_TRUE(servico->ExisteTabelaUFIR(EncodeDate(2024, 1, 1), 0));

    EXPECT_TRUE(servico->ExisteReceita(7, "ISS"));
    // Checked before the next call, since that one adds a dialog to the same list.
    EXPECT_TRUE(Dialogos->Shown().empty());
    // Without a configured code the answer is false and the user is told; the name passed in is
    // used twice in the message.
    EXPECT_FALSE(servico->ExisteReceita(std::nullopt, "ISSQN - Imposto Sobre Serviços"));
    ASSERT_EQ(Dialogos->Shown().size(), 1u);
    EXPECT_EQ(Dialogos->Shown()[0].Title, "Atenção");
    EXPECT_EQ(
        Dialogos->Shown()[0].Message,
        "A receita de ISSQN - Imposto Sobre Serviços não foi definida na tabela de parametros!\r"
        "Retorne à tabela de parâmetros e defina uma receita válida para o ISSQN - Imposto Sobre Serviços.");
}

} // namespace
