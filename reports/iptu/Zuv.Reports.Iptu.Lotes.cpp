// The five listings of one IPTU batch: the delivery receipt list, the property register, the owners, the
// exempt properties and the settlement roll, each over the batch's assessments (the roll over their slips).
#include <memory>
#include "Platform.Report.Data.h"
#include "Platform.Rtl.Format.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Iptu.h"
#include "Zuv.Reports.Listagens.Comum.h"

namespace Zuv::Reports::Iptu {

using namespace Platform::Report;
using namespace Listagens;
using Platform::Rtl::TValue;

// Pads one part of a location to at least four digits: 7 becomes "0007", while 12345 stays as it
// is. A null part gives an empty text instead of "0000", so an unset bound of the batch's range
// can be told from zero.
std::string ParteLocalizacao(const TValue& AParte) {
    if (AParte.IsNull())
        return {};
    std::string digitos = std::to_string(AParte.AsInt64());
    // The size test also guards the subtraction: 4 - size() is unsigned, so a part of five digits
    // would wrap to a huge count instead of a negative one.
    if (digitos.size() < 4)
        digitos.insert(0, 4 - digitos.size(), '0');
    return digitos;
}

// Joins the five parts with dots and keeps the dots around empty parts, so each part holds its
// position. Parts 1, 2, 35, 120 and null give "0001.0002.0035.0120.", and a bound with no part set
// gives "....".
std::string LocalizacaoFaixa(const TValue& ADistrito, const TValue& ASetor, const TValue& AQuadra,
                             const TValue& ALote, const TValue& AUnidade) {
    return ParteLocalizacao(ADistrito) + "." + ParteLocalizacao(ASetor) + "." + ParteLocalizacao(AQuadra) +
           "." + ParteLocalizacao(ALote) + "." + ParteLocalizacao(AUnidade);
}

// The factors in their fixed order. Alias serves as the join's table alias, the selected column's
// name and the field read when printing; Coluna is the property's foreign key to the factor item;
// Rotulo is the legend's caption. An entry's position gives both its printed number and its kind
// of join, so entries may not move across the QtdFatoresTerreno boundary, and a reordering
// renumbers the listing.
const RFatorImovel FatoresImovel[22] = {{"FT_OCU", "FATOR_OCUPACAO", "Ocupação"},
                                        {"FT_TOP", "FATOR_TOPOGRAFIA", "Topografia"},
                                        {"FT_SIT", "FATOR_SITUACAO_TERRENO", "Situação"},
                                        {"FT_PED", "FATOR_PEDOLOGIA", "Pedologia"},
                                        {"FT_UTI", "FATOR_UTILIZACAO", "Utilização"},
                                        {"FT_PAT", "FATOR_PATRIMONIO", "Patrimônio"},
                                        {"FT_ISE_IPTU", "FATOR_ISENTO_IPTU", "Isento IPTU"},
                                        {"FT_ISE_TSU", "FATOR_ISENTO_TSU", "Isento TSU"},
                                        {"FT_USO", "FATOR_USO_IMOVEL", "Uso do Imóvel"},
                                        {"FT_LIM", "FATOR_LIMITACAO", "Limitação"},
                                        {"FE_CAR", "FATOR_CARACTERIZACAO", "Caracterização"},
                                        {"FE_REV", "FATOR_REVESTIMENTO_EXTERNO", "Revestimento Externo"},
                                        {"FE_PIS", "FATOR_PISO", "Piso"},
                                        {"FE_FOR", "FATOR_FORRO", "Forro"},
                                        {"FE_COB", "FATOR_COBERTURA", "Cobertura"},
                                        {"FE_SAN", "FATOR_INSTALACAO_SANITARIA", "Instalação Sanitária"},
                                        {"FE_POS", "FATOR_POSICAO", "Posição"},
                                        {"FE_TIP", "FATOR_TIPO_CONSTRUCAO", "Tipo Construção"},
                                        {"FE_EST", "FATOR_ESTRUTURA", "Estrutura"},
                                        {"FE_CON", "FATOR_ESTADO_CONSERVACAO", "Conservação"},
                                        {"FE_ELE", "FATOR_INSTALACAO_ELETRICA", "Instalação Elétrica"},
                                        {"FE_FAC", "FATOR_FACHADA", "Fachada"}};

namespace {

// The columns every batch listing reads: the location, the group key district.sector.block, the batch's
// dates, the assessment, the inscription, the owner, the property's address and the four fees' sum.
std::string ColunasLote(bool AEnderecoMaiusculo) {
    // The uppercase form, used by the settlement roll, tests the trimmed street type first: a null
    // or blank type leaves the street's description alone, with no leading space.
    const std::string endereco =
        AEnderecoMaiusculo ? "upper(case when coalesce(trim(lt.descricao), '') = '' then lg.descricao "
                             "else trim(lt.descricao) || ' ' || lg.descricao end)"
                           : "trim(lt.descricao) || ' ' || lg.descricao";
    // The l.* here is what supplies the fields not named one by one, such as STATUS,
    // ID_LANCAMENTO, VVT_VALOR and IPTU_VALOR. In the fee sum each term has its own coalesce,
    // because a single null fee would otherwise make the whole tsu_valor null.
    return "(select lc.localizacao from localizacao_cartografica(i.inscricao_distrito, i.inscricao_setor,\n"
           "  i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade) lc) as localizacao_cartografica,\n"
           "  cast(i.inscricao_distrito as varchar(5)) || '.' || cast(i.inscricao_setor as varchar(5)) || "
           "'.' ||\n"
           "  cast(i.inscricao_quadra as varchar(5)) as quebra,\n"
           "  lo.data_exercicio, lo.data_lancamento, l.*, i.inscricao_distrito, i.inscricao_setor,\n"
           "  i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade, i.proprietario_nome,\n"
           "  " +
           endereco +
           " as i_endereco,\n"
           "  i.logradouro_numero as i_logradouro_numero, i.logradouro_cep as i_cep, b.descricao as "
           "i_bairro,\n"
           "  c.descricao as i_cidade, c.uf as i_uf,\n"
           "  coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) +\n"
           "  coalesce(l.tlp_valor, 0) as tsu_valor";
}

// The order matters, as each join uses aliases from those before it: lg needs i, then lt and c
// need lg. They are inner joins, so an assessment whose property lacks a street, street type, city
// or district drops out of the listing. The closing line break lets further joins or the where
// clause follow directly.
const char* JuncoesLote =
    "inner join tb_iptu_lotes lo on l.id_lote = lo.id_lote\n"
    "inner join tb_imovel i on i.id = l.id_imovel\n"
    "inner join tb_logradouro lg on lg.id_logradouro = i.logradouro_id\n"
    "inner join tb_logradouro_tipo lt on lt.id_tipo_logradouro = lg.id_logradouro_tipo\n"
    "inner join tc_cidade c on c.id_cidade = lg.id_cidade\n"
    "inner join tb_bairro b on b.id_bairro = i.logradouro_id_bairro\n";

// Starts with a comma because it is appended to the list from ColunasLote; placed first in a
// select list it would be a syntax error.
const char* ColunasAreas =
    ",\n  i.area_unidade, i.area_terreno, i.area_total_edificacao, i.qtd_pavimentos_edificacao, "
    "i.testada_imovel,\n  i.su_calcamento_testada, i.su_iluminacao_testada, i.su_limpeza_testada, "
    "i.logradouro_id";

// Chooses the columns, joins, status filter and sort order in SqlListagemLote. The settlement roll
// has no value here, since its rows are slips and its query is built by SqlRolBaixa.
enum class TListagemLote { Protocolo, Cadastro, Proprietario, Isentos };

// Starts from the common columns, joins, filter and order, then lets each listing add to or
// replace them before the text is put together. The batch stays a bound parameter, :id_lote; only
// constants from this code are concatenated.
std::string SqlListagemLote(TListagemLote AListagem) {
    std::string colunas = ColunasLote(false);
    std::string juncoes = JuncoesLote;
    // This default filter holds for the register and the owners' listing; the delivery receipts
    // and the exempt listing replace it with a single status.
    std::string condicao = "l.status <> 'C'";
    std::string ordem = "localizacao_cartografica";
    if (AListagem == TListagemLote::Protocolo) {
        condicao = "l.status = 'E'";
    } else {
        colunas += ColunasAreas;
    }
    if (AListagem == TListagemLote::Cadastro || AListagem == TListagemLote::Isentos) {
        // Item codes of any width: a code of two digits does not fit a one-character cast.
        for (std::size_t k = 0; k < std::size(FatoresImovel); ++k) {
            const RFatorImovel& f = FatoresImovel[k];
            const std::string codigo = std::string("cast(") + f.Alias + ".cod_item as varchar(10))";
            // The coalesce goes with the left join below: a property with no item for such a
            // factor yields '#' instead of null, so its place in the printed row is still filled.
            // The factors before QtdFatoresTerreno need none, as their inner join only passes rows
            // that have an item.
            colunas += ",\n  " + (k < QtdFatoresTerreno ? codigo : "coalesce(" + codigo + ", '#')") + " as " +
                       f.Alias;
            // Each factor joins ti_fator_itens again under its own alias, since one property
            // points to a different item per factor. An inner join removes the assessment when the
            // item is absent, whereas a left join keeps it.
            juncoes += std::string(k < QtdFatoresTerreno ? "inner" : "left") + " join ti_fator_itens " +
                       f.Alias + " on " + f.Alias + ".id_item = i." + f.Coluna + "\n";
        }
    }
    // The reason is left-joined, so an assessment with status 'Z' is listed even when its property
    // has no exemption reason recorded.
    if (AListagem == TListagemLote::Isentos) {
        colunas += ",\n  ise.descricao as motivo_isencao";
        juncoes += "left join tb_isencao ise on ise.id_isencao = i.id_isencao\n";
        condicao = "l.status = 'Z'";
    }
    // This listing has no group bands, so it can be sorted by owner. The delivery receipts must
    // stay sorted by location, because they break on district.sector.block.
    if (AListagem == TListagemLote::Proprietario)
        ordem = "proprietario_nome asc";
    return "select " + colunas + "\nfrom tb_iptu_lancamentos l\n" + juncoes +
           "where l.id_lote = :id_lote and " + condicao + "\norder by " + ordem;
}

// Returns one row per slip, so an assessment's columns repeat on each of its instalments. Slips
// with status 'C' or of another type are excluded in the join, and an assessment left with no slip
// does not appear. The sort brings a block's assessments together for the group bands and puts
// instalment 0, the single quota, ahead of 1, 2 and so on.
std::string SqlRolBaixa() {
    return "select d.id_dam, d.parcela_num, d.valor_parcela, d.data_vencimento, " + ColunasLote(true) +
           "\nfrom tb_iptu_lancamentos l\n"
           "inner join tb_dam d on d.id_documento = l.id_lancamento and d.status <> 'C' and d.id_tipo_dam = "
           "3\n" +
           JuncoesLote +
           "where l.id_lote = :id_lote and l.status = 'E'\n"
           "order by localizacao_cartografica, d.parcela_num asc";
}

// The batch (row set "frLote") and its range as the variables "faixa1" and "faixa2", typed texts; an unset
// part of the range prints empty. An unknown batch is refused before the listing's rows are read.
void DadosLote(TReportData& AData) {
    // Runs before the listing's own query. The row set "frLote" must keep this name, because the
    // batch line built by CabecalhoLote reads its fields from it.
    const TValue id = AData.Argumento("id_lote");
    auto lote = AData.AbrirConsulta("frLote", "select * from tb_iptu_lotes where id_lote = :id_lote",
                                    {{"id_lote", id}});
    // The check must precede the reads of row 0 below, which need a row to exist.
    if (lote->IsEmpty())
        throw Vantrel::Core::EBusinessException("O lote de IPTU " + std::to_string(id.AsInt64()) +
                                                " não está cadastrado.");
    // Composes the column names from the bound: "INICIAL" reads FAIXA_INICIAL_DISTRITO through
    // FAIXA_INICIAL_UNIDADE, and "FINAL" reads the matching FAIXA_FINAL columns.
    const auto faixa = [&](const char* AExtremo) {
        const std::string p = std::string("FAIXA_") + AExtremo + "_";
        return LocalizacaoFaixa(lote->Value(0, p + "DISTRITO"), lote->Value(0, p + "SETOR"),
                                lote->Value(0, p + "QUADRA"), lote->Value(0, p + "LOTE"),
                                lote->Value(0, p + "UNIDADE"));
    };
    AData.Relatorio().SetVariable("faixa1", TValue(faixa("INICIAL")));
    AData.Relatorio().SetVariable("faixa2", TValue(faixa("FINAL")));
}

// Turns the instalment number into its caption: null or 0 gives "COTA ÚNICA", and 3 gives "3a
// COTA".
std::string Quota(const TPrintContext& AContext) {
    const TValue& parcela = AContext.Field("PARCELA_NUM");
    const int n = parcela.IsNull() ? 0 : parcela.AsInteger();
    return n == 0 ? std::string("COTA ÚNICA") : std::to_string(n) + "a COTA";
}

// A batch listing's page: the frame, then a column header with the batch line and the captions.
RListagem NovaListagemLote(const char* ANome, const char* ATitulo, bool APaisagem) {
    RListagem l = NovaListagem(ANome, {ATitulo, APaisagem, false, false, false});
    // Both range variables start as empty texts; DadosLote sets them under the same names, and the
    // batch line prints them as [faixa1] and [faixa2]. A renaming has to be made in all three
    // places.
    l.Relatorio->DeclareVariable("faixa1", TValue(""));
    l.Relatorio->DeclareVariable("faixa2", TValue(""));
    return l;
}

// Adds the header band with the batch line at its top and returns it, so the caller can put its
// captions underneath. AAltura must cover those captions too: the delivery receipts ask for 11 and
// start their captions at 6.
TBand& CabecalhoLote(RListagem& AListagem, double AAltura, bool AComLancamento) {
    TBand& columns = AListagem.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeaderLote", AAltura);
    std::string linha = "EXERCÍCIO: [frLote.DATA_EXERCICIO|yyyy]    ";
    if (AComLancamento)
        linha += "LANÇAMENTO: [frLote.DATA_LANCAMENTO|dd/mm/yyyy]    ";
    linha += "CÓD. LOTE: [frLote.ID_LOTE]    FAIXA: [faixa1] : [faixa2]";
    Celula(columns, "mLote", 0, 0, AListagem.Largura, linha).SetFont(7.5, true);
    return columns;
}

// The group per district.sector.block: a new page whose page numbers start again, and its heading with the
// page within the group and the group's page count.
TBand& GrupoQuebra(TReport& AReport, TBand& AMaster) {
    // Changes the page text of the frame made by NovaListagem to the group's counters. As page
    // numbers start again at each block, a page then reads "Página: 2 de 3" within its own block.
    AReport.Item("mPagina").Text = "Página: [GroupPage#] de [GroupPages#]";
    TBand& grupo = AMaster.AddGroup("GroupHeaderQuebra", 7, "QUEBRA");
    grupo.StartNewPage = true;
    grupo.ResetPageNumbers = true;
    Celula(grupo, "mQuebra", 0, 1, 190,
           "Distrito: [INSCRICAO_DISTRITO]    Setor: [INSCRICAO_SETOR]    Quadra: [INSCRICAO_QUADRA]    "
           "[GroupPage#] ([GroupPages#])")
        .SetFont(7.5, true);
    return grupo;
}

// One line per assessment, grouped by block, with blanks for the date and signature to be filled
// in by hand. The header cells and the data cells are given as two separate lists with the same
// positions and widths, so a column must be moved or resized in both.
std::unique_ptr<TReport> ProtocoloEntrega() {
    RListagem l = NovaListagemLote("frxProtocoloEntrega", "PROTOCOLO DE ENTREGA DE DAM'S / IPTU", false);
    TReport& report = *l.Relatorio;
    TBand& columns = CabecalhoLote(l, 11, false);
    Colunas(columns, 6,
            {{"mLocalizacaoRot", 0, 37, "Localização"},
             {"mProprietarioRot", 37, 40, "Proprietário"},
             {"mEnderecoRot", 77, 42, "Endereço"},
             {"mBairroRot", 119, 24, "Bairro"},
             {"mDataRot", 143, 17, "Data"},
             {"mAssinaturaRot", 160, 30, "Assinatura do Recebedor"}},
            true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 7, "frProtocoloEntrega");
    TBand& grupo = GrupoQuebra(report, master);
    Colunas(master, 1,
            {{"mLocalizacao", 0, 37, "[LOCALIZACAO_CARTOGRAFICA]"},
             {"mProprietario", 37, 40, "[PROPRIETARIO_NOME]"},
             {"mEnderecoImovel", 77, 42, "[I_ENDERECO], [I_LOGRADOURO_NUMERO]"},
             {"mBairro", 119, 24, "[I_BAIRRO]"},
             {"mData", 143, 17, "___/___/______"},
             {"mAssinatura", 160, 30, "______________________________"}});
    // Counts the master rows within each block's group. This equals the number of assessments,
    // because this listing's query returns one row for each of them.
    report.AddCount("qtdGrupo", "MasterData1", "GroupHeaderQuebra");
    TBand& footer = grupo.AddFooter("GroupFooterQuebra", 6);
    Celula(footer, "mQuantidade", 0, 1, 100, "* Quantidade: [qtdGrupo|#,0]").SetFont(7, true);
    // The explicit move is needed because Relatorio is a member of l, which a return does not move
    // by itself, and a unique_ptr cannot be copied. The report object stays where it is, so
    // references taken to its bands remain valid.
    return std::move(l.Relatorio);
}

// The register and the exempt listing share their rows: three lines per assessment, the third with the 22
// factor codes (register) or the exemption's reason (exempt listing).
std::unique_ptr<TReport> CadastroOuIsentos(bool AIsentos) {
    RListagem l = AIsentos
                      ? NovaListagemLote("frxImoveisIsentos", "RELATÓRIO DOS IMÓVEIS ISENTOS", true)
                      : NovaListagemLote("frxCadastroImobiliario", "LISTAGEM DO CADASTRO IMOBILIÁRIO", true);
    TBand& columns = CabecalhoLote(l, AIsentos ? 15 : 24, true);
    // Tracks where the next header line goes. In the register the two legends push the captions
    // from 5 to 13 and then to 17.5, which is why its band is 24 high; the exempt listing keeps
    // them at 5 in a band of 15.
    double top = 5;
    if (!AIsentos) {
        std::string legenda;
        int n = 0;
        for (const auto& f : FatoresImovel) {
            // Puts the separator before every entry but the first, giving "1 - Ocupação   2 -
            // Topografia" and so on.
            legenda += n ? "   " : "";
            legenda += std::to_string(++n) + " - " + f.Rotulo;
        }
        columns.AddText("mLegendaFatores", 0, top, l.Largura, 8, legenda).SetFont(6);
        top += 8;
        Celula(columns, "mLegendaStatus", 0, top, l.Largura,
               "E - Emitido   P - Processado   Z - Isento   I - Inconsistente")
            .SetFont(6);
        top += 4.5;
    }
    Colunas(columns, top,
            {{"mLocalizacaoRot", 0, 37, "Localização"},
             {"mLogradouroRot", 37, 65, "Logradouro"},
             {"mNumeroRot", 102, 12, "Nº"},
             {"mBairroRot", 114, 35, "Bairro"},
             {"mProprietarioRot", 149, 68, "Proprietário"},
             {"mAreaTerrenoRot", 217, 20, "Á. Terreno", true},
             {"mAreaUnidadeRot", 237, 20, "Á. Unidade", true},
             {"mAreaEdificacaoRot", 257, 20, "Á. Edificação", true}},
            true);
    TBand& master =
        l.Pagina->AddMasterData("MasterData1", 14, AIsentos ? "frImoveisIsentos" : "frCadastroImobiliario");
    // Keeps an assessment's three lines on one page, as the second and third lines do not repeat
    // the location or the owner.
    master.KeepTogether = true;
    Colunas(master, 0.5,
            {{"mLocalizacao", 0, 37, "[LOCALIZACAO_CARTOGRAFICA]"},
             {"mLogradouro", 37, 65, "[LOGRADOURO_ID] - [I_ENDERECO]"},
             {"mNumero", 102, 12, "[I_LOGRADOURO_NUMERO]"},
             {"mBairro", 114, 35, "[I_BAIRRO]"},
             {"mProprietario", 149, 68, "[PROPRIETARIO_NOME]"},
             {"mAreaTerreno", 217, 20, "[AREA_TERRENO|#,0.00]", true},
             {"mAreaUnidade", 237, 20, "[AREA_UNIDADE|#,0.00]", true},
             {"mAreaEdificacao", 257, 20, "[AREA_TOTAL_EDIFICACAO|#,0.00]", true}});
    Colunas(master, 5,
            {{"mPavimentos", 0, 25, "Pavimentos: [QTD_PAVIMENTOS_EDIFICACAO]"},
             {"mTestada", 25, 32, "Testada: [TESTADA_IMOVEL|#,0.00]"},
             {"mTestadaCalcamento", 57, 30, "Calçamento: [SU_CALCAMENTO_TESTADA|#,0.00]"},
             {"mTestadaIluminacao", 87, 30, "Iluminação: [SU_ILUMINACAO_TESTADA|#,0.00]"},
             {"mTestadaLimpeza", 117, 30, "Limpeza: [SU_LIMPEZA_TESTADA|#,0.00]"},
             {"mVvt", 147, 30, "VVT: [VVT_VALOR|%2.2n]", true},
             {"mVve", 177, 30, "VVE: [VVE_VALOR|%2.2n]", true},
             {"mIptu", 207, 30, "IPTU: [IPTU_VALOR|%2.2n]", true},
             {"mTsu", 237, 28, "TSU: [TSU_VALOR|%2.2n]", true},
             {"mStatus", 265, 12, "[STATUS]", true}});
    if (AIsentos) {
        Celula(master, "mMotivoIsencao", 0, 9.5, l.Largura, "Motivo da Isenção: [MOTIVO_ISENCAO]");
    } else {
        // The text is composed for each row when it prints. It walks the same array as the legend,
        // so number n means the same factor in both; codes 2 and 1 for the first two factors print
        // as "Fatores: 1)2 2)1". The fields are read by alias, so the query must select every
        // alias in the array.
        Celula(master, "mFatores", 0, 9.5, l.Largura, {}).SetText([](const TPrintContext& c) {
            std::string codigos = "Fatores:";
            int n = 0;
            for (const auto& f : FatoresImovel)
                codigos += " " + std::to_string(++n) + ")" + Documentos::Texto(c, f.Alias);
            return codigos;
        });
    }
    return std::move(l.Relatorio);
}

// A plain listing without groups or totals, one line per assessment in the order given by the
// query.
std::unique_ptr<TReport> Proprietarios() {
    RListagem l = NovaListagemLote("frxProprietario", "RELATÓRIO POR PROPRIETÁRIO", true);
    TBand& columns = CabecalhoLote(l, 11, false);
    // Lays out both the captions and the data cells from one list, so the two cannot drift apart.
    // ARotulo picks the caption or the field expression for each column and adds "Rot" to the
    // caption cells' names, which keeps them distinct from the data cells.
    const auto colunas = [](TBand& ABand, double ATop, bool ARotulo) {
        const auto t = [ARotulo](const char* rotulo, const char* campo) {
            return std::string(ARotulo ? rotulo : campo);
        };
        const std::string s = ARotulo ? "Rot" : "";
        Colunas(ABand, ATop,
                {{"mLocalizacao" + s, 0, 37, t("Localização", "[LOCALIZACAO_CARTOGRAFICA]")},
                 {"mProprietario" + s, 37, 65, t("Proprietário", "[PROPRIETARIO_NOME]")},
                 {"mLogradouro" + s, 102, 60, t("Logradouro", "[I_ENDERECO]")},
                 {"mNumero" + s, 162, 12, t("Nº", "[I_LOGRADOURO_NUMERO]")},
                 {"mBairro" + s, 174, 35, t("Bairro", "[I_BAIRRO]")},
                 {"mVvt" + s, 209, 17, t("VVT", "[VVT_VALOR|%2.2n]"), true},
                 {"mVve" + s, 226, 17, t("VVE", "[VVE_VALOR|%2.2n]"), true},
                 {"mIptu" + s, 243, 17, t("IPTU", "[IPTU_VALOR|%2.2n]"), true},
                 {"mTsu" + s, 260, 17, t("TSU", "[TSU_VALOR|%2.2n]"), true}},
                ARotulo);
    };
    colunas(columns, 6, true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 5, "frProprietario");
    colunas(master, 0.25, false);
    return std::move(l.Relatorio);
}

// Nests two groups over the slips: the block, then the assessment. The assessment's data and total
// are printed once in its group header, and the master band below prints one line per instalment
// with blanks for the payment date and signature.
std::unique_ptr<TReport> RolBaixa() {
    RListagem l = NovaListagemLote("frxRolBaixa", "ROL DE BAIXAS / IPTU", false);
    TReport& report = *l.Relatorio;
    // The returned band is not needed: the header holds only the batch line, and the assessment's
    // group header takes the place of column captions.
    CabecalhoLote(l, 6, false);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 5, "frRolBaixa");
    TBand& quebra = GrupoQuebra(report, master);
    // Breaks on the assessment's id and not on the owner or location, so the slips under one
    // heading belong to a single assessment.
    TBand& lancamento = master.AddGroup("GroupHeaderLancamento", 11, "ID_LANCAMENTO");
    lancamento.KeepTogether = true;
    Colunas(lancamento, 1,
            {{"mLocalizacao", 0, 40, "[LOCALIZACAO_CARTOGRAFICA]"},
             {"mProprietario", 40, 52, "[PROPRIETARIO_NOME]"},
             {"mEnderecoImovel", 92, 63, "[I_ENDERECO], [I_LOGRADOURO_NUMERO]"},
             {"mBairro", 155, 35, "[I_BAIRRO]"}},
            true);
    Colunas(lancamento, 5.5,
            {{"mVvt", 0, 30, "VVT: [VVT_VALOR|%2.2n]"},
             {"mVve", 30, 30, "VVE: [VVE_VALOR|%2.2n]"},
             {"mVvi", 60, 30, "VVI: [VVI_VALOR|%2.2n]"},
             {"mIptu", 90, 30, "IPTU: [IPTU_VALOR|%2.2n]"},
             {"mTsu", 120, 30, "TSU: [TSU_VALOR|%2.2n]"},
             {"mTotalLancado", 150, 40, "TOTAL LANÇADO: [IPTU_VALOR_TOTAL|%2.2n]", true}});
    // The caption needs a choice between two texts, so it comes from Quota instead of a field
    // expression. It starts at 5 to set the instalments in from their assessment's heading.
    Celula(master, "mCota", 5, 0.25, 25, {}).SetText(&Quota);
    Colunas(master, 0.25,
            {{"mIdDam", 30, 20, "[ID_DAM|%.6d]"},
             {"mVencimento", 50, 22, "[DATA_VENCIMENTO|dd/mm/yyyy]"},
             {"mValorCota", 72, 25, "[VALOR_PARCELA|%2.2n]", true},
             {"mDataPagamento", 100, 45, "Data Pagamento: ___/___/______"},
             {"mAssinatura", 145, 45, "Assinatura do Responsável: ________"}});
    // The assessments of each district.sector.block group: counted by their group headers.
    auto quantidade = std::make_shared<int>(0);
    // The reset belongs to the outer header and the increment to the inner one, so the first
    // assessment of a block is counted after the reset, not erased by it.
    quebra.OnBeforePrint = [quantidade](TBandContext&) { *quantidade = 0; };
    lancamento.OnBeforePrint = [quantidade](TBandContext&) { ++*quantidade; };
    TBand& footer = quebra.AddFooter("GroupFooterQuebra", 6);
    // The text is a function so that the counter is read when the footer prints, once the block's
    // assessments have been counted; a text built here would always show 0.
    Celula(footer, "mQuantidade", 0, 1, 100, {}).SetFont(7, true).SetText([quantidade](const TPrintContext&) {
        return "* Quantidade: " + Platform::Rtl::FormatFloat("#,0", static_cast<double>(*quantidade));
    });
    return std::move(l.Relatorio);
}

// Registers a listing as a pair: the function that builds its template and the one that loads its
// data. ADataSet must equal the name given to the template's master band, or the band has no rows
// to print. The loader keeps its own copy of the SQL but only the pointer to ADataSet, so that
// text must live as long as the catalog entry, as a string literal does.
void RegistrarListagemLote(const char* ANome, std::unique_ptr<TReport> (*ATemplate)(), const char* ADataSet,
                           std::string ASql) {
    TReportCatalog::Register(ANome,
                             {ATemplate, [ADataSet, ASql](TReportData& d) {
                                  // Comes first so that the batch is checked and its range set
                                  // before the larger query runs.
                                  DadosLote(d);
                                  d.AbrirConsulta(ADataSet, ASql, {{"id_lote", d.Argumento("id_lote")}});
                              }});
}

} // namespace

// The SQL texts are built once, at registration, and reused on each run with only the batch id
// bound anew. The register and the exempt listing share a template function with a parameter, so
// each is wrapped in a lambda without captures, which converts to the plain function pointer that
// RegistrarListagemLote takes. A new batch listing needs its template, its query and an entry
// here, with the same row set name in the template and the entry.
void RegistrarListagensLote() {
    RegistrarListagemLote("frxProtocoloEntrega", &ProtocoloEntrega, "frProtocoloEntrega",
                          SqlListagemLote(TListagemLote::Protocolo));
    RegistrarListagemLote(
        "frxCadastroImobiliario", [] { return CadastroOuIsentos(false); }, "frCadastroImobiliario",
        SqlListagemLote(TListagemLote::Cadastro));
    RegistrarListagemLote("frxProprietario", &Proprietarios, "frProprietario",
                          SqlListagemLote(TListagemLote::Proprietario));
    RegistrarListagemLote(
        "frxImoveisIsentos", [] { return CadastroOuIsentos(true); }, "frImoveisIsentos",
        SqlListagemLote(TListagemLote::Isentos));
    RegistrarListagemLote("frxRolBaixa", &RolBaixa, "frRolBaixa", SqlRolBaixa());
}

} // namespace Zuv::Reports::Iptu
