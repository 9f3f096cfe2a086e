// The column tables of the IPTU windows: the batches and the assessments under their bands, the lists of the
// parameters window.
#include "Zuv.Ui.Iptu.Colunas.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Ui::Iptu {

using Zuv::Ui::ColunaGrade;
using K = Zuv::Ui::TGridFieldKind;

// Builds the batch list's table afresh on each call, in the order the columns stand here.
// ColunaGrade takes the field, the short caption and, where the column is no plain text, its kind;
// the calls chained to it add the format, the long caption or the hidden state. STATUS_DESCRICAO
// is shown while the code behind it, STATUS, stays hidden.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasLotes() {
    const std::string lote = "LOTE";
    std::vector<Zuv::Ui::RGridColumnInfo> c = {
        ColunaGrade("STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO LOTE"),
        ColunaGrade("ID_LOTE", "LOTE", K::Numero).Longa("CÓDIGO DO LOTE"),
        // The exercise is read by its year, as the slips and listings print it.
        ColunaGrade("DATA_EXERCICIO", "EXERCÍCIO", K::Data).Formato("yyyy"),
        ColunaGrade("DATA_LANCAMENTO", "DATA LANÇAMENTO", K::Data).Formato("dd/mm/yyyy"),
        ColunaGrade("DATA_VENCIMENTO_COTA_UNICA", "VENCIMENTO COTA ÚNICA", K::Data).Formato("dd/mm/yyyy"),
        ColunaGrade("DATA_VENCIMENTO_1A_PARCELA", "VENCIMENTO 1A PARCELA", K::Data).Formato("dd/mm/yyyy"),
        ColunaGrade("DATA_VENCIMENTO_2A_PARCELA", "VENCIMENTO 2A PARCELA", K::Data).Formato("dd/mm/yyyy"),
        ColunaGrade("DATA_VENCIMENTO_3A_PARCELA", "VENCIMENTO 3A PARCELA", K::Data).Formato("dd/mm/yyyy"),
        ColunaGrade("STATUS", "STATUS").Longa("STATUS DO LOTE").Oculta(),
        ColunaGrade("STATUS_DATAHORA", "DATA/HORA", K::DataHora).Longa("DATA/HORA DA SITUAÇÃO DO LOTE"),
        ColunaGrade("STATUS_USUARIO", "USUÁRIO").Longa("USUÁRIO DA SITUAÇÃO DO LOTE"),
        ColunaGrade("DESCRICAO", "DESCRIÇÃO").Longa("DESCRIÇÃO DO LOTE"),
        ColunaGrade("FAIXA1", "FAIXA INICIAL"), ColunaGrade("FAIXA2", "FAIXA FINAL"),
        ColunaGrade("QTD_LANCAMENTOS", "QTD LANÇAMENTOS", K::Numero).Formato("#,0"),
        ColunaGrade("VALOR_PROCESSADO", "VALOR PROCESSADO", K::Numero).Formato("#,0.00"),
        ColunaGrade("VALOR_EMITIDO", "VALOR EMITIDO", K::Numero).Formato("#,0.00"),
        ColunaGrade("VALOR_ISENTO", "VALOR ISENTO", K::Numero).Formato("#,0.00")};
    // All columns share one band, so it is set here once and a column added above gets it too. The
    // loop must take each column by reference; a copy would leave the list without its band.
    for (auto& coluna : c)
        coluna.Band = lote;
    return c;
}

// The columns are gathered band by band, so the order of the calls to banda is the order of the
// columns. Short captions repeat between bands: "LOTE" stands for both ID_LOTE and INSCRICAO_LOTE,
// and "TIPO" for both the owner and the street. The long captions tell them apart where the band
// is not in sight, so a new column with a repeated caption needs one as well.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasLancamentos() {
    std::vector<Zuv::Ui::RGridColumnInfo> c;
    // Appends to c, which it holds by reference, and puts the band on each column as it goes in.
    // The list comes in by value because the loop changes its elements.
    const auto banda = [&c](const std::string& ABanda, std::vector<Zuv::Ui::RGridColumnInfo> AColunas) {
        for (auto& coluna : AColunas)
            c.push_back(coluna.NaBanda(ABanda));
    };
    // The amounts carry two decimals, while codes and counts keep the plain number kind without a
    // format. ID_IMOVEL is marked differently from the other hidden columns: Oculta leaves a
    // column for the chooser to bring back, NaoPersonalizavel keeps it out of the chooser.
    banda("LANÇAMENTO",
          {ColunaGrade("STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO LANÇAMENTO"),
           ColunaGrade("ID_LANCAMENTO", "LANÇAMENTO", K::Numero).Longa("CÓDIGO DO LANÇAMENTO"),
           ColunaGrade("CODIGO_IMOVEL", "INSCRIÇÃO", K::Numero).Longa("INSCRIÇÃO DO IMÓVEL"),
           ColunaGrade("IPTU_VALOR_TOTAL", "TOTAL IPTU", K::Numero)
               .Formato("#,0.00")
               .Longa("VALOR TOTAL DO IPTU"),
           ColunaGrade("TSU_VALOR", "TSU", K::Numero).Formato("#,0.00").Longa("VALOR DA TSU"),
           ColunaGrade("IPTU_VALOR", "IPTU", K::Numero).Formato("#,0.00").Longa("VALOR DO IPTU"),
           ColunaGrade("OCUPACAO", "OCUPAÇÃO"), ColunaGrade("FATOR_LOCALIZACAO", "FATOR LOCALIZAÇÃO"),
           ColunaGrade("ID_LOTE", "LOTE", K::Numero).Longa("CÓDIGO DO LOTE").Oculta(),
           ColunaGrade("SEQUENCIAL_PROCESSAMENTO", "SEQUENCIAL", K::Numero)
               .Longa("SEQUENCIAL DE PROCESSAMENTO")
               .Oculta(),
           ColunaGrade("QTD_PARCELAS", "PARCELAS", K::Numero).Longa("QUANTIDADE DE PARCELAS").Oculta(),
           ColunaGrade("LANCAMENTO_STATUS", "STATUS").Longa("STATUS DO LANÇAMENTO").Oculta(),
           // The property's id is no column of the list; it stays, hidden, for the simple filter's
           // "Código do Imóvel".
           ColunaGrade("ID_IMOVEL", "CÓDIGO DO IMÓVEL", K::Numero).NaoPersonalizavel()});
    // Only the whole cartographic location is shown at first; the five numeric columns after it
    // start hidden and can be brought back one at a time.
    banda("LOCALIZAÇÃO CARTOGRÁFICA",
          {ColunaGrade("LOCALIZACAO_CARTOGRAFICA", "LOCALIZAÇÃO CARTOGRÁFICA"),
           ColunaGrade("INSCRICAO_DISTRITO", "DISTRITO", K::Numero).Longa("DISTRITO DA INSCRIÇÃO").Oculta(),
           ColunaGrade("INSCRICAO_SETOR", "SETOR", K::Numero).Longa("SETOR DA INSCRIÇÃO").Oculta(),
           ColunaGrade("INSCRICAO_QUADRA", "QUADRA", K::Numero).Longa("QUADRA DA INSCRIÇÃO").Oculta(),
           ColunaGrade("INSCRICAO_LOTE", "LOTE", K::Numero).Longa("LOTE DA INSCRIÇÃO").Oculta(),
           ColunaGrade("INSCRICAO_UNIDADE", "UNIDADE", K::Numero).Longa("UNIDADE DA INSCRIÇÃO").Oculta()});
    // The name alone is visible; the owner's code, type and CPF/CNPJ wait in the chooser.
    banda("PROPRIETÁRIO",
          {ColunaGrade("PROPRIETARIO_NOME", "NOME DO PROPRIETÁRIO"),
           ColunaGrade("ID_CONTRIBUINTE", "CÓDIGO", K::Numero).Longa("CÓDIGO DO PROPRIETÁRIO").Oculta(),
           ColunaGrade("PROPRIETARIO_TIPO", "TIPO").Longa("TIPO DO PROPRIETÁRIO").Oculta(),
           ColunaGrade("PROPRIETARIO_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO PROPRIETÁRIO").Oculta()});
    // TCL, TCC, TIP and TLP each have a visible amount here and, further down, a hidden code of
    // the rule. For the IPTU only the rule code and the original value are here, both hidden,
    // since its current amount is already in the first band.
    banda("CÁLCULO DO IPTU",
          {ColunaGrade("ISENTO_IPTU", "ISENTO IPTU").Centrada(),
           ColunaGrade("ISENTO_TSU", "ISENTO TSU").Centrada(),
           ColunaGrade("VVT_VALOR", "VVT", K::Numero).Formato("#,0.00").Longa("VALOR VENAL DO TERRENO"),
           ColunaGrade("VVE_VALOR", "VVE", K::Numero).Formato("#,0.00").Longa("VALOR VENAL DA EDIFICAÇÃO"),
           ColunaGrade("VVI_VALOR", "VVI", K::Numero).Formato("#,0.00").Longa("VALOR VENAL DO IMÓVEL"),
           ColunaGrade("TCL_VALOR", "TCL", K::Numero).Formato("#,0.00").Longa("VALOR DA TCL"),
           ColunaGrade("TCC_VALOR", "TCC", K::Numero).Formato("#,0.00").Longa("VALOR DA TCC"),
           ColunaGrade("TIP_VALOR", "TIP", K::Numero).Formato("#,0.00").Longa("VALOR DA TIP"),
           ColunaGrade("TLP_VALOR", "TLP", K::Numero).Formato("#,0.00").Longa("VALOR DA TLP"),
           ColunaGrade("IPTU_ID", "REGRA IPTU", K::Numero).Longa("CÓDIGO DA REGRA DO IPTU").Oculta(),
           ColunaGrade("TCL_ID", "REGRA TCL", K::Numero).Longa("CÓDIGO DA REGRA DA TCL").Oculta(),
           ColunaGrade("TCC_ID", "REGRA TCC", K::Numero).Longa("CÓDIGO DA REGRA DA TCC").Oculta(),
           ColunaGrade("TIP_ID", "REGRA TIP", K::Numero).Longa("CÓDIGO DA REGRA DA TIP").Oculta(),
           ColunaGrade("TLP_ID", "REGRA TLP", K::Numero).Longa("CÓDIGO DA REGRA DA TLP").Oculta(),
           ColunaGrade("IPTU_VALOR_ORIGINAL", "VALOR IPTU ORIGINAL", K::Numero).Formato("#,0.00").Oculta()});
    // The CEP gets a display mask instead of a number format. I_LOGRADOURO_NUMERO is given no
    // numeric kind, unlike LOGRADOURO_ID, so the house number is not declared as a number to the
    // grid.
    banda(
        "ENDEREÇO DO IMÓVEL",
        {ColunaGrade("LOGRADOURO_ID", "CÓD. LOGR.", K::Numero).Longa("CÓDIGO DO LOGRADOURO"),
         ColunaGrade("LOGRADOURO_TIPO", "TIPO").Longa("TIPO DO LOGRADOURO"),
         ColunaGrade("I_ENDERECO", "ENDEREÇO").Longa("ENDEREÇO DO IMÓVEL"),
         ColunaGrade("I_LOGRADOURO_NUMERO", "NÚMERO").Longa("NÚMERO DO IMÓVEL"),
         ColunaGrade("I_CEP", "CEP").Mascara(Platform::Widgets::TGridDisplayMask::CEP).Longa("CEP DO IMÓVEL"),
         ColunaGrade("I_BAIRRO", "BAIRRO").Longa("BAIRRO DO IMÓVEL"),
         ColunaGrade("I_CIDADE", "CIDADE").Longa("CIDADE DO IMÓVEL"),
         ColunaGrade("I_UF", "UF").Longa("UF DO IMÓVEL")});
    // STATUS_DATAHORA has the date and time kind and no format of its own, unlike the plain dates
    // of the batch list, which fix theirs.
    banda("ÚLTIMA ALTERAÇÃO",
          {ColunaGrade("STATUS_DATAHORA", "DATA/HORA", K::DataHora).Longa("DATA/HORA DA ÚLTIMA ALTERAÇÃO"),
           ColunaGrade("STATUS_USUARIO", "USUÁRIO").Longa("USUÁRIO DA ÚLTIMA ALTERAÇÃO"),
           ColunaGrade("STATUS_MOTIVO", "MOTIVO").Longa("MOTIVO DA ÚLTIMA ALTERAÇÃO")});
    return c;
}

// Picks the table by comparing the grid's name exactly, case included. Seven branches serve the
// eight lists, as the two rate tables share one. A new list of the window needs a branch here
// before its grid can be made.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasParametros(const std::string& AGrade) {
    // The values, areas and rates as the band dialogs take them; codes and counts as they are.
    const auto valor = [](const char* ACampo, const char* ATitulo) {
        // Fixes the numeric kind and the two decimals in one place, so that the limits and the
        // value of a rule are shown alike: a limit of 1500 has two decimals just as a rate of 0.5
        // does.
        return ColunaGrade(ACampo, ATitulo, K::Numero).Formato("#,0.00");
    };
    // The row's id, copied to the end of each table that needs it. It is kept out of the chooser,
    // but its field must remain in the table, because the window finds the row to act on by it.
    const auto id = ColunaGrade("ID", "ID", K::Numero).NaoPersonalizavel();
    // This list has no ID column; its rows carry the subtype and the item's code instead. FATOR is
    // only hidden, so the chooser can still show it.
    if (AGrade == "gridSubtipos")
        return {ColunaGrade("SUBTIPO", "SUBTIPO"), ColunaGrade("COD_COMBINACAO", "COD. ITEM", K::Numero),
                ColunaGrade("COMBINACAO", "DESCRIÇÃO"), valor("VALOR", "VALOR"),
                ColunaGrade("FATOR", "FATOR").Oculta()};
    // The code of the location factor is itself a visible column, so the shared id is not added.
    if (AGrade == "gridFatorLocalizacao")
        return {ColunaGrade("ID_FATOR_LOCALIZACAO", "CÓDIGO", K::Numero),
                ColunaGrade("DESCRICAO", "DESCRIÇÃO"), valor("VALOR", "VALOR")};
    // A range of land area and the factor that applies to it; both limits and the factor go
    // through valor and so show two decimals.
    if (AGrade == "gridFatorGleba")
        return {valor("AREA_TERRENO_MINIMO", "ÁREA MÍNIMA TERRENO"),
                valor("AREA_TERRENO_MAXIMO", "ÁREA MÁXIMA TERRENO"), valor("VALOR_FATOR", "VALOR"), id};
    // The field names only number the two limits: VALOR_IPTU1 is the lower and VALOR_IPTU2 the
    // upper.
    if (AGrade == "gridPrevio")
        return {valor("VALOR_IPTU1", "IPTU MÍNIMO"), valor("VALOR_IPTU2", "IPTU MÁXIMO"), id};
    // The number of instalments is a count, so it does not go through valor and shows no decimals
    // of that format.
    if (AGrade == "gridParcelas")
        return {valor("VALOR_IPTU_MINIMO", "IPTU MÍNIMO"), valor("VALOR_IPTU_MAXIMO", "IPTU MÁXIMO"),
                ColunaGrade("QTD_PARCELAS", "QTD. PARCELAS", K::Numero), id};
    // Both rate lists, the one by ranges of VVI and the one by factor, have the same fields, so a
    // change here reaches both grids.
    if (AGrade == "gridAliquotasVVI" || AGrade == "gridAliquotasFator")
        return {valor("VALOR_VENAL_MINIMO", "VVI MÍNIMO"), valor("VALOR_VENAL_MAXIMO", "VVI MÁXIMO"),
                valor("ALIQUOTA", "ALÍQUOTA"), id};
    // The id comes under another field name here, ID_ITEM, so the shared id column cannot serve;
    // it is kept out of the chooser in the same way.
    if (AGrade == "gridItensFator")
        return {ColunaGrade("DESCRICAO", "DESCRIÇÃO"),
                ColunaGrade("ID_ITEM", "ID_ITEM", K::Numero).NaoPersonalizavel()};
    // A misspelt or unknown name stops here with the name in the message, instead of giving a grid
    // without columns.
    throw Platform::Rtl::EArgumentException("Lista sem colunas: " + AGrade);
}

} // namespace Zuv::Ui::Iptu
