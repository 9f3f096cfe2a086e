// The rules of the property search grid.
#include "UFBuscaImovel.Presenter.h"
#include "DataService.Imovel.h"

namespace Zuv::Ui::Iptu {

// Builds the grid's statement around two fragments of TImovelService, the expression of the
// cartographic location and the condition that picks the current version; it ends in that
// condition, so the sort order comes from the form. The joins are inner: a property whose street,
// street type, district or city row is absent does not come back. The document is formatted when
// type and length agree, so 'F' with 12345678901 gives 123.456.789-01, while 'F' with 14 digits
// gives an empty text. A formatted CNPJ takes 14 digits and 4 signs, the 18 of its cast.
std::string TBuscaImovelPresenter::Sql() {
    using Zuv::Iptu::TImovelService;
    // The owner's document is shown formatted from its stored digits: 11 for a natural person, 14 for a
    // company.
    return std::string("SELECT I.ID, CAST(TRIM(CASE WHEN I.COMANDO = 'C' THEN 'CANCELADO' ELSE 'ATIVO' END) "
                       "AS VARCHAR(9)) "
                       "AS STATUS_DESCRICAO, I.CODIGO, I.SEQUENCIAL, CAST(") +
           TImovelService::SqlLocalizacaoImovel +
           " AS VARCHAR(24)) AS LOCALIZACAO_CARTOGRAFICA, I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, "
           "I.INSCRICAO_QUADRA, I.INSCRICAO_LOTE, I.INSCRICAO_UNIDADE, I.COMANDO, I.ID_PROPRIETARIO, "
           "I.PROPRIETARIO_TIPO, CAST(CASE "
           "WHEN TRIM(COALESCE(I.PROPRIETARIO_CPF_CNPJ, '')) = '' THEN '' "
           "WHEN I.PROPRIETARIO_TIPO = 'F' AND CHAR_LENGTH(TRIM(I.PROPRIETARIO_CPF_CNPJ)) = 11 THEN "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 1 FOR 3) || '.' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 4 FOR 3) || '.' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 7 FOR 3) || '-' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 10 FOR 2) "
           "WHEN I.PROPRIETARIO_TIPO = 'J' AND CHAR_LENGTH(TRIM(I.PROPRIETARIO_CPF_CNPJ)) = 14 THEN "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 1 FOR 2) || '.' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 3 FOR 3) || '.' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 6 FOR 3) || '/' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 9 FOR 4) || '-' || "
           "SUBSTRING(TRIM(I.PROPRIETARIO_CPF_CNPJ) FROM 13 FOR 2) "
           "ELSE '' END AS VARCHAR(18)) AS PROPRIETARIO_CPF_CNPJ, "
           "I.PROPRIETARIO_NOME, I.DATA, I.USUARIO, I.ID_ISENCAO, LT.DESCRICAO || ' ' || LG.DESCRICAO AS "
           "LOGRADOURO, "
           "I.LOGRADOURO_NUMERO, B.DESCRICAO AS BAIRRO, C.DESCRICAO AS CIDADE, C.UF "
           "FROM TB_IMOVEL I "
           "JOIN TB_LOGRADOURO LG ON LG.ID_LOGRADOURO = I.LOGRADOURO_ID "
           "JOIN TB_LOGRADOURO_TIPO LT ON LT.ID_TIPO_LOGRADOURO = LG.ID_LOGRADOURO_TIPO "
           "JOIN TB_BAIRRO B ON B.ID_BAIRRO = I.LOGRADOURO_ID_BAIRRO "
           "JOIN TC_CIDADE C ON C.ID_CIDADE = LG.ID_CIDADE "
           "WHERE " +
           TImovelService::SqlVersaoAtual;
}

// Campo must repeat a column name of Sql(), as the form builds its grid columns from these names
// and also derives each column's kind from them. ID and SEQUENCIAL are selected there but have no
// entry here. Renaming a column means changing both places, and COMANDO must stay although hidden,
// because the situation cell is painted from it.
const std::vector<TBuscaImovelPresenter::RColuna>& TBuscaImovelPresenter::Colunas() {
    // The fourth value is left out where Personalizavel keeps its default of false; ID_ISENCAO is
    // the one entry that sets it.
    static const std::vector<RColuna> c{{"STATUS_DESCRICAO", "SITUAÇÃO", false},
                                        {"CODIGO", "INSCRIÇÃO", false},
                                        {"LOCALIZACAO_CARTOGRAFICA", "LOCALIZAÇÃO CARTOGRÁFICA", false},
                                        {"PROPRIETARIO_TIPO", "TIPO", false},
                                        {"PROPRIETARIO_NOME", "NOME DO PROPRIETÁRIO", false},
                                        {"USUARIO", "USUÁRIO", false},
                                        {"DATA", "ÚLTIMA MODIFICAÇÃO", false},
                                        {"LOGRADOURO", "LOGRADOURO", false},
                                        {"LOGRADOURO_NUMERO", "NÚMERO", false},
                                        {"BAIRRO", "BAIRRO", false},
                                        {"CIDADE", "CIDADE", false},
                                        {"UF", "UF", false},
                                        {"INSCRICAO_DISTRITO", "DISTRITO", true},
                                        {"INSCRICAO_SETOR", "SETOR", true},
                                        {"INSCRICAO_QUADRA", "QUADRA", true},
                                        {"INSCRICAO_LOTE", "LOTE", true},
                                        {"INSCRICAO_UNIDADE", "UNIDADE", true},
                                        {"COMANDO", "COMANDO", true},
                                        {"ID_PROPRIETARIO", "ID_PROPRIETARIO", true},
                                        {"PROPRIETARIO_CPF_CNPJ", "CPF/CNPJ", true},
                                        {"ID_ISENCAO", "CÓDIGO ISENÇÃO", true, true}};
    // The vector is static, built on the first call, so the returned reference stays valid after
    // the call.
    return c;
}

// The comparison is exact: "C" gives the cancelled style, while an empty text or any other command
// falls to the issued one. Sql() makes the same split between CANCELADO and ATIVO, so the two must
// change together or the cell's colour would contradict its text.
std::string TBuscaImovelPresenter::EstiloSituacao(const std::string& AComando) {
    return AComando == "C" ? "stDocumentoCancelado" : "stDocumentoEmitido";
}

} // namespace Zuv::Ui::Iptu
