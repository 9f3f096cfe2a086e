// The column tables of the slip windows: the IPTU slips, the bank returns and the records of one return.
#include "Zuv.Ui.Dam.Colunas.h"

namespace Zuv::Ui::Dam {

using Zuv::Ui::ColunaGrade;
using K = Zuv::Ui::TGridFieldKind;

// Each entry gives the field name, the short caption and, where it is not the default one, the
// kind; the chained calls then refine that same column. STATUS_DESCRICAO and PARCELA_DESCRICAO are
// centred texts and leave the kind out. VALOR_PAGO has no long caption, because its short one
// already says everything.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasDAMsIPTU() {
    // The dates carry an explicit dd/mm/yyyy and the two money columns "#,0.00", which writes
    // 1234.5 with its thousands grouped and two decimals. A money column added here needs its own
    // format, since nothing after the list supplies one.
    return {
        ColunaGrade("STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO DAM").Centrada(),
        ColunaGrade("ID_DAM", "CÓDIGO", K::Numero).Longa("CÓDIGO DO DAM"),
        ColunaGrade("ID_LOTE", "LOTE", K::Numero).Longa("CÓDIGO DO LOTE"),
        ColunaGrade("ID_LANCAMENTO", "LANÇAMENTO", K::Numero).Longa("CÓDIGO DO LANÇAMENTO"),
        ColunaGrade("PARCELA_DESCRICAO", "PARCELA").Centrada(),
        ColunaGrade("DATA_LANCAMENTO", "EMISSÃO", K::Data).Formato("dd/mm/yyyy").Longa("DATA DE EMISSÃO"),
        ColunaGrade("DATA_VENCIMENTO", "VENCIMENTO", K::Data)
            .Formato("dd/mm/yyyy")
            .Longa("DATA DE VENCIMENTO"),
        ColunaGrade("VALOR_TOTAL", "VALOR", K::Numero).Formato("#,0.00").Longa("VALOR DO DAM"),
        ColunaGrade("DATA_PAGAMENTO", "PAGAMENTO", K::Data).Formato("dd/mm/yyyy").Longa("DATA DE PAGAMENTO"),
        ColunaGrade("VALOR_PAGO", "VALOR PAGO", K::Numero).Formato("#,0.00"),
        ColunaGrade("PROPRIETARIO_NOME", "PROPRIETÁRIO").Longa("NOME DO PROPRIETÁRIO"),
        ColunaGrade("LOCALIZACAO_CARTOGRAFICA", "LOCALIZAÇÃO").Longa("LOCALIZAÇÃO CARTOGRÁFICA")};
}

// The list is held in a local variable rather than returned at once, because all its columns still
// have to receive the same band after they are built.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasRetornos() {
    // The two counts use "#,0", grouped and without decimals. In DATA_HORA the minutes are written
    // nn, as mm in the same format already means the month. CONTEUDO is in the table but hidden,
    // so the text of the file does not fill the list when it opens.
    std::vector<Zuv::Ui::RGridColumnInfo> c = {
        ColunaGrade("STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO RETORNO"),
        ColunaGrade("ID", "CÓDIGO", K::Numero).Longa("CÓDIGO DO RETORNO"),
        ColunaGrade("BANCO", "BANCO"),
        ColunaGrade("NUMERO_CONVENIO", "CONVÊNIO").Longa("NÚMERO DO CONVÊNIO"),
        ColunaGrade("SEQUENCIAL_ARQUIVO", "SEQUENCIAL").Longa("SEQUENCIAL DO ARQUIVO"),
        ColunaGrade("QTD_REGISTROS", "QTD REGISTROS", K::Numero).Formato("#,0"),
        ColunaGrade("QTD_BAIXADOS", "QTD BAIXADOS", K::Numero).Formato("#,0"),
        ColunaGrade("NOME_ARQUIVO", "NOME  DO ARQUIVO").Longa("NOME DO ARQUIVO"),
        ColunaGrade("LEIAUTE_ARQUIVO", "LEIAUTE ARQUIVO"),
        ColunaGrade("USUARIO", "USUÁRIO"),
        ColunaGrade("DATA_HORA", "DATA/HORA", K::DataHora).Formato("dd/mm/yyyy hh:nn"),
        ColunaGrade("CONTEUDO", "CONTEÚDO").Longa("CONTEÚDO DO ARQUIVO").Oculta()};
    // The loop takes the columns by reference: with a copy the band would be set on a temporary
    // and lost. Setting it here also covers a column added to the list later.
    for (auto& coluna : c)
        coluna.Band = "RETORNOS BANCÁRIOS";
    return c;
}

// Two columns start hidden: ID_RETORNO, the code of the return the record belongs to, and
// CONTEUDO, its raw text. STATUS shows just "S" in its header, so the long caption is what
// explains it. DATA_HORA sets no format here, unlike the column of the same name in the list of
// returns.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasRegistrosRetorno() {
    return {ColunaGrade("ID_RETORNO", "RETORNO", K::Numero).Longa("CÓDIGO DO RETORNO").Oculta(),
            ColunaGrade("STATUS", "S").Longa("SITUAÇÃO DO REGISTRO").Centrada(),
            ColunaGrade("TIPO_REGISTRO", "TIPO").Longa("TIPO DO REGISTRO"),
            ColunaGrade("SEQUENCIAL_REGISTRO", "SEQUENCIAL", K::Numero).Longa("SEQUENCIAL DO REGISTRO"),
            ColunaGrade("ID_DAM", "CÓDIGO DAM", K::Numero),
            ColunaGrade("DATA_VENCIMENTO", "DATA VENCIMENTO", K::Data).Formato("dd/mm/yyyy"),
            ColunaGrade("DATA_PAGAMENTO", "DATA PAGAMENTO", K::Data).Formato("dd/mm/yyyy"),
            // Money with its cents, in the cells and in the sums beneath them.
            ColunaGrade("VALOR_DAM", "VALOR DO DAM", K::Numero)
                .Mascara(Platform::Widgets::TGridDisplayMask::Moeda),
            ColunaGrade("VALOR_RECEBIDO", "VALOR RECEBIDO", K::Numero)
                .Mascara(Platform::Widgets::TGridDisplayMask::Moeda),
            ColunaGrade("TIPO_DAM", "TIPO DE DAM"), ColunaGrade("USUARIO", "USUÁRIO"),
            ColunaGrade("DATA_HORA", "DATA / HORA", K::DataHora),
            ColunaGrade("CONTEUDO", "CONTEÚDO").Longa("CONTEÚDO DO REGISTRO").Oculta(),
            ColunaGrade("ERRO", "ERRO")};
}

} // namespace Zuv::Ui::Dam
