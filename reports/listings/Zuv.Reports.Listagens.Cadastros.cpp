// The listings of business permits, occupancy certificates and transfer-tax declarations, the register
// listings (districts, streets, properties by factor), the taxpayers by Simples Nacional option and the
// register sheet.
#include <array>
#include <memory>
#include <set>
#include "Platform.Report.Data.h"
#include "Platform.Rtl.Format.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Listagens.Comum.h"
#include "Zuv.Reports.Listagens.h"

namespace Zuv::Reports {

using namespace Platform::Report;
using Platform::Rtl::TValue;
using namespace Listagens;

namespace {

// Builds the text of a derived table with the revenue lines that ATabela keeps in its slots rec1
// to rec5. It is not a complete statement: the callers put it in parentheses, give it an alias and
// filter or join it by AChave. The queries below depend on its key column and on ordem; the
// permits query also names codigo, descricao, base_calculo, tipo_valor, referencia and valor.
std::string SlotsRec(std::string_view ATabela, std::string_view AChave) {
    return UniaoReceitas(ATabela, AChave, {"rec1", "rec2", "rec3", "rec4", "rec5"});
}

// The columns of a taxpayer (the type-of-regime listing and the register sheet).
std::string SqlContribuinte() {
    // The situation is a code of the federal register ("02" for "ATIVA").
    return "select c.id_contribuinte, c.status,\n"
           "  coalesce(sc.descricao, '') as status_descricao,\n"
           "  c.tipo, c.cpf_cnpj, (select f.retorno from cpf_cnpj(c.cpf_cnpj) f) as cpf_cnpj_formatado,\n"
           "  c.nome, c.nome_fantasia, c.data_abertura, c.porte_empresa, c.regime_tributacao,\n"
           "  c.inscricao_municipal, c.inscricao_estadual, c.inscricao_cadastro_imob, c.outro_documento,\n"
           // The taxpayer register keeps no NIT/PIS: the column stays, empty.
           "  cast(null as varchar(11)) as nit_pis, c.simples_nacional,\n"
           "  case c.simples_nacional when 'S' then 'SIM' when 'N' then 'NÃO' end as "
           "simples_nacional_descricao,\n"
           "  case c.autonomo_com_tll when 'S' then 'SIM' when 'N' then 'NÃO' end as autonomo_com_tll,\n"
           "  c.tll_area_comercial, c.tll_numero_empregados, c.tll_hoteis_numero_quartos, "
           "c.tll_hospitais_numero_leitos,\n"
           "  c.tll_barbeiro_numero_cadeiras, c.tll_cinema_teatro_num_lugares, c.tll_ensino_numero_salas,\n"
           "  c.tll_jogos_numero_mesas, c.tll_jogos_numero_pistas, c.tll_jogos_numero_aparelhos, "
           "c.observacao,\n"
           "  trim(trim(lt.descricao) || ' ' || l.descricao) as endereco, b.descricao as bairro,\n"
           "  ci.descricao as cidade, ci.uf, c.cep, c.endereco_numero, c.endereco_complemento,\n"
           "  c.pagamento_banco, c.pagamento_agencia, c.pagamento_conta, s.descricao as servico,\n"
           "  (select first 1 ua.data_lancamento from contribuinte_ultimo_alvara(c.id_contribuinte) ua)\n"
           "    as ultimo_alvara_data,\n"
           "  (select first 1 ua.tipo_alvara from contribuinte_ultimo_alvara(c.id_contribuinte) ua)\n"
           "    as ultimo_alvara_tipo\n"
           "from tb_contribuinte c\n"
           "left join ti_situacao_cadastral sc on sc.codigo = c.status\n"
           "left join tb_logradouro l on l.id_logradouro = c.id_logradouro\n"
           "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
           "left join tc_cidade ci on ci.id_cidade = l.id_cidade\n"
           "left join tb_bairro b on b.id_bairro = c.id_bairro\n"
           "left join tb_servico s on s.id_servico = c.id_servico";
}

// The pair names must match the placeholders :dt_inicio and :dt_fim in the statements of
// DadosHabite and DadosItbi. The permit listings take their period as data1 and data2, so this
// helper does not fit them.
std::vector<std::pair<std::string, TValue>> PeriodoInicioFim(const TReportData& AData) {
    return {{"dt_inicio", AData.Argumento("dt_inicio")}, {"dt_fim", AData.Argumento("dt_fim")}};
}

// The revenue lines of a document as a sub-report under it: code, description, value, reference by kind.
void SubRelatorioReceitas(TReport& AReport, TBand& AMaster, const std::string& ADataSet,
                          const std::string& AChave) {
    // The key is passed twice because the revenue data set repeats the document's key under the
    // same column name, for example ID_ITBI on both sides. That equality is what places the lines
    // under their own document.
    TBand& detail = AMaster.AddDetail("DetailReceitas", 4.5, ADataSet, AChave, AChave);
    Celula(detail, "mRecCodigo", 20, 0, 22, "[CODIGO|9999.99.99;0]");
    Celula(detail, "mRecDescricao", 42, 0, 110, "[DESCRICAO]");
    Celula(detail, "mRecValor", 152, 0, 30, "[VALOR|%2.2n]", true);
    // The text is worked out while printing because the format of REFERENCIA depends on TIPO_VALOR
    // of the same row, which a fixed "[FIELD|format]" expression cannot choose.
    Celula(detail, "mRecReferencia", 182, 0, 30, {}, true).SetText([](const TPrintContext& c) {
        return ReferenciaPorTipo(c, "TIPO_VALOR", "REFERENCIA");
    });
    (void)AReport;
}

// Permits.
std::unique_ptr<TReport> AlvarasEmitidos() {
    // The title is a literal followed by SPeriodoDatas. The period the query filters by comes from
    // the arguments data1 and data2, which the data function in the catalog entry reads.
    RListagem l =
        NovaListagem("frxAlvarasEmitidos", {std::string("Relatório de Alvarás Emitidos: ") + SPeriodoDatas});
    TReport& report = *l.Relatorio;
    // A row here is a revenue line, not a permit. A permit with three lines arrives as three rows,
    // and one without lines still arrives once with null revenue columns, since the query joins
    // the lines with a left join.
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxAlvarasEmitidos");
    // The permit's own data is printed in the group header so that it appears once above its
    // lines. The grouping needs the rows of a permit to be adjacent, which the query's order by
    // a.data_lancamento, a.id_alvara provides; a different order would split a permit over several
    // headers.
    TBand& group = master.AddGroup("GroupHeader1", 10, "ID_ALVARA");
    group.KeepTogether = true;
    Colunas(group, 1,
            {{"mIdAlvara", 0, 15, "[ID_ALVARA|000000]"},
             {"mNome", 15, 95, "[NOME]"},
             {"mLancamento", 165, 25, "[DATA_LANCAMENTO|dd/mm/yyyy]", true}},
            true);
    // The document is formatted from two columns, TIPO and CPF_CNPJ, so it needs a callback. Both
    // belong to the taxpayer joined to the permit.
    Celula(group, "mDocumento", 110, 1, 55, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "TIPO", "CPF_CNPJ");
    });
    Celula(group, "mTipoAlvara", 15, 5.5, 95, "[TIPO_ALVARA]");
    Celula(group, "mValidade", 110, 5.5, 80, {}).SetText([](const TPrintContext& c) {
        return Documentos::Data(c, "DATA_INICIO", "dd/mm/yyyy") + " - " +
               Documentos::Data(c, "DATA_FIM", "dd/mm/yyyy");
    });
    // A permit counts once, whatever its revenue lines.
    const auto permits = LinhasReceitaAgrupadas(report, master, group, "ID_ALVARA");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 11);
    // The count is read through permits when the summary prints, not while the template is built,
    // when no row has been printed yet. The capture is by value because the callback outlives this
    // function's local variables. An AddCount on MasterData1 would count revenue lines instead:
    // two permits with three lines each would give 6, not 2.
    Celula(summary, "mQuantidade", 0, 1, 150, {}).SetFont(7, true).SetText([permits](const TPrintContext&) {
        return "QUANTIDADE TOTAL DE ALVARÁS EMITIDOS: " +
               Platform::Rtl::FormatFloat("#0", static_cast<double>(permits->size()));
    });
    // This function makes no AddSum call of its own, so the aggregate read as sumReceitas depends
    // on the shared helpers called above. Renaming it there must be followed here.
    Celula(summary, "mValorTotalReceitas", 0, 6, 150, {})
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) {
            return "VALOR TOTAL EM RECEITAS: " + Total(c, "sumReceitas", "#,0.00");
        });
    // The explicit move is needed: l is a local, but returning one of its members is not an
    // implicit move, and a unique_ptr cannot be copied.
    return std::move(l.Relatorio);
}

// Lists cancelled permits with one master row each and no revenue lines, so it needs neither the
// group nor the set of permits that AlvarasEmitidos uses. The true after the title goes with the
// wider layout: the columns here reach 277, against 190 in the listing of issued permits.
std::unique_ptr<TReport> AlvarasCancelados() {
    RListagem l = NovaListagem("frxAlvarasCancelados",
                               {std::string("Relatório de Alvarás Cancelados: ") + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    // The height of 13.5 is three lines of 4.5: the permit at 0, the cancellation date at 4.5 and
    // the reason at 9. Another line needs a taller band.
    TBand& master = l.Pagina->AddMasterData("MasterData1", 13.5, "frxAlvarasCancelados");
    master.KeepTogether = true;
    Celula(master, "mValidade", 0, 0, 45, {}).SetText([](const TPrintContext& c) {
        return Documentos::Data(c, "DATA_INICIO", "dd/mm/yyyy") + " - " +
               Documentos::Data(c, "DATA_FIM", "dd/mm/yyyy");
    });
    Colunas(master, 0,
            {{"mNome", 45, 100, "[NOME]"},
             {"mIdAlvara", 145, 20, "[ID_ALVARA|000000]"},
             {"mTipoAlvara", 200, 77, "[TIPO_ALVARA]"}});
    Celula(master, "mDocumento", 165, 0, 35, {}).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "TIPO", "CPF_CNPJ");
    });
    Celula(master, "mCancelamentoData", 0, 4.5, 120, "Data de Cancelamento: [CANCELAMENTO_DATA|dd/mm/yyyy]");
    Celula(master, "mCancelamentoMotivo", 0, 9, 277, "Motivo: [CANCELAMENTO_MOTIVO]");
    // Counting master rows equals counting permits as long as the joins to the permit type and the
    // taxpayer match at most one row each. Adding a one-to-many join to the query would inflate
    // this number.
    report.AddCount("qtdAlvaras", "MasterData1");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 6);
    Celula(summary, "mQuantidade", 0, 1, 150, "QUANTIDADE DE ALVARÁS CANCELADOS: [qtdAlvaras|#,0]")
        .SetFont(7, true);
    return std::move(l.Relatorio);
}

// Certificates (habite-se) and declarations (ITBI): one band per document with its revenue lines under it.
struct RDocumentoListado {
    // Passed to NovaListagem as the template's name; it is the same text under which the template
    // is registered in the catalog.
    const char* Relatorio;
    // Ends in ": " because SPeriodoDatas is appended directly to it.
    const char* Titulo;
    // Must be the name under which DadosHabite or DadosItbi opens the documents; the master band
    // reads its rows from it.
    const char* DataSet;
    // The data set with the revenue lines, opened by the same data function as DataSet and printed
    // by SubRelatorioReceitas.
    const char* DataSetReceitas;
    // Key column present in both data sets; it ties the revenue lines to their document.
    const char* Chave;
    // The total line uses the whole text and the count line uses what follows the first space, so
    // the article has to stay a separate first word.
    const char* Rotulo; // "DAS HABITE-SE" / "DAS ITBIs"
    // Passed with Assinatura2 to AdicionarAssinaturas for the signature block of the summary.
    const char* Assinatura1;
    const char* Assinatura2;
    // Adds the two cancellation lines and changes the wording of the totals. It does not filter
    // anything: the status passed to the data function does, and the two have to agree.
    bool Cancelados;
};

// Builds the four templates of certificates and declarations from one description. ADoc supplies
// names and labels, while AHabite chooses which columns are printed; it has to match ADoc.DataSet,
// because the two layouts read different fields, such as C_NOME for certificates and ADQUIRENTE
// for declarations.
std::unique_ptr<TReport> DocumentosListados(const RDocumentoListado& ADoc, bool AHabite) {
    RListagem l = NovaListagem(ADoc.Relatorio, {std::string(ADoc.Titulo) + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    // Room for the date and the reason of a cancellation, two lines of 4.5. The band then measures
    // 13.5 + 9 = 22.5, and the reason, placed at 18, ends exactly there.
    const double extra = ADoc.Cancelados ? 9 : 0;
    TBand& master = l.Pagina->AddMasterData("MasterData1", 13.5 + extra, ADoc.DataSet);
    master.KeepTogether = true;
    const std::string chave = ADoc.Chave;
    if (AHabite) {
        Colunas(master, 0,
                {{"mEmissao", 0, 20, "[DATA_EMISSAO|dd/mm/yyyy]"},
                 {"mNome", 20, 95, "[C_NOME]"},
                 {"mId", 150, 18, "[ID_HABITE|000000]"},
                 {"mNumeroAlvara", 168, 35, "Alvará: [NUMERO_ALVARA]"},
                 {"mVencimento", 203, 30, "Venc.: [DATA_VENCIMENTO|dd/mm/yyyy]"},
                 {"mValorTotal", 245, 32, "[VALOR_TOTAL_RECEITAS|%2.2n]", true}});
        // The taxpayer's columns carry the prefix C_ because the certificate has a TIPO of its
        // own, printed below as "Tipo:". Reading TIPO here would pass the certificate's type as
        // the type of person.
        Celula(master, "mDocumento", 115, 0, 35, {}).SetText([](const TPrintContext& c) {
            return DocumentoPessoa(c, "C_TIPO", "C_CPF_CNPJ");
        });
        Colunas(master, 4.5,
                {{"mCrea", 20, 60, "CREA: [CREA_NUM] [CREA_UF]"},
                 {"mResponsavel", 80, 95, "Responsável Técnico: [RESPONSAVEL_TECNICO]"},
                 {"mTipo", 175, 20, "Tipo: [TIPO]"}});
        Celula(master, "mObra", 20, 9, 250, "Obra: [OBRA_NOME]");
    } else {
        // This layout fills two of the three base lines. The band keeps the same height, so the
        // cancellation lines below can stay at 13.5 and 18 for both kinds of document.
        Colunas(master, 0,
                {{"mTransacao", 0, 20, "[DATA_TRANSACAO|dd/mm/yyyy]"},
                 {"mNome", 20, 95, "[ADQUIRENTE]"},
                 {"mId", 150, 18, "[ID_ITBI|000000]"},
                 {"mNatureza", 168, 45, "[NATUREZA]"},
                 {"mImovel", 213, 32, "Imóvel: [ID_IMOVEL]"},
                 {"mValorTotal", 245, 32, "[VALOR_TOTAL_RECEITAS|%2.2n]", true}});
        Celula(master, "mDocumento", 115, 0, 35, {}).SetText([](const TPrintContext& c) {
            return DocumentoPessoa(c, "ADQ_TIPO", "ADQ_CPF_CNPJ");
        });
        Celula(master, "mVencimento", 20, 4.5, 60, "Vencimento: [DATA_VENCIMENTO|dd/mm/yyyy]");
        // The first text of each pair is the separator placed before the second, so " - " stands
        // between the document and the name. The TRA_ columns come from a second join to the
        // taxpayers, apart from the ADQ_ columns of the acquirer.
        Celula(master, "mTransmitente", 80, 4.5, 190, {}).SetText([](const TPrintContext& c) {
            return "Transmitente: " +
                   Documentos::Juntar({{"", DocumentoPessoa(c, "TRA_TIPO", "TRA_CPF_CNPJ")},
                                       {" - ", Documentos::Texto(c, "TRANSMITENTE")}});
        });
    }
    // These positions lie beyond the base height of 13.5 and fit only because extra was added to
    // the band above. Both conditions have to change together.
    if (ADoc.Cancelados) {
        Celula(master, "mCancelamentoData", 20, 13.5, 120,
               "Data de Cancelamento: [CANCELAMENTO_DATA|dd/mm/yyyy]");
        Celula(master, "mCancelamentoMotivo", 20, 18, 250, "Motivo: [CANCELAMENTO_MOTIVO]");
    }
    SubRelatorioReceitas(report, master, ADoc.DataSetReceitas, chave);
    // The sum runs over VALOR_TOTAL_RECEITAS of the document rows, not over the revenue lines in
    // the sub-report. A document therefore adds its stored total once, however many lines are
    // printed under it.
    report.AddSum("sumTotal", "MasterData1", "VALOR_TOTAL_RECEITAS");
    report.AddCount("qtdDocumentos", "MasterData1");
    const std::string situacao = ADoc.Cancelados ? "CANCELADOS" : "EMITIDOS";
    const std::string rotulo = ADoc.Rotulo;
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 30);
    summary.KeepTogether = true;
    // Both strings are captured by value because the callback runs when the summary prints, after
    // this function has returned.
    Celula(summary, "mValorTotalDocumentos", 0, 1, 200, {})
        .SetFont(7, true)
        .SetText([rotulo, situacao](const TPrintContext& c) {
            return "VALOR TOTAL " + rotulo + " " + situacao + ": " + Total(c, "sumTotal", "#,0.00");
        });
    // Drops the article from the label: "DAS ITBIs" becomes "ITBIs", giving "QUANTIDADE DE ITBIs
    // EMITIDOS: " and the count. For a label without a space, find returns npos, npos + 1 wraps to
    // 0 and the whole label is kept.
    const std::string quantidade =
        "QUANTIDADE DE " + rotulo.substr(rotulo.find(' ') + 1) + " " + situacao + ": [qtdDocumentos|#,0]";
    Celula(summary, "mQuantidade", 0, 6, 200, quantidade).SetFont(7, true);
    // The signatures start at 18, below the two total lines at 1 and 6, within a band of 30 that
    // is kept together so that totals and signatures are not parted by a page break.
    Documentos::AdicionarAssinaturas(summary, 18, "mAssinatura", ADoc.Assinatura1, ADoc.Assinatura2);
    return std::move(l.Relatorio);
}

// The values are given by position, so they must follow the order of the fields in
// RDocumentoListado; most are plain text, and the compiler would not notice two of them swapped.
// The final false belongs with the status "E" used where this template is registered.
const RDocumentoListado HabiteEmitidos{"frxHabiteSeEmitidos",
                                       "Relatório de Habite-se Emitidos: ",
                                       "frxDBHabite",
                                       "frxDBHabiteReceitas",
                                       "ID_HABITE",
                                       "DAS HABITE-SE",
                                       "ASSINATURA_NOTA1",
                                       "ASSINATURA_NOTA2",
                                       false};
// Reads the same data set names as the issued certificates. What differs is the template name, the
// title and the flag, while the rows differ through the status "C" given to DadosHabite.
const RDocumentoListado HabiteCancelados{"frxHabiteSeCancelados",
                                         "Relatório de Habite-se Cancelados: ",
                                         "frxDBHabite",
                                         "frxDBHabiteReceitas",
                                         "ID_HABITE",
                                         "DAS HABITE-SE",
                                         "ASSINATURA_NOTA1",
                                         "ASSINATURA_NOTA2",
                                         true};
// Registered with AHabite false, which selects the acquirer and transferor columns that DadosItbi
// supplies.
const RDocumentoListado ItbiEmitidos{"frxItbiEmitidos",
                                     "Relatório de ITBIs Emitidos: ",
                                     "frxDBItbi",
                                     "frxDBItbiReceitas",
                                     "ID_ITBI",
                                     "DAS ITBIs",
                                     "ASSINATURA_ITBI1",
                                     "ASSINATURA_ITBI2",
                                     false};
// The flag true goes with the status "C" in the registration. With "E" instead, the cancellation
// lines would be laid out for declarations that were not cancelled.
const RDocumentoListado ItbiCancelados{"frxItbiCancelados",
                                       "Relatório de ITBIs Cancelados: ",
                                       "frxDBItbi",
                                       "frxDBItbiReceitas",
                                       "ID_ITBI",
                                       "DAS ITBIs",
                                       "ASSINATURA_ITBI1",
                                       "ASSINATURA_ITBI2",
                                       true};

// Certificates and declarations are selected by their emission or transaction date, cancelled ones too.
void DadosHabite(TReportData& AData, const char* AStatus) {
    // One condition serves both queries, so the revenue lines belong to exactly the documents
    // listed. It refers to the table by the alias h, which the main query and the subquery must
    // therefore both use. AStatus becomes part of the statement's text, and the registrations pass
    // the literals "E" and "C". Both ends of the period are included.
    const std::string condicao = "h.status = '" + std::string(AStatus) +
                                 "' and h.data_emissao >= :dt_inicio and h.data_emissao <= :dt_fim";
    // The left joins keep a certificate in the listing even when its taxpayer, street or district
    // is missing; those columns are then null. The city is reached through the street, so a
    // certificate without a street has no city either. The id after the date keeps the order
    // stable among certificates of the same day.
    AData.AbrirConsulta(
        "frxDBHabite",
        "select h.*, c.tipo as c_tipo, c.cpf_cnpj as c_cpf_cnpj, c.nome as c_nome,\n"
        "  trim(trim(lt.descricao) || ' ' || l.descricao) as logradouro, b.descricao as bairro,\n"
        "  ci.descricao as cidade, ci.uf\n"
        "from tb_habite h\n"
        "left join tb_contribuinte c on c.id_contribuinte = h.id_contribuinte\n"
        "left join tb_logradouro l on l.id_logradouro = h.id_logradouro\n"
        "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
        "left join tb_bairro b on b.id_bairro = h.id_bairro\n"
        "left join tc_cidade ci on ci.id_cidade = l.id_cidade\n"
        "where " +
            condicao + "\norder by h.data_emissao, h.id_habite",
        PeriodoInicioFim(AData));
    // The slots are filtered by a subquery on the certificates rather than joined to them, which
    // leaves one row per revenue line. Sorting by key and then by ordem keeps the lines of a
    // certificate together and in slot order.
    AData.AbrirConsulta("frxDBHabiteReceitas",
                        "select x.* from (\n" + SlotsRec("tb_habite", "id_habite") +
                            "\n) x where x.id_habite in (select h.id_habite from tb_habite h where " +
                            condicao + ")\norder by x.id_habite, x.ordem",
                        PeriodoInicioFim(AData));
}

// Opens the declarations and their revenue lines in the same two steps as DadosHabite. The period
// applies to the transaction date instead of the emission date.
void DadosItbi(TReportData& AData, const char* AStatus) {
    // The alias i is part of the condition and has to be the one used for tb_itbi in both
    // statements below.
    const std::string condicao = "i.status = '" + std::string(AStatus) +
                                 "' and i.data_transacao >= :dt_inicio and i.data_transacao <= :dt_fim";
    // The taxpayer table is joined twice, as a for the acquirer and as t for the transferor, and
    // the aliases adq_ and tra_ keep their equally named columns apart for the template. Both are
    // left joins, so a declaration lacking either party is still listed.
    AData.AbrirConsulta("frxDBItbi",
                        "select i.*, a.tipo as adq_tipo, a.cpf_cnpj as adq_cpf_cnpj, a.nome as adquirente,\n"
                        "  t.tipo as tra_tipo, t.cpf_cnpj as tra_cpf_cnpj, t.nome as transmitente,\n"
                        "  n.descricao as natureza\n"
                        "from tb_itbi i\n"
                        "left join tb_contribuinte a on a.id_contribuinte = i.id_adquirente\n"
                        "left join tb_contribuinte t on t.id_contribuinte = i.id_transmitente\n"
                        "left join tb_natureza_itbi n on n.codigo = i.natureza_transacao\n"
                        "where " +
                            condicao + "\norder by i.data_transacao, i.id_itbi",
                        PeriodoInicioFim(AData));
    // Repeats the selection of the main query in the subquery. A filter added to just one of the
    // two statements would leave revenue lines without a document or documents without their
    // lines.
    AData.AbrirConsulta("frxDBItbiReceitas",
                        "select x.* from (\n" + SlotsRec("tb_itbi", "id_itbi") +
                            "\n) x where x.id_itbi in (select i.id_itbi from tb_itbi i where " + condicao +
                            ")\norder by x.id_itbi, x.ordem",
                        PeriodoInicioFim(AData));
}

// Districts and streets: one row each, the column header on every page.
std::unique_ptr<TReport> ListaSimples(const char* ANome, const char* ATitulo, const char* ADataSet,
                                      const char* AId, const char* ATexto, const char* ARotulo) {
    // No SPeriodoDatas is added to the title, since the district and street listings are selected
    // by city and not by dates.
    RListagem l = NovaListagem(ANome, {ATitulo, false, false, false, false});
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    Colunas(columns, 0, {{"mIdRot", 0, 20, "Código"}, {"mDescricaoRot", 20, 170, ARotulo}}, true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, ADataSet);
    // AId and ATexto are column names that become print expressions, for example "ID_BAIRRO"
    // turned into "[ID_BAIRRO]". They must match columns returned by the query registered for the
    // same template.
    Colunas(master, 0,
            {{"mId", 0, 20, std::string("[") + AId + "]"},
             {"mDescricao", 20, 170, std::string("[") + ATexto + "]"}});
    return std::move(l.Relatorio);
}

// The factor columns of a property, in the listing's fixed order (numbered 01 to 20).
constexpr std::array<const char*, 20> ColunasFator = {"fator_ocupacao",
                                                      "fator_topografia",
                                                      "fator_situacao_terreno",
                                                      "fator_pedologia",
                                                      "fator_utilizacao",
                                                      "fator_patrimonio",
                                                      "fator_uso_imovel",
                                                      "fator_limitacao",
                                                      "fator_caracterizacao",
                                                      "fator_revestimento_externo",
                                                      "fator_piso",
                                                      "fator_forro",
                                                      "fator_cobertura",
                                                      "fator_instalacao_sanitaria",
                                                      "fator_posicao",
                                                      "fator_tipo_construcao",
                                                      "fator_estrutura",
                                                      "fator_estado_conservacao",
                                                      "fator_instalacao_eletrica",
                                                      "fator_fachada"};

// Turns the factor columns of a property into rows: one select per entry of ColunasFator, joined
// by union all, then counted per item. A property contributes a row for each column that points to
// an existing item, so the quantities of different factors overlap and do not add up to a number
// of properties.
std::string SqlImovelPorFator() {
    std::string uniao;
    for (std::size_t i = 0; i < ColunasFator.size(); ++i) {
        // Pads to two digits because the number is sorted as text: index 0 gives "01", index 8
        // gives "09" and index 9 gives "10". Without the zero, "10" would sort before "2".
        const std::string numero = (i < 9 ? "0" : "") + std::to_string(i + 1);
        // Puts the separator before every select but the first. It has to be union all: a plain
        // union would merge identical rows, and each item would be counted once instead of once
        // per property.
        if (!uniao.empty())
            uniao += "\n  union all\n";
        // The inner join leaves an empty factor out of its column's count.
        uniao +=
            "  select cast('" + numero + "' as varchar(2)) as numero, fi.fator, fi.cod_item, fi.descricao " +
            "as item_descricao from view_imovel_atual i inner join ti_fator_itens fi on fi.id_item = i." +
            ColunasFator[i];
    }
    // The order starts with numero, so factors appear in the order of ColunasFator. The template
    // opens a group whenever FATOR changes, which gives one group per factor as long as the items
    // of a column share one factor. The inner join drops items whose factor is not in ti_fator.
    return "select x.numero, x.fator, f.descricao as fator_descricao, x.cod_item, x.item_descricao,\n"
           "  count(*) as quantidade\nfrom (\n" +
           uniao +
           "\n) x\ninner join ti_fator f on f.fator = x.fator\n"
           "group by x.numero, x.fator, f.descricao, x.cod_item, x.item_descricao\n"
           "order by x.numero, x.fator, x.cod_item, x.item_descricao";
}

std::unique_ptr<TReport> ImovelPorFator() {
    RListagem l =
        NovaListagem("frxImovelPorFator", {"RELATÓRIO DE IMÓVEIS POR FATOR", false, false, false, false});
    TReport& report = *l.Relatorio;
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxImovelPorFator");
    // The group breaks on the code FATOR but prints FATOR_DESCRICAO, so two factors with the same
    // description stay apart.
    TBand& group = master.AddGroup("GroupHeader1", 6, "FATOR");
    group.KeepTogether = true;
    Celula(group, "mFator", 0, 1, 190, "[FATOR_DESCRICAO]").SetFont(7.5, true);
    Colunas(master, 0,
            {{"mCodItem", 10, 20, "[COD_ITEM]"},
             {"mItem", 30, 130, "[ITEM_DESCRICAO]"},
             {"mQuantidade", 160, 30, "[QUANTIDADE|#,0]", true}});
    // Naming GroupHeader1 limits the sum to one factor, unlike sumTotal of the document listings,
    // which is given no group. The rows already carry counts, so quantities of 30 and 12 give
    // "total: 42" in the footer.
    report.AddSum("sumFator", "MasterData1", "QUANTIDADE", "GroupHeader1");
    TBand& footer = group.AddFooter("GroupFooter1", 6);
    Celula(footer, "mTotalFator", 100, 0.5, 90, "total: [sumFator|#,0]", true).SetFont(7, true);
    return std::move(l.Relatorio);
}

// Prints the taxpayers selected by their Simples Nacional option. It reads qContribuinte, a data
// set name it shares with the register sheet; both get their columns from SqlContribuinte.
std::unique_ptr<TReport> Contribuintes() {
    RListagem l = NovaListagem("frxContribuinte", {"RELATÓRIO DE CONTRIBUINTE", false, false, false, false});
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    Colunas(columns, 0,
            {{"mDocumentoRot", 0, 35, "CPF/CNPJ"},
             {"mNomeRot", 35, 85, "Nome"},
             {"mSimplesRot", 120, 20, "Simples"},
             {"mIdRot", 140, 15, "Código"},
             {"mStatusRot", 155, 15, "Situação"},
             {"mInscricaoRot", 170, 20, "Insc. Mun."}},
            true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "qContribuinte");
    // The positions and widths repeat those of the column header above and have to be changed in
    // both places. The Simples column is blank for a taxpayer whose option is neither S nor N,
    // because the case expression in the query has no else.
    Colunas(master, 0,
            {{"mDocumento", 0, 35, "[CPF_CNPJ_FORMATADO]"},
             {"mNome", 35, 85, "[NOME]"},
             {"mSimples", 120, 20, "[SIMPLES_NACIONAL_DESCRICAO]"},
             {"mId", 140, 15, "[ID_CONTRIBUINTE]"},
             {"mStatus", 155, 15, "[STATUS_DESCRICAO]"},
             {"mInscricao", 170, 20, "[INSCRICAO_MUNICIPAL]"}});
    return std::move(l.Relatorio);
}

// The register sheet: the taxpayer block, its CNAE codes and its partners and representatives.
std::unique_ptr<TReport> CadastroEconomico() {
    RListagem l = NovaListagem("frxCadastroEconomico", {"FICHA CADASTRAL", false, false, false, false});
    // The fixed height has to hold all the rows placed below. The section title takes 6, seven
    // rows of 5 lead to 41, the address to 46, the bank to 51 and three rows of quantities to 66;
    // the note at 66 with its 4.5 ends at 70.5, within 72. One more row of 5 would not fit.
    TBand& master = l.Pagina->AddMasterData("MasterData1", 72, "qContribuinte");
    master.KeepTogether = true;
    double top = 0;
    // Places a row of cells at the current height and moves down by 5, so rows can be inserted or
    // reordered without recalculating positions. It captures by reference and is used only while
    // this function runs.
    const auto linha = [&](std::initializer_list<RColuna> AColunas) {
        Colunas(master, top, AColunas);
        top += 5;
    };
    Documentos::Secao(master, "mSecaoContribuinte", top, "CONTRIBUINTE", 190, 7.5);
    top += 6;
    linha({{"mCpfCnpj", 0, 60, "CPF/CNPJ: [CPF_CNPJ_FORMATADO]"},
           {"mAbertura", 60, 60, "Data de Abertura: [DATA_ABERTURA|dd/mm/yyyy]"},
           {"mNitPis", 120, 70, "NIT/PIS: [NIT_PIS|99.999999.99-9;0]"}});
    linha({{"mInscMunicipal", 0, 60, "Insc. Municipal: [INSCRICAO_MUNICIPAL]"},
           {"mInscEstadual", 60, 60, "Insc. Estadual: [INSCRICAO_ESTADUAL]"},
           {"mInscImobiliaria", 120, 70, "Insc. Imobiliária: [INSCRICAO_CADASTRO_IMOB]"}});
    linha({{"mNome", 0, 190, "Nome/Razão Social: [NOME]"}});
    linha({{"mFantasia", 0, 190, "Nome Fantasia: [NOME_FANTASIA]"}});
    linha({{"mServico", 0, 190, "Serviço: [SERVICO]"}});
    linha({{"mPorte", 0, 60, "Porte: [PORTE_EMPRESA]"},
           {"mSimples", 60, 60, "Simples Nacional: [SIMPLES_NACIONAL_DESCRICAO]"},
           {"mAutonomo", 120, 70, "Autônomo com TLL: [AUTONOMO_COM_TLL]"}});
    linha({{"mOutroDocumento", 0, 190, "Outro Documento: [OUTRO_DOCUMENTO]"}});
    // The address joins several columns with their own separators, so it is a callback cell
    // instead of a call to linha. That is why top has to be advanced by hand after it; otherwise
    // the bank row would be printed over the address.
    Celula(master, "mEnderecoContribuinte", 0, top, 190, {}).SetText([](const TPrintContext& c) {
        return "Endereço: " + Documentos::Juntar({{"", Documentos::Texto(c, "ENDERECO")},
                                                  {", ", Documentos::Texto(c, "ENDERECO_NUMERO")},
                                                  {" - ", Documentos::Texto(c, "ENDERECO_COMPLEMENTO")},
                                                  {" - ", Documentos::Texto(c, "BAIRRO")},
                                                  {" - ", Documentos::Texto(c, "CIDADE")},
                                                  {"/", Documentos::Texto(c, "UF")},
                                                  {" - CEP ", Documentos::Texto(c, "CEP")}});
    });
    top += 5;
    linha({{"mBanco", 0, 60, "Banco: [PAGAMENTO_BANCO]"},
           {"mAgencia", 60, 60, "Agência: [PAGAMENTO_AGENCIA]"},
           {"mConta", 120, 70, "Conta: [PAGAMENTO_CONTA]"}});
    linha({{"mTllArea", 0, 48, "Área comercial: [TLL_AREA_COMERCIAL]"},
           {"mTllEmpregados", 48, 47, "Empregados: [TLL_NUMERO_EMPREGADOS]"},
           {"mTllQuartos", 95, 47, "Quartos: [TLL_HOTEIS_NUMERO_QUARTOS]"},
           {"mTllLeitos", 142, 48, "Leitos: [TLL_HOSPITAIS_NUMERO_LEITOS]"}});
    linha({{"mTllCadeiras", 0, 48, "Cadeiras: [TLL_BARBEIRO_NUMERO_CADEIRAS]"},
           {"mTllLugares", 48, 47, "Lugares: [TLL_CINEMA_TEATRO_NUM_LUGARES]"},
           {"mTllSalas", 95, 47, "Salas: [TLL_ENSINO_NUMERO_SALAS]"},
           {"mTllMesas", 142, 48, "Mesas: [TLL_JOGOS_NUMERO_MESAS]"}});
    linha({{"mTllPistas", 0, 48, "Pistas: [TLL_JOGOS_NUMERO_PISTAS]"},
           {"mTllAparelhos", 48, 47, "Aparelhos: [TLL_JOGOS_NUMERO_APARELHOS]"}});
    // Created directly on the band to set the stretch for notes longer than one line. It is the
    // last object placed in the band, so growing text has no row beneath it to cover.
    master.AddText("mObservacao", 0, top, 190, 4.5, "Observação: [OBSERVACAO]").SetFont(7).SetStretch();

    // A second master band, printed after the taxpayer block and not linked to it by any key. The
    // codes belong to the right taxpayer because the data function filters all three data sets by
    // the same contribuinte_id; the sheet is therefore meant for one taxpayer at a time.
    TBand& cnae = l.Pagina->AddMasterData("MasterCnae", 4.5, "qCnae");
    // The group key is a constant, so it never changes from row to row and the section title and
    // column captions come once before the list, not before each code.
    TBand& cnaeHeader =
        cnae.AddGroup("GroupCnae", 11, [](const TPrintContext&) { return std::string("CNAE"); });
    cnaeHeader.KeepTogether = true;
    Documentos::Secao(cnaeHeader, "mSecaoCnae", 1, "CNAE", 190, 7.5);
    Colunas(cnaeHeader, 6,
            {{"mCnaeRot", 0, 30, "Código"},
             {"mDenominacaoRot", 30, 140, "Denominação"},
             {"mPrincipalRot", 170, 20, "Principal"}},
            true);
    Colunas(cnae, 0,
            {{"mCnae", 0, 30, "[CNAE]"},
             {"mDenominacao", 30, 140, "[DENOMINACAO]"},
             {"mPrincipal", 170, 20, "[PRINCIPAL]"}});
    TBand& rep = l.Pagina->AddMasterData("MasterRepresentante", 4.5, "qRepresentante");
    // Uses the same constant-key grouping as the CNAE list, so that the title and captions of the
    // partners are printed once.
    TBand& repHeader =
        rep.AddGroup("GroupRepresentante", 11, [](const TPrintContext&) { return std::string("R"); });
    repHeader.KeepTogether = true;
    Documentos::Secao(repHeader, "mSecaoRepresentante", 1, "SÓCIOS E REPRESENTANTES", 190, 7.5);
    Colunas(repHeader, 6,
            {{"mRepTipoRot", 0, 40, "Tipo"},
             {"mRepDocumentoRot", 40, 40, "CPF/CNPJ"},
             {"mRepNomeRot", 80, 110, "Nome"}},
            true);
    Colunas(rep, 0, {{"mRepTipo", 0, 40, "[TIPO]"}, {"mRepNome", 80, 110, "[NOME_RAZAO_SOCIAL]"}});
    // The TIPO of this data set says whether the person is a partner or a representative, not
    // whether it is an individual or a company, so the kind of document is taken from its length.
    // Eleven characters, a CPF without punctuation, give "F"; any other length, an empty text
    // included, gives "J".
    Celula(rep, "mRepDocumento", 40, 0, 40, {}).SetText([](const TPrintContext& c) {
        const std::string doc = Documentos::Texto(c, "CPF_CNPJ");
        return Documentos::Documento(doc.size() == 11 ? "F" : "J", doc);
    });
    return std::move(l.Relatorio);
}

} // namespace

// Tells whether the statement of SqlContribuinteTipoRegime contains the placeholder
// :simples_nacional. The statement and the code that binds its parameter both ask this function,
// which keeps placeholder and value together. The comparison is exact: "s" or "S " gives false.
bool SimplesNacionalComParametro(std::string_view ASimplesNacional) {
    return ASimplesNacional == "S" || ASimplesNacional == "N";
}

// Three outcomes: an empty option selects the taxpayers whose column is null, "S" or "N" selects
// by parameter, and any other text adds no where clause and so returns all taxpayers. The caller
// must bind simples_nacional in the second case alone.
std::string SqlContribuinteTipoRegime(std::string_view ASimplesNacional) {
    std::string sql = SqlContribuinte();
    // Null needs its own condition, because in SQL a comparison with = never matches a null
    // column.
    if (ASimplesNacional.empty())
        sql += "\nwhere C.SIMPLES_NACIONAL IS NULL";
    else if (SimplesNacionalComParametro(ASimplesNacional))
        sql += "\nwhere c.simples_nacional = :simples_nacional";
    return sql;
}

namespace Listagens {

// Enters each template in the catalog as a pair: a function that builds the layout and one that
// opens the data. The two are connected by text alone, since the data set and column names in the
// layout must be those the data function opens. The lambdas capture nothing, so the entries do not
// depend on this call's locals.
void RegistrarListagensCadastros() {
    TReportCatalog::Register(
        "frxAlvarasEmitidos",
        {AlvarasEmitidos, [](TReportData& d) {
             // The five slots are joined as a derived table, so a permit is repeated once per
             // revenue line. The left join keeps permits without revenue, and rl.ordem, last in
             // the order, arranges the lines inside the permit. The period applies to
             // data_lancamento.
             d.AbrirConsulta(
                 "frxAlvarasEmitidos",
                 "select a.id_alvara, a.data_lancamento, a.data_inicio, a.data_fim, tp.descricao as "
                 "tipo_alvara,\n"
                 "  c.tipo, c.cpf_cnpj, c.nome, rl.codigo, rl.descricao, rl.base_calculo, rl.tipo_valor,\n"
                 "  rl.referencia, rl.valor\n"
                 "from tb_alvara a\n"
                 "left join tb_alvara_tipo tp on tp.id_tipo_alvara = a.id_tipo_alvara\n"
                 "left join tb_contribuinte c on c.id_contribuinte = a.id_contribuinte\n"
                 "left join (\n" +
                     SlotsRec("tb_alvara", "id_alvara") +
                     "\n) rl on rl.id_alvara = a.id_alvara\n"
                     "where a.status = 'E' and a.data_lancamento >= :data1 and a.data_lancamento <= :data2\n"
                     "order by a.data_lancamento, a.id_alvara, rl.ordem",
                 {{"data1", d.Argumento("data1")}, {"data2", d.Argumento("data2")}});
         }});
    TReportCatalog::Register(
        "frxAlvarasCancelados",
        {AlvarasCancelados, [](TReportData& d) {
             // Selects by the date of cancellation, not of issue: a permit issued in January and
             // cancelled in March appears in a listing for March. No revenue slots are joined,
             // which keeps one row per permit for the template's count.
             d.AbrirConsulta(
                 "frxAlvarasCancelados",
                 "select a.id_alvara, a.data_lancamento, a.data_inicio, a.data_fim, a.cancelamento_data,\n"
                 "  a.cancelamento_motivo, tp.descricao as tipo_alvara, c.tipo, c.cpf_cnpj, c.nome\n"
                 "from tb_alvara a\n"
                 "left join tb_alvara_tipo tp on tp.id_tipo_alvara = a.id_tipo_alvara\n"
                 "left join tb_contribuinte c on c.id_contribuinte = a.id_contribuinte\n"
                 "where a.status = 'C' and a.cancelamento_data >= :data1 and a.cancelamento_data <= :data2\n"
                 "order by a.cancelamento_data, a.id_alvara",
                 {{"data1", d.Argumento("data1")}, {"data2", d.Argumento("data2")}});
         }});
    // For these four templates the description, the layout flag and the status letter must agree:
    // Emitidos goes with "E", Cancelados with "C", and true with the certificate data.
    TReportCatalog::Register("frxHabiteSeEmitidos", {[] { return DocumentosListados(HabiteEmitidos, true); },
                                                     [](TReportData& d) { DadosHabite(d, "E"); }});
    TReportCatalog::Register("frxHabiteSeCancelados",
                             {[] { return DocumentosListados(HabiteCancelados, true); },
                              [](TReportData& d) { DadosHabite(d, "C"); }});
    TReportCatalog::Register("frxItbiEmitidos", {[] { return DocumentosListados(ItbiEmitidos, false); },
                                                 [](TReportData& d) { DadosItbi(d, "E"); }});
    TReportCatalog::Register("frxItbiCancelados", {[] { return DocumentosListados(ItbiCancelados, false); },
                                                   [](TReportData& d) { DadosItbi(d, "C"); }});
    TReportCatalog::Register(
        "frxBairro",
        {[] {
             return ListaSimples("frxBairro", "RELATÓRIO DE BAIRROS", "qBairro", "ID_BAIRRO", "DESCRICAO",
                                 "Bairro");
         },
         [](TReportData& d) {
             // The data set name and both columns must match the texts given to ListaSimples just
             // above, which builds its print expressions from them.
             d.AbrirConsulta(
                 "qBairro",
                 "select b.id_bairro, b.descricao from tb_bairro b where b.id_cidade = :id_cidade\n"
                 "order by b.descricao",
                 {{"id_cidade", d.Argumento("id_cidade")}});
         }});
    TReportCatalog::Register(
        "frxLogradouro",
        {[] {
             return ListaSimples("frxLogradouro", "RELATÓRIO DE LOGRADOUROS", "qLogradouro", "ID_LOGRADOURO",
                                 "LOGRADOURO", "Logradouro");
         },
         [](TReportData& d) {
             // In SQL, joining text to null gives null, so a street without a type would lose its
             // whole name; the case prints the description alone then. With type "Rua" and
             // description "das Flores" the result is "RUA DAS FLORES". "order by 2" sorts by this
             // composed text, so the streets are grouped by type first; moving the column would
             // change the sort.
             d.AbrirConsulta(
                 "qLogradouro",
                 "select l.id_logradouro,\n"
                 "  case when coalesce(trim(lt.descricao), '') = '' then upper(l.descricao)\n"
                 "       else upper(trim(lt.descricao) || ' ' || l.descricao) end as logradouro\n"
                 "from tb_logradouro l\n"
                 "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
                 "where l.id_cidade = :id_cidade\n"
                 "order by 2",
                 {{"id_cidade", d.Argumento("id_cidade")}});
         }});
    // The statement has no placeholders and takes no arguments: the listing covers the whole of
    // view_imovel_atual, not a single city.
    TReportCatalog::Register(
        "frxImovelPorFator",
        {ImovelPorFator, [](TReportData& d) { d.AbrirConsulta("frxImovelPorFator", SqlImovelPorFator()); }});
    TReportCatalog::Register(
        "frxContribuinte", {Contribuintes, [](TReportData& d) {
                                const std::string simples = d.Argumento("simples_nacional").AsString();
                                // Stays empty unless the option is S or N, because in the other
                                // cases the statement has no :simples_nacional to receive a value.
                                std::vector<std::pair<std::string, TValue>> params;
                                if (SimplesNacionalComParametro(simples))
                                    params.emplace_back("simples_nacional", TValue(simples));
                                d.AbrirConsulta("qContribuinte", SqlContribuinteTipoRegime(simples), params);
                            }});
    TReportCatalog::Register(
        "frxCadastroEconomico",
        {CadastroEconomico, [](TReportData& d) {
             // Read once and bound to all three queries, which is what makes the codes and the
             // partners belong to the taxpayer on the sheet.
             const TValue id = d.Argumento("contribuinte_id");
             d.AbrirConsulta("qContribuinte",
                             SqlContribuinte() + "\nwhere c.id_contribuinte = :contribuinte_id",
                             {{"contribuinte_id", id}});
             // The else makes any value other than 'S', null included, print as "NÃO". The Simples
             // Nacional column of the taxpayer behaves differently and stays blank when nothing is
             // recorded.
             d.AbrirConsulta(
                 "qCnae",
                 "select cn.cnae, cn.denominacao,\n"
                 "  case when cn.principal = 'S' then 'SIM' else 'NÃO' end as principal\n"
                 "from tb_contribuinte_cnae cn where cn.contribuinte_id = :contribuinte_id order by cn.id",
                 {{"contribuinte_id", id}});
             // The case has no else, so a type other than S or R comes out null and its cell is
             // blank, while the document and the name are still printed.
             d.AbrirConsulta(
                 "qRepresentante",
                 "select case r.tipo when 'S' then 'SÓCIO' when 'R' then 'REPRESENTANTE LEGAL' end as tipo,\n"
                 "  r.cpf_cnpj, r.nome_razao_social\n"
                 "from tb_contribuinte_representante r where r.contribuinte_id = :contribuinte_id order by "
                 "r.id",
                 {{"contribuinte_id", id}});
         }});
}

} // namespace Listagens

// Entry point that adds the listing templates to the catalog by calling the register function of
// each group. A new group of listings has to be called from here for its templates to be
// registered with the others.
void RegisterListingTemplates() {
    Listagens::RegistrarListagensNotas();
    Listagens::RegistrarListagensDAMs();
    Listagens::RegistrarListagensCadastros();
}

} // namespace Zuv::Reports
