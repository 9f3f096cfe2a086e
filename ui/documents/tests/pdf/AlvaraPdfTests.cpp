// The business permit issued by its service in the desktop's own wiring, its prepared document written to a
// PDF file: the slip's lines 1 and 3 fill the printed rows 1 and 2, and the codes the service stored for the
// slip of a collection agreement with Pix print sound and agreeing on its page. A process of its own, as the
// desktop's wiring and the document services' fixture cannot share a container.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include "DataService.Interfaces.h"
#include "Platform.Di.Container.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Dam.Codigos.Testing.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Dam.Pix.Testing.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

namespace T = Zuv::Reports::Testing;
using Platform::Rtl::TValue;

TEST(AlvaraPdf, TheIssuedPermitsSlipPrintsItsLinesOneAndThreeInRowsOneAndTwoAndTheCodesItsServiceMade) {
    if (!Zuv::Dam::Testing::TemLeitoresPdf())
        GTEST_FAIL() << "scripts/install-deps.sh installs poppler-utils and zbar-tools";
    T::PrepareDesktop();
    Zuv::Reports::RegisterReportsClasses();
    T::LoginAs("alvarapdf", {"LAN_ALV_EMI"});
    T::Exec("update or insert into tb_servico (id_servico, descricao, iss_aliquota, inss_cobranca, "
            "taxa_cobranca, "
            "reducao_base_calculo) values (95001, 'SERVIÇOS', 2, 'N', 'N', 0) matching (id_servico)");
    T::Exec(
        "update or insert into tb_contribuinte (id_contribuinte, tipo, cpf_cnpj, nome, cep, endereco_numero, "
        "id_logradouro, id_bairro, regime_tributacao, id_servico, status) values (95001, 'J', "
        "'11222333000181', "
        "'Comércio Central Ltda', '49000000', '12', 1, 1, 7, 95001, '02') matching (id_contribuinte)");
    for (const auto& [id, descricao] :
         {std::pair{95001, "Taxa de Localização"}, std::pair{95002, "Taxa de Vistoria"},
          std::pair{95003, "Taxa de Expediente"}})
        T::Exec("update or insert into tb_receita (id_receita, descricao, valor, possui_teto) values (:id, "
                ":d, 0, 'N') "
                "matching (id_receita)",
                {TValue(id), TValue(std::string(descricao))});
    // Revenue 95001 belongs to a collection agreement with Pix; the provider is a local double.
    Zuv::Dam::Testing::TPixServiceDouble pix;
    auto host = Zuv::Dam::DamHost();
    host.PixConfiguracao = [&pix] { return pix.Configuracao(); };
    Zuv::Dam::SetDamHost(host);
    T::Exec("update tb_parametros set cnpj = '12345678000195'");
    T::Exec("update or insert into tc_banco (id_banco, codigo, descricao) values (95001, '995', 'BANCO DE "
            "TESTE') "
            "matching (id_banco)");
    T::Exec(
        "update or insert into tb_convenio (id_convenio, data, tipo, febraban_produto, febraban_segmento, "
        "febraban_valor, febraban_empresa, numero_convenio, id_banco, pix) values (95001, date '2026-01-01', "
        "'FEBRABAN', '8', '1', '8', '0042', '654321', 95001, 'S') matching (id_convenio)");
    T::Exec("update tb_receita set id_convenio = 95001 where id_receita = 95001");
    T::Exec(
        "update or insert into tb_alvara_tipo (id_tipo_alvara, descricao) values (95001, 'FUNCIONAMENTO') "
        "matching (id_tipo_alvara)");
    T::Exec("delete from tb_dam where id_tipo_dam = 2 and id_documento = 95001");
    T::Exec(
        "update or insert into tb_alvara (id_alvara, data_lancamento, data_vencimento, data_inicio, "
        "data_fim, "
        "base_calculo, status, id_tipo_alvara, id_contribuinte, valor_total_receitas, rec1_id, "
        "rec1_tipo_valor, "
        "rec1_base_calculo, rec1_referencia, rec1_valor, rec3_id, rec3_tipo_valor, rec3_base_calculo, "
        "rec3_referencia, rec3_valor) values (95001, date '2026-01-05', date '2026-01-31', date "
        "'2026-01-05', "
        "date '2026-12-31', 1000, 'L', 95001, 95001, 150, 95001, 'I', 1000, 2, 20, 95003, 'U', 0, 10, 130) "
        "matching (id_alvara)");

    T::TShownReports mostrados;
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IAlvaraService>()->EmitirAlvara(95001, true, true,
                                                                                        false);
    ASSERT_EQ(mostrados.Reports.size(), 1u);
    const auto pasta = std::filesystem::temp_directory_path() / ("alvara_pdf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string pdf = (pasta / "alvara.pdf").string();
    Platform::Report::ExportPdf(*mostrados.Reports[0], pdf);
    int code = 0;
    const std::string texto =
        Platform::Report::Testing::RunCommand("pdftotext -layout '" + pdf + "' -", &code);
    const auto paginas = Zuv::Dam::Testing::LerPdf(pdf);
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

    // The slip's codes as the service stored them are those of its number, value, due date and agreement;
    // each prints sound, the typed line beside its barcode, the Pix text of the slip's amount.
    const auto slip = Zuv::Migrations::Testing::Rows(
        *T::ConnectDatabase(),
        "select id_dam, codigo_barras, linha_digitavel, pix_qrcode from tb_dam where id_tipo_dam = 2 and "
        "id_documento = 95001");
    ASSERT_EQ(slip.size(), 1u);
    const auto esperado =
        Zuv::Dam::Testing::CodigosDam(slip[0][0].AsInteger(), Platform::Rtl::TDecimal::Parse("150.00"),
                                      Platform::Rtl::EncodeDate(2026, 1, 31),
                                      {.Segmento = "1", .TipoValor = "8", .Empresa = "0042"}, false);
    EXPECT_EQ(slip[0][1].AsString(), esperado.CodigoBarras);
    EXPECT_EQ(slip[0][2].AsString(), esperado.LinhaDigitavel);
    ASSERT_FALSE(slip[0][3].IsNull());
    EXPECT_EQ(Zuv::Dam::Testing::ProblemasDasPaginas(paginas), std::vector<std::string>{});
    std::vector<std::string> barras, pixLidos, linhas;
    for (const auto& pagina : paginas) {
        barras.insert(barras.end(), pagina.Barras.begin(), pagina.Barras.end());
        const auto lidas = pagina.LinhasDigitaveis(), qr = pagina.Pix();
        linhas.insert(linhas.end(), lidas.begin(), lidas.end());
        pixLidos.insert(pixLidos.end(), qr.begin(), qr.end());
    }
    // The three copies share a page, where the reader may report equal symbols once.
    barras.erase(std::unique(barras.begin(), barras.end()), barras.end());
    pixLidos.erase(std::unique(pixLidos.begin(), pixLidos.end()), pixLidos.end());
    EXPECT_EQ(barras, std::vector<std::string>{esperado.CodigoBarras});
    EXPECT_EQ(pixLidos, std::vector<std::string>{slip[0][3].AsString()});
    EXPECT_EQ(linhas,
              std::vector<std::string>(3, Zuv::Dam::Testing::LinhaNormalizada(esperado.LinhaDigitavel)));
}
