// The property registration card (frxBCI) and the IPTU exemption request (frxIsencao) of a property.
#include "Zuv.Reports.Documentos.Comum.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TValue;

namespace {

// One row drives both the query and the printed card. The alias names the joined table, the output
// column and part of the item name on the page, and it is pasted into the SQL as plain text. It
// therefore has to be a valid identifier and unique across both tables below. The rows also print
// in table order, filling two columns from left to right.
struct RFator {
    const char* Alias;  // the row set's column and the join's alias
    const char* Coluna; // the property's column holding the item id
    const char* Titulo;
};

// The ten land factors (always present) and the twelve building factors (missing without a building).
constexpr RFator FatoresTerreno[] = {{"ft_ocu", "fator_ocupacao", "Ocupação"},
                                     {"ft_top", "fator_topografia", "Topografia"},
                                     {"ft_sit", "fator_situacao_terreno", "Situação"},
                                     {"ft_ped", "fator_pedologia", "Pedologia"},
                                     {"ft_uti", "fator_utilizacao", "Utilização"},
                                     {"ft_pat", "fator_patrimonio", "Patrimônio"},
                                     {"ft_ise_iptu", "fator_isento_iptu", "Isento IPTU"},
                                     {"ft_ise_tsu", "fator_isento_tsu", "Isento TSU"},
                                     {"ft_uso", "fator_uso_imovel", "Uso do Imóvel"},
                                     {"ft_lim", "fator_limitacao", "Limitação"}};
// Twelve entries fill six printed rows of two. PaginaBCI moves down by a literal six rows after
// printing them, so a thirteenth entry also needs that step changed, or the next heading would
// overlap it.
constexpr RFator FatoresEdificacao[] = {{"fe_car", "fator_caracterizacao", "Caracterização"},
                                        {"fe_rev", "fator_revestimento_externo", "Revestimento Externo"},
                                        {"fe_pis", "fator_piso", "Piso"},
                                        {"fe_for", "fator_forro", "Forro"},
                                        {"fe_cob", "fator_cobertura", "Cobertura"},
                                        {"fe_san", "fator_instalacao_sanitaria", "Instalação Sanitária"},
                                        {"fe_pos", "fator_posicao", "Posição"},
                                        {"fe_tip", "fator_tipo_construcao", "Tipo Construção"},
                                        {"fe_est", "fator_estrutura", "Estrutura"},
                                        {"fe_con", "fator_estado_conservacao", "Estado de Conservação"},
                                        {"fe_ele", "fator_instalacao_eletrica", "Instalação Elétrica"},
                                        {"fe_fac", "fator_fachada", "Fachada"}};

// Builds the card's query around one tb_imovel row, chosen by the bound parameter :id. The factor
// tables add one column and one join per entry, so a new factor needs no hand-written SQL here.
// The registration date and user come from the row with the same codigo and sequencial 1, while
// the modification date and user come from the selected row. For codigo 50, sequencial 3, the card
// shows who entered (50, 1) and who saved (50, 3).
std::string SqlBCI() {
    std::string columns, joins;
    for (const RFator& f : FatoresTerreno) {
        // For ft_ocu this gives "ft_ocu.cod_item || ' - ' || ft_ocu.descricao as ft_ocu,". The
        // trailing comma is always valid because the fixed column isencao_descricao follows the
        // generated ones. In SQL a null operand makes the whole concatenation null, so a factor
        // without an item comes back as null.
        columns += std::string("  ") + f.Alias + ".cod_item || ' - ' || " + f.Alias + ".descricao as " +
                   f.Alias + ",\n";
        // The same item table is joined once per factor, which is why each join needs its own
        // alias. A left join keeps the property's row when the factor column is null or matches no
        // item.
        joins += std::string("left join ti_fator_itens ") + f.Alias + " on " + f.Alias + ".id_item = im." +
                 f.Coluna + "\n";
    }
    for (const RFator& f : FatoresEdificacao) {
        // The coalesce wraps the whole concatenation, so a missing item, a null code or a null
        // description all give the same '#######' filler. That is how a plot without a building
        // prints marks instead of blanks.
        columns += std::string("  coalesce(") + f.Alias + ".cod_item || ' - ' || " + f.Alias +
                   ".descricao, '#######') as " + f.Alias + ",\n";
        joins += std::string("left join ti_fator_itens ") + f.Alias + " on " + f.Alias + ".id_item = im." +
                 f.Coluna + "\n";
    }
    // Adjacent literals are merged by the compiler, and the + signs only work because columns and
    // joins are std::string. Keep a std::string on one side of every + when splitting the text.
    // The generated joins refer only to im, so their place among the other joins does not matter.
    return "select im.*,\n"
           "  (select first 1 p.data from tb_imovel p where p.codigo = im.codigo and p.sequencial = 1) as "
           "data_cadastro,\n"
           "  (select first 1 p.usuario from tb_imovel p where p.codigo = im.codigo and p.sequencial = 1)\n"
           "    as usuario_cadastro,\n"
           "  im.data as data_modificacao, im.usuario as usuario_modificacao,\n"
           "  fl.descricao as fator_localizacao,\n"
           "  l.descricao as i_endereco, upper(trim(lt.descricao)) as logradouro_tipo, b.descricao as "
           "i_bairro,\n"
           "  trim(trim(clt.descricao) || ' ' || cl.descricao) as c_endereco, cb.descricao as c_bairro,\n"
           "  cc.descricao as c_cidade, cc.uf as c_uf,\n" +
           columns +
           "  ise.descricao as isencao_descricao, mc.descricao as motivo_cancelamento\n"
           "from tb_imovel im\n"
           "left join tb_fator_localizacao fl on fl.id_fator_localizacao = im.id_fator_localizacao\n"
           "left join tb_logradouro l on l.id_logradouro = im.logradouro_id\n"
           "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
           "left join tb_bairro b on b.id_bairro = im.logradouro_id_bairro\n"
           "left join tb_logradouro cl on cl.id_logradouro = im.correspondencia_id\n"
           "left join tb_logradouro_tipo clt on clt.id_tipo_logradouro = cl.id_logradouro_tipo\n"
           "left join tb_bairro cb on cb.id_bairro = im.correspondencia_id_bairro\n"
           "left join tc_cidade cc on cc.id_cidade = cl.id_cidade\n" +
           joins +
           "left join tb_isencao ise on ise.id_isencao = im.id_isencao\n"
           "left join tb_motivo_cancelamento mc on mc.id_motivo_cancelamento = im.id_motivo_cancelamento\n"
           "where im.id = :id";
}

// The city is reached through the street (l.id_cidade), not from the property itself, so a
// property without a street also comes back with null city and state. The left joins still return
// the property's row in that case.
const char* const SQL_qIsencao =
    "select im.*, l.descricao as i_endereco, upper(trim(lt.descricao)) as logradouro_tipo, b.descricao as "
    "i_bairro,\n"
    "  c.descricao as i_cidade, c.uf as i_uf, ise.descricao as isencao_descricao\n"
    "from tb_imovel im\n"
    "left join tb_logradouro l on l.id_logradouro = im.logradouro_id\n"
    "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
    "left join tb_bairro b on b.id_bairro = im.logradouro_id_bairro\n"
    "left join tc_cidade c on c.id_cidade = l.id_cidade\n"
    "left join tb_isencao ise on ise.id_isencao = im.id_isencao\n"
    "where im.id = :id";

// Qualifies a column for use in the text callbacks: B("C_UF") gives "frBCI.C_UF". The prefix must
// equal the data set name opened in RegistrarImovel. The bracketed expressions in the page spell
// the same prefix out by hand, so a rename has to cover both.
std::string B(std::string_view AField) {
    return "frBCI." + std::string(AField);
}

// Adds one small text line, shared by both pages of this file. It returns the band's item by
// reference so that callers can chain SetText or Align onto it. Callers whose text depends on
// logic pass {} and supply a callback instead.
TReportItem& LinhaImovel(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                         std::string AText) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 4.2, std::move(AText));
    item.SetFont(7);
    // Lines sit at fixed positions about one line height apart, so wrapped text would run into the
    // line below.
    item.WordWrap = false;
    return item;
}

// Draws the two logos and three centred lines that open both pages. The prefix keeps the text
// names distinct per page, for example mBciTitulo and mIseTitulo, while the logos keep the same
// names on both. The texts start at 22 and are AWidth - 44 wide, which leaves a gap of 2 beside
// each logo of 20: at a width of 190 they run from 22 to 168 and the right logo starts at 170.
void Cabecalho(TBand& ABand, double AWidth, std::string APrefixo, std::string ATitulo) {
    ABand.AddPicture("logomarca1", 0, 0, 20, 20);
    ABand.AddPicture("logomarca2", AWidth - 20, 0, 20, 20);
    ABand.AddText(APrefixo + "Estado", 22, 0, AWidth - 44, 5, "ESTADO [frParametros.UF_DESCRICAO]")
        .SetFont(8, true)
        .Align(THAlign::Center);
    ABand.AddText(APrefixo + "Municipio", 22, 5, AWidth - 44, 5, "[frParametros.NOME]")
        .SetFont(9, true)
        .Align(THAlign::Center);
    ABand.AddText(APrefixo + "Titulo", 22, 12, AWidth - 44, 6, std::move(ATitulo))
        .SetFont(11, true)
        .Align(THAlign::Center);
}

// Lays out the whole card in a single title band. Only the layout is made here: the callbacks
// receive a print context and read the field values from it later. Positions are literal down to
// the correspondence address, and from there a running top is advanced block by block, so changing
// the height of one block shifts those after it.
void PaginaBCI(TReport& AReport) {
    // Both variables are used by the last line of the card, as [usuario] and [data_hora_atual].
    // The user starts as an empty text, while the time is declared without a value.
    AReport.DeclareVariable("usuario", TValue(""));
    AReport.DeclareVariable("data_hora_atual");
    TReportPage& page = AReport.AddPage("BCI");
    const double width = page.PrintableWidth();
    TBand& t = page.AddBand(TBandKind::ReportTitle, "ReportTitleBCI", 262);
    Cabecalho(t, width, "mBci", "BOLETIM DE CADASTRO IMOBILIÁRIO");
    t.AddText("mBciSigla", 0, 21, 30, 5, "BCI").SetFont(9, true);
    // The 000000 mask pads the sequence with zeros, so 3 prints as 000003.
    LinhaImovel(t, "mBciCodigo", 30, 21, 80, "Código: [frBCI.CODIGO] / [frBCI.SEQUENCIAL|000000]");
    LinhaImovel(t, "mBciComando", 110, 21, 80, "Comando: [frBCI.COMANDO]");
    Secao(t, "mBciInscricaoRot", 27, "INSCRIÇÃO CADASTRAL");
    LinhaImovel(t, "mBciInscricao", 0, 32, width,
                "Distrito: [frBCI.INSCRICAO_DISTRITO]   Setor: [frBCI.INSCRICAO_SETOR]   Quadra: "
                "[frBCI.INSCRICAO_QUADRA]   "
                "Lote: [frBCI.INSCRICAO_LOTE]   Unidade: [frBCI.INSCRICAO_UNIDADE]");
    Secao(t, "mBciLocalizacaoRot", 37, "LOCALIZAÇÃO");
    // The address is assembled in a callback because it joins several fields. Each pair holds the
    // separator that goes before a value and the value itself, so the first pair has an empty
    // separator.
    LinhaImovel(t, "mBciLogradouro", 0, 42, width, {}).SetText([](const TPrintContext& c) {
        return "Logradouro: " + Juntar({{"", Texto(c, B("LOGRADOURO_ID"))},
                                        {" - ", Texto(c, B("LOGRADOURO_TIPO"))},
                                        {" ", Texto(c, B("I_ENDERECO"))},
                                        {", ", Texto(c, B("LOGRADOURO_NUMERO"))},
                                        {" - ", Texto(c, B("LOGRADOURO_COMPLEMENTO"))}});
    });
    LinhaImovel(t, "mBciBairro", 0, 46.5, width, "Bairro: [frBCI.LOGRADOURO_ID_BAIRRO] - [frBCI.I_BAIRRO]");
    Secao(t, "mBciProprietarioRot", 51.5, "PROPRIETÁRIO");
    LinhaImovel(t, "mBciProprietario", 0, 56.5, 110, "Nome: [frBCI.PROPRIETARIO_NOME]");
    LinhaImovel(t, "mBciProprietarioTipo", 110, 56.5, 25, "Tipo: [frBCI.PROPRIETARIO_TIPO]");
    LinhaImovel(t, "mBciProprietarioDoc", 135, 56.5, 55, {}).SetText([](const TPrintContext& c) {
        return "Documento: " +
               Documento(Texto(c, B("PROPRIETARIO_TIPO")), Texto(c, B("PROPRIETARIO_CPF_CNPJ")));
    });
    Secao(t, "mBciCorrespondenciaRot", 61.5, "ENDEREÇO DE CORRESPONDÊNCIA");
    LinhaImovel(t, "mBciCorrespondencia", 0, 66.5, width, {}).SetText([](const TPrintContext& c) {
        return Juntar({{"", Texto(c, B("C_ENDERECO"))},
                       {", ", Texto(c, B("CORRESPONDENCIA_NUMERO"))},
                       {" - ", Texto(c, B("CORRESPONDENCIA_COMPLEMENTO"))},
                       {" - ", Texto(c, B("C_BAIRRO"))},
                       {" - ", Texto(c, B("C_CIDADE"))},
                       {"/", Texto(c, B("C_UF"))}});
    });
    // The doubled backslash is C++ escaping, so the mask itself receives a single one, which marks
    // the hyphen as a literal character. The 0 in the second part says that the stored value has
    // no hyphen: 12345678 prints as 12345-678.
    LinhaImovel(t, "mBciCepCorrespondencia", 0, 71, 60, "CEP: [frBCI.CORRESPONDENCIA_CEP|99999\\-999;0;_]");

    // From here on, top is the y of the next block. It runs 76 for this heading, 81 for the land
    // factors, 103 for the exemption, 108 for the building heading and 113 for its factors.
    double top = 76;
    Secao(t, "mBciGeraisRot", top, "INFORMAÇÕES GERAIS");
    top += 5;
    int i = 0;
    for (const RFator& f : FatoresTerreno) {
        // The remainder picks the column and the integer division picks the row. The fourth factor
        // (i = 3) lands at left 95 and y 81 + 4.2 = 85.2.
        const double left = (i % 2) * 95, y = top + (i / 2) * 4.2;
        LinhaImovel(t, std::string("mBci_") + f.Alias, left, y, 95,
                    std::string(f.Titulo) + ": [frBCI." + f.Alias + "]");
        ++i;
    }
    // Five rows for ten land factors, plus a gap of 1. The count is not taken from the table, so
    // an eleventh entry would print over the exemption line unless this changes too.
    top += 5 * 4.2 + 1;
    LinhaImovel(t, "mBciIsencao", 0, top, width, {}).SetText([](const TPrintContext& c) {
        // The null test comes first so that a property without an exemption shows the filler
        // instead of an empty number and description. The explicit std::string is required because
        // both returns of the lambda must have the same type.
        if (c.Field(B("ID_ISENCAO")).IsNull())
            return std::string("Isenção: #############");
        return "Isenção: " + Numero(c, B("ID_ISENCAO"), "#,0") + " - " + Texto(c, B("ISENCAO_DESCRICAO"));
    });
    top += 5;
    Secao(t, "mBciEdificacaoRot", top, "INFORMAÇÕES SOBRE A EDIFICAÇÃO");
    top += 5;
    // The counter is shared by the three grids and must restart at zero, or the building factors
    // would continue from row five.
    i = 0;
    for (const RFator& f : FatoresEdificacao) {
        const double left = (i % 2) * 95, y = top + (i / 2) * 4.2;
        LinhaImovel(t, std::string("mBci_") + f.Alias, left, y, 95,
                    std::string(f.Titulo) + ": [frBCI." + f.Alias + "]");
        ++i;
    }
    // Six rows for the twelve building factors, plus a gap of 1, which takes top from 113 to
    // 139.2.
    top += 6 * 4.2 + 1;
    Secao(t, "mBciFatorLocalizacaoRot", top, "FATOR LOCALIZAÇÃO");
    LinhaImovel(t, "mBciFatorLocalizacao", 0, top + 5, width,
                "[frBCI.ID_FATOR_LOCALIZACAO] - [frBCI.FATOR_LOCALIZACAO]");
    top += 10;
    Secao(t, "mBciServicosRot", top, "SERVIÇOS URBANOS");
    top += 5;
    // Each entry pairs a column of tb_imovel, available through im.*, with its printed caption.
    // The column name also ends the item name, as in mBciSU_AGUA, so it must not repeat.
    const struct {
        const char* Field;
        const char* Caption;
    } servicos[] = {{"SU_CALCAMENTO", "Calçamento"},
                    {"SU_ILUMINACAO", "Iluminação Pública"},
                    {"SU_LIMPEZA", "Limpeza Pública"},
                    {"SU_AGUA", "Água"},
                    {"SU_COLETA_LIXO", "Coleta de Lixo"},
                    {"SU_ESGOTO", "Esgoto"},
                    {"SU_SARJETA", "Sarjeta"},
                    {"SU_GALERIA_PLUVIAL", "Galeria Pluvial"},
                    {"SU_TELEFONE", "Telefone"},
                    {"SU_FOSSA", "Fossa"},
                    {"SU_POCO", "Poço"}};
    i = 0;
    for (const auto& s : servicos) {
        // Three columns this time, 63.3 apart with texts 63 wide, so neighbours do not touch. The
        // eleventh service (i = 10) lands at left 63.3 and y 154.2 + 3 * 4.2 = 166.8.
        const double left = (i % 3) * 63.3, y = top + (i / 3) * 4.2;
        // The callback is kept for printing, after this function has returned, so it owns copies
        // of the field name and caption. Capturing s by reference would leave it pointing into a
        // local array that no longer exists.
        LinhaImovel(t, std::string("mBci") + s.Field, left, y, 63, {})
            .SetText([field = B(s.Field), caption = std::string(s.Caption)](const TPrintContext& c) {
                // Only an exact "S" counts as yes, so an empty or unexpected value prints NÃO. The
                // inner parentheses are needed because + binds tighter than the comparison and the
                // conditional.
                return caption + ": " + (Texto(c, field) == "S" ? "SIM" : "NÃO");
            });
        ++i;
    }
    // Eleven services in three columns take four rows. A twelfth would still fit, but a thirteenth
    // would need five rows here.
    top += 4 * 4.2 + 1;
    Secao(t, "mBciDimensoesRot", top, "DIMENSÕES DA UNIDADE");
    top += 5;
    LinhaImovel(t, "mBciAreaTerreno", 0, top, 63, "Área do terreno: [frBCI.AREA_TERRENO|#,0.00] m²");
    LinhaImovel(t, "mBciAreaUnidade", 63, top, 63, "Área da unidade: [frBCI.AREA_UNIDADE|#,0.00] m²");
    LinhaImovel(t, "mBciAreaEdificacao", 126, top, 64,
                "Área edificada: [frBCI.AREA_TOTAL_EDIFICACAO|#,0.00] m²");
    LinhaImovel(t, "mBciPavimentos", 0, top + 4.2, 63, "Pavimentos: [frBCI.QTD_PAVIMENTOS_EDIFICACAO]");
    LinhaImovel(t, "mBciTestada", 63, top + 4.2, 63, "Testada: [frBCI.TESTADA_IMOVEL|#,0.00] m");
    LinhaImovel(t, "mBciMotivo", 126, top + 4.2, 64, "Cancelamento: [frBCI.MOTIVO_CANCELAMENTO]");
    top += 10;
    // In these date masks nn stands for minutes, because mm already means the month. The date and
    // user come from the sequencial 1 subqueries, and can be null if that row does not exist.
    LinhaImovel(t, "mBciCadastro", 0, top, 95, {}).SetText([](const TPrintContext& c) {
        return "Cadastrado em: " + Data(c, B("DATA_CADASTRO"), "dd/mm/yyyy HH:nn", "##/##/####") + " por " +
               Texto(c, B("USUARIO_CADASTRO"));
    });
    LinhaImovel(t, "mBciModificacao", 95, top, 95, {}).SetText([](const TPrintContext& c) {
        return "Modificado em: " + Data(c, B("DATA_MODIFICACAO"), "dd/mm/yyyy HH:nn", "##/##/####") +
               " por " + Texto(c, B("USUARIO_MODIFICACAO"));
    });
    LinhaImovel(t, "mBciUsuario", 0, top + 5, 95, "Usuário: [usuario]");
    LinhaImovel(t, "mBciImpressoEm", 95, top + 5, 95, "Impresso em: [data_hora_atual|dd/mm/yyyy HH:nn]");
}

// The counterpart of B for the exemption request: its prefix must match the data set name that
// RegistrarImovel opens for frxIsencao.
std::string S(std::string_view AField) {
    return "frIsencao." + std::string(AField);
}

// Lays out the request at literal positions, with no running top, so inserting a line means moving
// those below it by hand. It mixes the property's data with blanks to be filled in on paper: the
// rent, the date the documents were received and the two signatures.
void PaginaIsencao(TReport& AReport) {
    TReportPage& page = AReport.AddPage("Isencao");
    const double width = page.PrintableWidth();
    TBand& t = page.AddBand(TBandKind::ReportTitle, "ReportTitleIsencao", 200);
    Cabecalho(t, width, "mIse", "REQUERIMENTO DE ISENÇÃO DO IPTU/TSU");
    Secao(t, "mIseProprietarioRot", 25, "PROPRIETÁRIO");
    LinhaImovel(t, "mIseNome", 0, 30, 130, "Nome: [frIsencao.PROPRIETARIO_NOME]");
    LinhaImovel(t, "mIseDocumento", 130, 30, 60, {}).SetText([](const TPrintContext& c) {
        // A type other than "F" is labelled CNPJ, including an empty one. The parentheses keep the
        // label choice apart from the concatenation.
        return (Texto(c, S("PROPRIETARIO_TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
               Documento(Texto(c, S("PROPRIETARIO_TIPO")), Texto(c, S("PROPRIETARIO_CPF_CNPJ")));
    });
    LinhaImovel(t, "mIseEndereco", 0, 34.5, width, {}).SetText([](const TPrintContext& c) {
        return "Endereço: " + Juntar({{"", Texto(c, S("LOGRADOURO_TIPO"))},
                                      {" ", Texto(c, S("I_ENDERECO"))},
                                      {", ", Texto(c, S("LOGRADOURO_NUMERO"))}});
    });
    LinhaImovel(t, "mIseBairro", 0, 39, 95, "Bairro: [frIsencao.I_BAIRRO]");
    LinhaImovel(t, "mIseCidade", 95, 39, 95, {}).SetText([](const TPrintContext& c) {
        return "Cidade: " + Juntar({{"", Texto(c, S("I_CIDADE"))}, {" - ", Texto(c, S("I_UF"))}});
    });
    Secao(t, "mIseInscricaoRot", 45, "INSCRIÇÃO");
    LinhaImovel(t, "mIseInscricao", 0, 50, width,
                "Distrito: [frIsencao.INSCRICAO_DISTRITO]   Setor: [frIsencao.INSCRICAO_SETOR]   Quadra: "
                "[frIsencao.INSCRICAO_QUADRA]   Lote: [frIsencao.INSCRICAO_LOTE]   Unidade: "
                "[frIsencao.INSCRICAO_UNIDADE]");
    LinhaImovel(t, "mIseAluguelRot", 0, 57, 60, "O imóvel é alugado?");
    LinhaImovel(t, "mIseAluguelNao", 60, 57, 30, "(   ) não");
    LinhaImovel(t, "mIseAluguelSim", 90, 57, 100, "(   ) sim.   Valor do aluguel: R$ ______________");
    Secao(t, "mIseMotivoRot", 64, "Motivo da Isenção");
    // Without an exemption the callback returns an empty text, so the space under the heading
    // stays blank instead of showing a lone ". ".
    LinhaImovel(t, "mIseMotivo", 0, 69, width, {}).SetText([](const TPrintContext& c) {
        if (c.Field(S("ID_ISENCAO")).IsNull())
            return std::string();
        return Texto(c, S("ID_ISENCAO")) + ". " + Texto(c, S("ISENCAO_DESCRICAO"));
    });
    LinhaImovel(t, "mIseRecebido", 0, 85, width, "Documentação recebido e conferida em: ____/____/________");
    // The caption below repeats this line's left and width and sits 0.5 under it, so its centred
    // text falls beneath the rule. Move the two together; the applicant's pair further down works
    // the same way.
    t.AddLine("lnIseServidor", 0, 105, 90, 0);
    LinhaImovel(t, "mIseServidor", 0, 105.5, 90, "carimbo e assinatura do servidor municipal")
        .Align(THAlign::Center);
    LinhaImovel(t, "mIseDeferimento", 0, 120, width, "Termos em que, peço deferimento");
    t.AddLine("lnIseRequerente", 100, 140, 90, 0);
    LinhaImovel(t, "mIseRequerente", 100, 140.5, 90, "assinatura do requerente").Align(THAlign::Center);
}

} // namespace

// Registers two catalogue entries, each with one function that builds a new layout and one that
// opens its data. Nothing is queried at registration. Both data functions read the argument
// id_imovel and bind it as :id, so the value never becomes part of the SQL text.
void RegistrarImovel() {
    TReportCatalog::Register(
        "frxBCI", {[] {
                       auto report = std::make_unique<TReport>("frxBCI");
                       PaginaBCI(*report);
                       return report;
                   },
                   [](TReportData& AData) {
                       // The name frBCI ties the query to the page: B and the bracketed
                       // expressions look fields up under it.
                       AData.AbrirConsulta("frBCI", SqlBCI(), {{"id", AData.Argumento("id_imovel")}});
                   }});
    TReportCatalog::Register(
        "frxIsencao",
        {[] {
             auto report = std::make_unique<TReport>("frxIsencao");
             report->DeclareVariable("vias_dam_separadas", TValue(false));
             PaginaIsencao(*report);
             return report;
         },
         [](TReportData& AData) {
             AData.AbrirConsulta("frIsencao", SQL_qIsencao, {{"id", AData.Argumento("id_imovel")}});
         }});
}

} // namespace Zuv::Reports::Documentos
