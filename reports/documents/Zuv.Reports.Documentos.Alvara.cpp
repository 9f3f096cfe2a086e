// The business permit (frxAlvara) with its slip page.
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TValue;

namespace {

// One row per permit, with the taxpayer's columns under a c_ prefix so that they don't clash with
// those of a.*. The left joins keep the permit printable when its type, taxpayer or address is
// missing. City and state come through the street, so a taxpayer without a street has neither. If
// several activities are marked 'S', the one with the lowest id is taken as the main one.
const char* const SQL_qAlvara =
    "select first 1 a.*, ta.descricao as tipo_descricao,\n"
    "  (select first 1 ac.cnae || ' - ' || ac.descricao from tb_alvara_cnae ac\n"
    "   where ac.alvara_id = a.id_alvara and ac.principal = 'S' order by ac.id) as alvara_cnae_principal,\n"
    "  c.tipo as c_tipo, c.cpf_cnpj as c_cpf_cnpj, c.nome as c_nome, c.nome_fantasia as c_fantasia,\n"
    "  c.inscricao_municipal as c_inscricao_municipal, c.inscricao_estadual as c_inscricao_estadual,\n"
    "  trim(trim(lt.descricao) || ' ' || l.descricao) as c_endereco, c.endereco_numero as "
    "c_endereco_numero,\n"
    "  c.endereco_complemento as c_endereco_complemento, b.descricao as c_bairro, cid.descricao as "
    "c_cidade,\n"
    "  cid.uf as c_uf, c.cep as c_cep\n"
    "from tb_alvara a\n"
    "left join tb_alvara_tipo ta on ta.id_tipo_alvara = a.id_tipo_alvara\n"
    "left join tb_contribuinte c on c.id_contribuinte = a.id_contribuinte\n"
    "left join tb_logradouro l on l.id_logradouro = c.id_logradouro\n"
    "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
    "left join tb_bairro b on b.id_bairro = c.id_bairro\n"
    "left join tc_cidade cid on cid.id_cidade = l.id_cidade\n"
    "where a.id_alvara = :id";

// Takes the activities not marked 'S', so the main one isn't repeated in the list. A null mark
// satisfies neither this test nor the one in SQL_qAlvara, and such an activity is not printed at
// all.
const char* const SQL_qAlvaraCnaeSecundario = "select ac.id, ac.cnae, ac.descricao from tb_alvara_cnae ac "
                                              "where ac.alvara_id = :id and ac.principal <> 'S'\n"
                                              "order by ac.id";

// Qualifies a field with its data set. The callbacks below need this because the page's master
// band is bound to frAlvaraCnaeSecundario, not to frAlvara.
std::string A(std::string_view AField) {
    return "frAlvara." + std::string(AField);
}

// Adds a one-row text of fixed height 4.5. Word wrap is off, so a long value can't run into the
// row below. Callers that compute their text pass {} and set a callback on the returned item.
TReportItem& Linha(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                   std::string AText, double ASize = 8) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 4.5, std::move(AText));
    item.SetFont(ASize);
    item.WordWrap = false;
    return item;
}

// Lays out the permit as a title band with the fixed data, a master band that repeats per
// secondary activity, and a summary band with opening hours and signatures. The texts given as
// callbacks are evaluated while printing, when the queries opened by RegistrarAlvara have their
// rows.
void PaginaAlvara(TReport& AReport) {
    AReport.DeclareVariable("cnaes");
    AReport.DeclareVariable("paginas");
    TReportPage& page = AReport.AddPage("Alvara");
    const double width = page.PrintableWidth();
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitleAlvara", 104);
    title.AddPicture("logomarca1", 0, 0, 22, 22);
    title.AddPicture("logomarca2", width - 22, 0, 22, 22);
    title.AddText("mAlvEstado", 24, 0, 142, 5, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(9, true)
        .Align(THAlign::Center);
    title.AddText("mAlvMunicipio", 24, 5, 142, 5, "[frParametros.NOME]")
        .SetFont(10, true)
        .Align(THAlign::Center);
    title.AddText("mAlvCNPJ", 24, 10, 142, 4.5, "CNPJ: [frParametros.CNPJ|99.999.999/9999-99;0]")
        .SetFont(8)
        .Align(THAlign::Center);
    title.AddText("mAlvTitulo", 0, 25, width, 9, "ALVARÁ").SetFont(20, true).Align(THAlign::Center);
    title.AddText("mAlvFixado", 0, 34, width, 5, "MANTER FIXADO EM LOCAL VISÍVEL")
        .SetFont(9, true)
        .Align(THAlign::Center);
    Linha(title, "mAlvNumero", 0, 41, 95, {}, 10)
        .SetText([](const TPrintContext& c) {
            // The year is taken only from a start date that is set. Permit 123 starting in 2024
            // prints as "Nº 000123/2024"; without a date the text ends at the slash.
            const TValue& inicio = c.Field(A("DATA_INICIO"));
            return "Nº " + Numero(c, A("ID_ALVARA"), "000000") + "/" +
                   (inicio.IsNull() ? std::string()
                                    : std::to_string(Platform::Rtl::YearOf(inicio.AsDateTime())));
        })
        .Font.Bold = true;
    Linha(title, "mAlvTipo", 95, 41, 95, {}).SetText([](const TPrintContext& c) {
        // Juntar drops the dash along with a missing part: type 3 without a description gives
        // "Tipo: 3", and a description without an id has no dash before it.
        return "Tipo: " +
               Juntar({{"", Texto(c, A("ID_TIPO_ALVARA"))}, {" - ", Texto(c, A("TIPO_DESCRICAO"))}});
    });
    Linha(title, "mAlvNome", 0, 48, width, "Nome / Razão Social: [frAlvara.C_NOME]");
    Linha(title, "mAlvFantasia", 0, 53, width, "Nome Fantasia: [frAlvara.C_FANTASIA]");
    Linha(title, "mAlvLocalizacao", 0, 58, width, {}).SetText([](const TPrintContext& c) {
        return "Localização: " + Juntar({{"", Texto(c, A("C_ENDERECO"))},
                                         {", ", Texto(c, A("C_ENDERECO_NUMERO"))},
                                         {" - ", Texto(c, A("C_ENDERECO_COMPLEMENTO"))}});
    });
    Linha(title, "mAlvBairro", 0, 63, 95, "Bairro: [frAlvara.C_BAIRRO]");
    Linha(title, "mAlvDocumento", 95, 63, 95, {}).SetText([](const TPrintContext& c) {
        // The label and the mask must follow the same test: "F" is a CPF, and anything else, a
        // blank type included, is treated as a CNPJ by both.
        return (Texto(c, A("C_TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
               Documento(Texto(c, A("C_TIPO")), Texto(c, A("C_CPF_CNPJ")));
    });
    Linha(title, "mAlvInscricaoMunicipal", 0, 68, 95,
          "Inscrição Municipal: [frAlvara.C_INSCRICAO_MUNICIPAL]");
    Linha(title, "mAlvInscricaoEstadual", 95, 68, 95, "Inscrição Estadual: [frAlvara.C_INSCRICAO_ESTADUAL]");
    Linha(title, "mAlvValidade", 0, 74, 120, {}).SetText([](const TPrintContext& c) {
        // A missing date prints as ##/##/####, so the gap stays visible on paper instead of
        // leaving the sentence cut short.
        return "Validade: " + Data(c, A("DATA_INICIO"), "dd/mm/yyyy", "##/##/####") + " a " +
               Data(c, A("DATA_FIM"), "dd/mm/yyyy", "##/##/####");
    });
    Linha(title, "mAlvEmissao", 120, 74, 70, {}).SetText([](const TPrintContext& c) {
        return "Emissão: " + Data(c, A("DATA_LANCAMENTO"), "dd/mm/yyyy", "##/##/####");
    });
    Linha(title, "mAlvAtividadeRot", 0, 81, width, "Atividade Principal:").Font.Bold = true;
    // Added directly rather than through Linha, which would turn word wrap off: the height of 9
    // leaves room for a second row of a long activity.
    title.AddText("mAlvAtividadePrincipal", 0, 86, width, 9, "[frAlvara.ALVARA_CNAE_PRINCIPAL]").SetFont(8);
    Linha(title, "mAlvSecundariasRot", 0, 97, width, "Atividade(s) Secundária(s):").Font.Bold = true;
    TReportItem& folha = Linha(title, "mAlvFolha", width - 40, 41, 40, "Folha: [paginas]");
    // The sheet number stays in the layout but hidden. It shares the row at 41 with mAlvTipo, so
    // showing it would need that text to be narrowed first.
    folha.Visible = false;

    TBand& cnaes = page.AddMasterData("MasterDataAlvaraCnae", 4.5, "frAlvaraCnaeSecundario");
    // Stretches with its text, so a long description grows the row instead of being cut at 4.5.
    cnaes.AddText("mAlvCnaeSecundario", 0, 0, width, 4.5, "[CNAE] - [DESCRICAO]").SetFont(7.5).SetStretch();

    TBand& summary = page.AddBand(TBandKind::ReportSummary, "SummaryAlvara", 100);
    Linha(summary, "mAlvObservacaoRot", 0, 2, width, "Observação:").Font.Bold = true;
    summary.AddText("mAlvObservacao", 0, 7, width, 14, "[frAlvara.OBSERVACAO]").SetFont(7.5);
    Linha(summary, "mAlvHorariosRot", 0, 23, width, "Horários de Funcionamento").Font.Bold = true;
    const char* const periodos[] = {"Manhã", "Tarde", "Noite"};
    for (int p = 0; p < 3; ++p)
        Linha(summary, std::string("mAlvPeriodo") + periodos[p], 30 + p * 50, 28, 50, periodos[p])
            .Align(THAlign::Center)
            .Font.Bold = true;
    // Each entry ties an item-name suffix and a caption to the permit column that holds that day's
    // three blocks of hours.
    const struct {
        const char* Name;
        const char* Caption;
        const char* Field;
    } dias[] = {{"Sem", "Dias Úteis:", "HORARIO_FUNCIONAMENTO_SEM"},
                {"Sab", "Sábado:", "HORARIO_FUNCIONAMENTO_SAB"},
                {"Dom", "Domingo:", "HORARIO_FUNCIONAMENTO_DOM"}};
    for (int d = 0; d < 3; ++d) {
        const double top = 33 + d * 5;
        Linha(summary, std::string("mAlvDia") + dias[d].Name, 0, top, 30, dias[d].Caption);
        // One item per block, placed under its period heading: blocks 1 to 3 start at 30, 80 and
        // 130, the same positions the headings get from 30 + p * 50. The callback copies the field
        // name and block number because it runs after these loops have ended.
        for (int bloco = 1; bloco <= 3; ++bloco)
            Linha(summary, std::string("mAlvHorario") + dias[d].Name + std::to_string(bloco),
                  30 + (bloco - 1) * 50, top, 50, {})
                .Align(THAlign::Center)
                .SetText([field = A(dias[d].Field), bloco](const TPrintContext& c) {
                    return Horario(Texto(c, field), bloco);
                });
    }
    AdicionarAssinaturas(summary, 68, "mAssinaturaAlvara", "ASSINATURA_ALVARA1", "ASSINATURA_ALVARA2");
    Linha(summary, "mAlvRegistro", 0, 80, width, {}, 7).SetText([](const TPrintContext& c) {
        return "Registro: " + Texto(c, A("ID_ALVARA")) + " / " + Texto(c, A("QTD_IMPRESSAO"));
    });
    Linha(summary, "mAlvComunique", 0, 86, width,
          "* Comunique a Prefeitura Municipal toda vez que ocorrer alteração neste estabelecimento *", 8)
        .Align(THAlign::Center);

    // With true the overlay band is printed each time, and its text alone decides what shows: it
    // is empty once the slip in frAlvaraDAM has status "P" or when the flag is not "S".
    AdicionarMarcaDagua(page, "IMP_ALV_APOS_PAGAMENTO", "IMP_ALV_APOS_PAGAMENTO_TE", "frAlvaraDAM", true);
}

} // namespace

// Formats one ten-character block of an hours text as "hh:mm - hh:mm". In a block, characters 1 to
// 4 and 6 to 9, counted from 0, are the digits; characters 0 and 5 are skipped. So "-0800-1200"
// with block 1 gives "08:00 - 12:00", and block 2 would start at character 10.
std::string Horario(std::string_view ATexto, int ABloco) {
    const std::size_t start = static_cast<std::size_t>(ABloco - 1) * 10;
    // The block number is tested first, so the wrapped start of a number below 1 is never used. A
    // text too short to hold the whole block gives an empty result, which also keeps the substr
    // calls in range.
    if (ABloco < 1 || ATexto.size() < start + 10)
        return {};
    const std::string_view block = ATexto.substr(start, 10);
    const std::string digits = std::string(block.substr(1, 4)) + std::string(block.substr(6, 4));
    // A block whose digit places are all blank prints nothing, rather than a lone colon and dash.
    if (Platform::Rtl::Trim(digits).empty())
        return {};
    return std::string(block.substr(1, 2)) + ":" + std::string(block.substr(3, 2)) + " - " +
           std::string(block.substr(6, 2)) + ":" + std::string(block.substr(8, 2));
}

void RegistrarAlvara() {
    // The names tie the pieces together and must change together: id_alvara and imprimir_alvara
    // are the arguments set by ImprimirAlvara, "Alvara" is the page added by PaginaAlvara, and
    // frAlvaraDAM is the slip data set its watermark reads. The callback opens the two data sets
    // the page uses, both by the same permit id.
    RegistrarDocumentoComDAM(
        {"frxAlvara", "id_alvara", "Alvara", "imprimir_alvara", "frAlvaraDAM", 2, TOrigemDAM::Alvara},
        PaginaAlvara, [](TReportData& AData, const TValue& AId) {
            AData.AbrirConsulta("frAlvara", SQL_qAlvara, {{"id", AId}});
            AData.AbrirConsulta("frAlvaraCnaeSecundario", SQL_qAlvaraCnaeSecundario, {{"id", AId}});
        });
}

} // namespace Zuv::Reports::Documentos
