// The occupancy permit (frxHabite) with its slip page.
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TValue;

namespace {

// Reads one permit row by its key, with the taxpayer under "c_" names and the works' address under
// "o_" names, so that the two addresses don't collide. The outer joins keep the permit printable
// when its taxpayer, street or district is absent. Both cities come through the street, not from
// the taxpayer or the permit itself. The data step opens the result as "frHabite", the name that
// the page's texts and H() refer to.
const char* const SQL_qHabite =
    "select h.*,\n"
    "  c.tipo as c_tipo, c.cpf_cnpj as c_cpf_cnpj, c.nome as c_nome,\n"
    "  trim(trim(clt.descricao) || ' ' || cl.descricao) as c_endereco, c.endereco_numero as "
    "c_endereco_numero,\n"
    "  cb.descricao as c_bairro, cc.descricao as c_cidade, cc.uf as c_uf,\n"
    "  trim(trim(olt.descricao) || ' ' || ol.descricao) as o_endereco, h.endereco_numero as "
    "o_endereco_numero,\n"
    "  h.endereco_complemento as o_endereco_complemento, ob.descricao as o_bairro, oc.descricao as "
    "o_cidade,\n"
    "  oc.uf as o_uf, h.cep as o_cep\n"
    "from tb_habite h\n"
    "left join tb_contribuinte c on c.id_contribuinte = h.id_contribuinte\n"
    "left join tb_logradouro cl on cl.id_logradouro = c.id_logradouro\n"
    "left join tb_logradouro_tipo clt on clt.id_tipo_logradouro = cl.id_logradouro_tipo\n"
    "left join tb_bairro cb on cb.id_bairro = c.id_bairro\n"
    "left join tc_cidade cc on cc.id_cidade = cl.id_cidade\n"
    "left join tb_logradouro ol on ol.id_logradouro = h.id_logradouro\n"
    "left join tb_logradouro_tipo olt on olt.id_tipo_logradouro = ol.id_logradouro_tipo\n"
    "left join tb_bairro ob on ob.id_bairro = h.id_bairro\n"
    "left join tc_cidade oc on oc.id_cidade = ol.id_cidade\n"
    "where h.id_habite = :id";

// Qualifies a column with the row set's name, so H("TIPO") is "frHabite.TIPO". The prefix must
// stay equal to the name the data step opens.
std::string H(std::string_view AField) {
    return "frHabite." + std::string(AField);
}

// One unwrapped row 4.5 high. Page rows stand at least 5 apart, so neighbours don't touch. The
// item is returned for the caller to chain its alignment or a calculated text, which is why those
// callers pass an empty text.
TReportItem& LinhaHabite(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                         std::string AText) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 4.5, std::move(AText));
    item.SetFont(8);
    item.WordWrap = false;
    return item;
}

// Builds the layout only; the SetText functions read their fields from the print context later.
// The page name must match the one given at registration, by which the page is shown or hidden.
void PaginaHabite(TReport& AReport) {
    TReportPage& page = AReport.AddPage("HABITE");
    const double width = page.PrintableWidth();
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitleHabite", 92);
    title.AddPicture("logomarca1", 0, 0, 20, 20);
    title.AddPicture("logomarca2", width - 20, 0, 20, 20);
    title.AddText("mHabEstado", 22, 0, 146, 5, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(8, true)
        .Align(THAlign::Center);
    title.AddText("mHabMunicipio", 22, 5, 146, 5, "[frParametros.NOME]")
        .SetFont(9, true)
        .Align(THAlign::Center);
    title.AddText("mHabTitulo", 22, 12, 146, 6, "HABITE-SE").SetFont(12, true).Align(THAlign::Center);
    // Permit 123 issued in 2024 prints "Nº 000123/2024". Each half is tested for null by itself,
    // so a missing id or date leaves its side of the slash empty instead of a false number or
    // year.
    LinhaHabite(title, "mHabNumero", 0, 22, 95, {})
        .SetText([](const TPrintContext& c) {
            const TValue& id = c.Field(H("ID_HABITE"));
            const TValue& emissao = c.Field(H("DATA_EMISSAO"));
            return "Nº " + (id.IsNull() ? std::string() : Platform::Rtl::Format("%.6d", {id})) + "/" +
                   (emissao.IsNull() ? std::string()
                                     : std::to_string(Platform::Rtl::YearOf(emissao.AsDateTime())));
        })
        .Font.Bold = true;
    LinhaHabite(title, "mHabFolha", 95, 22, 95, "Folha [Page#]/[TotalPages#]").Align(THAlign::Right);
    // Only "T" prints TOTAL; every other value, a null included, prints PARCIAL.
    LinhaHabite(title, "mHabTipo", 0, 27, 95, {}).SetText([](const TPrintContext& c) {
        return std::string("Tipo: ") + (Texto(c, H("TIPO")) == "T" ? "TOTAL" : "PARCIAL");
    });
    LinhaHabite(title, "mHabContribuinte", 0, 33, 130, "Contribuinte: [frHabite.C_NOME]");
    // The taxpayer's kind picks both the caption and the number's form, so the two must test for
    // the same "F".
    LinhaHabite(title, "mHabDocumento", 130, 33, 60, {}).SetText([](const TPrintContext& c) {
        return (Texto(c, H("C_TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
               Documento(Texto(c, H("C_TIPO")), Texto(c, H("C_CPF_CNPJ")));
    });
    LinhaHabite(title, "mHabObra", 0, 38, width, "Obra: [frHabite.OBRA_NOME]");
    // Without a complement, "Rua A", "10", "Centro", "Cidade" and "PR" give "Rua A, 10 - Centro -
    // Cidade/PR": the missing part drops its own dash.
    LinhaHabite(title, "mHabEnderecoObra", 0, 43, width, {}).SetText([](const TPrintContext& c) {
        return "Endereço da obra: " + Juntar({{"", Texto(c, H("O_ENDERECO"))},
                                              {", ", Texto(c, H("O_ENDERECO_NUMERO"))},
                                              {" - ", Texto(c, H("O_ENDERECO_COMPLEMENTO"))},
                                              {" - ", Texto(c, H("O_BAIRRO"))},
                                              {" - ", Texto(c, H("O_CIDADE"))},
                                              {"/", Texto(c, H("O_UF"))}});
    });
    LinhaHabite(title, "mHabUnidades", 0, 48, 63, "Unidades: [frHabite.OBRA_QTD_UNIDADES|#,0]");
    LinhaHabite(title, "mHabArea", 63, 48, 63, "Área total: [frHabite.OBRA_AREA_TOTAL|#,0.00] m²");
    LinhaHabite(title, "mHabAlvara", 126, 48, 64, "Alvará: [frHabite.NUMERO_ALVARA]");
    // A null date prints as "######", here and for the end date below.
    LinhaHabite(title, "mHabInicio", 0, 53, 63, {}).SetText([](const TPrintContext& c) {
        return "Início: " + Data(c, H("OBRA_DATA_INICIAL"), "dd/mm/yyyy", "######");
    });
    LinhaHabite(title, "mHabFim", 63, 53, 63, {}).SetText([](const TPrintContext& c) {
        return "Término: " + Data(c, H("OBRA_DATA_FINAL"), "dd/mm/yyyy", "######");
    });
    LinhaHabite(title, "mHabResponsavel", 0, 58, width, {}).SetText([](const TPrintContext& c) {
        return "Responsável técnico: " + Juntar({{"", Texto(c, H("RESPONSAVEL_TECNICO"))},
                                                 {" - CREA ", Texto(c, H("CREA_NUM"))},
                                                 {"/", Texto(c, H("CREA_UF"))}});
    });
    // The council's own wording may be long, so both texts can grow. At their base height they end
    // at 77 and 90, inside the band's 92.
    title.AddText("mHabTexto1", 0, 65, width, 12, "[frParametros.HABITE_TEXTO1]").SetFont(8).SetStretch();
    title.AddText("mHabTexto2", 0, 78, width, 12, "[frParametros.HABITE_TEXTO2]").SetFont(8).SetStretch();

    // The page has no data rows: the summary simply closes the page after the title band.
    TBand& summary = page.AddBand(TBandKind::ReportSummary, "SummaryHabite", 40);
    summary.AddText("mHabCidadeData", 0, 2, width, 5)
        .SetFont(8)
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) {
            return Texto(c, "frParametros.CIDADE") + ", " + DataExtenso(c, H("DATA_EMISSAO"));
        });
    AdicionarAssinaturas(summary, 26, "mAssinaturaHabite", "ASSINATURA_HABITE1", "ASSINATURA_HABITE2");

    // The row set named here must be the slip set named at registration, since its first row tells
    // whether the permit is paid.
    AdicionarMarcaDagua(page, "IMP_HAB_APOS_PAGAMENTO", "IMP_HAB_APOS_PAGAMENTO_TE", "frHabiteDAM");
}

} // namespace

void RegistrarHabite() {
    // The 6 is the slip type looked up for this permit. The key argument "id_habite" reaches the
    // data step as AId, and the functions passed here capture nothing because plain function
    // pointers are expected.
    RegistrarDocumentoComDAM(
        {"frxHabite", "id_habite", "HABITE", "imprimir_habite", "frHabiteDAM", 6, TOrigemDAM::Habite},
        PaginaHabite, [](TReportData& AData, const TValue& AId) {
            AData.AbrirConsulta("frHabite", SQL_qHabite, {{"id", AId}});
        });
}

} // namespace Zuv::Reports::Documentos
