// The municipal registration certificate of a taxpayer (frxInscricaoMunicipal).
#include "Platform.Rtl.DateTime.h"
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TValue;

namespace {

// Reads one taxpayer with the texts the certificate prints. Status 'A' becomes ATIVO directly, and
// other codes take their description from ti_situacao_cadastral. The address case avoids a leading
// space and a null result when the street has no type: "RUA" and "CENTRAL" give "RUA CENTRAL", and
// a null type gives just "CENTRAL". If several activities are marked as principal, "first 1" with
// the order by id picks the lowest id and keeps the subquery to one row.
const char* const SQL_qInscricaoMunicipal =
    "select c.*, case when c.status = 'A' then 'ATIVO' else sc.descricao end as status_descricao,\n"
    "  (select retorno from cpf_cnpj(c.cpf_cnpj)) as cpf_cnpj_formatado,\n"
    "  s.descricao as servico_descricao,\n"
    "  case when coalesce(trim(lt.descricao), '') = '' then l.descricao\n"
    "       else trim(lt.descricao) || ' ' || l.descricao end as endereco,\n"
    "  b.descricao as bairro, cid.descricao as cidade, cid.uf as uf,\n"
    "  (select first 1 cc.cnae || ' - ' || cc.denominacao from tb_contribuinte_cnae cc\n"
    "   where cc.contribuinte_id = c.id_contribuinte and cc.principal = 'S' order by cc.id) as "
    "atividade_principal\n"
    "from tb_contribuinte c\n"
    "left join ti_situacao_cadastral sc on sc.codigo = c.status\n"
    "left join tb_servico s on s.id_servico = c.id_servico\n"
    "left join tb_logradouro l on l.id_logradouro = c.id_logradouro\n"
    "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
    "left join tb_bairro b on b.id_bairro = c.id_bairro\n"
    "left join tc_cidade cid on cid.id_cidade = l.id_cidade\n"
    "where c.id_contribuinte = :id";

// Only rows marked 'N' are listed, so the main activity printed in the title does not repeat.
// contribuinte_id is selected because the page groups on it.
const char* const SQL_qCnaes =
    "select contribuinte_id, principal, cnae, denominacao from tb_contribuinte_cnae\n"
    "where contribuinte_id = :id and principal = 'N' order by id";

// Qualifies a column for the callbacks, as in "frContribuinte.NOME". The prefix must match the
// data set name opened at registration.
std::string F(std::string_view AField) {
    return "frContribuinte." + std::string(AField);
}

// Adds a one-line text of height 5 with wrapping off, matching the step of 5 between neighbouring
// rows. The reference it returns lets callers set a callback or bold type afterwards.
TReportItem& LinhaInscricao(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                            std::string AText) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 5, std::move(AText));
    item.SetFont(8.5);
    item.WordWrap = false;
    return item;
}

// Builds three bands: a title with the taxpayer's data, one detail line per secondary activity,
// and a closing summary with the date and signature. The title is 104 high and its last text ends
// at 103, so the activity list starts right under its heading.
void PaginaInscricao(TReport& AReport) {
    TReportPage& page = AReport.AddPage("InscricaoMunicipal");
    const double width = page.PrintableWidth();
    TBand& t = page.AddBand(TBandKind::ReportTitle, "ReportTitleInscricao", 104);
    t.AddPicture("logomarca1", 0, 0, 22, 22);
    t.AddPicture("logomarca2", width - 22, 0, 22, 22);
    // The width of 142 is literal, so the text ends at 166 while the right logo starts at width -
    // 22. The two stay apart as long as the page is at least 188 wide.
    t.AddText("mInsEstado", 24, 0, 142, 5, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(9, true)
        .Align(THAlign::Center);
    t.AddText("mInsMunicipio", 24, 5, 142, 5, "[frParametros.NOME]").SetFont(10, true).Align(THAlign::Center);
    t.AddText("mInsTitulo", 0, 28, width, 8, "INSCRIÇÃO MUNICIPAL").SetFont(14, true).Align(THAlign::Center);
    LinhaInscricao(t, "mInsNumero", 0, 40, width, "Número: [frContribuinte.INSCRICAO_MUNICIPAL]").Font.Bold =
        true;
    LinhaInscricao(t, "mInsNome", 0, 47, width, {}).SetText([](const TPrintContext& c) {
        // A type of "F" is treated as a person and any other value as a company. The document
        // label below uses the same test, so the two must change together.
        return (Texto(c, F("TIPO")) == "F" ? "Nome: " : "Razão Social: ") + Texto(c, F("NOME"));
    });
    LinhaInscricao(t, "mInsFantasia", 0, 52, width, "Nome Fantasia: [frContribuinte.NOME_FANTASIA]");
    LinhaInscricao(t, "mInsDocumento", 0, 57, 95, {}).SetText([](const TPrintContext& c) {
        return (Texto(c, F("TIPO")) == "F" ? "CPF: " : "CNPJ: ") + Texto(c, F("CPF_CNPJ_FORMATADO"));
    });
    LinhaInscricao(t, "mInsSituacao", 95, 57, 95, "Situação: [frContribuinte.STATUS_DESCRICAO]");
    LinhaInscricao(t, "mInsEndereco", 0, 62, width, {}).SetText([](const TPrintContext& c) {
        return "Endereço: " + Juntar({{"", Texto(c, F("ENDERECO"))},
                                      {", ", Texto(c, F("ENDERECO_NUMERO"))},
                                      {" - ", Texto(c, F("ENDERECO_COMPLEMENTO"))}});
    });
    LinhaInscricao(t, "mInsBairro", 0, 67, 95, "Bairro: [frContribuinte.BAIRRO]");
    LinhaInscricao(t, "mInsCep", 95, 67, 95, "CEP: [frContribuinte.CEP|99999-999;0]");
    LinhaInscricao(t, "mInsMunicipioContribuinte", 0, 72, width, {}).SetText([](const TPrintContext& c) {
        return "Município: " + Juntar({{"", Texto(c, F("CIDADE"))}, {" - ", Texto(c, F("UF"))}});
    });
    LinhaInscricao(t, "mInsServico", 0, 77, width, "Serviço: [frContribuinte.SERVICO_DESCRICAO]");
    LinhaInscricao(t, "mInsPrincipalRot", 0, 84, width, "Atividade Principal: ").Font.Bold = true;
    // Added directly instead of through LinhaInscricao, because the activity text can be long and
    // needs a box 8 high without the helper's ban on wrapping. It ends at 97, just above the next
    // heading.
    t.AddText("mInsPrincipal", 0, 89, width, 8, "[frContribuinte.ATIVIDADE_PRINCIPAL]").SetFont(8);
    LinhaInscricao(t, "mInsSecundariasRot", 0, 98, width, "Atividade(s) Secundária(s):").Font.Bold = true;

    TBand& cnaes = page.AddMasterData("MasterDataCnae", 4.5, "qCnae");
    // The query filters on one taxpayer, so this column has the same value in each row and the
    // list forms a single group.
    cnaes.AddGroup("GroupHeaderCnae", 0, "CONTRIBUINTE_ID");
    // The names carry no prefix because the band is bound to qCnae. Stretching lets a long
    // description grow past the 4.5 height.
    cnaes.AddText("mInsCnae", 0, 0, width, 4.5, "[CNAE] - [DENOMINACAO]").SetFont(7.5).SetStretch();

    TBand& s = page.AddBand(TBandKind::ReportSummary, "SummaryInscricao", 62);
    s.AddText("mInsCidadeData", 0, 6, width, 5)
        .SetFont(8.5)
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) {
            // The null test must come before AsDateTime; without a date, only the city and the
            // comma print. The quotes in the mask keep "de" as plain text, as an unquoted d would
            // be read as a day.
            const TValue& hoje = c.Variable("data_hora_atual");
            return Texto(c, "frParametros.CIDADE") + ", " +
                   (hoje.IsNull()
                        ? std::string()
                        : Platform::Rtl::FormatDateTime("dd \"de\" mmmm \"de\" yyyy", hoje.AsDateTime()));
        });
    s.AddLine("lnInsSecretario", 50, 28, 90, 0);
    s.AddText("mInsSecretario", 50, 28.5, 90, 9,
              "[frParametros.SECRETARIO_NOME]\n[frParametros.SECRETARIO_CARGO]")
        .SetFont(8)
        .Align(THAlign::Center);
    LinhaInscricao(s, "mInsDataHora", 0, 42, width, "Data e Hora: [data_hora_atual|dd/mm/yyyy HH:nn:ss]");
    TReportItem& exposto = LinhaInscricao(
        s, "mInsExposto", 0, 50, width,
        "Este documento deverá permanecer exposto em local visível no estabelecimento empresarial");
    // The callback decides the final text: blank for type "F", since the notice concerns a
    // business establishment, and the full sentence for other types.
    exposto.SetText([](const TPrintContext& c) {
        return Texto(c, F("TIPO")) == "F"
                   ? std::string()
                   : std::string(
                         "Este documento deverá permanecer exposto em local visível no estabelecimento "
                         "empresarial");
    });
}

} // namespace

// Registers the certificate with its layout and data functions. The data set names frContribuinte
// and qCnae are what the page's fields and its detail band refer to.
void RegistrarInscricaoMunicipal() {
    TReportCatalog::Register(
        "frxInscricaoMunicipal",
        {[] {
             auto report = std::make_unique<TReport>("frxInscricaoMunicipal");
             report->DeclareVariable("usuario", TValue(""));
             report->DeclareVariable("data_hora_atual");
             PaginaInscricao(*report);
             return report;
         },
         [](TReportData& AData) {
             // The id is read once and bound to both queries, so the title and the activity list
             // describe the same taxpayer.
             const TValue id = AData.Argumento("id_contribuinte");
             AData.AbrirConsulta("frContribuinte", SQL_qInscricaoMunicipal, {{"id", id}});
             AData.AbrirConsulta("qCnae", SQL_qCnaes, {{"id", id}});
         }});
}

} // namespace Zuv::Reports::Documentos
