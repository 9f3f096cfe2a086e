// The municipal registration certificate: name and document by kind, activities and the company-only notice,
// through its launcher and the document printer.
#include <gtest/gtest.h>
#include "DocumentSeed.h"
#include "UFuncoesRelatorios.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;

namespace {

// Prints the municipal registration certificate for a company and for a person and compares what
// differs between them: labels, document format, activities and the notice. The fixture completes
// the common taxpayer with a registration number, a trade name and three activities, and adds a
// person who has none of these. The company goes through the document printer and the person
// through the launcher, so one test covers both ways in.
constexpr int Pessoa = 93601;

class InscricaoMunicipalDocument : public TDocumentTest {
protected:
    // The base set-up has to run first, because the update below changes the taxpayer row that the
    // common seed creates.
    void SetUp() override {
        TDocumentTest::SetUp();
        // Shared by all tests of the fixture, so the plain inserts run once per process; a repeat
        // would use the same ids again.
        static bool seeded = false;
        if (!seeded) {
            T::Exec(
                "update tb_contribuinte set inscricao_municipal = '4711', nome_fantasia = 'Ação Informática' "
                "where id_contribuinte = :id",
                {TValue(Contribuinte)});
            // The registration number and trade name are left out on purpose: the title then has
            // to fall back on the taxpayer's code, 93601.
            T::Exec(
                "insert into tb_contribuinte (id_contribuinte, tipo, cpf_cnpj, nome, cep, endereco_numero, "
                "id_logradouro, id_bairro, regime_tributacao, id_servico, status) values (:id, 'F', "
                "'52998224725', 'João Simões', '49000000', '7', 1, 1, 7, 90001, '02')",
                {TValue(Pessoa)});
            // Only the first activity is marked as the main one. The other two have codes that
            // fall as their ids rise (9511 before 4751), so the expected list also shows that they
            // are not sorted by code.
            const struct {
                int Id;
                const char *Cnae, *Denominacao, *Principal;
            } cnaes[] = {{93601, "6209-1/00", "Suporte técnico, manutenção e outros serviços", "S"},
                         {93602, "9511-8/00", "Reparação e manutenção de computadores", "N"},
                         {93603, "4751-2/01", "Comércio varejista de informática", "N"}};
            for (const auto& c : cnaes)
                T::Exec("insert into tb_contribuinte_cnae (id, contribuinte_id, cnae, denominacao, "
                        "principal) values "
                        "(:id, :c, :cnae, :d, :p)",
                        {TValue(c.Id), TValue(Contribuinte), TValue(std::string(c.Cnae)),
                         TValue(std::string(c.Denominacao)), TValue(std::string(c.Principal))});
            seeded = true;
        }
    }
};

} // namespace

// The two prints share one test so that each company-only item is seen filled in the first and
// blank or absent in the second.
TEST_F(InscricaoMunicipalDocument, ACompanyPrintsItsActivitiesAndTheNoticeAPersonDoesNot) {
    FPrinter.ImprimirInscricaoMunicipal(Contribuinte, TDocumentOutput::Preview());
    auto report = Last();
    ASSERT_TRUE(report);
    // The tab and the PDF's name: the document, its registration number and the taxpayer.
    EXPECT_EQ(report->Options.Title, "Inscrição Municipal nº 4711 - José Conceição Ação Ltda");
    EXPECT_EQ(Text(report, "mInsNome"), "Razão Social: José Conceição Ação Ltda");
    EXPECT_EQ(Text(report, "mInsFantasia"), "Nome Fantasia: Ação Informática");
    EXPECT_EQ(Text(report, "mInsDocumento"), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(Text(report, "mInsNumero"), "Número: 4711");
    EXPECT_EQ(Text(report, "mInsPrincipal"), "6209-1/00 - Suporte técnico, manutenção e outros serviços");
    // The main activity prints in an item of its own and must not be repeated among these.
    EXPECT_EQ(Texts(report, "mInsCnae"),
              (std::vector<std::string>{"9511-8/00 - Reparação e manutenção de computadores",
                                        "4751-2/01 - Comércio varejista de informática"}));
    EXPECT_EQ(Text(report, "mInsExposto"),
              "Este documento deverá permanecer exposto em local visível no estabelecimento empresarial");
    EXPECT_EQ(Text(report, "mInsCep"), "CEP: 49000-000");
    // The print time changes with each run, so only the label at the start and the presence of
    // some text after it are checked.
    EXPECT_EQ(Text(report, "mInsDataHora").rfind("Data e Hora: ", 0), 0u);
    EXPECT_GT(Text(report, "mInsDataHora").size(), std::string("Data e Hora: ").size());

    Zuv::Reports::TFuncoesRelatorios::ImprimirInscricaoMunicipal(Pessoa);
    report = Last();
    ASSERT_TRUE(report);
    // Without a registration number the title carries the taxpayer's code.
    EXPECT_EQ(report->Options.Title, "Inscrição Municipal nº 93601 - João Simões");
    EXPECT_EQ(Text(report, "mInsNome"), "Nome: João Simões");
    EXPECT_EQ(Text(report, "mInsDocumento"), "CPF: 529.982.247-25");
    EXPECT_EQ(Text(report, "mInsExposto"), "");
    // Unlike the notice, the activity lines do not print at all when the taxpayer has none.
    EXPECT_TRUE(Texts(report, "mInsCnae").empty());
}
