// The business permit issued by its service in the desktop's own wiring, its prepared document written to a PDF
// file: the slip's lines 1 and 3 fill the printed rows 1 and 2. A process of its own, as the desktop's wiring
// and the document services' fixture cannot share a container.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include "DataService.Interfaces.h"
#include "Platform.Di.Container.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Testing.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

namespace T = Zuv::Reports::Testing;
using Platform::Rtl::TValue;

TEST(AlvaraPdf, TheIssuedPermitsSlipPrintsItsLinesOneAndThreeInRowsOneAndTwo) {
    if (!Platform::Report::Testing::HasProgram("pdftotext"))
        GTEST_FAIL() << "pdftotext is missing: scripts/install-deps.sh installs poppler-utils";
    T::PrepareDesktop();
    Zuv::Reports::RegisterReportsClasses();
    T::LoginAs("alvarapdf", {"LAN_ALV_EMI"});
    T::Exec("update or insert into tb_servico (id_servico, descricao, iss_aliquota, inss_cobranca, taxa_cobranca, "
            "reducao_base_calculo) values (95001, 'SERVIÇOS', 2, 'N', 'N', 0) matching (id_servico)");
    T::Exec("update or insert into tb_contribuinte (id_contribuinte, tipo, cpf_cnpj, nome, cep, endereco_numero, "
            "id_logradouro, id_bairro, regime_tributacao, id_servico, status) values (95001, 'J', '11222333000181', "
            "'Comércio Central Ltda', '49000000', '12', 1, 1, 7, 95001, '02') matching (id_contribuinte)");
    for (const auto& [id, descricao] : {std::pair{95001, "Taxa de Localização"}, std::pair{95002, "Taxa de Vistoria"},
                                        std::pair{95003, "Taxa de Expediente"}})
        T::Exec("update or insert into tb_receita (id_receita, descricao, valor, possui_teto) values (:id, :d, 0, 'N') "
                "matching (id_receita)",
                {TValue(id), TValue(std::string(descricao))});
    T::Exec("update or insert into tb_alvara_tipo (id_tipo_alvara, descricao) values (95001, 'FUNCIONAMENTO') "
            "matching (id_tipo_alvara)");
    T::Exec("delete from tb_dam where id_tipo_dam = 2 and id_documento = 95001");
    T::Exec("update or insert into tb_alvara (id_alvara, data_lancamento, data_vencimento, data_inicio, data_fim, "
            "base_calculo, status, id_tipo_alvara, id_contribuinte, valor_total_receitas, rec1_id, rec1_tipo_valor, "
            "rec1_base_calculo, rec1_referencia, rec1_valor, rec3_id, rec3_tipo_valor, rec3_base_calculo, "
            "rec3_referencia, rec3_valor) values (95001, date '2026-01-05', date '2026-01-31', date '2026-01-05', "
            "date '2026-12-31', 1000, 'L', 95001, 95001, 150, 95001, 'I', 1000, 2, 20, 95003, 'U', 0, 10, 130) "
            "matching (id_alvara)");

    T::TShownReports mostrados;
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IAlvaraService>()->EmitirAlvara(95001, true, true, false);
    ASSERT_EQ(mostrados.Reports.size(), 1u);
    const auto pasta = std::filesystem::temp_directory_path() / ("alvara_pdf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string pdf = (pasta / "alvara.pdf").string();
    Platform::Report::ExportPdf(*mostrados.Reports[0], pdf);
    int code = 0;
    const std::string texto = Platform::Report::Testing::RunCommand("pdftotext -layout '" + pdf + "' -", &code);
    std::filesystem::remove_all(pasta);
    ASSERT_EQ(code, 0);
    // Row 1 holds line 1 (the rate), row 2 line 3 (the units); the empty line 2 prints nothing.
    const auto linha1 = texto.find("Taxa de Localização");
    const auto linha3 = texto.find("Taxa de Expediente");
    ASSERT_NE(linha1, std::string::npos) << texto;
    ASSERT_NE(linha3, std::string::npos) << texto;
    EXPECT_LT(linha1, linha3);
    EXPECT_EQ(texto.find("Taxa de Vistoria"), std::string::npos);
    EXPECT_NE(texto.find("2,00 %"), std::string::npos) << texto;
    EXPECT_NE(texto.find("130,00"), std::string::npos);
}
