// The column tables of the invoice windows: the invoice list under its bands.
#include "Zuv.Ui.Nfse.Colunas.h"

namespace Zuv::Ui::Nfse {

using Zuv::Ui::ColunaGrade;
using K = Zuv::Ui::TGridFieldKind;
using M = Platform::Widgets::TGridDisplayMask;

// Builds the column list of the invoice grid in a single pass, with no state kept between calls. A
// local helper stamps a band name on a group of columns and appends them to one vector, so the
// order of the calls is the order of the bands and the order inside each group is the order of its
// columns. Four bands are written out by hand; the charge bands come from a loop that derives
// field names and captions from a prefix and a name.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasNotas() {
    std::vector<Zuv::Ui::RGridColumnInfo> c;
    // Takes the group by value, so a caller can pass a braced list or move a vector in. The result
    // vector is captured by reference and grows with each call.
    const auto banda = [&c](const std::string& ABanda, std::vector<Zuv::Ui::RGridColumnInfo> AColunas) {
        for (auto& coluna : AColunas)
            c.push_back(coluna.NaBanda(ABanda));
    };
    // Six columns start visible and the eight after them are hidden. The two cancellation columns
    // set no long caption.
    banda(
        "NOTA FISCAL",
        {ColunaGrade("STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DA NOTA"),
         ColunaGrade("CODIGO_AUTOMATICO", "CÓDIGO", K::Numero).Longa("CÓDIGO DA NOTA"),
         ColunaGrade("NOTA_SERIE", "SÉRIE").Longa("SÉRIE DA NOTA"),
         ColunaGrade("DATA_LANCAMENTO", "LANÇAMENTO", K::Data)
             .Formato("dd/mm/yyyy")
             .Longa("DATA DE LANÇAMENTO"),
         ColunaGrade("DATA_VENCIMENTO", "VENCIMENTO", K::Data)
             .Formato("dd/mm/yyyy")
             .Longa("DATA DE VENCIMENTO"),
         ColunaGrade("VALOR_TOTAL", "VALOR TOTAL", K::Numero).Mascara(M::Moeda).Longa("VALOR TOTAL DA NOTA"),
         ColunaGrade("STATUS", "STATUS").Longa("STATUS DA NOTA").Oculta(),
         ColunaGrade("ID_NOTA_FISCAL", "ID", K::Numero).Longa("ID DA NOTA").Oculta(),
         ColunaGrade("TIPO_RECIBO", "RECIBO").Longa("TIPO DE RECIBO").Oculta(),
         ColunaGrade("QTD_EMITIDA", "EMISSÕES", K::Numero).Longa("QUANTIDADE DE EMISSÕES").Oculta(),
         ColunaGrade("ALIQUOTA_BASE_CALCULO", "ALÍQUOTA BASE", K::Numero)
             .Formato("#,0.00")
             .Longa("ALÍQUOTA DA BASE DE CÁLCULO")
             .Oculta(),
         ColunaGrade("VALOR_BASE_CALCULO", "BASE DE CÁLCULO", K::Numero)
             .Mascara(M::Moeda)
             .Longa("VALOR DA BASE DE CÁLCULO")
             .Oculta(),
         ColunaGrade("CANCELAMENTO_DATA", "DATA CANCELAMENTO", K::Data).Formato("dd/mm/yyyy").Oculta(),
         ColunaGrade("CANCELAMENTO_MOTIVO", "MOTIVO CANCELAMENTO").Oculta()});
    // The short captions "CÓDIGO", "TIPO" and "CPF/CNPJ" come back in the taker's band, so the
    // long ones name the provider to tell them apart outside the bands.
    banda("PRESTADOR DE SERVIÇO",
          {ColunaGrade("ID_PRESTADOR", "CÓDIGO", K::Numero).Longa("CÓDIGO DO PRESTADOR"),
           ColunaGrade("PRESTADOR_TIPO", "TIPO").Longa("TIPO DO PRESTADOR").Centrada(),
           ColunaGrade("PRESTADOR_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO PRESTADOR"),
           ColunaGrade("PRESTADOR_NOME", "NOME DO PRESTADOR")});
    banda("SERVIÇO", {ColunaGrade("ID_SERVICO", "CÓDIGO", K::Numero).Longa("CÓDIGO DA ATIVIDADE"),
                      ColunaGrade("SERVICO", "NOME DA ATIVIDADE")});
    banda("TOMADOR DO SERVIÇO",
          {ColunaGrade("ID_TOMADOR", "CÓDIGO", K::Numero).Longa("CÓDIGO DO TOMADOR"),
           ColunaGrade("TOMADOR_TIPO", "TIPO").Longa("TIPO DO TOMADOR").Centrada(),
           ColunaGrade("TOMADOR_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO TOMADOR"),
           ColunaGrade("TOMADOR_NOME", "NOME DO TOMADOR"),
           ColunaGrade("TOMADOR_ORGAO_PUBLICO", "ÓRGÃO PÚBLICO").Longa("TOMADOR ÓRGÃO PÚBLICO").Centrada()});
    // The four charges, each a band of its own; the long captions name the charge ("ISSQN: VALOR").
    for (const auto& [prefixo, nome] :
         std::vector<std::pair<std::string, std::string>>{{"ISS_", "ISSQN"},
                                                          {"IR_", "IMPOSTO DE RENDA"},
                                                          {"INSS_", "INSS"},
                                                          {"TAXA_", "TAXA DE EXPEDIENTE"}}) {
        const std::string& longa = nome;
        // The prefix carries its own underscore: "ISS_" with "VALOR" gives the field "ISS_VALOR",
        // with the long caption "ISSQN: VALOR". A suffix changed here changes that field for all
        // the charges.
        std::vector<Zuv::Ui::RGridColumnInfo> colunas = {
            ColunaGrade(prefixo + "ID", "CÓDIGO", K::Numero).Longa(longa + ": CÓDIGO").Oculta(),
            ColunaGrade(prefixo + "TIPO_VALOR", "TIPO").Longa(longa + ": TIPO").Centrada(),
            ColunaGrade(prefixo + "BASE_CALCULO", "BASE", K::Numero)
                .Mascara(M::Moeda)
                .Longa(longa + ": BASE"),
            ColunaGrade(prefixo + "REFERENCIA", "REF.", K::Numero)
                .Formato("#,0.00")
                .Longa(longa + ": REFERÊNCIA"),
            ColunaGrade(prefixo + "VALOR", "VALOR", K::Numero).Mascara(M::Moeda).Longa(longa + ": VALOR")};
        // Only INSS has this sixth column. It must be added before the vector is moved into the
        // helper below, and it lands last in its band.
        if (prefixo == "INSS_")
            colunas.push_back(
                ColunaGrade("INSS_COMPLEMENTO", "COMPL.").Longa("INSS: COMPLEMENTO").Centrada());
        banda(nome, std::move(colunas));
    }
    return c;
}

} // namespace Zuv::Ui::Nfse
