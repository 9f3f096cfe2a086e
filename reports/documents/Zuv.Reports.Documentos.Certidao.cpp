// The tax clearance certificate (frxCertidaoNegativa).
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "app/UFuncoes.h"
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TValue;

namespace {

// The left join keeps the certificate when its taxpayer isn't found; the taxpayer's columns are
// then null and print as blanks.
const char* const SQL_qCertidaoNegativa =
    "select cn.*, c.tipo as contribuinte_tipo, c.cpf_cnpj as contribuinte_cpf_cnpj, c.nome as "
    "contribuinte_nome\n"
    "from tb_certidao_negativa cn\n"
    "left join tb_contribuinte c on c.id_contribuinte = cn.id_contribuinte\n"
    "where cn.id_certidao = :id";

std::string C(std::string_view AField) {
    return "frCertidaoNegativa." + std::string(AField);
}

// Picks the label by the same rule that RegistrarCertidaoNegativa uses to choose the mask: "F" is
// a CPF, everything else a CNPJ. Changing one without the other would put the wrong label before a
// number.
std::string TipoDocumento(const TPrintContext& c) {
    return Texto(c, C("CONTRIBUINTE_TIPO")) == "F" ? "CPF" : "CNPJ";
}

// Puts the whole certificate in one title band of fixed height, since it describes a single row
// and needs no repeating band. Positions are absolute, so a text that grows needs the ones below
// it moved by hand.
void PaginaCertidao(TReport& AReport) {
    TReportPage& page = AReport.AddPage("Certidao");
    const double width = page.PrintableWidth();
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitleCertidao", 230);
    title.AddPicture("logomarca1", 0, 0, 22, 22);
    title.AddPicture("logomarca2", width - 22, 0, 22, 22);
    title.AddText("mCertEstado", 24, 0, 142, 5, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(9, true)
        .Align(THAlign::Center);
    title.AddText("mCertMunicipio", 24, 5, 142, 5, "[frParametros.NOME]")
        .SetFont(10, true)
        .Align(THAlign::Center);
    title.AddText("mCertTitulo", 0, 30, width, 8)
        .SetFont(14, true)
        .Align(THAlign::Center)
        .SetText([](const TPrintContext& c) {
            // Texto trims, so a title that is null or only blanks falls back to the standard
            // heading.
            const std::string titulo = Texto(c, C("TITULO"));
            return titulo.empty() ? std::string("CERTIDÃO NEGATIVA DE DÉBITOS") : titulo;
        });
    // Adds one full-width line without wrapping. The band is captured by reference, which is fine
    // because the helper is called only during this method; the text callbacks it receives run
    // later and capture nothing.
    const auto linha = [&title, width](std::string AName, double ATop, TTextCallback AText) {
        title.AddText(std::move(AName), 0, ATop, width, 5).SetFont(9).SetText(std::move(AText)).WordWrap =
            false;
    };
    linha("mCertContribuinte", 45,
          [](const TPrintContext& c) { return "Contribuinte: " + Texto(c, C("CONTRIBUINTE_NOME")); });
    linha("mCertDocumento", 51, [](const TPrintContext& c) {
        return TipoDocumento(c) + ": " + Texto(c, C("CONTRIBUINTE_CPF_CNPJ_DESCRICAO"));
    });
    linha("mCertNumero", 57, [](const TPrintContext& c) {
        const TValue& emissao = c.Field(C("DATA_HORA_EMISSAO"));
        // Certificate 57 issued in 2024 prints as "57/2024". Without an issue date nothing follows
        // the slash, as the year is read only from a date that is set.
        return "Certidão nº: " + Numero(c, C("NUMERO_CERTIDAO"), "#,0") + "/" +
               (emissao.IsNull() ? std::string()
                                 : std::to_string(Platform::Rtl::YearOf(emissao.AsDateTime())));
    });
    linha("mCertExpedicao", 63, [](const TPrintContext& c) {
        // The quoted word is printed literally, and the minutes are nn because mm already stands
        // for the month.
        return "Expedição: " + Data(c, C("DATA_HORA_EMISSAO"), "dd/mm/yyyy \"às\" HH:nn:ss", "##/##/####");
    });
    linha("mCertValidade", 69, [](const TPrintContext& c) {
        // The day count, in figures and words, comes from the calculated column
        // VALIDADE_COMPLEMENTO; when either of its dates is null, the count is simply blank in
        // this sentence.
        return "Validade: " + Data(c, C("VALIDADE"), "dd/mm/yyyy", "##/##/####") + " - " +
               Texto(c, C("VALIDADE_COMPLEMENTO")) + " dias, contados da data de sua expedição.";
    });
    title.AddText("mCertCorpo", 0, 80, width, 80).SetFont(10).SetText([](const TPrintContext& c) {
        const TValue& versao = c.Field(C("VERSAO_RELATORIO"));
        // Only report version 1 has its opening paragraph composed here, with LEGISLACAO after a
        // blank line. A null or different version prints LEGISLACAO alone. The paragraph declares
        // the taxpayer regular without looking at the result; ImprimirCertidaoNegativa refuses a
        // result of "P" before the launch.
        if (versao.IsNull() || versao.AsInteger() != 1)
            return Texto(c, C("LEGISLACAO"));
        return "A " + Texto(c, "frParametros.NOME") +
               ", no uso de suas atribuições legais e através da Secretaria Municipal de Finanças, após "
               "realização de consulta nos arquivos fiscais desta prefeitura, foi verificado que o "
               "contribuinte " +
               Texto(c, C("CONTRIBUINTE_NOME")) + ", inscrito no " + TipoDocumento(c) + " sob o Nº " +
               Texto(c, C("CONTRIBUINTE_CPF_CNPJ_DESCRICAO")) +
               ", encontra-se em REGULARIDADE para com os tributos municipais.\n\n" +
               Texto(c, C("LEGISLACAO"));
    });
    title.AddText("mCertCidadeData", 0, 165, width, 5)
        .SetFont(9)
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) {
            return Texto(c, "frParametros.CIDADE") + " (" + Texto(c, "frParametros.UF") + "), " +
                   DataExtenso(c, C("DATA_HORA_EMISSAO"));
        });
    AdicionarAssinaturas(title, 195, "mAssinaturaCertidao", "ASSINATURA_CERTIDAO1", "ASSINATURA_CERTIDAO2");
    title
        .AddText("mCertAutenticidade", 0, 215, width, 5,
                 "Código de Autenticidade: [frCertidaoNegativa.CODIGO_AUTENTICIDADE|9999-9999-9999-9999;0;_]")
        .SetFont(9, true)
        .Align(THAlign::Center);
}

} // namespace

void RegistrarCertidaoNegativa() {
    // Registers two steps under the name that ImprimirCertidaoNegativa launches: the first builds
    // a new layout on each call, the second opens its data by the id_certidao argument. There is
    // no slip page, so the registration shared by the documents with slips isn't used.
    TReportCatalog::Register(
        "frxCertidaoNegativa",
        {[] {
             auto report = std::make_unique<TReport>("frxCertidaoNegativa");
             PaginaCertidao(*report);
             return report;
         },
         [](TReportData& AData) {
             AData.AbrirConsulta(
                 "frCertidaoNegativa", SQL_qCertidaoNegativa, {{"id", AData.Argumento("id_certidao")}},
                 [](TRowSet& ARows) {
                     // The calculated columns are added to the row set as it is opened, so the
                     // page reads them like columns of the query.
                     ARows.AddCalculated(
                         "CONTRIBUINTE_CPF_CNPJ_DESCRICAO", TFieldKind::Text, [](const TRowRef& r) {
                             // Documento tests only for "F", so each other type is passed as "J"
                             // and gets the CNPJ mask.
                             return TValue(Documento(r["CONTRIBUINTE_TIPO"].AsString() == "F" ? "F" : "J",
                                                     r["CONTRIBUINTE_CPF_CNPJ"].AsString()));
                         });
                     // The validity counts calendar days, the day of issue included: the time of issue
                     // must not take a day off.
                     ARows.AddCalculated("VALIDADE_COMPLEMENTO", TFieldKind::Text, [](const TRowRef& r) {
                         const TValue& validade = r["VALIDADE"];
                         const TValue& emissao = r["DATA_HORA_EMISSAO"];
                         // Without both dates there is no count to make, and the column stays
                         // null.
                         if (validade.IsNull() || emissao.IsNull())
                             return TValue();
                         // Issued on 1 March at 15:00 and valid to 30 March: the dates alone are
                         // 29 days apart, and the + 1 for the day of issue makes 30. With the time
                         // kept, less than 29 full days would lie between them.
                         const long long dias =
                             Zuv::App::TFuncoes::QtdDiasEntre(validade.AsDateTime().DatePart(),
                                                              emissao.AsDateTime().DatePart()) +
                             1;
                         return TValue(Platform::Rtl::FormatFloat("#,0", static_cast<double>(dias)) + "(" +
                                       Zuv::App::TFuncoes::ValorPorExtenso(dias) + ")");
                     });
                 });
         }});
}

} // namespace Zuv::Reports::Documentos
