// The calculation record of one assessment, the parameters of a fiscal year and the preview report of a
// fiscal year, with their statements (every value bound).
#include <memory>
#include <vector>
#include "Platform.Report.Data.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.Format.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Iptu.h"
#include "Zuv.Reports.Listagens.Comum.h"

namespace Zuv::Reports::Iptu {

using namespace Platform::Report;
using namespace Listagens;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// ---- The calculation record ----

struct RRotulado {
    // Column of SqlMemoriaCalculo that holds the service's flag; "S" prints as SIM.
    const char* Campo;
    const char* Rotulo;
};
// MemoriaCalculo prints these in this order, four to a line, and leaves room for two lines. A
// ninth entry would start a third line and run into the section below.
constexpr RRotulado ServicosUrbanos[] = {{"SU_CALCAMENTO", "Calçamento"},
                                         {"SU_ILUMINACAO", "Iluminação Pública"},
                                         {"SU_LIMPEZA", "Limpeza Pública"},
                                         {"SU_AGUA", "Água"},
                                         {"SU_COLETA_LIXO", "Coleta de Lixo"},
                                         {"SU_ESGOTO", "Esgoto"},
                                         {"SU_SARJETA", "Sarjeta"},
                                         {"SU_GALERIA_PLUVIAL", "Galeria Pluvial"}};

// Builds the statement for one assessment. For each entry of FatoresImovel it adds a column and a
// join that share the entry's alias, and MemoriaCalculo prints the factor through the same alias,
// so both sides follow the table without further edits.
std::string SqlMemoriaCalculo() {
    std::string colunas, juncoes;
    for (std::size_t i = 0; i < std::size(FatoresImovel); ++i) {
        const std::string alias = FatoresImovel[i].Alias;
        // Entries from QtdFatoresTerreno on describe the building. Their item may be missing, so
        // they are left joined and print "#######" instead. The land factors before them are inner
        // joined: a property lacking one of those items yields no row.
        const bool edificacao = i >= QtdFatoresTerreno;
        colunas += edificacao ? ",\n  coalesce(" + alias + ".descricao, '#######') as " + alias
                              : ",\n  " + alias + ".descricao as " + alias;
        // The item table is joined once per factor, hence the separate alias for each join; the
        // joined column name comes from the factor table, not from user input.
        juncoes += std::string(edificacao ? "left" : "inner") + " join ti_fator_itens " + alias + " on " +
                   alias + ".id_item = i." + FatoresImovel[i].Coluna + "\n";
    }
    // The four fees are summed with coalesce because one null would make the whole sum null: 10 +
    // null gives null, 10 + 0 gives 10. The second join to tb_imovel fetches the property's row
    // with sequencial 1 for the registration date and user, and is a left join so the record still
    // prints without it.
    return "select lo.id_lote, lo.data_exercicio, lan.id_lancamento, lan.status,\n"
           "  case lan.status when 'N' then 'NOVO' when 'C' then 'CANCELADO' when 'P' then 'PROCESSADO'\n"
           "    when 'Z' then 'ISENTO' when 'I' then 'INCONSISTENTE' when 'E' then 'EMITIDO' end as "
           "status_descricao,\n"
           "  lan.status_datahora, lan.sequencial_processamento, lan.isento_iptu, lan.isento_tsu, "
           "lan.vvt_valor,\n"
           "  lan.vve_valor, lan.vvi_valor, lan.iptu_valor_original, lan.iptu_valor, lan.tcl_valor, "
           "lan.tcc_valor,\n"
           "  lan.tip_valor, lan.tlp_valor, coalesce(lan.tcl_valor, 0) + coalesce(lan.tcc_valor, 0) +\n"
           "  coalesce(lan.tip_valor, 0) + coalesce(lan.tlp_valor, 0) as tsu_valor, lan.iptu_valor_total,\n"
           "  lan.iptu_formula, lan.iptu_variaveis, lan.vvt_formula, lan.vvt_variaveis, lan.vve_formula,\n"
           "  lan.vve_variaveis, lan.vvi_formula, lan.vvi_variaveis,\n"
           "  i.id, i.codigo, i.sequencial, i.comando,\n"
           "  case i.comando when 'I' then 'Inclusão' when 'A' then 'Alteração' when 'C' then 'Cancelamento' "
           "end\n"
           "    as comando_descricao,\n"
           "  i.inscricao_distrito || '.' || i.inscricao_setor || '.' || i.inscricao_quadra || '.' ||\n"
           "    i.inscricao_lote || '.' || i.inscricao_unidade as localizacao_cartografica,\n"
           "  i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome, fl.descricao as "
           "fator_localizacao,\n"
           "  i.logradouro_id, upper(trim(i_lt.descricao)) || ' ' || i_l.descricao as i_endereco,\n"
           "  i.logradouro_numero as i_logradouro_numero, i.logradouro_id_bairro, i_b.descricao as "
           "i_bairro,\n"
           "  i.logradouro_cep as i_cep, i_c.descricao as i_cidade, i_c.uf as i_uf,\n"
           "  i.correspondencia_id, upper(trim(c_lt.descricao)) || ' ' || c_l.descricao as c_endereco,\n"
           "  i.correspondencia_numero as c_logradouro_numero, i.correspondencia_id_bairro,\n"
           "  c_b.descricao as c_bairro, i.correspondencia_cep as c_cep, c_c.descricao as c_cidade, c_c.uf "
           "as c_uf,\n"
           "  i.id_isencao, ise.descricao as isencao_descricao,\n"
           "  i.su_calcamento, i.su_calcamento_tipo, i.su_calcamento_testada, i.su_iluminacao,\n"
           "  i.su_iluminacao_testada, i.su_limpeza, i.su_limpeza_testada, i.su_agua, i.su_coleta_lixo,\n"
           "  i.su_esgoto, i.su_sarjeta, i.su_galeria_pluvial, i.su_telefone, i.su_fossa, i.su_poco,\n"
           "  mc.descricao as motivo_cancelamento, i.area_terreno, i.area_unidade, i.area_total_edificacao,\n"
           "  i.qtd_pavimentos_edificacao, i.testada_imovel, i.data as data_modificacao,\n"
           "  i.usuario as usuario_modificacao, ic.data as data_cadastro, ic.usuario as usuario_cadastro" +
           colunas +
           "\nfrom tb_iptu_lancamentos lan\n"
           "inner join tb_iptu_lotes lo on lo.id_lote = lan.id_lote\n"
           "inner join tb_imovel i on i.id = lan.id_imovel\n"
           "left join tb_imovel ic on ic.codigo = i.codigo and ic.sequencial = 1\n"
           "inner join tb_fator_localizacao fl on fl.id_fator_localizacao = i.id_fator_localizacao\n"
           "inner join tb_logradouro i_l on i_l.id_logradouro = i.logradouro_id\n"
           "inner join tb_logradouro_tipo i_lt on i_lt.id_tipo_logradouro = i_l.id_logradouro_tipo\n"
           "inner join tc_cidade i_c on i_c.id_cidade = i_l.id_cidade\n"
           "inner join tb_bairro i_b on i_b.id_bairro = i.logradouro_id_bairro\n"
           "inner join tb_logradouro c_l on c_l.id_logradouro = i.correspondencia_id\n"
           "inner join tb_logradouro_tipo c_lt on c_lt.id_tipo_logradouro = c_l.id_logradouro_tipo\n"
           "inner join tc_cidade c_c on c_c.id_cidade = c_l.id_cidade\n"
           "inner join tb_bairro c_b on c_b.id_bairro = i.correspondencia_id_bairro\n"
           "left join tb_isencao ise on ise.id_isencao = i.id_isencao\n"
           "left join tb_motivo_cancelamento mc on mc.id_motivo_cancelamento = i.id_motivo_cancelamento\n" +
           juncoes + "where lan.id_lancamento = :id_lancamento";
}

// Label and value pairs laid two to a line from ATop; returns the top under them.
double Pares(TBand& ABand, double ATop, const std::vector<std::pair<std::string, std::string>>& APares,
             const std::string& APrefixo) {
    // Index i goes to column i % 2 and line i / 2. The fourth pair (i = 3) lands at left 95, 4.5
    // under ATop, and is named APrefixo + "4"; the prefix keeps the names of different sections
    // apart.
    for (std::size_t i = 0; i < APares.size(); ++i) {
        const double left = (i % 2) ? 95 : 0;
        const double top = ATop + static_cast<double>(i / 2) * 4.5;
        Celula(ABand, APrefixo + std::to_string(i + 1), left, top, 95,
               APares[i].first + ": " + APares[i].second);
    }
    // The number of lines is rounded up: 5 pairs take 3 lines, so the result is ATop + 13.5 + 1.
    // The last unit is a gap before whatever follows; an empty list returns just ATop + 1.
    return ATop + static_cast<double>((APares.size() + 1) / 2) * 4.5 + 1;
}

// Lays the record out from top to bottom with a running position, top, that every section moves
// on. The order of the calls is therefore the order on paper, and a step that forgets to advance
// top makes the next cells overlap.
std::unique_ptr<TReport> MemoriaCalculo() {
    RListagem l =
        NovaListagem("frxMemoriaCalculo", {"MEMÓRIA DE CÁLCULO DO IPTU", false, false, false, false});
    TReport& report = *l.Relatorio;
    // The calculation record has no footer line.
    report.Band("PageFooterMoldura").Visible = false;
    // The height of 10 is provisional; it is replaced by the final position once the last section
    // is laid out.
    TBand& master = l.Pagina->AddMasterData("MasterData1", 10, "frMemoriaCalculo");
    master.StartNewPage = true;
    // The sections add up to a tall band, so it may continue on the next page.
    master.AllowSplit = true;
    double top = 0;
    // Captures top by reference: the title goes at the current position and the cells that follow
    // start 5.5 lower. Call it before laying out the section's own cells.
    const auto secao = [&](const char* ANome, const char* ATitulo) {
        Documentos::Secao(master, ANome, top, ATitulo);
        top += 5.5;
    };
    secao("mSecaoLancamento", "DADOS DO LANÇAMENTO");
    // Text in brackets is a column of the statement, with an optional format after the bar.
    // STATUS_DATAHORA is used twice in one cell, once formatted as a date and once as a time.
    top = Pares(master, top,
                {{"Lançamento", "[ID_LANCAMENTO]"},
                 {"Exercício", "[DATA_EXERCICIO|dd/mm/yyyy]"},
                 {"Lote", "[ID_LOTE]"},
                 {"Status", "[STATUS_DESCRICAO]"},
                 {"Processado em", "[STATUS_DATAHORA|dd/mm/yyyy] às [STATUS_DATAHORA|HH:nn:ss]"},
                 {"Localização", "[LOCALIZACAO_CARTOGRAFICA]"},
                 {"Imóvel", "[CODIGO] / [SEQUENCIAL] - [COMANDO_DESCRICAO]"},
                 {"Fator Localização", "[FATOR_LOCALIZACAO]"},
                 {"Cadastro", "[DATA_CADASTRO|dd/mm/yyyy] - [USUARIO_CADASTRO]"},
                 {"Modificação", "[DATA_MODIFICACAO|dd/mm/yyyy] - [USUARIO_MODIFICACAO]"}},
                "mLancamento");
    secao("mSecaoEnderecamento", "ENDEREÇAMENTO");
    Celula(master, "mProprietario", 0, top, 95, "Proprietário: [PROPRIETARIO_NOME]");
    Celula(master, "mProprietarioTipo", 95, top, 30, "Tipo: [PROPRIETARIO_TIPO]");
    // The label and the document's format depend on the owner type, so the text is computed for
    // the row at print time. "F" gives CPF; any other type, an empty one included, gives CNPJ.
    Celula(master, "mProprietarioDocumento", 125, top, 65, {}).SetText([](const TPrintContext& c) {
        const std::string tipo = Documentos::Texto(c, "PROPRIETARIO_TIPO");
        const std::string doc = Documentos::Texto(c, "PROPRIETARIO_CPF_CNPJ");
        return (tipo == "F" ? "CPF: " : "CNPJ: ") + Documentos::Documento(tipo, doc);
    });
    // The three owner cells share one line and were placed by hand, without Pares, so the position
    // is advanced here.
    top += 4.5;
    top = Pares(master, top,
                {{"Logradouro", "[LOGRADOURO_ID] - [I_ENDERECO]"},
                 {"Número", "[I_LOGRADOURO_NUMERO]"},
                 {"Bairro", "[LOGRADOURO_ID_BAIRRO] - [I_BAIRRO]"},
                 {"CEP", "[I_CEP]"},
                 {"Cidade", "[I_CIDADE]"},
                 {"UF", "[I_UF]"}},
                "mEnderecamento");
    secao("mSecaoInformacoesGerais", "INFORMAÇÕES GERAIS");
    // Labels and aliases come from the same table that SqlMemoriaCalculo walks, so each bracketed
    // alias has its column in the statement.
    std::vector<std::pair<std::string, std::string>> pares;
    for (std::size_t i = 0; i < QtdFatoresTerreno; ++i)
        pares.emplace_back(FatoresImovel[i].Rotulo, std::string("[") + FatoresImovel[i].Alias + "]");
    top = Pares(master, top, pares, "mTerreno");
    // Starts at top - 1 to use up the gap that Pares left, so the line follows the land factors
    // directly. Adding 4.5 afterwards leaves the same gap of 1 under it.
    Celula(master, "mMotivoIsencao", 0, top - 1, 190, {}).SetText([](const TPrintContext& c) {
        // A property without an exemption has a null id and prints the row of "#" signs; otherwise
        // the cell shows the id, a dash and the description.
        const TValue& id = c.Field("ID_ISENCAO");
        return "Motivo da Isenção de IPTU / TSU: " +
               (id.IsNull() ? std::string("#############")
                            : Platform::Rtl::FormatFloat("#,0", id.AsDecimal()) + " - " +
                                  Documentos::Texto(c, "ISENCAO_DESCRICAO"));
    });
    top += 4.5;
    secao("mSecaoEdificacao", "INFORMAÇÕES SOBRE A EDIFICAÇÃO");
    // The vector is reused for the building factors; without clearing it the land factors would
    // print a second time.
    pares.clear();
    for (std::size_t i = QtdFatoresTerreno; i < std::size(FatoresImovel); ++i)
        pares.emplace_back(FatoresImovel[i].Rotulo, std::string("[") + FatoresImovel[i].Alias + "]");
    top = Pares(master, top, pares, "mEdificacao");
    secao("mSecaoServicos", "SERVIÇOS URBANOS");
    for (std::size_t i = 0; i < std::size(ServicosUrbanos); ++i) {
        const std::string campo = ServicosUrbanos[i].Campo, rotulo = ServicosUrbanos[i].Rotulo;
        // Four cells of 47.5 fill the 190 width. The sixth service (i = 5) goes to left 47.5 on
        // the second line, 4.5 lower.
        Celula(master, "mServico" + std::to_string(i + 1), (i % 4) * 47.5,
               top + static_cast<double>(i / 4) * 4.5, 47.5, {})
            .SetText([campo, rotulo](const TPrintContext& c) {
                // The callback runs while printing, after this loop has ended, so it holds its own
                // copies of the column name and label. Anything other than "S" prints NÃO.
                return rotulo + ": " + (Documentos::Texto(c, campo) == "S" ? "SIM" : "NÃO");
            });
    }
    // Two lines of 4.5 plus the gap of 1, matching what Pares would return for two lines.
    top += 10;
    secao("mSecaoDimensoes", "DIMENSÕES DA UNIDADE");
    top = Pares(master, top,
                {{"Área do Terreno", "[AREA_TERRENO|#,0.00] m²"},
                 {"Área da Unidade", "[AREA_UNIDADE|#,0.00] m²"},
                 {"Área Total Edificada", "[AREA_TOTAL_EDIFICACAO|#,0.00] m²"},
                 {"Pavimentos", "[QTD_PAVIMENTOS_EDIFICACAO]"},
                 {"Testada", "[TESTADA_IMOVEL|#,0.00] m"},
                 {"Testada Calçamento", "[SU_CALCAMENTO_TESTADA|#,0.00] m"},
                 {"Testada Iluminação", "[SU_ILUMINACAO_TESTADA|#,0.00] m"},
                 {"Testada Limpeza", "[SU_LIMPEZA_TESTADA|#,0.00] m"}},
                "mDimensoes");
    secao("mSecaoFinais", "DADOS FINAIS DO CÁLCULO");
    // TSU_VALOR is not a stored column: it is the sum of the four fees computed in the statement.
    // The other five values are printed as stored with the assessment.
    top = Pares(master, top,
                {{"VVI", "[VVI_VALOR|%2.2n]"},
                 {"VVT", "[VVT_VALOR|%2.2n]"},
                 {"VVE", "[VVE_VALOR|%2.2n]"},
                 {"IPTU", "[IPTU_VALOR|%2.2n]"},
                 {"TSU", "[TSU_VALOR|%2.2n]"},
                 {"Total a Cobrar", "[IPTU_VALOR_TOTAL|%2.2n]"}},
                "mFinais");
    // The fixed part ends here; the position reached is the band's real height, so cells added
    // later to master would need to come before this line.
    master.Height = top;
    // The four computations, each with its stored formula and variables, grow with their texts.
    TBand* anterior = &master;
    // Each name builds the columns NAME_FORMULA and NAME_VARIAVEIS, so a new entry needs both of
    // them in SqlMemoriaCalculo.
    for (const char* calculo : {"IPTU", "VVI", "VVT", "VVE"}) {
        const std::string c = calculo;
        // The band is added as child of the previous one, giving the chain master, IPTU, VVI, VVT,
        // VVE. That chain fixes the print order and lets a computation with long texts push the
        // next one down.
        TBand& detalhe = anterior->AddChild("ChildDetalhamento" + c, 20);
        detalhe.AllowSplit = true;
        Documentos::Secao(detalhe, "mSecaoDetalhamento" + c, 1, "DETALHAMENTO DO CÁLCULO: " + c);
        detalhe.AddText("mFormula" + c, 0, 6.5, 190, 4.5, "[" + c + "_FORMULA]").SetFont(7).SetStretch();
        Celula(detalhe, "mVariaveisRot" + c, 0, 11.5, 190, "Variáveis").SetFont(7, true);
        detalhe.AddText("mVariaveis" + c, 0, 15.5, 190, 4.5, "[" + c + "_VARIAVEIS]").SetFont(7).SetStretch();
        // The reference points to a band held by the report, not to a local object, so its address
        // stays good for the next turn.
        anterior = &detalhe;
    }
    // The explicit move is needed: Relatorio is a member of the local l, which a return does not
    // move by itself, and a unique_ptr cannot be copied.
    return std::move(l.Relatorio);
}

// ---- The exercise's parameters ----

// A section over its own rows: a constant group whose header prints the caption (and the column captions).
TBand& SecaoDados(RListagem& AListagem, const std::string& ABanda, const std::string& ADataSet,
                  double AAltura, const std::string& ATitulo, double AAlturaCabecalho = 6.5) {
    // Callers later look the header up by name as "GroupHeader" + ABanda, so both names must stay
    // in step.
    TBand& master = AListagem.Pagina->AddMasterData(ABanda, AAltura, ADataSet);
    // The group key is the constant "S". It does not change from row to row, so the rows form a
    // single group and the caption is not repeated by a change of key. Callers that add column
    // captions pass a height of 11 to make room for a second line.
    TBand& header = master.AddGroup("GroupHeader" + ABanda, AAlturaCabecalho,
                                    [](const TPrintContext&) { return std::string("S"); });
    Documentos::Secao(header, "mSecao" + ABanda, 1, ATitulo, AListagem.Largura);
    return master;
}

// Stacks the sections in the order their bands are added. Several of them read the same
// frParametrosIPTU row data, while the tables of factors, subtypes, instalment rules and rates
// have data sets of their own, opened by DadosParametros.
std::unique_ptr<TReport> ParametrosIPTU() {
    RListagem l = NovaListagem("frxParametrosIPTU", {"PARÂMETROS DO IPTU", false, false, false, false});
    TReport& report = *l.Relatorio;
    {
        TBand& m = SecaoDados(l, "MasterParametros", "frParametrosIPTU", 24, "PARÂMETROS GERAIS");
        // Colunas puts its cells on one line, so the two single-quota cells start on top of the
        // first two.
        Colunas(m, 0,
                {{"mExercicioEncerrado", 0, 95, "Exercício Encerrado: [EXERCICIO_ENCERRADO]"},
                 {"mDataExercicio", 95, 95, "Data do Exercício: [DATA_EXERCICIO|dd/mm/yyyy]"},
                 {"mDescontoCotaUnica", 0, 95, "Desconto Cota Única: [DESCONTO_COTA_UNICA|#,0.00] %"},
                 {"mVencimentoCotaUnica", 95, 95,
                  "Vencimento Cota Única: [DATA_VENCIMENTO_COTA_UNICA|dd/mm/yyyy|##/##/####]"}});
        // Moves the second pair down one line of 4.5; the cells placed by hand below go on at 9,
        // 13.5 and 18.
        report.Item("mDescontoCotaUnica").Top = 4.5;
        report.Item("mVencimentoCotaUnica").Top = 4.5;
        Celula(m, "mValorM2Terreno", 0, 9, 190, "Valor do m² do Terreno: R$ [VALOR_M2_TERRENO|#,0.00]");
        Celula(m, "mValorM2Edificacao", 0, 13.5, 190,
               "Valor do m² da Edificação: Com base no fator de CARACTERIZAÇÃO da edificação.");
        Celula(m, "mValorMinimo", 0, 18, 190, "Valor Mínimo do IPTU: R$ [VALOR_MINIMO_IPTU|#,0.00]");
    }
    {
        // Added directly and not through SecaoDados, because the caption is not constant: it is
        // the TIPO of the rows and changes from land to building.
        TBand& m = l.Pagina->AddMasterData("MasterFatores", 4.5, "frFatores");
        TBand& tipo = m.AddGroup("GroupHeaderTipoFator", 6.5, "TIPO");
        tipo.KeepTogether = true;
        Documentos::Secao(tipo, "mSecaoTipoFator", 1, "[TIPO]");
        // Inner group, one per factor inside its TIPO. Both groups open a new header when their
        // key changes, so the statement has to deliver the rows sorted by type and then by factor,
        // as frFatores does.
        TBand& fator = m.AddGroup("GroupHeaderFator", 10, "FATOR");
        fator.KeepTogether = true;
        Celula(fator, "mFator", 0, 1, 190, "[FATOR] - [FATOR_DESCRICAO]").SetFont(7.5, true);
        Colunas(fator, 5.5,
                {{"mItemRot", 5, 20, "Código"},
                 {"mItemDescricaoRot", 25, 125, "Descrição"},
                 {"mValorFatorRot", 150, 40, "Valor/Alíquota", true}},
                true);
        Colunas(m, 0,
                {{"mItem", 5, 20, "[ITEM]"},
                 {"mItemDescricao", 25, 125, "[ITEM_DESCRICAO]"},
                 {"mValorFator", 150, 40, "[VALOR_FATOR|#,0.0000]", true}});
    }
    {
        TBand& m = SecaoDados(l, "MasterSubtipos", "frSubtipos", 4.5, "SUBTIPOS");
        // Nested in the constant group of SecaoDados: the section caption belongs to the outer
        // header, and this one prints the factor above its combinations.
        TBand& fator = m.AddGroup("GroupHeaderSubtipo", 10, "FATOR");
        Celula(fator, "mSubtipo", 0, 1, 190, "[FATOR] - [SUBTIPO_DESCRICAO]").SetFont(7.5, true);
        Colunas(fator, 5.5,
                {{"mCombinacaoRot", 5, 20, "Código"},
                 {"mCombinacaoTextoRot", 25, 125, "Combinação"},
                 {"mValorSubtipoRot", 150, 40, "Valor", true}},
                true);
        Colunas(m, 0,
                {{"mCombinacao", 5, 20, "[COD_COMBINACAO]"},
                 {"mCombinacaoTexto", 25, 125, "[COMBINACAO]"},
                 {"mValorSubtipo", 150, 40, "[VALOR|#,0.0000]", true}});
    }
    {
        TBand& m = SecaoDados(l, "MasterFatorLocalizacao", "frFatorLocalizacao", 4.5, "FATOR LOCALIZAÇÃO");
        Colunas(m, 0,
                {{"mLocalizacaoId", 5, 20, "[ID_FATOR_LOCALIZACAO]"},
                 {"mLocalizacaoDescricao", 25, 125, "[DESCRICAO]"},
                 {"mLocalizacaoValor", 150, 40, "[VALOR_FATOR|#,0.0000]", true}});
    }
    {
        TBand& m =
            SecaoDados(l, "MasterParcelamento", "frParcelamento", 4.5, "REGRAS DE PARCELAMENTO DO IPTU", 11);
        // The header was created inside SecaoDados and is fetched back by its name to receive the
        // column captions, at 6, under the section caption.
        Colunas(report.Band("GroupHeaderMasterParcelamento"), 6,
                {{"mParcelaMinimoRot", 5, 50, "Valor Mínimo", true},
                 {"mParcelaMaximoRot", 55, 50, "Valor Máximo", true},
                 {"mParcelasRot", 105, 40, "Parcelas", true}},
                true);
        Colunas(m, 0,
                {{"mParcelaMinimo", 5, 50, "[VALOR_IPTU_MINIMO|%2.2n]", true},
                 {"mParcelaMaximo", 55, 50, "[VALOR_IPTU_MAXIMO|%2.2n]", true},
                 {"mParcelas", 105, 40, "[QTD_PARCELAS]", true}});
        // The installments' due dates, under the rules (an unset one prints "##/##/####").
        TBand& v = l.Pagina->AddMasterData("MasterVencimentos", 15, "frParametrosIPTU");
        // The number is part of the column name: n = 2 reads DATA_VENCIMENTO_2A_PARCELA at 5.5.
        // The third line starts at 10 and ends near 14.5, inside the band's 15.
        for (int n = 1; n <= 3; ++n)
            Celula(v, "mVencimento" + std::to_string(n), 5, 1 + (n - 1) * 4.5, 185,
                   "Vencimento " + std::to_string(n) + "a parcela: [DATA_VENCIMENTO_" + std::to_string(n) +
                       "A_PARCELA|dd/mm/yyyy|##/##/####]");
    }
    {
        TBand& m = SecaoDados(l, "MasterAliquotas", "frAliquotas", 4.5, "ALÍQUOTAS DE IPTU", 11);
        TBand& header = report.Band("GroupHeaderMasterAliquotas");
        Colunas(header, 6,
                {{"mVviMinimoRot", 5, 40, "VVI Mínimo", true},
                 {"mVviMaximoRot", 45, 40, "VVI Máximo", true},
                 {"mAliquotaRot", 85, 25, "Alíquota", true},
                 {"mFatorAliquotaRot", 115, 75, "Fator"}},
                true);
        Colunas(m, 0,
                {{"mVviMinimo", 5, 40, "[VALOR_VENAL_MINIMO|%2.2n]", true},
                 {"mVviMaximo", 45, 40, "[VALOR_VENAL_MAXIMO|%2.2n]", true},
                 {"mAliquota", 85, 25, "[ALIQUOTA|#,0.00] %", true},
                 {"mFatorAliquota", 115, 75, "[FATOR_DESCRICAO]: [ITEM_DESCRICAO]"}});
        // Rates per factor item when the exercise's rate kind is "F", the general rates otherwise.
        const auto porFator = [](const TPrintContext& c) {
            // The band runs over frAliquotas, but the rate kind is a column of the exercise's
            // parameters, so the name is qualified with its data set.
            return Documentos::Texto(c, "frParametrosIPTU.TIPO_ALIQUOTA_IPTU") == "F";
        };
        // With general rates there is no factor to show, so the caption of that column is hidden
        // before the header prints.
        header.OnBeforePrint = [porFator](TBandContext& c) {
            c.Report().Item("mFatorAliquotaRot").Visible = porFator(c);
        };
        m.OnBeforePrint = [porFator](TBandContext& c) {
            const bool fator = porFator(c);
            const TValue& item = c.Field("ID_ITEM");
            // General rates are the rows whose ID_ITEM is -1. A null id counts as not general, and
            // it is tested first so that AsInteger is not called on it.
            const bool geral = !item.IsNull() && item.AsInteger() == -1;
            // Equal flags mean the row belongs to the other kind of rate. With kind "F", item 12
            // gives true and false and prints, while -1 gives true and true and is skipped; with
            // any other kind the outcome is reversed.
            if (fator == geral)
                c.Skip();
            c.Report().Item("mFatorAliquota").Visible = fator;
        };
    }
    {
        TBand& m = SecaoDados(l, "MasterTsu", "frParametrosIPTU", 19, "ALÍQUOTAS DE TSU");
        // The four cells are created on one line and spread right after to 0, 4.5, 9 and 13.5,
        // which fills 18 of the band's 19.
        Colunas(m, 0,
                {{"mAliquotaTcl", 5, 185, "Alíquota TCL...: Com base no fator de UTILIZAÇÃO do terreno."},
                 {"mAliquotaTip", 5, 185, "Alíquota TIP...: [VALOR_TIP|#,0.0000]"},
                 {"mAliquotaTcc", 5, 185, "Alíquota TCC...: [VALOR_TCC|#,0.0000]"},
                 {"mAliquotaTlp", 5, 185, "Alíquota TLP...: [VALOR_TLP|#,0.0000]"}});
        report.Item("mAliquotaTip").Top = 4.5;
        report.Item("mAliquotaTcc").Top = 9;
        report.Item("mAliquotaTlp").Top = 13.5;
    }
    {
        // Eight formulas at 10 each: a caption line of 4.5, a text line of 4.5 and a gap. Change
        // the factor 8 together with the list in the loop below.
        TBand& m = SecaoDados(l, "MasterFormulas", "frParametrosIPTU", 8 * 10, "FÓRMULAS DE CÁLCULO");
        m.AllowSplit = true;
        double top = 0;
        for (const char* f : {"IPTU", "VVI", "VVE", "VVT", "TCL", "TCC", "TIP", "TLP"}) {
            const std::string nome = f;
            Celula(m, "mFormulaRot" + nome, 0, top, 190, "Fórmula " + nome + ":").SetFont(7, true);
            // The formula text may need more than one line, so the item stretches; the column is
            // FORMULA_ plus the name, for example FORMULA_VVI.
            m.AddText("mFormula" + nome, 5, top + 4.5, 185, 4.5, "[FORMULA_" + nome + "]")
                .SetFont(7)
                .SetStretch();
            top += 10;
        }
    }
    return std::move(l.Relatorio);
}

// ---- The preview ----

// "Counted": the assessments in "P" or "E" of the exercise's batches.
const char* Contados =
    "with contados as (select l.* from tb_iptu_lancamentos l inner join tb_iptu_lotes lo on lo.id_lote = "
    "l.id_lote\n  where lo.data_exercicio = :data and l.status in ('P', 'E'))\n";
// Select list shared by the preview statements, which must give their assessments the alias x.
// Counting x.id_lancamento ignores the nulls of an unmatched left join, so an empty line counts 0
// and not 1. The inner coalesce handles one missing fee, the outer one a group without values.
const char* Somas =
    "count(x.id_lancamento) as qtd, coalesce(sum(x.vvi_valor), 0) as vvi, coalesce(sum(x.iptu_valor), 0) as "
    "iptu,\n  coalesce(sum(coalesce(x.tcl_valor, 0) + coalesce(x.tcc_valor, 0) + coalesce(x.tip_valor, 0) + "
    "coalesce(x.tlp_valor, 0)), 0) as tsu,\n  coalesce(sum(x.iptu_valor_total), 0) as total";

// Starts from a fixed list of six statuses, built with one row each from Firebird's single-row
// table rdb$database, so a status without assessments still prints, with zeros. Unlike the other
// sections it does not start from Contados, since it has to show every status. When a property has
// assessments 10 and 25 in the exercise, only 25 is taken, under its own status.
std::string SqlPrevioResumo() {
    return std::string("select s.status, s.ordem, s.descricao as chave, ") + Somas +
           ",\n  coalesce(sum(x.vvt_valor), 0) as vvt, coalesce(sum(x.vve_valor), 0) as vve\n"
           "from (select cast('E' as varchar(1)) as status, 1 as ordem, cast('EMITIDO' as varchar(20)) as "
           "descricao "
           "from rdb$database\n"
           "  union all select 'P', 2, 'PROCESSADO' from rdb$database\n"
           "  union all select 'Z', 3, 'ISENTO' from rdb$database\n"
           "  union all select 'I', 4, 'INCONSISTENTE' from rdb$database\n"
           "  union all select 'C', 5, 'CANCELADO' from rdb$database\n"
           "  union all select 'N', 6, 'SEM PROCESSAMENTO' from rdb$database) s\n"
           // Only the latest assessment of each property in the exercise counts.
           "left join (select l.* from tb_iptu_lancamentos l inner join tb_iptu_lotes lo on lo.id_lote = "
           "l.id_lote\n"
           "  where lo.data_exercicio = :data and l.id_lancamento = (select max(l2.id_lancamento) from "
           "tb_iptu_lancamentos l2\n"
           "    inner join tb_iptu_lotes lo2 on lo2.id_lote = l2.id_lote where lo2.data_exercicio = :data "
           "and "
           "l2.id_imovel = l.id_imovel)) x\n"
           "  on x.status = s.status\n"
           "group by s.status, s.ordem, s.descricao\norder by s.ordem";
}

// The ranges configured for the exercise drive the result, and the left join keeps those without
// assessments. BETWEEN includes both limits, so ranges must not share one: with 0 to 100 and 100
// to 200, a total of 100 would count in both. The result has no chave column; Previo builds that
// text from the two limits.
std::string SqlPrevioFaixa() {
    return std::string(Contados) + "select r.valor_iptu1, r.valor_iptu2, " + Somas +
           "\nfrom tb_iptu_regra_previo r\n"
           "left join contados x on x.iptu_valor_total between r.valor_iptu1 and r.valor_iptu2\n"
           "where r.data = :data\ngroup by r.valor_iptu1, r.valor_iptu2\norder by r.valor_iptu1";
}

// Assembles a grouped statement over Contados from SQL fragments. They are pasted in as text, so
// they must be constants of this code, not input. AJuncoes may be empty but otherwise has to end
// in a line break, because "group by" follows it directly. An AOrdem of "1" sorts by the first
// column, the key.
std::string SqlPrevioAgrupado(const char* AChave, const char* AJuncoes, const char* AGrupo,
                              const char* AOrdem) {
    return std::string(Contados) + "select " + AChave + " as chave, " + Somas + "\nfrom contados x\n" +
           AJuncoes + "group by " + AGrupo + "\norder by " + AOrdem;
}

// Relies on the alias x for the assessments and makes the property available as i.
const char* JuncaoImovel = "inner join tb_imovel i on i.id = x.id_imovel\n";

// Returns just the count and the IPTU sum, the two values SecaoMedia needs. Its count is also the
// divisor of the combined IPTU and TSU average in Previo. The inner join leaves out assessments
// whose property has no occupation item.
std::string SqlPrevioOcupacao() {
    return std::string(Contados) +
           "select it.cod_item, substring(it.descricao from 1 for 35) as chave, count(x.id_lancamento) as "
           "qtd,\n"
           "  coalesce(sum(x.iptu_valor), 0) as iptu\nfrom contados x\n" +
           JuncaoImovel +
           "inner join ti_fator_itens it on it.id_item = i.fator_ocupacao\n"
           "group by it.cod_item, substring(it.descricao from 1 for 35)\norder by it.cod_item";
}

// Turns four fee columns into four rows, one select per fee joined with "union all". An assessment
// counts for a fee only when that fee is above zero, so one assessment can be counted up to four
// times across the rows.
std::string SqlPrevioTsu() {
    std::string sql = Contados;
    int ordem = 0;
    for (const char* taxa : {"TCL", "TCC", "TIP", "TLP"}) {
        const std::string t = taxa, campo = "x." + t + "_VALOR";
        // Tests the counter before the next statement raises it: it is 0 on the first turn, which
        // therefore gets no "union all", and 1 to 3 on the others.
        sql += ordem ? "union all\n" : "";
        sql += "select cast('" + t + "' as varchar(3)) as chave, " + std::to_string(++ordem) +
               " as ordem, count(case when " + campo + " > 0 then 1 end) as qtd, coalesce(sum(" + campo +
               "), 0) as total from contados x\n";
    }
    // Sorts the united rows by their second column, ordem, so the fees print in the order of the
    // list above.
    return sql + "order by 2";
}

// Sums without grouping, so exactly one row comes back, with zeros when no assessment was raised.
// The TSU footer in Previo can therefore print it by qualified name.
std::string SqlPrevioMinimo() {
    return "select count(*) as qtd, coalesce(sum(l.iptu_valor_total - l.iptu_valor_original), 0) as valor\n"
           "from tb_iptu_lancamentos l inner join tb_iptu_lotes lo on lo.id_lote = l.id_lote\n"
           "where lo.data_exercicio = :data and l.iptu_valor_original < l.iptu_valor";
}

// A preview section over its rows: the caption with the column captions, a line per row (the key, count, VVI,
// IPTU, TSU and total) and "TOTAL ==>" with the column sums.
void SecaoPrevio(RListagem& AListagem, const std::string& ANome, const std::string& ATitulo,
                 const std::string& AChave, TTextCallback AChaveTexto = {}, bool ANovaPagina = false,
                 const char* ARotuloTotal = "Total") {
    // ANome ties everything together: rows come from "fr" + ANome, which DadosPrevio must open
    // under that name, and bands, cells and sums carry it as a suffix so that sections built by
    // the same code do not collide.
    TReport& report = *AListagem.Relatorio;
    TBand& m = SecaoDados(AListagem, "Master" + ANome, "fr" + ANome, 4.5, ATitulo, 11);
    TBand& header = report.Band("GroupHeaderMaster" + ANome);
    if (ANovaPagina)
        header.StartNewPage = true;
    Colunas(header, 6,
            {{"mChaveRot" + ANome, 0, 60, AChave},
             {"mQtdRot" + ANome, 60, 20, "Qtd", true},
             {"mVviRot" + ANome, 80, 28, "VVI", true},
             {"mIptuRot" + ANome, 108, 27, "IPTU", true},
             {"mTsuRot" + ANome, 135, 27, "TSU", true},
             {"mTotalRot" + ANome, 162, 28, ARotuloTotal, true}},
            true);
    // The key cell prints CHAVE unless a callback is given. The callback is a must for a data set
    // without that column, such as frPrevioFaixa.
    TReportItem& chave = Celula(m, "mChave" + ANome, 0, 0, 60, "[CHAVE]");
    if (AChaveTexto)
        chave.SetText(std::move(AChaveTexto));
    // Lefts and widths repeat those of the captions above and of the footer below; change the
    // three lists together to keep the columns aligned.
    Colunas(m, 0,
            {{"mQtd" + ANome, 60, 20, "[QTD|%2.0n]", true},
             {"mVvi" + ANome, 80, 28, "[VVI|%2.2n]", true},
             {"mIptu" + ANome, 108, 27, "[IPTU|%2.2n]", true},
             {"mTsu" + ANome, 135, 27, "[TSU|%2.2n]", true},
             {"mTotal" + ANome, 162, 28, "[TOTAL|%2.2n]", true}});
    // Registers one sum per value column, for example sumQTDPrevioBairro over MasterPrevioBairro.
    // The footer refers to these exact names.
    for (const char* campo : {"QTD", "VVI", "IPTU", "TSU", "TOTAL"})
        report.AddSum("sum" + std::string(campo) + ANome, "Master" + ANome, campo);
    // Attached to the constant group, so it closes the section and its sums cover the whole
    // section.
    TBand& footer = header.AddFooter("GroupFooter" + ANome, 6);
    Colunas(footer, 0.5,
            {{"mTotalGeral" + ANome, 0, 60, "TOTAL ==>"},
             {"mSomaQtd" + ANome, 60, 20, "[sumQTD" + ANome + "|%2.0n]", true},
             {"mSomaVvi" + ANome, 80, 28, "[sumVVI" + ANome + "|%2.2n]", true},
             {"mSomaIptu" + ANome, 108, 27, "[sumIPTU" + ANome + "|%2.2n]", true},
             {"mSomaTsu" + ANome, 135, 27, "[sumTSU" + ANome + "|%2.2n]", true},
             {"mSomaTotal" + ANome, 162, 28, "[sumTOTAL" + ANome + "|%2.2n]", true}},
            true);
}

// Reads a null as zero, so that sums and averages can be computed without further checks.
TDecimal DecimalDe(const TValue& AValue) {
    return AValue.IsNull() ? TDecimal() : AValue.AsDecimal();
}

// A sum over a count, 0 when the count is 0.
std::string Media(const TValue& ASoma, const TValue& AQtd) {
    // A null count becomes 0 here and is then caught by the test below, which avoids dividing by
    // zero. A sum of 1500 over a count of 4 gives 375; any sum over 0 gives 0.
    const TDecimal qtd = DecimalDe(AQtd);
    const TDecimal media = qtd == TDecimal() ? TDecimal() : DecimalDe(ASoma) / qtd;
    return FormatValue(TValue(media), TDisplayFormat::Number("%2.2n"));
}

// The average sections: a line per row (the label, count, total and average) and the totals.
TBand& SecaoMedia(RListagem& AListagem, const std::string& ANome, const std::string& ATitulo,
                  const char* APrefixo, const char* ACampoTotal) {
    // Follows the naming scheme of SecaoPrevio. It hands back its footer band so that the caller
    // can add more total lines under the section's own.
    TReport& report = *AListagem.Relatorio;
    TBand& m = SecaoDados(AListagem, "Master" + ANome, "fr" + ANome, 4.5, ATitulo, 11);
    Colunas(report.Band("GroupHeaderMaster" + ANome), 6,
            {{"mChaveRot" + ANome, 0, 80, "Tributo"},
             {"mQtdRot" + ANome, 80, 30, "Qtd", true},
             {"mValorRot" + ANome, 110, 40, "Total", true},
             {"mMediaRot" + ANome, 150, 40, "Média", true}},
            true);
    // Copies of the two texts; the average callback below keeps its own copy of the column name,
    // as it runs after this function has returned.
    const std::string prefixo = APrefixo, campo = ACampoTotal;
    Celula(m, "mChave" + ANome, 0, 0, 80, prefixo + "[CHAVE]");
    Colunas(m, 0,
            {{"mQtd" + ANome, 80, 30, "[QTD|%2.0n]", true},
             {"mValor" + ANome, 110, 40, "[" + campo + "|%2.2n]", true}});
    // The average is not a column of the statement: it is computed for each row from its total and
    // count.
    Celula(m, "mMedia" + ANome, 150, 0, 40, {}, true).SetText([campo](const TPrintContext& c) {
        return Media(c.Field(campo), c.Field("QTD"));
    });
    report.AddSum("sumQTD" + ANome, "Master" + ANome, "QTD");
    // The sum is called sumVALOR whatever column it adds up, IPTU or TOTAL, so Previo can address
    // both sections in the same way.
    report.AddSum("sumVALOR" + ANome, "Master" + ANome, campo);
    TBand& footer = report.Band("GroupHeaderMaster" + ANome).AddFooter("GroupFooter" + ANome, 6);
    Colunas(footer, 0.5,
            {{"mTotalGeral" + ANome, 0, 80, "TOTAL ==>"},
             {"mSomaQtd" + ANome, 80, 30, "[sumQTD" + ANome + "|%2.0n]", true},
             {"mSomaValor" + ANome, 110, 40, "[sumVALOR" + ANome + "|%2.2n]", true}},
            true);
    Celula(footer, "mSomaMedia" + ANome, 150, 0.5, 40, {}, true)
        .SetFont(7, true)
        .SetText([ANome](const TPrintContext& c) {
            // Divides the totals and does not average the row averages. With 2 assessments
            // totalling 100 and 8 totalling 1600, the result is 1700 / 10 = 170, whereas the mean
            // of 50 and 200 would be 125.
            return Media(c.Aggregate("sumVALOR" + ANome), c.Aggregate("sumQTD" + ANome));
        });
    return footer;
}

// Puts the preview together from two kinds of section: SecaoPrevio for the lists by key and
// SecaoMedia for the averages. The suffix passed to each must match a data set opened by
// DadosPrevio.
std::unique_ptr<TReport> Previo() {
    RListagem l = NovaListagem(
        "frxPrevio", {"RELATÓRIO PRÉVIO DE IPTU - EXERCÍCIO: [data|yyyy]", false, false, false, false});
    TReport& report = *l.Relatorio;
    // The title prints "[data|yyyy]", so the variable has to exist in the template; the launcher
    // supplies its value.
    report.DeclareVariable("data");
    SecaoPrevio(l, "PrevioResumo", "RESUMO GERAL DO EXERCÍCIO", "Status", {}, false, "Total Lançado");
    // This data set has no CHAVE, so the line's text is made of the two limits of the range,
    // formatted as amounts.
    SecaoPrevio(l, "PrevioFaixa", "LANÇAMENTOS POR FAIXA DE IPTU/TSU", "Faixa", [](const TPrintContext& c) {
        return FormatValue(c.Field("VALOR_IPTU1"), TDisplayFormat::Number("%2.2n")) + " - " +
               FormatValue(c.Field("VALOR_IPTU2"), TDisplayFormat::Number("%2.2n"));
    });
    // Must stay ahead of the TSU section, whose footer reads this section's sums and needs them
    // complete.
    SecaoMedia(l, "PrevioOcupacao", "CÁLCULO DE TRIBUTOS MÉDIOS DE IPTU", "IPTU - ", "IPTU");
    // The footer is kept because two more lines go into it, at 5.5 and 10.5; its height is raised
    // to hold them.
    TBand& tsu = SecaoMedia(l, "PrevioTSU", "CÁLCULO DE TRIBUTOS MÉDIOS DE TSU", "TSU  - ", "TOTAL");
    // IPTU and the fees together over the occupation count, and the assessments raised to the minimum.
    tsu.Height = 16;
    // Takes the occupation count and not the TSU count, because the TSU rows can count the same
    // assessment once per fee.
    Colunas(tsu, 5.5,
            {{"mTotalIptuTsu", 0, 80, "TOTAL (IPTU + TSU)  ==>"},
             {"mQtdIptuTsu", 80, 30, "[sumQTDPrevioOcupacao|%2.0n]", true}},
            true);
    // The sums are known only while printing, so the addition sits in a callback. DecimalDe turns
    // the sum of a section without values into zero.
    Celula(tsu, "mValorIptuTsu", 110, 5.5, 40, {}, true).SetFont(7, true).SetText([](const TPrintContext& c) {
        const TDecimal soma =
            DecimalDe(c.Aggregate("sumVALORPrevioOcupacao")) + DecimalDe(c.Aggregate("sumVALORPrevioTSU"));
        return FormatValue(TValue(soma), TDisplayFormat::Number("%2.2n"));
    });
    // IPTU and fees together per assessment: 9000 of IPTU and 3000 of fees over 40 assessments
    // give 300.
    Celula(tsu, "mMediaIptuTsu", 150, 5.5, 40, {}, true).SetFont(7, true).SetText([](const TPrintContext& c) {
        const TDecimal soma =
            DecimalDe(c.Aggregate("sumVALORPrevioOcupacao")) + DecimalDe(c.Aggregate("sumVALORPrevioTSU"));
        return Media(TValue(soma), c.Aggregate("sumQTDPrevioOcupacao"));
    });
    // The footer belongs to the TSU section, so the values of frPrevioMinimo need their data set's
    // name in front.
    Colunas(tsu, 10.5,
            {{"mIptuMinimo", 0, 80, "IPTU MÍNIMO"},
             {"mQtdIptuMinimo", 80, 30, "[frPrevioMinimo.QTD|%2.0n]", true},
             {"mValorIptuMinimo", 110, 40, "[frPrevioMinimo.VALOR|%2.2n]", true}},
            true);
    SecaoPrevio(
        l, "PrevioParcela", "LANÇAMENTOS POR QTD DE PARCELAS", "Parcelas",
        [](const TPrintContext& c) {
            // CHAVE is the number of instalments here. Null and 0 print COTA ÚNICA, 1 takes the
            // singular form with an extra blank, and 3 gives "3 parcelas".
            const TValue& v = c.Field("CHAVE");
            const int n = v.IsNull() ? 0 : v.AsInteger();
            if (n == 0)
                return std::string("COTA ÚNICA");
            return std::to_string(n) + (n == 1 ? "  parcela" : " parcelas");
        },
        true);
    // The last four sections need no callback, as their statements return a readable text in
    // chave.
    SecaoPrevio(l, "PrevioQuadra", "LANÇAMENTOS POR QUADRA", "Quadra");
    SecaoPrevio(l, "PrevioLocalizacao", "LANÇAMENTOS POR LOCALIZAÇÃO", "Localização");
    SecaoPrevio(l, "PrevioBairro", "LANÇAMENTOS POR BAIRRO", "Bairro");
    SecaoPrevio(l, "PrevioLogradouro", "LANÇAMENTOS POR LOGRADOURO", "Logradouro");
    return std::move(l.Relatorio);
}

// Opens the nine data sets of the preview, all with the same bound date. Each name is "fr" plus
// the suffix used in Previo, except frPrevioMinimo, which has no section and is read from the TSU
// footer.
void DadosPrevio(TReportData& AData) {
    const std::vector<std::pair<std::string, TValue>> data{{"data", AData.Argumento("data")}};
    AData.AbrirConsulta("frPrevioResumo", SqlPrevioResumo(), data);
    AData.AbrirConsulta("frPrevioFaixa", SqlPrevioFaixa(), data);
    // Needs no join: the number of instalments is stored with the assessment, and it serves as
    // key, group and order at once.
    AData.AbrirConsulta("frPrevioParcela",
                        SqlPrevioAgrupado("x.qtd_parcelas", "", "x.qtd_parcelas", "x.qtd_parcelas"), data);
    AData.AbrirConsulta("frPrevioOcupacao", SqlPrevioOcupacao(), data);
    AData.AbrirConsulta("frPrevioTSU", SqlPrevioTsu(), data);
    AData.AbrirConsulta("frPrevioMinimo", SqlPrevioMinimo(), data);
    // The key is the joined text, but grouping and sorting use the three parts, so the order
    // follows the columns themselves and not the text with its dots.
    AData.AbrirConsulta(
        "frPrevioQuadra",
        SqlPrevioAgrupado("i.inscricao_distrito || '.' || i.inscricao_setor || '.' || i.inscricao_quadra",
                          JuncaoImovel, "i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra",
                          "i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra"),
        data);
    // Groups by the description in capitals, not by id, so descriptions that differ only in case
    // come out as one line. The district and street sections below work the same way.
    AData.AbrirConsulta(
        "frPrevioLocalizacao",
        SqlPrevioAgrupado(
            "upper(fl.descricao)",
            "inner join tb_imovel i on i.id = x.id_imovel\n"
            "inner join tb_fator_localizacao fl on fl.id_fator_localizacao = i.id_fator_localizacao\n",
            "upper(fl.descricao)", "1"),
        data);
    AData.AbrirConsulta("frPrevioBairro",
                        SqlPrevioAgrupado("upper(b.descricao)",
                                          "inner join tb_imovel i on i.id = x.id_imovel\n"
                                          "inner join tb_bairro b on b.id_bairro = i.logradouro_id_bairro\n",
                                          "upper(b.descricao)", "1"),
                        data);
    // A street whose type is missing or blank prints its name alone; joining a null type would
    // make the whole key null. The expression is kept in a variable because the select list and
    // the group by must contain the same text.
    const char* logradouro = "case when coalesce(trim(lt.descricao), '') = '' then upper(lg.descricao) "
                             "else upper(trim(lt.descricao) || ' ' || lg.descricao) end";
    AData.AbrirConsulta(
        "frPrevioLogradouro",
        SqlPrevioAgrupado(logradouro,
                          "inner join tb_imovel i on i.id = x.id_imovel\n"
                          "inner join tb_logradouro lg on lg.id_logradouro = i.logradouro_id\n"
                          "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = "
                          "lg.id_logradouro_tipo\n",
                          logradouro, "1"),
        data);
}

// Opens the data sets of ParametrosIPTU for one exercise. Where values per exercise sit in a table
// of their own, the date is part of the left join and not of the where clause, so an item without
// a value for that exercise is still listed, with an empty value.
void DadosParametros(TReportData& AData) {
    const std::vector<std::pair<std::string, TValue>> data{{"data", AData.Argumento("data")}};
    AData.AbrirConsulta("frParametrosIPTU",
                        "select * from tb_parametros_imovel_iptu where data_exercicio = :data", data);
    // The first sort key puts land factors (those starting with "FT") before building factors,
    // matching the TIPO expression. Together with the factor it keeps the rows of both report
    // groups contiguous; another order would repeat the headers.
    AData.AbrirConsulta(
        "frFatores",
        "select case when f.fator starting with 'FT' then 'INFORMAÇÕES GERAIS DO TERRENO'\n"
        "    else 'INFORMAÇÕES SOBRE A EDIFICAÇÃO' end as tipo, f.fator, f.descricao as fator_descricao,\n"
        "  it.cod_item as item, it.descricao as item_descricao, v.valor_fator\n"
        "from ti_fator f\n"
        "inner join ti_fator_itens it on it.fator = f.fator\n"
        "left join tb_fator_valores v on v.id_item = it.id_item and v.data = :data\n"
        "where f.subtipo = 'N' and f.fator not in ('FT_ISE_IPTU', 'FT_ISE_TSU')\n"
        "order by case when f.fator starting with 'FT' then 0 else 1 end, f.fator, it.cod_item",
        data);
    // Firebird's list() joins the descriptions of a combination's items into one text, such as "A
    // - B", so each combination takes one line. The value is not aggregated and must therefore
    // appear in the group by.
    AData.AbrirConsulta("frSubtipos",
                        "select s.fator, f.descricao as subtipo_descricao, s.cod_combinacao,\n"
                        "  list(i.descricao, ' - ') as combinacao, sv.valor\n"
                        "from tb_subtipos s\n"
                        "inner join ti_fator f on f.fator = s.fator\n"
                        "inner join ti_fator_itens i on i.id_item = s.id_item\n"
                        "left join tb_subtipos_valores sv on sv.fator = s.fator and sv.cod_combinacao = "
                        "s.cod_combinacao and sv.data = :data\n"
                        "group by s.fator, f.descricao, s.cod_combinacao, sv.valor\n"
                        "order by s.fator, s.cod_combinacao",
                        data);
    AData.AbrirConsulta("frFatorLocalizacao",
                        "select fl.id_fator_localizacao, fl.descricao, v.valor_fator\n"
                        "from tb_fator_localizacao fl\n"
                        "left join tb_fator_localizacao_valores v on v.id_fator_localizacao = "
                        "fl.id_fator_localizacao and v.data = :data\n"
                        "order by fl.id_fator_localizacao",
                        data);
    AData.AbrirConsulta("frParcelamento",
                        "select * from tb_iptu_regra_parcelas where data = :data order by valor_iptu_minimo",
                        data);
    // The item and factor are left joined so that general rates, whose id_item is -1, stay in the
    // result without needing an item. Both kinds of rate are fetched here; the report skips the
    // rows that do not apply.
    AData.AbrirConsulta("frAliquotas",
                        "select r.*, it.descricao as item_descricao, f.descricao as fator_descricao\n"
                        "from tb_iptu_regra_aliquota r\n"
                        "left join ti_fator_itens it on it.id_item = r.id_item\n"
                        "left join ti_fator f on f.fator = it.fator\n"
                        "where r.data = :data\norder by r.id_item, r.valor_venal_minimo",
                        data);
}

} // namespace

// Pairs each template name with the function that builds its layout and the one that opens its
// data. The names must equal those that the launchers in TFuncoesImovel pass to TReportLaunch.
void RegistrarRelatoriosExercicio() {
    TReportCatalog::Register("frxMemoriaCalculo",
                             {&MemoriaCalculo, [](TReportData& d) {
                                  // The data set name must match the one given to MasterData1 in
                                  // MemoriaCalculo, and the argument name the one set by
                                  // ImprimirMemoriaCalculoIPTU.
                                  d.AbrirConsulta("frMemoriaCalculo", SqlMemoriaCalculo(),
                                                  {{"id_lancamento", d.Argumento("id_lancamento")}});
                              }});
    TReportCatalog::Register("frxParametrosIPTU", {&ParametrosIPTU, &DadosParametros});
    TReportCatalog::Register("frxPrevio", {&Previo, &DadosPrevio});
}

} // namespace Zuv::Reports::Iptu
