// The property-transfer tax declaration (frxITBI) with its slip page.
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TValue;

namespace {

// The buyer (prefix a_) or seller (t_) of the declaration with their address.
std::string Pessoa(const char* APrefixo, const char* AAlias) {
    // Table aliases are the person's alias plus a suffix: "l" street, "lt" street type, "b"
    // district, "c" city. For "t" the street is "tl" and its type "tlt". JuncaoPessoa must build
    // the same names. The alias "i" can't be used, as "il", "ilt" and "ib" already belong to the
    // property. The list ends without a comma, which the caller adds.
    const std::string p(APrefixo), a(AAlias);
    return "  " + a + ".tipo as " + p + "_tipo, " + a + ".cpf_cnpj as " + p + "_cpf_cnpj, " + a +
           ".nome as " + p + "_nome,\n  trim(trim(" + a + "lt.descricao) || ' ' || " + a +
           "l.descricao) as " + p + "_endereco, " + a + ".endereco_numero as " + p + "_endereco_numero, " +
           a + "b.descricao as " + p + "_bairro, " + a + "c.descricao as " + p + "_cidade, " + a +
           "c.uf as " + p + "_uf, " + a + ".cep as " + p + "_cep";
}

// Joins one person through the declaration column AColuna. The street comes before its type and
// its city because both are found through it. Outer joins keep the declaration when a person or
// address is absent, and the closing line break lets calls follow one another directly.
std::string JuncaoPessoa(const char* AAlias, const char* AColuna) {
    const std::string a(AAlias);
    return "left join tb_contribuinte " + a + " on " + a + ".id_contribuinte = i." + AColuna + "\n" +
           "left join tb_logradouro " + a + "l on " + a + "l.id_logradouro = " + a + ".id_logradouro\n" +
           "left join tb_logradouro_tipo " + a + "lt on " + a + "lt.id_tipo_logradouro = " + a +
           "l.id_logradouro_tipo\n" + "left join tb_bairro " + a + "b on " + a + "b.id_bairro = " + a +
           ".id_bairro\n" + "left join tc_cidade " + a + "c on " + a + "c.id_cidade = " + a + "l.id_cidade\n";
}

// Assembles the declaration's single row: its own columns, the property's, then the buyer as "a_"
// and the seller as "t_". The property's address takes the prefix "i_" to stay apart from theirs.
// The three property factors share one item table, so it is joined three times under separate
// aliases.
std::string SqlITBI() {
    // The ideal fraction is the unit's area over the whole building's: 50 of 200 gives 0.25. A
    // null or zero building area yields 1 instead of a division by zero.
    return "select i.*, n.descricao as natureza_descricao, ca.nome as cartorio_nome,\n"
           "  im.inscricao_distrito || '.' || im.inscricao_setor || '.' || im.inscricao_quadra || '.' ||\n"
           "    im.inscricao_lote || '.' || im.inscricao_unidade as localizacao,\n"
           "  im.area_terreno, im.area_unidade, im.area_total_edificacao,\n"
           "  case when coalesce(im.area_total_edificacao, 0) = 0 then 1\n"
           "       else im.area_unidade / im.area_total_edificacao end as fracao_ideal,\n"
           "  fu.descricao as utilizacao_descricao, fc.descricao as caracterizacao_descricao,\n"
           "  fo.descricao as ocupacao_descricao,\n"
           "  trim(trim(ilt.descricao) || ' ' || il.descricao) as i_endereco, im.logradouro_numero as "
           "i_numero,\n"
           "  im.logradouro_complemento as i_complemento, ib.descricao as i_bairro, im.logradouro_cep as "
           "i_cep,\n" +
           Pessoa("a", "a") + ",\n" + Pessoa("t", "t") +
           "\nfrom tb_itbi i\n"
           "left join tb_natureza_itbi n on n.codigo = i.natureza_transacao\n"
           "left join tb_cartorio ca on ca.id_cartorio = i.id_cartorio\n"
           "left join tb_imovel im on im.id = i.id_imovel\n"
           "left join ti_fator_itens fu on fu.id_item = im.fator_utilizacao\n"
           "left join ti_fator_itens fc on fc.id_item = im.fator_caracterizacao\n"
           "left join ti_fator_itens fo on fo.id_item = im.fator_ocupacao\n"
           "left join tb_logradouro il on il.id_logradouro = im.logradouro_id\n"
           "left join tb_logradouro_tipo ilt on ilt.id_tipo_logradouro = il.id_logradouro_tipo\n"
           "left join tb_bairro ib on ib.id_bairro = im.logradouro_id_bairro\n" +
           JuncaoPessoa("a", "id_adquirente") + JuncaoPessoa("t", "id_transmitente") +
           "where i.id_itbi = :id";
}

// Qualifies a column with the declaration's row set, so I("CPF") would be "frITBI.CPF". The prefix
// must equal the name opened by the data step.
std::string I(std::string_view AField) {
    return "frITBI." + std::string(AField);
}

// One unwrapped row 4.5 high, the same as the row step used on this page, so rows sit edge to
// edge. A text that may need more than one line has to turn wrapping back on at the caller.
TReportItem& LinhaItbi(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                       std::string AText) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 4.5, std::move(AText));
    item.SetFont(7.5);
    item.WordWrap = false;
    return item;
}

// A person block: name, document by kind, address, city and state.
double BlocoPessoa(TBand& ABand, double ATop, double AWidth, const char* APrefixo, const char* ATitulo) {
    // The prefix "a" or "t" chooses the columns and also goes into the object names, which keeps
    // those of the two blocks distinct.
    const std::string p = std::string(APrefixo) + "_";
    Secao(ABand, std::string("mItbi") + APrefixo + "Rot", ATop, ATitulo, AWidth, 8);
    LinhaItbi(ABand, std::string("mItbi") + APrefixo + "Nome", 0, ATop + 5, 130,
              "Nome: [frITBI." + p + "NOME]");
    // The prefix is captured by value because the text is calculated at printing, long after this
    // function has returned; a reference would dangle. The kind "F" decides both the caption and
    // the form of the number.
    LinhaItbi(ABand, std::string("mItbi") + APrefixo + "Documento", 130, ATop + 5, 60, {})
        .SetText([p](const TPrintContext& c) {
            return (Texto(c, I(p + "TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
                   Documento(Texto(c, I(p + "TIPO")), Texto(c, I(p + "CPF_CNPJ")));
        });
    LinhaItbi(ABand, std::string("mItbi") + APrefixo + "Endereco", 0, ATop + 9.5, AWidth, {})
        .SetText([p](const TPrintContext& c) {
            return "Endereço: " + Juntar({{"", Texto(c, I(p + "ENDERECO"))},
                                          {", ", Texto(c, I(p + "ENDERECO_NUMERO"))},
                                          {" - ", Texto(c, I(p + "BAIRRO"))}});
        });
    LinhaItbi(ABand, std::string("mItbi") + APrefixo + "Cidade", 0, ATop + 14, AWidth, {})
        .SetText([p](const TPrintContext& c) {
            return "Cidade: " + Juntar({{"", Texto(c, I(p + "CIDADE"))}, {" - ", Texto(c, I(p + "UF"))}});
        });
    // The last row ends at 18.5, so 19 is the first free position below the block, where the
    // caller continues.
    return ATop + 19;
}

// The other people named in the transfer (tb_itbi_contribuintes), under the buyer and the seller: their role
// ("A" another buyer, "T" another seller, "C" a broker), name, document and, for a broker, the brokerage
// paid. The caption prints only above rows.
void AdicionarEnvolvidos(TReportPage& APage, double AWidth) {
    TBand& envolvidos = APage.AddMasterData("MasterDataItbiEnvolvidos", 4.5, "frITBIContribuintes");
    // One group over all the rows: its header is the caption.
    TBand& cabecalho =
        envolvidos.AddGroup("GroupItbiEnvolvidos", 6, [](const TPrintContext&) { return std::string(); });
    Secao(cabecalho, "mItbiEnvolvidosRot", 0.5, "OUTROS ENVOLVIDOS NA TRANSAÇÃO", AWidth, 8);
    // A role other than the three known letters, or a null, leaves the column empty while the name
    // and document still print.
    LinhaItbi(envolvidos, "mItbiEnvolvidoTipo", 0, 0, 28, {}).SetText([](const TPrintContext& c) {
        const std::string tipo = Texto(c, "frITBIContribuintes.TIPO");
        return std::string(tipo == "A"   ? "ADQUIRENTE"
                           : tipo == "T" ? "TRANSMITENTE"
                           : tipo == "C" ? "CORRETOR"
                                         : "");
    });
    LinhaItbi(envolvidos, "mItbiEnvolvidoNome", 28, 0, 92, "[frITBIContribuintes.NOME]");
    // Unlike the buyer and seller, these rows are judged by the length of the number: 11
    // characters make a CPF, while any other length, an empty text included, is captioned CNPJ.
    LinhaItbi(envolvidos, "mItbiEnvolvidoDocumento", 120, 0, 40, {}).SetText([](const TPrintContext& c) {
        const std::string numero = Texto(c, "frITBIContribuintes.CPF_CNPJ");
        return (numero.size() == 11 ? "CPF: " : "CNPJ: ") +
               Documento(numero.size() == 11 ? "F" : "J", numero);
    });
    // Takes what is left of the width after the first three columns, 30 when the page prints 190
    // wide. The caption and the amount appear together or not at all: another role with a value
    // prints nothing, and neither does a broker whose value is null.
    LinhaItbi(envolvidos, "mItbiEnvolvidoCorretagem", 160, 0, AWidth - 160, {})
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) {
            const std::string valor = Numero(c, "frITBIContribuintes.VALOR_PAGO_CORRETAGEM", "#,0.00");
            return Texto(c, "frITBIContribuintes.TIPO") == "C" && !valor.empty() ? "Corretagem: R$ " + valor
                                                                                 : std::string();
        });
}

// Lays the page in three parts: the title band with buyer and seller, the rows of other people
// involved, and a summary with all the rest. The number of rows in the middle varies, so whatever
// must come after them belongs in the summary, not in the title.
void PaginaITBI(TReport& AReport) {
    TReportPage& page = AReport.AddPage("ITBI");
    const double width = page.PrintableWidth();
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitleITBI", 66);
    title.AddPicture("logomarca1", 0, 0, 20, 20);
    title.AddPicture("logomarca2", width - 20, 0, 20, 20);
    title.AddText("mItbiEstado", 22, 0, 146, 5, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(8, true)
        .Align(THAlign::Center);
    title.AddText("mItbiMunicipio", 22, 5, 146, 5, "[frParametros.NOME]")
        .SetFont(9, true)
        .Align(THAlign::Center);
    title.AddText("mItbiTitulo", 22, 12, 146, 6, "FORMULÁRIO DE DECLARAÇÃO DE ITBI")
        .SetFont(11, true)
        .Align(THAlign::Center);
    title.AddText("mItbiNumero", 150, 20, 40, 5, "Nº [frITBI.ID_ITBI|000000]")
        .SetFont(9, true)
        .Align(THAlign::Right);

    // The buyer starts at 26 and returns 45; the seller starts at 46 and ends at 65, inside the
    // title band's 66. A taller person block needs a taller band, as it counts twice.
    double top = BlocoPessoa(title, 26, width, "a", "ADQUIRENTE");
    BlocoPessoa(title, top + 1, width, "t", "TRANSMITENTE");
    AdicionarEnvolvidos(page, width);

    // The rest of the declaration follows the parties.
    TBand& resumo = page.AddBand(TBandKind::ReportSummary, "ReportSummaryITBI", 135.5);
    // Positions start again from zero because they are relative to the summary band. From here top
    // walks down the sections, and each addition must cover the rows placed since the last one:
    // the property's rows start at 6, the transaction's caption stands at 30 and the legislation's
    // at 58.5.
    top = 0;
    Secao(resumo, "mItbiImovelRot", top + 1, "IMÓVEL", width, 8);
    top += 6;
    LinhaItbi(resumo, "mItbiLocalizacao", 0, top, 95, "Inscrição: [frITBI.LOCALIZACAO]");
    // The mask inserts the hyphen, so 12345678 prints as 12345-678.
    LinhaItbi(resumo, "mItbiCep", 95, top, 95, "CEP: [frITBI.I_CEP|99999-999;0]");
    // The number, complement and district each bring their own separator, so a property without a
    // complement prints no doubled dash.
    LinhaItbi(resumo, "mItbiImovelEndereco", 0, top + 4.5, width, {}).SetText([](const TPrintContext& c) {
        return "Endereço: " + Juntar({{"", Texto(c, I("I_ENDERECO"))},
                                      {", ", Texto(c, I("I_NUMERO"))},
                                      {" - ", Texto(c, I("I_COMPLEMENTO"))},
                                      {" - ", Texto(c, I("I_BAIRRO"))}});
    });
    LinhaItbi(resumo, "mItbiAreaTerreno", 0, top + 9, 63, "Área do terreno: [frITBI.AREA_TERRENO|#,0.00] m²");
    LinhaItbi(resumo, "mItbiAreaUnidade", 63, top + 9, 63,
              "Área da unidade: [frITBI.AREA_UNIDADE|#,0.00] m²");
    LinhaItbi(resumo, "mItbiAreaEdificacao", 126, top + 9, 64,
              "Área edificada: [frITBI.AREA_TOTAL_EDIFICACAO|#,0.00] m²");
    // Shown with two decimals: a unit of 50 in a building of 150 appears as a third cut to 0.33. A
    // property with no building area shows the 1 set by the query.
    LinhaItbi(resumo, "mItbiFracao", 0, top + 13.5, 63, "Fração ideal: [frITBI.FRACAO_IDEAL|#,0.00]");
    LinhaItbi(resumo, "mItbiUtilizacao", 63, top + 13.5, 63, "Utilização: [frITBI.UTILIZACAO_DESCRICAO]");
    LinhaItbi(resumo, "mItbiOcupacao", 126, top + 13.5, 64, "Ocupação: [frITBI.OCUPACAO_DESCRICAO]");
    LinhaItbi(resumo, "mItbiCaracterizacao", 0, top + 18, width,
              "Caracterização: [frITBI.CARACTERIZACAO_DESCRICAO]");
    // The five property rows end at 28.5, leaving a small gap before the next caption at 30.
    top += 24;

    Secao(resumo, "mItbiTransacaoRot", top, "TRANSAÇÃO", width, 8);
    top += 5;
    LinhaItbi(resumo, "mItbiValor", 0, top, 95, "Valor da transação: R$ [frITBI.VALOR_TRANSACAO|#,0.00]");
    // The code comes from the declaration and the description from a joined table, so a code with
    // no match there still prints alone.
    LinhaItbi(resumo, "mItbiNatureza", 95, top, 95, {}).SetText([](const TPrintContext& c) {
        return "Natureza: " +
               Juntar({{"", Texto(c, I("NATUREZA_TRANSACAO"))}, {" - ", Texto(c, I("NATUREZA_DESCRICAO"))}});
    });
    // A value the transaction has not (no financing, no notary of a private instrument) prints empty: a row
    // of
    // "#" reads as a value too long for its field.
    LinhaItbi(resumo, "mItbiFinanciado", 0, top + 4.5, 95, {}).SetText([](const TPrintContext& c) {
        // Both the flag and a value are needed: an amount left on a declaration not marked "S"
        // isn't printed, and a marked one without an amount shows the caption alone.
        const bool financiado = Texto(c, I("FINANCIADO")) == "S" && !c.Field(I("VALOR_FINANCIADO")).IsNull();
        return "Valor financiado: " +
               (financiado ? "R$ " + Numero(c, I("VALOR_FINANCIADO"), "#,0.00") : std::string());
    });
    // A null date keeps the shape of a date, "##/##/####", on paper.
    LinhaItbi(resumo, "mItbiData", 95, top + 4.5, 95, {}).SetText([](const TPrintContext& c) {
        return "Data da transação: " + Data(c, I("DATA_TRANSACAO"), "dd/mm/yyyy", "##/##/####");
    });
    LinhaItbi(resumo, "mItbiInstrumento", 0, top + 9, 95, {}).SetText([](const TPrintContext& c) {
        // Null is tested before the number is read, so an instrument not yet chosen prints no kind
        // instead of being judged by a number. Zero is PARTICULAR and every other value is
        // PÚBLICO.
        const TValue& instrumento = c.Field(I("TIPO_INSTRUMENTO"));
        if (instrumento.IsNull())
            return std::string("Instrumento: ");
        return std::string("Instrumento: ") + (instrumento.AsInteger() == 0 ? "PARTICULAR" : "PÚBLICO");
    });
    // The registry of deeds chosen on the declaration prints whatever the instrument, its long name whole
    // (the line grows and what follows moves down); a public deed's notary, typed with its city and state,
    // prints under it, and stays empty for a private instrument.
    TReportItem& cartorio = LinhaItbi(resumo, "mItbiCartorio", 0, top + 13.5, width, {});
    // LinhaItbi switched wrapping off. It has to be on again for a long name to break into lines,
    // and stretching then gives those lines their height.
    cartorio.WordWrap = true;
    cartorio.SetStretch();
    cartorio.SetText([](const TPrintContext& c) { return "Cartório: " + Texto(c, I("CARTORIO_NOME")); });
    TReportItem& notas = LinhaItbi(resumo, "mItbiCartorioNotas", 0, top + 18, width, {});
    notas.WordWrap = true;
    notas.SetStretch();
    notas.SetText([](const TPrintContext& c) {
        const TValue& instrumento = c.Field(I("TIPO_INSTRUMENTO"));
        // The notary needs exactly 1 here, a narrower test than the instrument line above, which
        // takes any number but zero as public. In all other cases the caption stays with nothing
        // after it.
        if (instrumento.IsNull() || instrumento.AsInteger() != 1)
            return std::string("Cartório de Notas: ");
        return "Cartório de Notas: " + Juntar({{"", Texto(c, I("CARTORIO_NOTAS"))},
                                               {" - ", Texto(c, I("CARTORIO_NOTAS_MUNICIPIO"))},
                                               {"/", Texto(c, I("CARTORIO_NOTAS_UF"))}});
    });
    // Room for the notary's row, the fifth of this section. With the 19 below it takes top from 35
    // to 58.5, just past that row's end at 57.5. Stretched lines aren't counted, as these are the
    // positions before any growth.
    top += 4.5;
    top += 19;

    Secao(resumo, "mItbiLegislacaoRot", top, "INFORMAÇÕES SOBRE A LEGISLAÇÃO DE ITBI", width, 8);
    // This text keeps a fixed height of 14, without the stretching given to the registry lines;
    // the declaration sentence follows 2 below its end.
    resumo.AddText("mItbiObservacao", 0, top + 5, width, 14, "[frITBI.OBSERVACAO]").SetFont(7);
    top += 21;
    resumo
        .AddText(
            "mItbiDeclaracao", 0, top, width, 5,
            "Declaro, sob as penas da lei, serem verdadeiras as informações e os documentos apresentados.")
        .SetFont(7.5);
    // The place and date line carries the date of the transaction, not the day of printing.
    resumo.AddText("mItbiCidadeData", 0, top + 6, width, 5)
        .SetFont(7.5)
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) {
            return Texto(c, "frParametros.CIDADE") + ", " + DataExtenso(c, I("DATA_TRANSACAO"));
        });
    // The buyer's signature line is centred on a width of 190, with 50 free on either side, and
    // its caption hangs half a unit below.
    resumo.AddLine("lnItbiAdquirente", 50, top + 18, 90, 0);
    resumo
        .AddText("mItbiAssinaturaAdquirente", 50, top + 18.5, 90, 4,
                 "Assinatura do Adquirente ou Representante Legal")
        .SetFont(7)
        .Align(THAlign::Center);
    // With top at 79.5 the official signatures start at 111.5, leaving 24 of the band's 135.5 for
    // them. A row added higher up must raise the band's height by the same amount.
    AdicionarAssinaturas(resumo, top + 32, "mAssinaturaItbi", "ASSINATURA_ITBI1", "ASSINATURA_ITBI2");

    // Overprints the page while the first slip of "frITBIDAM" is unpaid and the parameter flag
    // asks for it. The row set must be the one named at registration.
    AdicionarMarcaDagua(page, "IMP_ITBI_APOS_PAGAMENTO", "IMP_ITBI_APOS_PAGAMENTO_TE", "frITBIDAM");
}

} // namespace

void RegistrarITBI() {
    // The page name "ITBI" must match the one added by PaginaITBI, and 4 is the type of slip
    // looked up for the declaration.
    RegistrarDocumentoComDAM(
        {"frxITBI", "id_itbi", "ITBI", "imprimir_itbi", "frITBIDAM", 4, TOrigemDAM::ITBI}, PaginaITBI,
        [](TReportData& AData, const TValue& AId) {
            // Both row sets are opened with the same declaration key: one row for the title and
            // summary texts, and any number for the band bound to "frITBIContribuintes". The order
            // by id makes the people print in the same sequence each time.
            AData.AbrirConsulta("frITBI", SqlITBI(), {{"id", AId}});
            AData.AbrirConsulta("frITBIContribuintes",
                                "select * from tb_itbi_contribuintes where id_itbi = :id "
                                "order by id",
                                {{"id", AId}});
        });
}

} // namespace Zuv::Reports::Documentos
