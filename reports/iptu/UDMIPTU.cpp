// The IPTU booklet and payment slips: the slip rows of issued assessments, the four templates and their
// launchers.
#include "UDMIPTU.h"
#include <mutex>
#include <set>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "Platform.Report.Template.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "uGlobalConfig.h"
#include "Zuv.Reports.Catalog.h"
#include "Zuv.Reports.Frame.h"
#include "Zuv.Reports.Iptu.h"
#include "Zuv.Reports.Launch.h"

namespace Zuv::Reports {

using Platform::Report::TBand;
using Platform::Report::TBandContext;
using Platform::Report::TBandKind;
using Platform::Report::THAlign;
using Platform::Report::TPrintContext;
using Platform::Report::TReport;
using Platform::Rtl::TValue;

namespace {

// Holds the optional lines dialog that TdmIPTU::SetDialogoLinhas installs. While it is empty,
// ImprimirCarne goes straight to printing.
std::function<bool(int)>& DialogoLinhasIptu() {
    static std::function<bool(int)> dialogo;
    return dialogo;
}

// The slip rows: every non-cancelled IPTU slip of an issued assessment with the assessment, batch, exercise,
// property, factors, addresses and agreement, as the derived table "carne" whose columns the outer conditions
// and the order name.
const std::string& SqlCarneIptu() {
    // The text is assembled on the first call and shared afterwards. It ends at the alias CARNE,
    // with the inner WHERE closed inside the parentheses, so a caller appends its own " WHERE ..."
    // and can name just the columns of the outer select.
    static const std::string sql = [] {
        std::string s =
            "SELECT * FROM (SELECT "
            "(SELECT LC.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, "
            "I.INSCRICAO_QUADRA, I.INSCRICAO_LOTE, I.INSCRICAO_UNIDADE) LC) AS LOCALIZACAO_CARTOGRAFICA, "
            "I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, I.INSCRICAO_QUADRA, I.INSCRICAO_LOTE, "
            "I.INSCRICAO_UNIDADE, "
            "P.DESCONTO_COTA_UNICA, LO.DATA_EXERCICIO, LO.DAM_LINHA1, LO.DAM_LINHA2, "
            "L.ID_LANCAMENTO, L.ID_LOTE, L.ID_IMOVEL, L.SEQUENCIAL_PROCESSAMENTO, L.STATUS AS "
            "LANCAMENTO_STATUS, "
            "CASE L.STATUS WHEN 'N' THEN 'NOVO' WHEN 'C' THEN 'CANCELADO' WHEN 'P' THEN 'PROCESSADO' "
            "WHEN 'Z' THEN 'ISENTO' WHEN 'I' THEN 'INCONSISTENTE' WHEN 'E' THEN 'EMITIDO' END AS "
            "STATUS_DESCRICAO, "
            "L.STATUS_DATAHORA, L.STATUS_USUARIO, L.VVT_VALOR, L.VVE_VALOR, L.VVI_VALOR, L.TCL_VALOR, "
            "L.TCC_VALOR, "
            "L.TIP_VALOR, L.TLP_VALOR, COALESCE(L.TCL_VALOR, 0) + COALESCE(L.TCC_VALOR, 0) + "
            "COALESCE(L.TIP_VALOR, 0) "
            "+ COALESCE(L.TLP_VALOR, 0) AS TSU_VALOR, L.IPTU_VALOR, L.IPTU_VALOR_TOTAL, L.ISENTO_IPTU, "
            "L.ISENTO_TSU, "
            "D.*, CO.TIPO AS CONVENIO_TIPO, CO.FEBRABAN_PRODUTO AS CONVENIO_FEBRABAN_PRODUTO, "
            "CO.FEBRABAN_SEGMENTO AS CONVENIO_FEBRABAN_SEGMENTO, CO.FEBRABAN_VALOR AS "
            "CONVENIO_FEBRABAN_VALOR, "
            "CO.FEBRABAN_EMPRESA AS CONVENIO_FEBRABAN_EMPRESA, CO.BACEN_AGENCIA AS CONVENIO_BACEN_AGENCIA, "
            "CO.BACEN_AGENCIA_DV AS CONVENIO_BACEN_AGENCIA_DV, CO.BACEN_CONTA AS CONVENIO_BACEN_CONTA, "
            "CO.BACEN_CONTA_DV AS CONVENIO_BACEN_CONTA_DV, CO.BACEN_CEDENTE AS CONVENIO_BACEN_CEDENTE, "
            "CO.BACEN_CEDENTE_DV AS CONVENIO_BACEN_CEDENTE_DV, CO.BACEN_CARTEIRA AS CONVENIO_BACEN_CARTEIRA, "
            "CO.NUMERO_CONVENIO AS CONVENIO_NUMERO, CO.BANCO_AGENCIA AS CONVENIO_BANCO_AGENCIA, "
            "I.AREA_TERRENO, I.AREA_UNIDADE, I.TESTADA_IMOVEL, I.SENHA_WEB, FT_OCU.DESCRICAO AS OCUPACAO, "
            "FL.DESCRICAO AS FATOR_LOCALIZACAO, ";
        // The table of factors drives both the columns here and the joins further down, under the
        // same aliases. The first QtdFatoresTerreno entries are read plainly; the others show
        // '#######' when the property has no such item. FT_OCU, named by hand above as OCUPACAO,
        // must stay an alias of this table, since its join comes from the second loop.
        const auto& fatores = Iptu::FatoresImovel;
        for (std::size_t k = 0; k < std::size(fatores); ++k)
            s += k < Iptu::QtdFatoresTerreno
                     ? std::string(fatores[k].Alias) + ".DESCRICAO AS " + fatores[k].Alias + ", "
                     : std::string("COALESCE(") + fatores[k].Alias + ".DESCRICAO, '#######') AS " +
                           fatores[k].Alias + ", ";
        // These are inner joins, so a slip row appears just when its assessment is issued ('E')
        // and the batch, the exercise's parameters, the property and its location factor are
        // found. An exercise with two parameter rows would double its slips.
        s += "I.PROPRIETARIO_TIPO, I.PROPRIETARIO_CPF_CNPJ, I.PROPRIETARIO_NOME, I.LOGRADOURO_ID, "
             "UPPER(I_LT.DESCRICAO) AS LOGRADOURO_TIPO, I_L.DESCRICAO AS I_ENDERECO, "
             "I.LOGRADOURO_NUMERO AS I_LOGRADOURO_NUMERO, I.LOGRADOURO_CEP AS I_CEP, I_B.DESCRICAO AS "
             "I_BAIRRO, "
             "I_C.DESCRICAO AS I_CIDADE, I_C.UF AS I_UF, TL_C.DESCRICAO || ' ' || L_C.DESCRICAO AS "
             "C_ENDERECO, "
             "I.CORRESPONDENCIA_NUMERO AS C_LOGRADOURO_NUMERO, I.CORRESPONDENCIA_CEP AS C_CEP, "
             "BAI_C.DESCRICAO AS C_BAIRRO, CID_C.DESCRICAO AS C_CIDADE, CID_C.UF AS C_UF "
             "FROM TB_DAM D "
             "JOIN TB_IPTU_LANCAMENTOS L ON L.ID_LANCAMENTO = D.ID_DOCUMENTO AND L.STATUS = 'E' "
             "JOIN TB_IPTU_LOTES LO ON LO.ID_LOTE = L.ID_LOTE "
             "JOIN TB_PARAMETROS_IMOVEL_IPTU P ON P.DATA_EXERCICIO = LO.DATA_EXERCICIO "
             "JOIN TB_IMOVEL I ON I.ID = L.ID_IMOVEL "
             "JOIN TB_FATOR_LOCALIZACAO FL ON FL.ID_FATOR_LOCALIZACAO = I.ID_FATOR_LOCALIZACAO ";
        // Land factors use an inner join, so a property lacking one yields no row. The later
        // factors use a left join, which keeps the row and leaves the null that the COALESCE above
        // turns into '#######'.
        for (std::size_t k = 0; k < std::size(fatores); ++k)
            s += std::string(k < Iptu::QtdFatoresTerreno ? "JOIN" : "LEFT JOIN") + " TI_FATOR_ITENS " +
                 fatores[k].Alias + " ON " + fatores[k].Alias + ".ID_ITEM = I." + fatores[k].Coluna + " ";
        // The property's street and the correspondence street each bring their own type, district
        // and city, hence the I_ and C_ column names. The agreement is a left join: a slip without
        // one stays, with null CONVENIO_ columns.
        s += "JOIN TB_LOGRADOURO I_L ON I_L.ID_LOGRADOURO = I.LOGRADOURO_ID "
             "JOIN TB_LOGRADOURO_TIPO I_LT ON I_LT.ID_TIPO_LOGRADOURO = I_L.ID_LOGRADOURO_TIPO "
             "JOIN TC_CIDADE I_C ON I_C.ID_CIDADE = I_L.ID_CIDADE "
             "JOIN TB_BAIRRO I_B ON I_B.ID_BAIRRO = I.LOGRADOURO_ID_BAIRRO "
             "JOIN TB_LOGRADOURO L_C ON L_C.ID_LOGRADOURO = I.CORRESPONDENCIA_ID "
             "JOIN TB_LOGRADOURO_TIPO TL_C ON TL_C.ID_TIPO_LOGRADOURO = L_C.ID_LOGRADOURO_TIPO "
             "JOIN TB_BAIRRO BAI_C ON BAI_C.ID_BAIRRO = I.CORRESPONDENCIA_ID_BAIRRO "
             "JOIN TC_CIDADE CID_C ON CID_C.ID_CIDADE = L_C.ID_CIDADE "
             "LEFT JOIN TB_CONVENIO CO ON CO.ID_CONVENIO = D.ID_CONVENIO "
             "WHERE D.ID_TIPO_DAM = 3 AND D.STATUS <> 'C') CARNE";
        return s;
    }();
    return sql;
}

// The columns of the slip rows, read once from the statement's description.
const std::set<std::string>& ColunasCarne(Platform::Db::IDBConnection& AConexao) {
    // The set is filled once for the process and not altered afterwards, which is why callers can
    // keep reading the reference after the lock is released. The lock is held during the query, so
    // a second caller waits for a filled set. If the query fails to open, the set stays empty and
    // the next call tries again.
    static std::set<std::string> colunas;
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (colunas.empty()) {
        auto q = AConexao.CreateQuery();
        // The false condition makes the statement return no rows; the fields' description is
        // enough here.
        q->SetSQLText(SqlCarneIptu() + " WHERE 1 = 0");
        q->Open();
        // Names are stored in upper case because FiltroEOrdem upper-cases the requested column
        // before it looks it up.
        for (int i = 0; i < q->Fields().Count(); ++i)
            colunas.insert(Platform::Rtl::AsciiUpperCase(q->Fields()[i].FieldName()));
        q->Close();
    }
    return colunas;
}

// The screen's filter and order, taken from the launch's arguments: the filter statement's values stay bound,
// the order keeps only plain names of columns of the slip rows.
void FiltroEOrdem(TReportData& AData, std::string& ASql, std::vector<std::pair<std::string, TValue>>& AParams,
                  const std::string& AOrdemPadrao) {
    // The argument may be absent or, as ArgumentosFiltro sets it without a filter, empty; both
    // leave the statement as it is. The text is added with AND, so ASql must already have its
    // WHERE. The filter statement must return a column ID_LANCAMENTO, the one picked from it here.
    if (AData.TemArgumento("filtro_sql") && !AData.Argumento("filtro_sql").AsString().empty()) {
        ASql += " AND ID_LANCAMENTO IN (SELECT F.ID_LANCAMENTO FROM (" +
                AData.Argumento("filtro_sql").AsString() + ") F)";
        // The list gives the placeholders' names and the "fp_" arguments their values, as
        // ArgumentosFiltro stored them. A placeholder "X" is read from "fp_X" and bound as "X".
        for (const auto& nome : AData.Lista("filtro_params"))
            AParams.emplace_back(nome, AData.Argumento("fp_" + nome));
    }
    // Column names cannot be bound as parameters, so the order is rebuilt from checked names
    // instead of being copied from the argument.
    std::string ordem;
    const auto& colunas = ColunasCarne(AData.Conexao());
    for (const auto& item : AData.Lista("ordem")) {
        // " DESC" is five characters, so the length must exceed five for a column name to stand
        // before it. "VALOR_TOTAL DESC" gives VALOR_TOTAL descending; an item without that exact
        // ending sorts ascending.
        const bool desc = item.size() > 5 && item.compare(item.size() - 5, 5, " DESC") == 0;
        // Takes the text before the first space. Without a space, find returns npos and substr
        // keeps the whole item.
        const std::string coluna = Platform::Rtl::AsciiUpperCase(item.substr(0, item.find(' ')));
        // A name that is not a plain identifier or not a column of the slip rows is skipped
        // without an error, and the remaining items still apply.
        if (!Platform::Db::IsPlainIdentifier(coluna) || !colunas.count(coluna))
            continue;
        ordem += coluna + (desc ? " DESC, " : " ASC, ");
    }
    // Each accepted item ends in a comma, so AOrdemPadrao must not be empty. It also settles ties:
    // "I_BAIRRO ASC" from the screen becomes ORDER BY I_BAIRRO ASC, followed by the default
    // columns.
    ASql += " ORDER BY " + ordem + AOrdemPadrao;
}

// A null field prints as empty text, so callers can test for "missing" with empty() alone.
std::string TextoCampo(const TPrintContext& AContext, std::string_view ACampo) {
    const TValue& v = AContext.Field(ACampo);
    return v.IsNull() ? std::string() : v.AsString();
}
// A null amount is formatted as zero, which keeps the printed label from standing without a
// figure.
std::string NumeroCampo(const TPrintContext& AContext, std::string_view ACampo,
                        const char* APadrao = "#,0.00") {
    const TValue& v = AContext.Field(ACampo);
    return Platform::Rtl::FormatFloat(APadrao, v.IsNull() ? Platform::Rtl::TDecimal() : v.AsDecimal());
}
// Reads the field without a dataset prefix, so it relies on the band's own rows. The mailer's page
// header uses a prefixed variant of its own instead.
std::string AnoExercicio(const TPrintContext& AContext) {
    const TValue& v = AContext.Field("DATA_EXERCICIO");
    return v.IsNull() ? std::string() : Platform::Rtl::FormatDateTime("yyyy", v.AsDateTime());
}
// Each '9' of the mask takes the next digit and other characters are copied. With
// "999.999.999-99", "12345678901" becomes "123.456.789-01". When the digits run out the copying
// stops at the next '9', so "1234" gives "123.4" and "123" gives "123."; surplus digits are
// dropped.
std::string Mascara(const std::string& ADigitos, const char* AMascara) {
    std::string r;
    std::size_t k = 0;
    for (const char* m = AMascara; *m; ++m) {
        if (*m == '9') {
            if (k >= ADigitos.size())
                break;
            r += ADigitos[k++];
        } else {
            r += *m;
        }
    }
    return r;
}
// "CNPJ: " and the municipality's CNPJ under its mask.
std::string CnpjMunicipio(const TPrintContext& AContext) {
    // The dataset prefix lets this text serve page headers and slips alike, whatever rows the band
    // is on. A null CNPJ leaves the bare label.
    const TValue& v = AContext.Field("frParametros.CNPJ");
    return "CNPJ: " + Mascara(v.IsNull() ? std::string() : v.AsString(), "99.999.999/9999-99");
}
// An empty or all-blank document gets the notice. Otherwise type "F" selects the CPF mask, and
// other types, a null one included, fall to the CNPJ mask.
std::string DocumentoProprietario(const TPrintContext& AContext) {
    const std::string doc = TextoCampo(AContext, "PROPRIETARIO_CPF_CNPJ");
    if (doc.find_first_not_of(' ') == std::string::npos)
        return "CPF/CNPJ NÃO INFORMADO";
    if (TextoCampo(AContext, "PROPRIETARIO_TIPO") == "F")
        return "CPF: " + Mascara(doc, "999.999.999-99");
    return "CNPJ: " + Mascara(doc, "99.999.999/9999-99");
}
// "PARCELA: " and "ÚNICA" for the single quota, else the installment in two digits; both stubs print it.
std::string ParcelaSlip(const TPrintContext& AContext) {
    // A null installment number counts as 0, the single quota, here as in CotaTitulo and
    // ObservacaoSlip. The three must agree, or one slip would name two different quotas.
    const int p = AContext.Field("PARCELA_NUM").IsNull() ? 0 : AContext.Field("PARCELA_NUM").AsInteger();
    return "PARCELA: " + (p == 0 ? std::string("ÚNICA") : Platform::Rtl::FormatFloat("00", p));
}
// Unlike ParcelaSlip, this form does not pad the number: installment 3 reads "3ª COTA" here and
// "PARCELA: 03" there.
std::string CotaTitulo(const TPrintContext& AContext) {
    const int parcela =
        AContext.Field("PARCELA_NUM").IsNull() ? 0 : AContext.Field("PARCELA_NUM").AsInteger();
    return parcela == 0 ? "COTA ÚNICA" : std::to_string(parcela) + "ª COTA";
}

// The observation of a slip: the charges when there are any, else the single quota's discount notice, else
// the notice of payment up to the due date.
std::string ObservacaoSlip(const TPrintContext& AContext, bool AModelo2, const char* ASeparador) {
    // Null amounts become zero, so the comparisons below need no null checks of their own.
    const auto dec = [&](const char* campo) {
        const TValue& v = AContext.Field(campo);
        return v.IsNull() ? Platform::Rtl::TDecimal() : v.AsDecimal();
    };
    // One charge above zero is enough to choose this text, and the other is then printed too, even
    // as 0.00. The charges come first so that a slip carrying them does not show the discount
    // notice.
    if (dec("MULTA") > Platform::Rtl::TDecimal() || dec("JUROS") > Platform::Rtl::TDecimal()) {
        // The three-slip model has a shorter form with two amounts.
        if (AModelo2)
            return "Multa: R$ " + Platform::Rtl::FormatFloat("0.00", dec("MULTA")) + ASeparador +
                   "Juros: R$ " + Platform::Rtl::FormatFloat("0.00", dec("JUROS"));
        return "Juros de Mora: R$ " + Platform::Rtl::FormatFloat("0.00", dec("MULTA")) + ASeparador +
               "Juros: R$ " + Platform::Rtl::FormatFloat("0.00", dec("JUROS")) + ASeparador +
               "Multa Aplicada: R$ " + Platform::Rtl::FormatFloat("0.00", dec("MULTA_APLICADA"));
    }
    // The discount notice needs both conditions: quota 0 and a total equal to the installment's
    // value. A single quota whose total differs, say 95.00 against 100.00, falls through to the
    // general notice. The percentage printed is the exercise's parameter, not a figure computed
    // from the slip.
    const int parcela =
        AContext.Field("PARCELA_NUM").IsNull() ? 0 : AContext.Field("PARCELA_NUM").AsInteger();
    if (parcela == 0 && dec("VALOR_TOTAL") == dec("VALOR_PARCELA"))
        return "COTA ÚNICA JÁ DEDUZIDA DE " +
               Platform::Rtl::FormatFloat("#0.00", dec("DESCONTO_COTA_UNICA")) +
               "%. Não receber esta cota após o vencimento.";
    return "PAGÁVEL ATÉ O VENCIMENTO NA REDE CREDENCIADA PARA RECEBIMENTO.";
}

// The municipality header of the booklet and the mailer: both logos, name, CNPJ, slogan, state.
void CabecalhoMunicipio(TBand& AHeader) {
    // The logo names matter: LogosSlip asks the launch for the numbered logos, and the slip's two
    // pictures are addressed by name in the same way.
    AHeader.AddPicture("logomarca1", 0, 0, 20, 20);
    AHeader.AddPicture("logomarca2", 170, 0, 20, 20);
    AHeader.AddText("mMunicipioNome", 22, 1, 146, 6, "[frParametros.NOME]")
        .SetFont(11, true)
        .Align(THAlign::Center);
    AHeader.AddText("mMunicipioCnpj", 22, 7, 146, 5).Align(THAlign::Center).SetText(&CnpjMunicipio);
    AHeader.AddText("mMunicipioSlogan", 22, 12, 146, 4, "[frParametros.SLOGAN_PREFEITO]")
        .SetFont(7)
        .Align(THAlign::Center);
    AHeader.AddText("mMunicipioEstado", 22, 16, 146, 4, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(7)
        .Align(THAlign::Center);
}

// The notification of an assessment (booklet and mailer); the mailer's observation shows the web password
// instead of the fee detail.
void Notificacao(TBand& ABand, bool AMailer, const std::string& ASufixo = {}) {
    // The report holds this notification twice, in the group header and in the continuation band.
    // The suffix gives the second set its own item names, so that a lookup by name stays
    // unambiguous.
    const auto n = [&ASufixo](const char* ANome) { return ANome + ASufixo; };
    ABand.AddText(n("mNotificacaoTitulo"), 0, 0, 190, 6)
        .SetFont(10, true)
        .Align(THAlign::Center)
        .SetText(
            [](const TPrintContext& c) { return "Notificação de Lançamento - IPTU " + AnoExercicio(c); });
    ABand.AddText(n("mProprietarioDocumento"), 0, 7, 90, 5).SetText(&DocumentoProprietario);
    // A null name arrives as empty text, so one test covers both cases.
    ABand.AddText(n("mProprietarioNome"), 90, 7, 100, 5).SetText([](const TPrintContext& c) {
        const std::string nome = TextoCampo(c, "PROPRIETARIO_NOME");
        return nome.empty() ? std::string("CONTRIBUINTE NÃO INFORMADO") : nome;
    });
    ABand.AddText(
        n("mEnderecoCorrespondencia"), 0, 12, 190, 5,
        "LOGRADOURO: [C_ENDERECO], [C_LOGRADOURO_NUMERO]   BAIRRO: [C_BAIRRO]   CEP: [C_CEP|99999-999;0]");
    ABand.AddText(n("mLocalizacao"), 0, 17, 75, 5, "LOCALIZAÇÃO: [LOCALIZACAO_CARTOGRAFICA]");
    ABand.AddText(n("mInscricao"), 75, 17, 40, 5, "INSCRIÇÃO: [CODIGO_IMOVEL|#,0]");
    ABand.AddText(n("mExercicio"), 115, 17, 30, 5, "EXERCÍCIO: [DATA_EXERCICIO|yyyy]");
    ABand.AddText(n("mDataLancamento"), 145, 17, 45, 5, "DATA: [DATA_LANCAMENTO|dd/mm/yyyy]");
    ABand.AddText(n("mSequencial"), 0, 22, 60, 5, "SEQUENCIAL: [SEQUENCIAL_PROCESSAMENTO|#,0]");
    ABand.AddText(n("mLancamento"), 60, 22, 60, 5, "LANÇAMENTO Nº: [ID_LANCAMENTO|#,0]");
    ABand.AddText(n("mLote"), 120, 22, 70, 5, "LOTE: [ID_LOTE|#,0]");
    // FT_OCU and the other FT_ and FE_ fields are the factor aliases of the statement. Renaming an
    // alias in the factor table means renaming it here and in the two factor lines below.
    ABand.AddText(n("mOcupacao"), 0, 27, 95, 5, "OCUPAÇÃO: [FT_OCU]");
    ABand.AddText(n("mUtilizacao"), 95, 27, 95, 5, "UTILIZAÇÃO: [FT_UTI]");
    ABand.AddText(n("mAreas"), 0, 32, 95, 5,
                  "ÁREA TERRENO: [AREA_TERRENO|#,0.00] m²   ÁREA UNIDADE: [AREA_UNIDADE|#,0.00] m²");
    ABand.AddText(n("mValoresVenais"), 95, 32, 95, 5,
                  "VVT: [VVT_VALOR|#,0.00]   VVE: [VVE_VALOR|#,0.00]   VVI: [VVI_VALOR|#,0.00]");
    ABand.AddText(
        n("mFatores"), 0, 37, 190, 5,
        "PEDOLOGIA: [FT_PED]   TOPOGRAFIA: [FT_TOP]   CARACTERIZAÇÃO: [FE_CAR]   SITUAÇÃO: [FT_SIT]");
    // Two asterisks before the label mark an assessment exempt from the tax; the value is printed
    // all the same. The fees beside it follow their own flag, so one can be marked without the
    // other.
    ABand.AddText(n("mValorIptu"), 0, 42, 63, 5).SetText([](const TPrintContext& c) {
        return std::string(TextoCampo(c, "ISENTO_IPTU") == "S" ? "**" : "") + "VALOR IPTU (R$) " +
               NumeroCampo(c, "IPTU_VALOR");
    });
    // TSU_VALOR is the sum of the four fees, computed in the statement with nulls taken as zero.
    // The booklet's lines below show those fees one by one.
    ABand.AddText(n("mValorTsu"), 63, 42, 63, 5).SetText([](const TPrintContext& c) {
        return std::string(TextoCampo(c, "ISENTO_TSU") == "S" ? "**" : "") + "VALOR TSU (R$) " +
               NumeroCampo(c, "TSU_VALOR");
    });
    ABand.AddText(n("mValorTotal"), 126, 42, 64, 5, "VALOR TOTAL IPTU (R$) [IPTU_VALOR_TOTAL|#,0.00]")
        .SetFont(8, true);
    // Both variants end at 58, inside the band's height of 60. A further line would need a taller
    // group header and an equally taller continuation band.
    if (AMailer) {
        ABand.AddText(n("mObservacoesMailer"), 0, 48, 190, 10,
                      "OBSERVAÇÕES: SENHA WEB: [SENHA_WEB] (emissão de 2ª via, extrato e demais consultas "
                      "on-line diretamente no site da Prefeitura)");
    } else {
        ABand.AddText(n("mTaxaLixo"), 0, 48, 95, 5, "Taxa Coleta de Lixo  R$ [TCL_VALOR|#,0.00]");
        ABand.AddText(n("mTaxaLimpeza"), 95, 48, 95, 5, "Taxa Limpeza Pública R$ [TLP_VALOR|#,0.00]");
        ABand.AddText(n("mTaxaCalcamento"), 0, 53, 95, 5,
                      "Taxa Conservação de Calçamento R$ [TCC_VALOR|#,0.00]");
        ABand.AddText(n("mTaxaIluminacao"), 95, 53, 95, 5,
                      "Taxa Iluminação Pública        R$ [TIP_VALOR|#,0.00]");
    }
}

// One slip: the taxpayer's stub at the left and the bank's at the right; AExtra adds the owner and values of
// the four- and three-slip models in place of the observation box.
void Slip(TReport& AReport, TBand& ABand, bool ADoisModelos, bool AModelo2) {
    // The frames, typed line, barcode and footer are placed from the band's bottom, so the two
    // heights in use need no separate layout. At 63 the typed line starts at 40, the barcode runs
    // from 45 to 56 and the frames end at 57; at 79 these become 56, 61 to 72 and 73.
    const double h = ABand.Height;
    ABand.AddRectangle("mCanhoto", 0, 0, 58, h - 6);
    ABand.AddRectangle("mBanco", 60, 0, 130, h - 6);
    ABand.AddPicture("logomarca_canhoto", 1, 1, 10, 10);
    ABand.AddText("mViaContribuinte", 12, 1, 45, 4, "VIA DO CONTRIBUINTE").SetFont(6, true);
    ABand.AddText("mCanhotoLocalizacao", 12, 5, 45, 4, "[LOCALIZACAO_CARTOGRAFICA]").SetFont(6);
    ABand.AddText("mCanhotoDoc", 1, 12, 28, 4, "CÓD. DOC.: [ID_DAM]").SetFont(6);
    ABand.AddText("mCanhotoParcela", 29, 12, 28, 4).SetFont(6).SetText(&ParcelaSlip);
    ABand.AddText("mCanhotoVencimento", 1, 16, 56, 4, "VENCIMENTO: [DATA_VENCIMENTO|dd/mm/yyyy]").SetFont(6);
    ABand.AddText("mCanhotoValor", 1, 20, 56, 4, "VALOR DA COTA (R$): [VALOR_TOTAL|#,0.00]").SetFont(6, true);
    ABand.AddText("mCanhotoCota", 1, 24, 56, 4).SetFont(6).SetText([](const TPrintContext& c) {
        return "IPTU " + AnoExercicio(c) + " - " + CotaTitulo(c);
    });
    ABand.AddText("mCanhotoContribuinte", 1, 28, 56, 8).SetFont(6).SetText([](const TPrintContext& c) {
        const std::string nome = TextoCampo(c, "PROPRIETARIO_NOME");
        return "CONTRIBUINTE: " + (nome.empty() ? std::string("Não Informado") : nome);
    });
    // The slips-only templates have no notification beside them, so the stub carries the address
    // here. The booklet and the mailer already print it in the notification and use the room for
    // the observation.
    if (ADoisModelos) {
        ABand
            .AddText("mCanhotoEndereco", 1, 36, 56, 8,
                     "ENDEREÇO: [C_ENDERECO], [C_LOGRADOURO_NUMERO] - [C_BAIRRO]")
            .SetFont(6);
    } else {
        // This branch serves the booklet and the mailer, for which AModelo2 is false, so the full
        // list of charges is asked for directly. The narrow box takes a single space as separator
        // where the bank's side takes four.
        ABand.AddText("mCanhotoObservacao", 1, 36, 56, 14).SetFont(5).SetText([](const TPrintContext& c) {
            return "OBSERVAÇÕES: " + ObservacaoSlip(c, false, " ");
        });
    }
    ABand.AddPicture("logomarca_dam", 61, 1, 10, 10);
    ABand.AddText("mViaBanco", 150, 1, 39, 4, "VIA DO BANCO").SetFont(6, true).Align(THAlign::Right);
    ABand.AddText("mDamNome", 72, 1, 78, 4, "[frParametros.NOME]").SetFont(7, true);
    ABand.AddText("mDamCnpj", 72, 5, 78, 4).SetFont(6).SetText(&CnpjMunicipio);
    ABand.AddText("mDamLinha1", 72, 9, 117, 4, "[DAM_LINHA1]").SetFont(6);
    ABand.AddText("mDamLocalizacao", 61, 13, 40, 4, "[LOCALIZACAO_CARTOGRAFICA]").SetFont(6);
    ABand.AddText("mDamDoc", 101, 13, 30, 4, "CÓD. DOC.: [ID_DAM]").SetFont(6);
    ABand.AddText("mDamVencimento", 131, 13, 58, 4, "VENCIMENTO: [DATA_VENCIMENTO|dd/mm/yyyy]").SetFont(6);
    ABand.AddText("mDamValor", 131, 17, 58, 4, "VALOR DA COTA (R$): [VALOR_TOTAL|#,0.00]").SetFont(6, true);
    ABand.AddText("mDamCota", 61, 17, 40, 4).SetFont(6).SetText([](const TPrintContext& c) {
        return "IPTU " + AnoExercicio(c) + " - " + CotaTitulo(c);
    });
    ABand.AddText("mDamParcela", 101, 17, 30, 4).SetFont(6).SetText(&ParcelaSlip);
    // AModelo2 is captured by value because the text is produced at print time, long after Slip
    // has returned.
    ABand.AddText("mDamObservacao", 61, 21, 128, 8).SetFont(6).SetText([AModelo2](const TPrintContext& c) {
        return ObservacaoSlip(c, AModelo2, "    ");
    });
    ABand.AddText("mDamLinha2", 61, 29, 128, 4, "[DAM_LINHA2]").SetFont(6);
    if (ADoisModelos) {
        ABand.AddText("mDamProprietario", 61, 33, 128, 4, "PROPRIETÁRIO: [PROPRIETARIO_NOME]").SetFont(6);
        ABand
            .AddText(
                "mDamValores", 61, 37, 128, 4,
                "VVI: [VVI_VALOR|#,0.00]  VVT: [VVT_VALOR|#,0.00]  VVE: [VVE_VALOR|#,0.00]  ÁREA TERRENO: "
                "[AREA_TERRENO|#,0.00]  ÁREA UNIDADE: [AREA_UNIDADE|#,0.00]")
            .SetFont(6);
        // Four slips a page leave no room between the values and the typed line: the total goes to the stub.
        auto& total = AModelo2 ? ABand.AddText("mDamTotalIptu", 61, 41, 128, 4)
                               : ABand.AddText("mDamTotalIptu", 1, 44, 56, 8);
        total.SetFont(6).SetText([](const TPrintContext& c) {
            return "IPTU " + AnoExercicio(c) + " - VALOR TOTAL IPTU (R$) " +
                   NumeroCampo(c, "IPTU_VALOR_TOTAL");
        });
    }
    // The typed line depends on the barcode's field, not on its own: without CODIGO_BARRAS the
    // slip shows the reserved notice, even if LINHA_DIGITAVEL has text.
    ABand.AddText("mLinhaDigitavel", 61, h - 23, 128, 5).SetFont(8, true).SetText([](const TPrintContext& c) {
        return TextoCampo(c, "CODIGO_BARRAS").empty() ? std::string("RESERVADO PARA O FISCO MUNICIPAL")
                                                      : TextoCampo(c, "LINHA_DIGITAVEL");
    });
    ABand.AddBarcode2of5("BarCode1", 61, h - 18, 103, 11, "[CODIGO_BARRAS]");
    ABand.AddText("mRodapeSlip", 0, h - 5, 60, 4, "ZUV12D - Fenadral").SetFont(6);
    ABand.AddHyperlink("mSiteSlip", 60, h - 5, 130, 4, TConfiguracaoRelatorios::SiteFabricante(),
                       TConfiguracaoRelatorios::SiteFabricante());
    // The barcode item is shared by the slips of the report, so its visibility is set both ways
    // for each row; setting just the hidden case would leave it hidden for the slips after it. The
    // handler refers to the report that owns the band, so the reference lasts as long as the
    // handler. TemplateDAMsIPTU wraps this handler and must keep calling it.
    ABand.OnBeforePrint = [&AReport](TBandContext& c) {
        AReport.Item("BarCode1").Visible = !TextoCampo(c, "CODIGO_BARRAS").empty();
    };
}

// Builds the booklet and the folded mailer, which differ in the page header and in the
// notification's last lines. The dataset name chosen here must equal the one the data step opens
// for the same report: DadosCarneIPTU for the booklet, DadosSlipsLoteIPTU for the mailer.
std::unique_ptr<TReport> TemplateCarneIPTU(bool AMailer) {
    const char* nome = AMailer ? "frxIPTUDobravel" : "frxCarneIPTU";
    const char* dados = AMailer ? "frIPTUDobravel" : "frCarneIPTU";
    auto report = std::make_unique<TReport>(nome);
    auto& page = report->AddPage("Page1");
    page.Margins(10, 10, 10, 10);
    // The mailer's address panel reaches down to 64, so its header needs 66 where the plain
    // heading fits in 22.
    auto& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", AMailer ? 66 : 22);
    CabecalhoMunicipio(header);
    if (AMailer) {
        // The address panel of the folded mailer: the sender's lines, the addressee (the owner at the
        // correspondence address) in its frame, and the town hall's address to answer to.
        const auto ano = [](const TPrintContext& c) {
            // The page header has no dataset bound to it here, so the fields of the address panel
            // carry the dataset's name.
            const TValue& v = c.Field("frIPTUDobravel.DATA_EXERCICIO");
            return v.IsNull() ? std::string() : Platform::Rtl::FormatDateTime("yyyy", v.AsDateTime());
        };
        header.AddText("mMailerCnpjAno", 22, 20, 146, 4)
            .SetFont(7)
            .Align(THAlign::Center)
            .SetText([ano](const TPrintContext& c) {
                const TValue& v = c.Field("frParametros.CNPJ");
                return "CNPJ: " + (v.IsNull() ? std::string() : v.AsString()) + " - IPTU " + ano(c);
            });
        // The frame covers 25 to 50 and the addressee's lines run from 26 to 48 inside it, so a
        // moved line must stay within those bounds.
        header.AddRectangle("mMailerDestinatario", 30, 25, 130, 25);
        header.AddText("mMailerNomeAno", 32, 26, 126, 5)
            .SetFont(8, true)
            .SetText([ano](const TPrintContext& c) {
                const TValue& v = c.Field("frParametros.NOME");
                return (v.IsNull() ? std::string() : v.AsString()) + " - IPTU " + ano(c);
            });
        // The same fallback as in the notification, so the outside of the mailer and its content
        // name the owner alike.
        header.AddText("mMailerProprietario", 32, 31, 126, 5).SetFont(8).SetText([](const TPrintContext& c) {
            const std::string nome = TextoCampo(c, "frIPTUDobravel.PROPRIETARIO_NOME");
            return nome.empty() ? std::string("CONTRIBUINTE NÃO INFORMADO") : nome;
        });
        header
            .AddText("mMailerLogradouro", 32, 36, 126, 4,
                     "LOGRADOURO: [frIPTUDobravel.C_ENDERECO], [frIPTUDobravel.C_LOGRADOURO_NUMERO]")
            .SetFont(7);
        header.AddText("mMailerBairro", 32, 40, 126, 4, "BAIRRO: [frIPTUDobravel.C_BAIRRO]").SetFont(7);
        header.AddText("mMailerCepDestino", 32, 44, 126, 4, "CEP: [frIPTUDobravel.C_CEP|99999-999;0]")
            .SetFont(7);
        header
            .AddText("mMailerEndereco", 0, 52, 190, 4,
                     "[frParametros.ENDERECO], [frParametros.ENDERECO_NUMERO] - FONE: [frParametros.FONE]")
            .SetFont(7);
        header
            .AddText("mMailerCep", 0, 56, 190, 4,
                     "CEP: [frParametros.CEP|99999-999;0] - [frParametros.CIDADE] - [frParametros.UF]")
            .SetFont(7);
        header
            .AddText("mMailerSite", 0, 60, 190, 4,
                     "Site: [frParametros.SITE]     E-Mail: [frParametros.EMAIL]")
            .SetFont(7);
    }
    auto& slips = page.AddMasterData("MasterData1", 63, dados);
    // Every assessment starts a page whose header carries its notification.
    auto& grupo = slips.AddGroup("GroupHeaderLancamento", 60, "ID_LANCAMENTO");
    grupo.StartNewPage = true;
    Notificacao(grupo, AMailer);
    Slip(*report, slips, false, false);
    // A page that the slips of one assessment overflow onto repeats its notification under the page header:
    // the assessment whose notification printed last is the one of the slip that moved on.
    auto& repetida = page.AddBand(TBandKind::Child, "ChildNotificacaoContinuacao", 60);
    Notificacao(repetida, AMailer, "Continuacao");
    // The value is shared by three handlers that outlive this function, hence the shared pointer.
    // Null means that no notification has printed yet.
    auto atual = std::make_shared<TValue>();
    // Clears the state at the start of a run; otherwise a second run would compare its first page
    // with the last assessment of the previous one.
    report->OnStartReport = [atual](TReport&) { *atual = TValue(); };
    // The assessment is recorded after its notification prints, not before, so the header of the
    // page that the group itself opens still sees the previous one.
    grupo.OnAfterPrint = [atual](TBandContext& c) { *atual = c.Field("ID_LANCAMENTO"); };
    const std::string campo = std::string(dados) + ".ID_LANCAMENTO";
    // Say assessment 10 overflows and 11 follows. The first header finds no value and repeats
    // nothing. The notification then records 10, and the next header, still on a slip of 10,
    // repeats it. At 11 the header compares 11 with 10 and leaves the notification to the group.
    header.OnAfterPrint = [atual, campo, &repetida](TBandContext& c) {
        const TValue& lancamento = c.Field(campo);
        if (!atual->IsNull() && !lancamento.IsNull() && lancamento.AsInt64() == atual->AsInt64())
            c.ShowBand(repetida);
    };
    return report;
}

std::unique_ptr<TReport> TemplateDAMsIPTU(bool ATresPorPagina) {
    auto report = std::make_unique<TReport>(ATresPorPagina ? "frxDAMsIPTU_2" : "frxDAMsIPTU");
    // The default keeps the variable defined when a launch does not set it; the slips then run on
    // without breaks between properties.
    report->DeclareVariable("quebrar_pagina", TValue(false));
    auto& page = report->AddPage("Page1");
    page.Margins(10, 10, 10, 10);
    auto& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 24);
    header.AddPicture("logomarca1", 0, 0, 18, 18);
    header.AddPicture("logomarca2", 172, 0, 18, 18);
    header.AddText("mMunicipioEstado", 20, 0, 150, 4, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(7)
        .Align(THAlign::Center);
    header.AddText("mMunicipioNome", 20, 4, 150, 5, "[frParametros.NOME]")
        .SetFont(10, true)
        .Align(THAlign::Center);
    header.AddText("mMunicipioCnpj", 20, 9, 150, 4).SetFont(7).Align(THAlign::Center).SetText(&CnpjMunicipio);
    header
        .AddText("mMunicipioEndereco", 20, 13, 150, 4,
                 "[frParametros.ENDERECO], [frParametros.ENDERECO_NUMERO] - [frParametros.BAIRRO] - "
                 "[frParametros.CIDADE]/[frParametros.UF]")
        .SetFont(6)
        .Align(THAlign::Center);
    header.AddText("mUsuario", 0, 19, 60, 4, "Usuário: [usuario]").SetFont(6);
    header.AddText("mImpresso", 60, 19, 80, 4).SetFont(6).SetText([](const TPrintContext& c) {
        // Without a print time the whole text is left out, label included.
        const TValue& v = c.Variable("data_hora_atual");
        if (v.IsNull())
            return std::string();
        return "Impresso em: " + Platform::Rtl::FormatDateTime("dd/mm/yyyy", v.AsDateTime()) + " às " +
               Platform::Rtl::FormatDateTime("HH:nn", v.AsDateTime()) + "h";
    });
    header.AddText("mPagina", 140, 19, 50, 4, "Página: [Page#] de [TotalPages#]")
        .SetFont(6)
        .Align(THAlign::Right);
    // Three slips of 79 under the header of 24 take 261, and four of 63 take 276. A taller header
    // or slip could push the last one to the next page.
    auto& slips = page.AddMasterData("MasterData1", ATresPorPagina ? 79 : 63, "frDAMsIPTU");
    // Slip must come before the handler below is installed, since that one picks up the handler
    // Slip sets on this band.
    Slip(*report, slips, true, ATresPorPagina);
    // One property per page group: a new page whenever the cartographic location changes, while asked.
    auto atual = std::make_shared<std::string>();
    auto primeiro = std::make_shared<bool>(true);
    // Starts each run from a clean state, so a repeated run treats its first slip as the first
    // again.
    report->OnStartReport = [atual, primeiro](TReport&) {
        atual->clear();
        *primeiro = true;
    };
    // Assigning OnBeforePrint replaces the handler, so the one set by Slip is kept and called
    // first. Without it a slip lacking a code would no longer hide its barcode.
    auto anterior = slips.OnBeforePrint;
    slips.OnBeforePrint = [anterior, atual, primeiro](TBandContext& c) {
        if (anterior)
            anterior(c);
        const std::string local = TextoCampo(c, "LOCALIZACAO_CARTOGRAFICA");
        const TValue& quebrar = c.Variable("quebrar_pagina");
        // The first slip just records its location. There is nothing before it to separate from,
        // and a break here would leave a page without slips.
        if (*primeiro) {
            *primeiro = false;
            *atual = local;
            return;
        }
        // With locations A, A, B the break falls before B. The comparison is with the previous
        // slip, so the rows must be ordered by location for a property to stay in one block; an A
        // coming after B would break again.
        if (!quebrar.IsNull() && quebrar.AsBoolean() && local != *atual) {
            *atual = local;
            // The break is asked for before the slip prints, which puts this slip, the first of
            // the new property, on the new page.
            c.NewPage();
        }
    };
    return report;
}

// Opens the rows of one batch, narrowed to a single assessment when id_lancamento is above zero;
// zero or a negative number prints the whole batch. Both arguments are read without a presence
// test, so a launch must supply them, as ImprimirCarne does.
void DadosCarneIPTU(TReportData& AData) {
    std::string sql = SqlCarneIptu() + " WHERE ID_LOTE = :ID_LOTE";
    std::vector<std::pair<std::string, TValue>> params{{"ID_LOTE", AData.Argumento("id_lote")}};
    if (AData.Argumento("id_lancamento").AsInteger() > 0) {
        sql += " AND ID_LANCAMENTO = :ID_LANCAMENTO";
        params.emplace_back("ID_LANCAMENTO", AData.Argumento("id_lancamento"));
    }
    // Assessments come in order of their key for the group header. The descending installment puts
    // the single quota, number 0, after the numbered ones.
    FiltroEOrdem(AData, sql, params, "ID_LANCAMENTO ASC, PARCELA_NUM DESC");
    AData.AbrirConsulta(AData.Relatorio().Name() == "frxIPTUDobravel" ? "frIPTUDobravel" : "frCarneIPTU", sql,
                        params);
}

void DadosSlipsLoteIPTU(TReportData& AData) {
    // The false first term lets each batch be added with OR and makes an empty list match nothing,
    // not the whole table. Batches 7 and 9 give ((1 = 2) OR (ID_LOTE = :LOTE0) OR (ID_LOTE =
    // :LOTE1)). The outer parentheses keep the later AND conditions applied to the whole chain.
    std::string sql = SqlCarneIptu() + " WHERE ((1 = 2)";
    std::vector<std::pair<std::string, TValue>> params;
    int k = 0;
    for (const auto& lote : AData.Lista("lotes")) {
        const std::string nome = "LOTE" + std::to_string(k++);
        sql += " OR (ID_LOTE = :" + nome + ")";
        // The list travels as text, and std::stoi throws on an item that does not begin with a
        // number. ImprimirDAMsIPTU writes the items with std::to_string.
        params.emplace_back(nome, TValue(std::stoi(lote)));
    }
    sql += ")";
    // The presence test is needed because the mailer's launch does not set this argument; its
    // slips then keep their installments.
    if (AData.TemArgumento("somente_cota_unica") && AData.Argumento("somente_cota_unica").AsBoolean())
        sql += " AND (PARCELA_NUM = 0)";
    // The location leads the default order because the page break in TemplateDAMsIPTU compares
    // neighbouring slips. The assessment's key before the installment also keeps the mailer's
    // groups together.
    FiltroEOrdem(AData, sql, params,
                 "LOCALIZACAO_CARTOGRAFICA ASC, DATA_EXERCICIO DESC, ID_LANCAMENTO ASC, PARCELA_NUM DESC");
    // The report's own name is compared, not the catalogue's, which differs for the four-slip
    // model. Both slip models share "frDAMsIPTU".
    const std::string nome = AData.Relatorio().Name();
    AData.AbrirConsulta(nome == "frxIPTUDobravel" ? "frIPTUDobravel" : "frDAMsIPTU", sql, params);
}

// The sending half of FiltroEOrdem: the argument names, the "fp_" prefix and the " DESC" ending
// must match what that function reads.
void ArgumentosFiltro(TReportLaunch& ALaunch, const RFiltroIptu& AFiltro) {
    ALaunch.Argumento("filtro_sql", TValue(AFiltro.Sql));
    std::vector<std::string> nomes, ordem;
    // The names go in a list beside the values, because the data step needs them to know which
    // "fp_" arguments to fetch.
    for (const auto& [nome, valor] : AFiltro.Params) {
        nomes.push_back(nome);
        ALaunch.Argumento("fp_" + nome, valor);
    }
    ALaunch.Lista("filtro_params", nomes);
    for (const auto& [coluna, desc] : AFiltro.Ordem)
        ordem.push_back(coluna + (desc ? " DESC" : " ASC"));
    ALaunch.Lista("ordem", ordem);
}

// The four-a-page slips are a report "frxDAMsIPTU" as the listing of a fiscal year's IPTU slips is: the
// catalogue, one name per definition, keeps the slips under a name of their own, so that neither replaces the
// other.
constexpr const char* CatalogoDAMsIPTU = "dmIPTU.frxDAMsIPTU";

// The two named pictures are those Slip adds to the stub and to the bank's side; a name changed
// there must change here.
TReportLaunch& LogosSlip(TReportLaunch& ALaunch) {
    return ALaunch.Logomarcas(2).Logomarca("logomarca_canhoto", 1).Logomarca("logomarca_dam", 1);
}

// The first text the statement reads for the key ("" when none): a batch's description, an owner's name.
std::string TextoDe(const char* ASql, int AId) {
    try {
        // Uses the application's global connection, since the title is composed before the report
        // is run and its data step has a connection to work with.
        auto query = Zuv::App::GlobalDBConnection()->CreateQuery();
        query->SetSQLText(ASql);
        query->Params().ParamByName("id").SetValue(TValue(AId));
        query->Open();
        // No row and a null first column both give empty text, which the title functions take as
        // "no description".
        std::string texto =
            query->Eof() || query->Fields()[0].IsNull() ? std::string() : query->Fields()[0].AsString();
        query->Close();
        return Platform::Rtl::Trim(texto);
    } catch (const std::exception&) {
        // The title is a convenience: the slips print under their kind and key.
        return {};
    }
}

// The preview's title and the PDF's name: the booklet of a batch or of one assessment, the slips of the
// batches.
std::string TituloCarne(int AIdLote, int AIdLancamento) {
    // The same test as in DadosCarneIPTU, so the title speaks of one assessment exactly when the
    // rows are narrowed to one.
    if (AIdLancamento > 0) {
        const std::string dono =
            TextoDe("select i.proprietario_nome from tb_iptu_lancamentos l join tb_imovel i on "
                    "i.id = l.id_imovel where l.id_lancamento = :id",
                    AIdLancamento);
        const std::string titulo = "Carnê de IPTU - Lançamento nº " + std::to_string(AIdLancamento);
        return dono.empty() ? titulo : titulo + " - " + dono;
    }
    const std::string lote = TextoDe("select descricao from tb_iptu_lotes where id_lote = :id", AIdLote);
    const std::string titulo = "Carnês de IPTU - Lote nº " + std::to_string(AIdLote);
    return lote.empty() ? titulo : titulo + " - " + lote;
}

std::string TituloDAMs(const std::vector<int>& ALotes) {
    // A description is looked up for a lone batch. Several batches are listed by number, with no
    // query: 7 and 9 give "DAMs de IPTU - Lotes nº 7, 9".
    if (ALotes.size() == 1) {
        const std::string lote =
            TextoDe("select descricao from tb_iptu_lotes where id_lote = :id", ALotes.front());
        const std::string titulo = "DAMs de IPTU - Lote nº " + std::to_string(ALotes.front());
        return lote.empty() ? titulo : titulo + " - " + lote;
    }
    std::string titulo = "DAMs de IPTU - Lotes nº ";
    for (std::size_t i = 0; i < ALotes.size(); ++i)
        titulo += (i ? ", " : "") + std::to_string(ALotes[i]);
    return titulo;
}

} // namespace

// Installs the dialog for later calls of ImprimirCarne; an empty function removes it.
void TdmIPTU::SetDialogoLinhas(std::function<bool(int ALoteId)> ADialogo) {
    DialogoLinhasIptu() = std::move(ADialogo);
}

// Prints the booklet of a batch or of one assessment. A null result means the user gave up in the
// dialog, so a caller must test for it before using the report.
Platform::Report::TPreparedReportPtr TdmIPTU::ImprimirCarne(int id_lote, int id_lancamento,
                                                            const RFiltroIptu& AFiltro) {
    TReportLaunch launch("frxCarneIPTU");
    launch.Permissao("LAN_IPTU_LANC_IMP_CARN");
    // The permission comes before the dialog: a refused user is not asked for the lines.
    if (auto& dialogo = DialogoLinhasIptu()) {
        Zuv::App::GlobalAccessControl()->VerificarPermissao("LAN_IPTU_LANC_IMP_CARN");
        // The dialog receives the batch's key, and its false answer ends the call before the
        // title's queries or the report run.
        if (!dialogo(id_lote))
            return nullptr;
    }
    launch.Argumento("id_lote", TValue(id_lote)).Argumento("id_lancamento", TValue(id_lancamento));
    launch.Titulo(TituloCarne(id_lote, id_lancamento));
    ArgumentosFiltro(launch, AFiltro);
    // The logos are set on the launch before Executar runs it, like the arguments above.
    return LogosSlip(launch).Executar();
}

Platform::Report::TPreparedReportPtr TdmIPTU::ImprimirDAMsIPTU(const std::vector<int>& Lotes,
                                                               bool ImprimirSomenteCotaUnica,
                                                               bool QuebrarPagina, int QtdDamFolha,
                                                               const RFiltroIptu& AFiltro) {
    // The index is QtdDamFolha: 0 for four slips a page, 1 for three, 2 for the folded mailer. The
    // range test below must follow the size of this array.
    const char* nomes[] = {CatalogoDAMsIPTU, "frxDAMsIPTU_2", "frxIPTUDobravel"};
    // An unknown model prints nothing and returns null, but the permission is still checked first,
    // so a user without it is refused here as well.
    if (QtdDamFolha < 0 || QtdDamFolha > 2) {
        Zuv::App::GlobalAccessControl()->VerificarPermissao("LAN_IPTU_LANC_IMP_CARN");
        return nullptr;
    }
    TReportLaunch launch(nomes[QtdDamFolha]);
    launch.Permissao("LAN_IPTU_LANC_IMP_CARN");
    std::vector<std::string> lotes;
    for (int id : Lotes)
        lotes.push_back(std::to_string(id));
    launch.Lista("lotes", lotes);
    launch.Titulo(TituloDAMs(Lotes));
    ArgumentosFiltro(launch, AFiltro);
    // The mailer's template does not declare quebrar_pagina and its groups already start new
    // pages, so ImprimirSomenteCotaUnica and QuebrarPagina have no effect on model 2.
    if (QtdDamFolha != 2) {
        launch.Argumento("somente_cota_unica", TValue(ImprimirSomenteCotaUnica));
        // A report variable, not an argument: the template's print handler reads it through the
        // context, while the data step reads somente_cota_unica as an argument.
        launch.Variavel("quebrar_pagina", TValue(QuebrarPagina));
    }
    return LogosSlip(launch).Executar();
}

// Pairs each template with the data step that opens its dataset. The mailer takes the step of the
// slips, since it is launched with a list of batches, not with id_lote. The names must match those
// the launchers above use.
void RegisterIptuTemplates() {
    TReportCatalog::Register("frxCarneIPTU", {[] { return TemplateCarneIPTU(false); }, &DadosCarneIPTU});
    TReportCatalog::Register("frxIPTUDobravel",
                             {[] { return TemplateCarneIPTU(true); }, &DadosSlipsLoteIPTU});
    // Registered under the constant that ImprimirDAMsIPTU launches, while the report built is
    // still named "frxDAMsIPTU".
    TReportCatalog::Register(CatalogoDAMsIPTU, {[] { return TemplateDAMsIPTU(false); }, &DadosSlipsLoteIPTU});
    TReportCatalog::Register("frxDAMsIPTU_2", {[] { return TemplateDAMsIPTU(true); }, &DadosSlipsLoteIPTU});
    Iptu::RegistrarListagensLote();
    Iptu::RegistrarRelatoriosExercicio();
}

} // namespace Zuv::Reports
