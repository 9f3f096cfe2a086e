// The rules of the document and slip lists.
#include "UFListasDocumentos.Presenter.h"
#include <cmath>
#include "DataService.DocumentPrinter.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Documents {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using K = Zuv::Ui::TGridFieldKind;

namespace {

// Looks the service up in the global container at each use, so the presenters keep no service of
// their own. The counters and actions call it when they run, not while the list is being
// described.
template <class I> std::shared_ptr<I> ServicoLista() {
    return Platform::Di::GlobalContainer().Resolve<I>();
}

// LerLinha gets its query from this connection, resolved anew at each read instead of being held
// between actions.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoListaDoc() {
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

// Notices with the information icon go through here. Refusals that need the warning icon, such as
// a rejected due date or a positive certificate, call the dialog directly.
void Informar(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtInformation);
}

// Ties each status letter to its description and its grid style. The same entries build the
// STATUS_DESCRICAO text in the SQL, so the words must match those offered by the "Situação"
// filter. The slips pass "PAGO" and "P" for the first entry, which keeps the style
// stDocumentoEmitido: a paid slip is styled like an issued document.
std::vector<REstiloStatus> EstilosDocumento(const char* AEmitido, const char* ALetraEmitido = "E") {
    return {{ALetraEmitido, AEmitido, "stDocumentoEmitido"},
            {"L", "LANÇADO", "stDocumentoLancado"},
            {"C", "CANCELADO", "stDocumentoCancelado"}};
}

// SqlDescricaoStatus takes a whole list descriptor, so the styles are wrapped in one that is
// otherwise left at its defaults. The full Descritor() can't be used for this, because it calls
// the SQL builders itself and would recurse.
RDescritorLista EstilosDe(std::vector<REstiloStatus> AEstilos) {
    RDescritorLista d;
    d.Estilos = std::move(AEstilos);
    return d;
}

// A row of the table read now, on the shared connection (the action works on what is stored, not on the
// grid).
std::vector<TValue> LerLinha(const std::string& ASql, int AId) {
    // The statement must contain a parameter named ID and filter on a key, since just the first
    // record is returned. Values come back in the order of the select list and callers index them
    // by position, so changing the columns of a query means changing the indexes after it.
    auto query = ConexaoListaDoc()->CreateQuery();
    query->SetSQLText(ASql);
    query->ParamByName("ID").SetValue(TValue(AId));
    query->Open();
    auto linhas = query->TakeRecords();
    // A row that no longer exists gives an empty vector. Callers therefore test the size before
    // they index.
    return linhas.empty() ? std::vector<TValue>() : std::move(linhas.front());
}

// The entity class is chosen by the template argument and the result comes back behind a
// type-neutral reference. A later As<> has to name the same class that was loaded here.
template <class T>
Platform::Orm::TObjectRef CarregarEntidade(const std::shared_ptr<Vantrel::Persistence::IDAO<>>& ADao,
                                           int AId) {
    return ADao->Find(typeid(T), TValue(AId));
}

// Reads the key of the entity that an insertion request carried. AbrirInsercao calls it after the
// form has closed and takes a value above zero to mean that the record was saved. ATipo must be
// the type the entity was created with, since each branch casts to its own class.
int IdDaEntidade(TTipoDocumentoLista ATipo, const Platform::Orm::TObjectRef& AEntidade) {
    switch (ATipo) {
    case TTipoDocumentoLista::Alvara:
        return AEntidade.As<Zuv::Model::TAlvara>()->IdAlvara();
    case TTipoDocumentoLista::Itbi:
        return AEntidade.As<Zuv::Model::TItbi>()->IdItbi();
    case TTipoDocumentoLista::Habite:
        return AEntidade.As<Zuv::Model::THabite>()->IdHabite();
    }
    // A type outside the three gives zero, which the caller treats as not saved.
    return 0;
}

} // namespace

// One constant record per document type, from which the presenter derives captions, SQL, action
// names and permissions. The records are function-local statics, so the returned reference stays
// valid for the whole run. They are initialised by position: a new field has to be given at the
// same place in all three. As an example, the prefix "LAN_ALV" becomes the permission
// "LAN_ALV_EMI" when a document is issued.
const RTipoDocumentoLista& TipoDocumentoLista(TTipoDocumentoLista ATipo) {
    static const RTipoDocumentoLista alvara{TTipoDocumentoLista::Alvara,
                                            "FAlvaras",
                                            "Alvarás",
                                            "Alvará",
                                            "ALVARÁ",
                                            "Alvarás",
                                            "alvaras",
                                            "TB_ALVARA",
                                            "ID_ALVARA",
                                            "DATA_LANCAMENTO",
                                            "LAN_ALV",
                                            "TFCadAlvara",
                                            "id_alvara_para_duplicar",
                                            "ALVARÁS",
                                            "TLL"};
    // The date of this type is DATA_TRANSACAO. It orders the list and is the default filter field,
    // while the column built on it is captioned "EMISSÃO".
    static const RTipoDocumentoLista itbi{TTipoDocumentoLista::Itbi,
                                          "FITBIs",
                                          "ITBIs - Transmissões de Bens Imóveis",
                                          "ITBI",
                                          "ITBI",
                                          "ITBIs",
                                          "itbis",
                                          "TB_ITBI",
                                          "ID_ITBI",
                                          "DATA_TRANSACAO",
                                          "LAN_ITBI",
                                          "TFCadITBI",
                                          "id_itbi_para_duplicar",
                                          "ITBI",
                                          "ITBI"};
    // Singular and plural are the same word here, so the captions built from either of them read
    // alike. The date field is DATA_EMISSAO.
    static const RTipoDocumentoLista habite{TTipoDocumentoLista::Habite,
                                            "FHabites",
                                            "Certidões de Habite-se",
                                            "Habite-se",
                                            "HABITE-SE",
                                            "Habite-se",
                                            "habite",
                                            "TB_HABITE",
                                            "ID_HABITE",
                                            "DATA_EMISSAO",
                                            "LAN_HABITE",
                                            "TFCadHabite",
                                            "id_habite_para_duplicar",
                                            "HABITE",
                                            "Habite-se"};
    // The permit leaves the switch through break and is returned at the end, which also gives a
    // result for a value outside the enumeration.
    switch (ATipo) {
    case TTipoDocumentoLista::Itbi:
        return itbi;
    case TTipoDocumentoLista::Habite:
        return habite;
    case TTipoDocumentoLista::Alvara:
        break;
    }
    return alvara;
}

// Just status "L" opens for editing. Every other value opens read-only, including the empty text
// that Editar passes when the row or its status is missing. With the permit and "C" the title
// becomes "Visualização de Alvará   [ALVARÁ CANCELADO]".
RModoCadastro ModoEdicaoDocumento(const RTipoDocumentoLista& ATipo, const std::string& AStatus) {
    if (AStatus == "L")
        return {"Edição de " + ATipo.Palavra, true};
    if (AStatus == "C")
        return {"Visualização de " + ATipo.Palavra + "   [" + ATipo.Maiuscula + " CANCELADO]", false};
    return {"Visualização de " + ATipo.Palavra + "   [" + ATipo.Maiuscula + " JÁ EMITIDO]", false};
}

// Unlike the documents, a slip's mode also depends on how often it was printed. Status "L" with no
// print opens for editing, whereas "L" with a count of 2 falls through to the last line and is
// shown as already issued. A null count is read as zero.
RModoCadastro ModoEdicaoDam(const std::string& AStatus, const TValue& AQtdImpressao) {
    const int qtd = AQtdImpressao.IsNull() ? 0 : AQtdImpressao.AsInteger();
    // The cancelled status is excluded here, so a cancelled slip that was never printed still
    // opens read-only.
    if (AStatus != "C" && qtd == 0)
        return {"Edição de DAM", true};
    if (AStatus == "C")
        return {"Visualização de DAM   [DAM CANCELADO]", false};
    if (AStatus == "P")
        return {"Visualização de DAM   [DAM JÁ PAGO]", false};
    return {"Visualização de DAM   [DAM JÁ EMITIDO]", false};
}

// Maps the slip's type code to the way it is issued. Code 5 prints the slip itself, and the other
// known codes open the issue dialog of the document the slip belongs to. An unlisted code, or the
// zero that Emitir passes for a null type, gives Nenhuma and nothing is printed.
TEmissaoDam EmissaoPorTipo(int AIdTipoDam) {
    switch (AIdTipoDam) {
    case 1:
        return TEmissaoDam::NotaFiscal;
    case 2:
        return TEmissaoDam::Alvara;
    case 4:
        return TEmissaoDam::Itbi;
    case 5:
        return TEmissaoDam::ImprimirDam;
    case 6:
        return TEmissaoDam::Habite;
    default:
        return TEmissaoDam::Nenhuma;
    }
}

// Returns the text of the first rule the new due date breaks, or nothing when it is accepted. With
// a slip launched on day 10 and due on day 20, a new date on day 20 is refused by the second rule.
// Day 25 passes both, unless today is already day 26.
std::optional<std::string> RecusaVencimento(TDateTime ALancamento, TDateTime AVencimentoAtual,
                                            TDateTime ANovo, TDateTime AHoje) {
    // Compared by the day only.
    const auto DateOf = [](TDateTime AData) { return static_cast<long long>(std::floor(AData.Value())); };
    // Strictly later is required here and in the next test, so the same day is refused even when
    // the new value has a later time.
    if (!(DateOf(ALancamento) < DateOf(ANovo)))
        return "A data de vencimento deve ser maior que a data de lançamento do DAM!";
    if (!(DateOf(AVencimentoAtual) < DateOf(ANovo)))
        return "A data de vencimento deve ser maior que a data de vencimento atual!";
    // Today itself is accepted, unlike the two comparisons above, which refuse equality.
    if (DateOf(ANovo) < DateOf(AHoje))
        return "A data de vencimento deve ser maior ou igual que a data atual!";
    return std::nullopt;
}

// An ITBI can be cancelled while its acquirer still owns the property. The current owner comes
// from the newest property record, joined in SqlListaDocumento, so a later transfer makes the two
// ids differ and blocks the cancellation.
std::optional<std::string> RecusaCancelamentoItbi(const TLinhaLista& ALinha) {
    // Nulls are tested before the numbers are compared, so two missing ids can't pass as the same
    // person.
    if (ALinha.Valor("ID_ADQUIRENTE").IsNull() || ALinha.Valor("ID_PROPRIETARIO_ATUAL").IsNull() ||
        ALinha.Inteiro("ID_ADQUIRENTE") != ALinha.Inteiro("ID_PROPRIETARIO_ATUAL"))
        return "Não é possível cancelar esse ITBI, pois o adquirente é diferente do proprietário atual do "
               "imóvel.";
    // Cancelar hands ID_TRANSMITENTE to the service, so a row without one is stopped before it
    // gets there.
    if (ALinha.Nulo("ID_TRANSMITENTE"))
        return "Não é possível cancelar esse ITBI, pois o mesmo não possui transmitente associado.";
    return std::nullopt;
}

// The minimum is 15 characters, counted after trimming: 14 letters padded with spaces are refused.
// The length is taken in UTF-8 characters, not bytes, so an accented letter counts once and
// doesn't help a short reason to pass.
bool MotivoCancelamentoDamValido(const std::string& AMotivo) {
    return Platform::Rtl::Utf8Length(Platform::Rtl::Trim(AMotivo)) > 14;
}

// Of the launched slips, just type 5 can be cancelled from this list. That is the type
// EmissaoPorTipo prints directly, and a slip that belongs to another document is refused here.
// Existe() comes first in this and the following predicates, so they answer false when there is no
// row.
bool DamPodeCancelar(const TLinhaLista& ALinha) {
    return ALinha.Existe() && ALinha.Texto("STATUS") == "L" && ALinha.Inteiro("ID_TIPO_DAM") == 5;
}

// A launched slip that already has a paid amount keeps its due date, so the status alone isn't
// enough here.
bool DamPodeAlterarVencimento(const TLinhaLista& ALinha) {
    return ALinha.Existe() && ALinha.Texto("STATUS") == "L" && ALinha.Nulo("VALOR_PAGO");
}

bool DamPodeBaixar(const TLinhaLista& ALinha) {
    return ALinha.Existe() && ALinha.Texto("STATUS") == "L";
}

// Paid and launched slips both qualify. The pop-up menu uses the same predicate for its edit
// entry.
bool DamPodeEmitir(const TLinhaLista& ALinha) {
    return ALinha.Existe() && ALinha.Texto("STATUS") != "C";
}

// Enables the print action for negative certificates by looking at the grid row. Reimprimir
// repeats the check on the stored value.
bool CertidaoPodeReimprimir(const TLinhaLista& ALinha) {
    return ALinha.Existe() && ALinha.Texto("RESULTADO") == "N";
}

// Builds the select of one document type. It has no WHERE and no ORDER BY: the sorting is declared
// apart, in the descriptor's Ordem. The names produced here are referred to by the columns, the
// filter items and the row rules, so renaming an alias means changing them as well. SqlReceitas is
// followed directly by another column, so its text has to end with a comma.
std::string SqlListaDocumento(TTipoDocumentoLista ATipo) {
    switch (ATipo) {
    case TTipoDocumentoLista::Alvara:
        // The main CNAE is a left join with PRINCIPAL = 'S' inside the ON clause. In a WHERE
        // clause that test would drop permits that have no main CNAE. A permit with two rows
        // marked 'S' would appear twice in the list. Type and taxpayer are inner joins, so a
        // permit lacking either one isn't listed.
        return "SELECT " + SqlDescricaoStatus(EstilosDe(EstilosDocumento("EMITIDO")), "A.STATUS") +
               " AS STATUS_DESCRICAO, A.ID_ALVARA, A.DATA_LANCAMENTO, A.DATA_VENCIMENTO, A.DATA_INICIO, "
               "A.DATA_FIM, "
               "A.ID_TIPO_ALVARA, A.ID_CONTRIBUINTE, A.BASE_CALCULO, A.QTD_IMPRESSAO, "
               "A.HORARIO_FUNCIONAMENTO_SEM, "
               "A.HORARIO_FUNCIONAMENTO_SAB, A.HORARIO_FUNCIONAMENTO_DOM, A.STATUS, A.CANCELAMENTO_DATA, "
               "A.CANCELAMENTO_MOTIVO, " +
               SqlReceitas("A") + "A.VALOR_TOTAL_RECEITAS, C.TIPO AS CONTRIBUINTE_TIPO, " +
               SqlCpfCnpjFormatado("C.TIPO", "C.CPF_CNPJ") +
               " AS CONTRIBUINTE_CPF_CNPJ, C.NOME AS CONTRIBUINTE_NOME, T.DESCRICAO AS TIPO_ALVARA, "
               "CN.CNAE AS CNAE_PRINCIPAL_CODIGO, CN.DESCRICAO AS CNAE_PRINCIPAL_DESCRICAO "
               "FROM TB_ALVARA A "
               "INNER JOIN TB_ALVARA_TIPO T ON T.ID_TIPO_ALVARA = A.ID_TIPO_ALVARA "
               "LEFT JOIN TB_ALVARA_CNAE CN ON CN.ALVARA_ID = A.ID_ALVARA AND CN.PRINCIPAL = 'S' "
               "INNER JOIN TB_CONTRIBUINTE C ON C.ID_CONTRIBUINTE = A.ID_CONTRIBUINTE";
    case TTipoDocumentoLista::Itbi:
        // IM is the property record the ITBI was made for, while ATUAL is the record with the
        // highest SEQUENCIAL for the same CODIGO. If a property has sequences 1 to 3 and the ITBI
        // points to 2, the list shows 2 but takes ID_PROPRIETARIO_ATUAL from 3. No column displays
        // that id, yet it must stay in the select because RecusaCancelamentoItbi reads it.
        return "SELECT " + SqlDescricaoStatus(EstilosDe(EstilosDocumento("EMITIDO")), "I.STATUS") +
               " AS STATUS_DESCRICAO, I.ID_ITBI, I.DATA_TRANSACAO, I.DATA_VENCIMENTO, I.ID_IMOVEL, "
               "I.ID_ADQUIRENTE, "
               "I.ID_TRANSMITENTE, I.NATUREZA_TRANSACAO, I.FINANCIADO, I.TIPO_FINANCIAMENTO, "
               "I.TIPO_INSTRUMENTO, "
               "I.CARTORIO_NOTAS, I.CARTORIO_NOTAS_UF, I.CARTORIO_NOTAS_MUNICIPIO, I.TRANSMITIDA_TOTALIDADE, "
               "I.PORCAO_TRANSMITIDA, I.HOUVE_CORRETAGEM, I.ID_CARTORIO, I.MATRICULA_CARTORIO, "
               "I.VALOR_TRANSACAO, "
               "I.VALOR_FINANCIADO, I.BASE_CALCULO, " +
               SqlReceitas("I") +
               "I.VALOR_TOTAL_RECEITAS, I.QTD_IMPRESSAO, I.STATUS, I.CANCELAMENTO_DATA, "
               "I.CANCELAMENTO_MOTIVO, "
               "A.TIPO AS A_TIPO, " +
               SqlCpfCnpjFormatado("A.TIPO", "A.CPF_CNPJ") +
               " AS A_CPF_CNPJ, A.NOME AS A_NOME, T.TIPO AS T_TIPO, " +
               SqlCpfCnpjFormatado("T.TIPO", "T.CPF_CNPJ") +
               " AS T_CPF_CNPJ, T.NOME AS T_NOME, N.DESCRICAO AS N_DESCRICAO, IM.CODIGO AS CODIGO_IMOVEL, "
               "IM.SEQUENCIAL, ATUAL.ID_PROPRIETARIO AS ID_PROPRIETARIO_ATUAL, CA.NOME AS CARTORIO "
               "FROM TB_ITBI I "
               "LEFT JOIN TB_CONTRIBUINTE A ON A.ID_CONTRIBUINTE = I.ID_ADQUIRENTE "
               "LEFT JOIN TB_CONTRIBUINTE T ON T.ID_CONTRIBUINTE = I.ID_TRANSMITENTE "
               "LEFT JOIN TB_NATUREZA_ITBI N ON N.CODIGO = I.NATUREZA_TRANSACAO "
               "INNER JOIN TB_IMOVEL IM ON IM.ID = I.ID_IMOVEL "
               "INNER JOIN (SELECT CODIGO, MAX(SEQUENCIAL) AS SEQUENCIAL FROM TB_IMOVEL GROUP BY CODIGO) ULT "
               "ON ULT.CODIGO = IM.CODIGO "
               "INNER JOIN TB_IMOVEL ATUAL ON ATUAL.CODIGO = ULT.CODIGO AND ATUAL.SEQUENCIAL = "
               "ULT.SEQUENCIAL "
               "LEFT JOIN TB_CARTORIO CA ON CA.ID_CARTORIO = I.ID_CARTORIO";
    case TTipoDocumentoLista::Habite:
        break;
    }
    // Reached through break for the occupancy certificate. The taxpayer's type is aliased C_TIPO
    // because the certificate has a TIPO of its own. The street is joined from its type and name
    // with ||, which in SQL gives null if either part is null. The city is reached through the
    // district, so a certificate without a matching district isn't listed.
    return "SELECT " + SqlDescricaoStatus(EstilosDe(EstilosDocumento("EMITIDO")), "H.STATUS") +
           " AS STATUS_DESCRICAO, H.ID_HABITE, H.TIPO, H.DATA_EMISSAO, H.DATA_VENCIMENTO, H.OBRA_NOME, "
           "H.OBRA_ART, "
           "H.OBRA_AREA_TOTAL, H.OBRA_QTD_UNIDADES, H.OBRA_DATA_INICIAL, H.OBRA_DATA_FINAL, H.NUMERO_ALVARA, "
           "H.ID_LOGRADOURO, H.ENDERECO_NUMERO, H.ENDERECO_COMPLEMENTO, H.ID_BAIRRO, H.CEP, "
           "H.ID_CONTRIBUINTE, "
           "H.RESPONSAVEL_TECNICO, H.CREA_NUM, H.CREA_UF, H.BASE_CALCULO, " +
           SqlReceitas("H") +
           "H.VALOR_TOTAL_RECEITAS, H.QTD_IMPRESSAO, H.STATUS, H.CANCELAMENTO_DATA, H.CANCELAMENTO_MOTIVO, "
           "C.TIPO AS C_TIPO, " +
           SqlCpfCnpjFormatado("C.TIPO", "C.CPF_CNPJ") +
           " AS C_CPF_CNPJ, C.NOME AS C_NOME, LT.DESCRICAO || ' ' || L.DESCRICAO AS LOGRADOURO, B.DESCRICAO "
           "AS BAIRRO, "
           "CI.DESCRICAO AS CIDADE, CI.UF "
           "FROM TB_HABITE H "
           "INNER JOIN TB_CONTRIBUINTE C ON C.ID_CONTRIBUINTE = H.ID_CONTRIBUINTE "
           "INNER JOIN TB_LOGRADOURO L ON L.ID_LOGRADOURO = H.ID_LOGRADOURO "
           "INNER JOIN TB_LOGRADOURO_TIPO LT ON LT.ID_TIPO_LOGRADOURO = L.ID_LOGRADOURO_TIPO "
           "INNER JOIN TB_BAIRRO B ON B.ID_BAIRRO = H.ID_BAIRRO "
           "INNER JOIN TC_CIDADE CI ON CI.ID_CIDADE = B.ID_CIDADE";
}

// The slip keeps its five revenue lines as numbered columns in the same row, so the select and the
// joins are generated in two loops. Both run from 1 to 5, as does the loop that creates the grid
// columns in TDAMsPresenter::Descritor; the three have to change together.
std::string SqlListaDams() {
    std::string receitas;
    for (int n = 1; n <= 5; ++n) {
        // For n = 1 this gives "D.REC1_ID, R1.DESCRICAO AS REC1_NOME, D.REC1_TIPO_VALOR,
        // D.REC1_BASE_CALCULO, D.REC1_REFERENCIA, D.REC1_VALOR, ". The trailing comma and space
        // let the lines follow each other and are cut off once at the end.
        const std::string r = "REC" + std::to_string(n) + "_";
        receitas += "D." + r + "ID, R" + std::to_string(n) + ".DESCRICAO AS " + r + "NOME, D." + r +
                    "TIPO_VALOR, D." + r + "BASE_CALCULO, D." + r + "REFERENCIA, D." + r + "VALOR, ";
    }
    std::string juncoes;
    // TB_RECEITA is joined once per line, so each join needs an alias of its own, R1 to R5. They
    // are left joins because a slip needn't fill all five lines.
    for (int n = 1; n <= 5; ++n)
        juncoes += " LEFT JOIN TB_RECEITA R" + std::to_string(n) + " ON R" + std::to_string(n) +
                   ".ID_RECEITA = D.REC" + std::to_string(n) + "_ID";
    // DAM_NUMERO_DOCUMENTO depends on the slip's type: the invoice's CODIGO_AUTOMATICO for type 1,
    // the slip's own id for type 5 and the document's id for the rest. The taxpayer is a left
    // join, so slips without one stay in the list. The substr call drops the last two characters
    // of the revenue columns, since a comma before FROM would be invalid SQL. Type 3 is excluded,
    // so the statement already ends in a WHERE, unlike the document lists.
    return "SELECT " + SqlDescricaoStatus(EstilosDe(EstilosDocumento("PAGO", "P")), "D.STATUS") +
           " AS STATUS_DESCRICAO, TD.DESCRICAO AS DAM_TIPO, CASE D.ID_TIPO_DAM WHEN 1 THEN (SELECT FIRST 1 "
           "NF.CODIGO_AUTOMATICO FROM TB_NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = D.ID_DOCUMENTO) WHEN 5 "
           "THEN "
           "D.ID_DAM ELSE D.ID_DOCUMENTO END AS DAM_NUMERO_DOCUMENTO, D.ID_DAM, D.DATA_LANCAMENTO, "
           "D.DATA_PAGAMENTO, "
           "D.DATA_VENCIMENTO, D.DATA_VENCIMENTO_ORIGINAL, D.ID_TIPO_DAM, D.ID_DOCUMENTO, D.ID_CONTRIBUINTE, "
           "D.CODIGO_IMOVEL, D.PARCELA_NUM, D.PARCELA_QTD, D.BASE_CALCULO_VALOR, D.BASE_CALCULO_ALIQUOTA, "
           "D.VALOR_TOTAL, D.VALOR_PARCELA, D.JUROS, D.MULTA, D.MULTA_APLICADA, D.DESCONTO, D.VALOR_PAGO, "
           "D.CODIGO_BARRAS, D.QTD_IMPRESSAO, D.ID_CONVENIO, D.STATUS, D.CANCELAMENTO_DATA, "
           "D.CANCELAMENTO_MOTIVO, "
           "D.TIPO_BAIXA, D.RETORNO_ID, D.RETORNO_SEQUENCIAL_REGISTRO, D.PIX, D.PIX_REFERENCIA, "
           "D.PIX_QRCODE, "
           "C.TIPO AS CONTRIBUINTE_TIPO, " +
           SqlCpfCnpjFormatado("C.TIPO", "C.CPF_CNPJ") +
           " AS CONTRIBUINTE_CPF_CNPJ, C.NOME AS CONTRIBUINTE_NOME, " +
           receitas.substr(0, receitas.size() - 2) +
           " FROM TB_DAM D INNER JOIN TI_DAM_TIPO TD ON TD.COD_DAM_TIPO = D.ID_TIPO_DAM "
           "LEFT JOIN TB_CONTRIBUINTE C ON C.ID_CONTRIBUINTE = D.ID_CONTRIBUINTE" +
           juncoes + " WHERE D.ID_TIPO_DAM <> 3";
}

// Shows the authenticity code in four groups of four characters, with hyphens between them.
std::string SqlListaCertidoes() {
    const auto grupo = [](int AInicio) {
        return "SUBSTRING(CERT.CODIGO_AUTENTICIDADE FROM " + std::to_string(AInicio) + " FOR 4)";
    };
    // SUBSTRING counts from 1, so the groups start at 1, 5, 9 and 13: "ABCD1234EFGH5678" is
    // displayed as "ABCD-1234-EFGH-5678". CERT.* supplies the remaining certificate columns the
    // grid uses, and RESULTADO stays available as the raw letter beside its description.
    return "SELECT CERT.*, " + grupo(1) + " || '-' || " + grupo(5) + " || '-' || " + grupo(9) +
           " || '-' || " + grupo(13) + " AS CODIGO_AUTENTICIDADE_DESCRICAO, C.TIPO AS CONTRIBUINTE_TIPO, " +
           SqlCpfCnpjFormatado("C.TIPO", "C.CPF_CNPJ") +
           " AS CONTRIBUINTE_CPF_CNPJ, C.NOME AS CONTRIBUINTE_NOME, CASE CERT.RESULTADO WHEN 'N' THEN "
           "'NEGATIVA' "
           "WHEN 'P' THEN 'POSITIVA' END AS RESULTADO_DESCRICAO "
           "FROM TB_CERTIDAO_NEGATIVA CERT "
           "INNER JOIN TB_CONTRIBUINTE C ON C.ID_CONTRIBUINTE = CERT.ID_CONTRIBUINTE";
}

// ---- the three document lists ----

TListaDocumentosPresenter::TListaDocumentosPresenter(TTipoDocumentoLista ATipo, IGridView& AGrid,
                                                     TcxGridManager& AManager)
    : FTipo(TipoDocumentoLista(ATipo)) {
    // FTipo is set in the initialiser list because Descritor() reads it. FLista is still empty
    // while the descriptor is built, so the lambdas inside must not use it before this assignment
    // is done. They capture this, and the presenter therefore has to stay at the same address for
    // as long as the list lives.
    FLista = std::make_unique<TListaBasePresenter>(AGrid, AManager, Descritor());
}

// Turns the constants of the document type into a complete list description: query, styles,
// sorting, counters, actions, menu, columns and filter items. The base presenter runs the list
// from it, and the methods below are reached through the action lambdas.
RDescritorLista TListaDocumentosPresenter::Descritor() {
    const auto& t = FTipo;
    RDescritorLista d;
    d.Nome = t.Nome;
    d.Titulo = t.Titulo;
    d.Sql = SqlListaDocumento(t.Tipo);
    d.Estilos = EstilosDocumento("EMITIDO");
    // The newest date comes first. The id, also descending, gives documents of the same day a
    // fixed order.
    d.Ordem = {{t.CampoData, TOrderDirection::odDescending}, {t.CampoId, TOrderDirection::odDescending}};
    d.CampoFiltroPadrao = t.CampoData;
    d.CampoFoco = t.CampoId;
    d.PalavraExportacao = t.Exportacao;
    // Copied into a local so that the counters can capture the type by value and need no pointer
    // to the presenter.
    const TTipoDocumentoLista tipo = t.Tipo;
    // A function that makes functions: the outer call fixes the status letter, and the inner one
    // receives the SQL later and asks the matching service for the count. contador("L") on the
    // ITBI list ends in getQtdITBIsLancados. Any letter besides "E" and "L" counts the cancelled
    // ones. The return type is deduced, so all nine service counters have to return the same type.
    const auto contador = [tipo](const char* AStatus) {
        // The letter is stored as a std::string inside the lambda, so the counter doesn't depend
        // on the lifetime of the pointer it was made from.
        return [tipo, status = std::string(AStatus)](const std::string& ASql) {
            switch (tipo) {
            case TTipoDocumentoLista::Alvara: {
                auto s = ServicoLista<Zuv::Model::IAlvaraService>();
                return status == "E"   ? s->getQtdAlvarasEmitidos(ASql)
                       : status == "L" ? s->getQtdAlvarasLancados(ASql)
                                       : s->getQtdAlvarasCancelados(ASql);
            }
            case TTipoDocumentoLista::Itbi: {
                auto s = ServicoLista<Zuv::Model::IItbiService>();
                return status == "E"   ? s->getQtdITBIsEmitidos(ASql)
                       : status == "L" ? s->getQtdITBIsLancados(ASql)
                                       : s->getQtdITBIsCancelados(ASql);
            }
            case TTipoDocumentoLista::Habite:
                break;
            }
            auto s = ServicoLista<Zuv::Model::IHabiteService>();
            return status == "E"   ? s->getQtdHabitesEmitidos(ASql)
                   : status == "L" ? s->getQtdHabitesLancados(ASql)
                                   : s->getQtdHabitesCancelados(ASql);
        };
    };
    // The names are built from Rotulo, giving for example "lb_qtd_alvaras_emitidos". Each caption
    // keeps a %s as the place for the number.
    d.Contadores = {{"lb_qtd_" + t.Rotulo + "_emitidos", t.Plural + " Emitidos = %s", "stDocumentoEmitido",
                     contador("E")},
                    {"lb_qtd_" + t.Rotulo + "_lancados", t.Plural + " Lançados = %s", "stDocumentoLancado",
                     contador("L")},
                    {"lb_qtd_" + t.Rotulo + "_cancelados", t.Plural + " Cancelados = %s",
                     "stDocumentoCancelado", contador("C")}};
    // True for rows whose status isn't "C". It keeps cancelled documents away from cancelling and
    // issuing, and the menu also applies it to its edit entry.
    const TPredicadoLinha ativo = StatusNao("C");
    const std::string filtrar =
        tipo == TTipoDocumentoLista::Alvara ? "Filtrar Alvarás" : "&Filtrar " + t.Plural;
    // Actions are found by their first text, which the menu below repeats, so a renamed action has
    // to be renamed there too. The permission is the type's prefix plus a suffix, such as
    // "LAN_ITBI_DUP". The two issue actions leave it empty because Emitir checks the "_EMI"
    // permission itself, which also covers the issue that follows an insertion.
    d.Acoes = {{"Novo", "&Novo " + t.Palavra, t.Prefixo + "_INS", [this] { Novo(); }},
               {"Duplicar", "&Duplicar " + t.Palavra, t.Prefixo + "_DUP", [this] { Duplicar(); }, ComLinha},
               {"Editar", "&Editar " + t.Palavra, t.Prefixo + "_EDI", [this] { Editar(); }, ComLinha},
               {"Cancelar", "&Cancelar " + t.Palavra, t.Prefixo + "_CAN", [this] { Cancelar(); }, ativo},
               {"Emitir", "Em&itir " + t.Palavra, "",
                [this] {
                    // IdExistente gives zero when there is no usable row, and the action then ends
                    // without a message. The reload comes after Emitir returns, so an exception
                    // from it skips the reload.
                    if (const int id = FLista->IdExistente(FTipo.Tabela, FTipo.CampoId)) {
                        Emitir(id);
                        FLista->Recarregar();
                    }
                },
                ativo, true},
               {"EmitirMenu", "", "",
                [this] {
                    // The menu's version of the issue leaves the list as it is afterwards, whereas
                    // the button's version reads it again.
                    if (const int id = FLista->IdExistente(FTipo.Tabela, FTipo.CampoId))
                        Emitir(id);
                },
                ativo},
               {"Filtrar",
                filtrar,
                "",
                [this] {
                    // AbrirFiltro is a callback that may be unset. Calling an empty std::function
                    // would throw, so the action does nothing in that case.
                    if (FLista->AbrirFiltro)
                        FLista->AbrirFiltro();
                },
                {},
                true}};
    const bool alvara = tipo == TTipoDocumentoLista::Alvara;
    // Each entry pairs a caption with the name of an action, and the empty pairs divide the
    // groups. An entry may bring a condition of its own, as the edit entry does.
    d.Menu = {{(alvara ? "Incluir " : "Novo ") + t.Palavra, "Novo"},
              {"Duplicar " + t.Palavra, "Duplicar"},
              {"", ""},
              // The pop-up offers no edit for a cancelled document; the button and the double click view it.
              {"Editar " + t.Palavra, "Editar", ativo},
              {"Cancelar " + t.Palavra, "Cancelar"},
              {"", ""},
              {(alvara ? "Imprimir " : "Emitir ") + t.Palavra, "EmitirMenu"},
              {alvara ? "Filtrar Alvarás" : "Filtrar " + t.Plural, "Filtrar"}};
    // The filter works on STATUS_DESCRICAO, so these words have to equal the descriptions given by
    // EstilosDocumento("EMITIDO").
    const std::vector<std::string> situacoes{"EMITIDO", "LANÇADO", "CANCELADO"};
    // Columns and filter items are the part that differs by type. Every field named here must come
    // out of the same type's select in SqlListaDocumento, under the same alias.
    switch (tipo) {
    case TTipoDocumentoLista::Alvara:
        // Several bands have a column captioned just "CÓDIGO" or "TIPO", which is clear under its
        // band. Longa gives the caption that still identifies the column when the band isn't there
        // to help, such as "CÓDIGO DO CONTRIBUINTE".
        d.Colunas = {
            ColunaLista("ALVARÁ", "STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO ALVARÁ"),
            ColunaLista("ALVARÁ", "ID_ALVARA", "CÓDIGO", K::Numero, false, "stTextColorRed")
                .Longa("CÓDIGO DO ALVARÁ"),
            ColunaLista("ALVARÁ", "DATA_LANCAMENTO", "LANÇAMENTO", K::Data, false, {}, "dd/mm/yyyy")
                .Longa("DATA LANÇAMENTO"),
            ColunaLista("ALVARÁ", "DATA_VENCIMENTO", "VENCIMENTO", K::Data, false, {}, "dd/mm/yyyy")
                .Longa("DATA VENCIMENTO"),
            ColunaLista("ALVARÁ", "DATA_INICIO", "DATA INÍCIO", K::Data, true, {}, "dd/mm/yyyy"),
            ColunaLista("ALVARÁ", "DATA_FIM", "DATA FIM", K::Data, true, {}, "dd/mm/yyyy"),
            ColunaLista("ALVARÁ", "BASE_CALCULO", "BASE DE CÁLCULO", K::Numero, true, {}, "#,0.00"),
            ColunaLista("ALVARÁ", "STATUS", "STATUS").NaoPersonalizavel(),
            ColunaLista("ALVARÁ", "CANCELAMENTO_DATA", "DATA DE CANCELAMENTO", K::Data, true, {},
                        "dd/mm/yyyy"),
            ColunaLista("ALVARÁ", "CANCELAMENTO_MOTIVO", "MOTIVO DO CANCELAMENTO", K::Texto, true),
            ColunaLista("ALVARÁ", "VALOR_TOTAL_RECEITAS", "TOTAL RECEITAS", K::Numero, false, {}, "#,0.00"),
            ColunaLista("CONTRIBUINTE", "ID_CONTRIBUINTE", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
                .Longa("CÓDIGO DO CONTRIBUINTE"),
            ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_TIPO", "TIPO", K::Texto, false, "stTextColorPurple")
                .Longa("TIPO DO CONTRIBUINTE")
                .Centrada(),
            ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_CPF_CNPJ", "CPF/CNPJ")
                .Longa("CPF/CNPJ DO CONTRIBUINTE"),
            ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_NOME", "NOME DO CONTRIBUINTE", K::Texto, false,
                        "stTextColorBlue"),
            ColunaLista("TIPO DE ALVARÁ", "ID_TIPO_ALVARA", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
                .Longa("CÓDIGO TIPO DE ALVARÁ"),
            ColunaLista("TIPO DE ALVARÁ", "TIPO_ALVARA", "TIPO DE ALVARÁ", K::Texto, false,
                        "stTextColorTeal"),
            ColunaLista("CNAE PRINCIPAL", "CNAE_PRINCIPAL_CODIGO", "CÓDIGO", K::Texto, false,
                        "stTextColorMaroon")
                .Longa("CÓDIGO DO CNAE"),
            ColunaLista("CNAE PRINCIPAL", "CNAE_PRINCIPAL_DESCRICAO", "DESCRIÇÃO", K::Texto, false,
                        "stTextColorBlue")
                .Longa("DESCRIÇÃO DO CNAE")};
        // The issue date offered to the clerk is DATA_LANCAMENTO, the same field that orders this
        // list.
        d.ItensFiltro = {{"Situação", "STATUS_DESCRICAO", "lista", situacoes},
                         {"Código", "ID_ALVARA", "inteiro"},
                         {"Data de Emissão", "DATA_LANCAMENTO", "data"},
                         {"Data de Vencimento", "DATA_VENCIMENTO", "data"},
                         {"Nome do Contribuinte", "CONTRIBUINTE_NOME", "contem"}};
        break;
    case TTipoDocumentoLista::Itbi:
        // The property's SEQUENCIAL is the one the ITBI was made for, not the newest one. The
        // acquirer and the transmitter come from the same table, so their fields are told apart by
        // the prefixes A_ and T_.
        d.Colunas = {
            ColunaLista("ITBI", "STATUS", "STATUS").NaoPersonalizavel(),
            ColunaLista("ITBI", "STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO ITBI"),
            ColunaLista("ITBI", "ID_ITBI", "CÓDIGO", K::Numero, false, "stTextColorRed")
                .Longa("CÓDIGO DO ITBI"),
            ColunaLista("ITBI", "DATA_TRANSACAO", "EMISSÃO", K::Data, false, {}, "dd/mm/yyyy")
                .Longa("DATA DE EMISSÃO"),
            ColunaLista("ITBI", "DATA_VENCIMENTO", "VENCIMENTO", K::Data, false, {}, "dd/mm/yyyy")
                .Longa("DATA DE VENCIMENTO"),
            ColunaLista("ITBI", "FINANCIADO", "FINANCIADO", K::Texto, true),
            ColunaLista("ITBI", "TIPO_FINANCIAMENTO", "TIPO FINANCIAMENTO", K::Texto, true),
            ColunaLista("ITBI", "TIPO_INSTRUMENTO", "TIPO INSTRUMENTO", K::Texto, true),
            ColunaLista("ITBI", "TRANSMITIDA_TOTALIDADE", "TRANSMITIDA TOTALIDADE", K::Texto, true),
            ColunaLista("ITBI", "PORCAO_TRANSMITIDA", "PORÇÃO TRANSMITIDA", K::Numero, true),
            ColunaLista("ITBI", "HOUVE_CORRETAGEM", "HOUVE CORRETAGEM", K::Texto, true),
            ColunaLista("ITBI", "VALOR_TRANSACAO", "VALOR TRANSAÇÃO", K::Numero, true, {}, "#,0.00"),
            ColunaLista("ITBI", "VALOR_FINANCIADO", "VALOR FINANCIADO", K::Numero, true, {}, "#,0.00"),
            ColunaLista("ITBI", "BASE_CALCULO", "BASE DE CÁLCULO", K::Numero, true, {}, "#,0.00"),
            ColunaLista("ITBI", "VALOR_TOTAL_RECEITAS", "VALOR TOTAL RECEITAS", K::Numero, false, {},
                        "#,0.00"),
            ColunaLista("ITBI", "CANCELAMENTO_DATA", "DATA CANCELAMENTO", K::Data, true),
            ColunaLista("ITBI", "CANCELAMENTO_MOTIVO", "MOTIVO CANCELAMENTO", K::Texto, true),
            ColunaLista("ADQUIRENTE", "ID_ADQUIRENTE", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
                .Longa("CÓDIGO DO ADQUIRENTE"),
            ColunaLista("ADQUIRENTE", "A_TIPO", "TIPO", K::Texto, false, "stTextColorPurple")
                .Longa("TIPO DO ADQUIRENTE"),
            ColunaLista("ADQUIRENTE", "A_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO ADQUIRENTE"),
            ColunaLista("ADQUIRENTE", "A_NOME", "NOME", K::Texto, false, "stTextColorBlue")
                .Longa("NOME DO ADQUIRENTE"),
            ColunaLista("NATUREZA DA TRANSAÇÃO", "NATUREZA_TRANSACAO", "CÓDIGO", K::Texto, false,
                        "stTextColorMaroon")
                .Longa("CÓDIGO DA NATUREZA DA TRANSAÇÃO"),
            ColunaLista("NATUREZA DA TRANSAÇÃO", "N_DESCRICAO", "DESCRIÇÃO", K::Texto, false,
                        "stTextColorTeal")
                .Longa("DESCRIÇÃO DA NATUREZA DA TRANSAÇÃO"),
            ColunaLista("IMÓVEL", "CODIGO_IMOVEL", "CÓDIGO", K::Numero).Longa("CÓDIGO DO IMÓVEL"),
            ColunaLista("IMÓVEL", "SEQUENCIAL", "SEQUÊNCIAL", K::Numero).Longa("SEQUÊNCIAL DO IMÓVEL"),
            ColunaLista("TRANSMITENTE", "ID_TRANSMITENTE", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
                .Longa("CÓDIGO DO TRANSMITENTE"),
            ColunaLista("TRANSMITENTE", "T_TIPO", "TIPO", K::Texto, false, "stTextColorPurple")
                .Longa("TIPO DO TRANSMITENTE"),
            ColunaLista("TRANSMITENTE", "T_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO TRANSMITENTE"),
            ColunaLista("TRANSMITENTE", "T_NOME", "NOME", K::Texto, false, "stTextColorBlue")
                .Longa("NOME DO TRANSMITENTE"),
            ColunaLista("CARTÓRIO", "ID_CARTORIO", "CÓDIGO", K::Numero).Longa("CÓDIGO DO CARTÓRIO"),
            ColunaLista("CARTÓRIO", "CARTORIO", "NOME").Longa("NOME DO CARTÓRIO"),
            ColunaLista("CARTÓRIO", "MATRICULA_CARTORIO", "MATRÍCULA").Longa("MATRÍCULA DO CARTÓRIO"),
            ColunaLista("CARTÓRIO DE NOTAS", "CARTORIO_NOTAS", "NOME").Longa("NOME CARTÓRIO DE NOTAS"),
            ColunaLista("CARTÓRIO DE NOTAS", "CARTORIO_NOTAS_UF", "UF").Longa("UF CARTÓRIO DE NOTAS"),
            ColunaLista("CARTÓRIO DE NOTAS", "CARTORIO_NOTAS_MUNICIPIO", "MUNICÍPIO")
                .Longa("MUNICÍPIO CARTÓRIO DE NOTAS")};
        // The property is searched by CODIGO_IMOVEL, which all records of one property share, so
        // one code finds the ITBIs made for any of its sequences.
        d.ItensFiltro = {{"Situação", "STATUS_DESCRICAO", "lista", situacoes},
                         {"Código", "ID_ITBI", "inteiro"},
                         {"Inscrição do Imóvel", "CODIGO_IMOVEL", "inteiro"},
                         {"Data de Emissão", "DATA_TRANSACAO", "data"},
                         {"Data de Vencimento", "DATA_VENCIMENTO", "data"},
                         {"Nome do Adquirente", "A_NOME", "contem"},
                         {"Nome do Transmitente", "T_NOME", "contem"}};
        break;
    case TTipoDocumentoLista::Habite:
        // The fields of the building work and its address belong to the certificate, while street,
        // district and city names come from joins. TIPO is the certificate's own type and C_TIPO
        // the taxpayer's.
        d.Colunas = {
            ColunaLista("HABITE-SE", "STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO HABITE-SE"),
            ColunaLista("HABITE-SE", "ID_HABITE", "CÓDIGO", K::Numero, false, "stTextColorRed")
                .Longa("CÓDIGO DO HABITE-SE"),
            ColunaLista("HABITE-SE", "TIPO", "TIPO", K::Texto, false, "stTextColorFuchsia")
                .Longa("TIPO DO HABITE-SE")
                .Centrada(),
            ColunaLista("HABITE-SE", "DATA_EMISSAO", "EMISSÃO", K::Data, false, {}, "dd/mm/yyyy")
                .Longa("DATA DE EMISSÃO"),
            ColunaLista("HABITE-SE", "DATA_VENCIMENTO", "VENCIMENTO", K::Data, false, {}, "dd/mm/yyyy")
                .Longa("DATA DE VENCIMENTO"),
            ColunaLista("HABITE-SE", "NUMERO_ALVARA", "ALVARÁ").Longa("NÚMERO DO ALVARÁ"),
            ColunaLista("HABITE-SE", "BASE_CALCULO", "BASE DE CÁLCULO", K::Numero, true, {}, "#,0.00"),
            ColunaLista("HABITE-SE", "VALOR_TOTAL_RECEITAS", "TOTAL RECEITAS", K::Numero, false, {},
                        "#,0.00"),
            ColunaLista("HABITE-SE", "STATUS", "STATUS").NaoPersonalizavel(),
            ColunaLista("HABITE-SE", "CANCELAMENTO_DATA", "DATA CANCELAMENTO", K::Data, true, {},
                        "dd/mm/yyyy"),
            ColunaLista("HABITE-SE", "CANCELAMENTO_MOTIVO", "MOTIVO CANCELAMENTO", K::Texto, true),
            ColunaLista("CONTRIBUINTE", "ID_CONTRIBUINTE", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
                .Longa("CÓDIGO DO CONTRIBUINTE"),
            ColunaLista("CONTRIBUINTE", "C_TIPO", "TIPO", K::Texto, false, "stTextColorPurple")
                .Longa("TIPO DO CONTRIBUINTE"),
            ColunaLista("CONTRIBUINTE", "C_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO CONTRIBUINTE"),
            ColunaLista("CONTRIBUINTE", "C_NOME", "NOME", K::Texto, false, "stTextColorBlue")
                .Longa("NOME DO CONTRIBUINTE"),
            ColunaLista("OBRA", "OBRA_NOME", "NOME DA OBRA"),
            ColunaLista("OBRA", "OBRA_ART", "ART", K::Texto, true).Longa("ART DA OBRA"),
            ColunaLista("OBRA", "OBRA_AREA_TOTAL", "ÁREA TOTAL", K::Numero, true, {}, "#,0.00")
                .Longa("ÁREA TOTAL DA OBRA"),
            ColunaLista("OBRA", "OBRA_QTD_UNIDADES", "QTD UNIDADES", K::Numero, true, {}, "#,0")
                .Longa("QTD UNIDADES DA OBRA"),
            ColunaLista("OBRA", "OBRA_DATA_INICIAL", "DATA INICIAL", K::Data, true, {}, "dd/mm/yyyy")
                .Longa("DATA INICIAL DA OBRA"),
            ColunaLista("OBRA", "OBRA_DATA_FINAL", "DATA FINAL", K::Data, true, {}, "dd/mm/yyyy")
                .Longa("DATA FINAL DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "ID_LOGRADOURO", "CÓDIGO LOGRADOURO", K::Numero, true)
                .Longa("CÓDIGO DO LOGRADOURO DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "LOGRADOURO", "LOGRADOURO").Longa("LOGRADOURO DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "ENDERECO_NUMERO", "NÚMERO").Longa("NÚMERO DO ENDEREÇO DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "ENDERECO_COMPLEMENTO", "COMPLEMENTO", K::Texto, true)
                .Longa("COMPLEMENTO DO ENDEREÇO DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "ID_BAIRRO", "CÓDIGO BAIRRO", K::Numero, true)
                .Longa("CÓDIGO DO BAIRRO DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "CEP", "CEP", K::Texto, true).Longa("CEP DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "BAIRRO", "BAIRRO").Longa("BAIRRO DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "CIDADE", "CIDADE", K::Texto, true).Longa("CIDADE DA OBRA"),
            ColunaLista("ENDEREÇO DA OBRA", "UF", "UF", K::Texto, true).Longa("UF DA OBRA"),
            ColunaLista("RESPONSÁVEL TÉCNICO", "RESPONSAVEL_TECNICO", "RESPONSÁVEL TÉCNICO"),
            ColunaLista("RESPONSÁVEL TÉCNICO", "CREA_NUM", "NÚMERO CREA"),
            ColunaLista("RESPONSÁVEL TÉCNICO", "CREA_UF", "UF CREA")};
        // The type filter has two parallel lists: the values compared with the stored letter and
        // the texts shown for them. They match by position, so "P" must stay beside "P - Parcial".
        d.ItensFiltro = {{"Situação", "STATUS_DESCRICAO", "lista", situacoes},
                         {"Tipo", "TIPO", "lista", {"P", "T"}, {"P - Parcial", "T - Total"}},
                         {"Número do Habite-se", "ID_HABITE", "inteiro"},
                         {"Data de Emissão", "DATA_EMISSAO", "data"},
                         {"Data de Vencimento", "DATA_VENCIMENTO", "data"},
                         {"Nome do Contribuinte", "C_NOME", "contem"}};
        break;
    }
    return d;
}

// A document can't be created unless the revenue configured for its type exists. The id comes from
// the municipality's parameters and is looked up by the revenue service, which also receives the
// name for its message, for example "TLL" for the permit.
bool TListaDocumentosPresenter::ReceitaExiste() {
    const auto parametro = ServicoLista<Zuv::Model::IParametroService>()->getParametroFromDB();
    std::optional<int> receita;
    // Stays empty when there are no parameters or when the type's revenue isn't set. The empty
    // value is still passed on, so that the service gives the refusal and its warning.
    if (parametro) {
        const auto valor = FTipo.Tipo == TTipoDocumentoLista::Alvara ? parametro->IdReceitaTll()
                           : FTipo.Tipo == TTipoDocumentoLista::Itbi ? parametro->IdReceitaItbi()
                                                                     : parametro->IdReceitaHabite();
        if (valor.HasValue())
            receita = valor.Value();
    }
    // The revenue service shows its own warning when the revenue is missing.
    return ServicoLista<Zuv::Model::IReceitaService>()->ExisteReceita(receita, FTipo.ReceitaNome);
}

// Opens the registration form on a new entity, either blank (zero) or as a copy of the given
// document (its id). The form and the closing callback refer to the same entity, and that is how
// the callback learns whether something was saved.
void TListaDocumentosPresenter::AbrirInsercao(int AIdParaDuplicar) {
    RPedidoTela pedido;
    pedido.Classe = FTipo.Tela;
    switch (FTipo.Tipo) {
    case TTipoDocumentoLista::Alvara:
        pedido.Entidade = Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TAlvara>());
        break;
    case TTipoDocumentoLista::Itbi:
        pedido.Entidade = Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TItbi>());
        break;
    case TTipoDocumentoLista::Habite:
        pedido.Entidade = Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::THabite>());
        break;
    }
    pedido.Modo = ModoInsercaoLista();
    // The form receives the source id through a property whose name depends on the type, such as
    // "id_itbi_para_duplicar". The entity itself stays blank: nothing is copied here.
    if (AIdParaDuplicar > 0)
        pedido.Propriedades.emplace_back(FTipo.CampoDuplicar, TValue(AIdParaDuplicar));
    // The callback needs its own reference, because pedido is a local of this method and the
    // callback is run when the form closes.
    const auto entidade = pedido.Entidade;
    // If document 40 is duplicated and saved as 41, the list focuses 41, issues it and reloads. If
    // the form closes unsaved, the id is still zero, so the focus goes back to 40 before the
    // reload. An abandoned blank insertion just reloads.
    pedido.AoFechar = [this, entidade, AIdParaDuplicar] {
        const int salvo = IdDaEntidade(FTipo.Tipo, entidade);
        if (salvo > 0) {
            FLista->Focar(salvo);
            // The list is read again even when the issue fails.
            try {
                Emitir(salvo);
            } catch (...) {
                // The document is already stored at this point, so it has to show in the list even
                // if its issue was refused or failed. The exception is then passed on for the
                // caller to report.
                FLista->Recarregar();
                throw;
            }
        } else if (AIdParaDuplicar > 0) {
            FLista->Focar(AIdParaDuplicar);
        }
        FLista->Recarregar();
    };
    FLista->Abrir(pedido);
}

void TListaDocumentosPresenter::Novo() {
    if (ReceitaExiste())
        AbrirInsercao(0);
}

// The revenue is checked before the row, so a missing configuration is reported even when no row
// is selected. The id is then confirmed in the table, because the grid may still show a document
// that is gone.
void TListaDocumentosPresenter::Duplicar() {
    if (!ReceitaExiste())
        return;
    if (const int id = FLista->IdExistente(FTipo.Tabela, FTipo.CampoId))
        AbrirInsercao(id);
}

// Opens the stored document in the form, for editing or just for viewing according to its status.
// The action is offered for cancelled and issued rows too, since this method decides on the mode.
void TListaDocumentosPresenter::Editar() {
    const int id = FLista->IdExistente(FTipo.Tabela, FTipo.CampoId);
    if (!id)
        return;
    // The status is read again from the table, because the grid may be older than a change made
    // elsewhere. Table and column names come from the type's constants and the id is bound as a
    // parameter.
    const auto status =
        LerLinha("SELECT STATUS FROM " + FTipo.Tabela + " WHERE " + FTipo.CampoId + " = :ID", id);
    RPedidoTela pedido;
    pedido.Classe = FTipo.Tela;
    // The entity is loaded through the same DAO that goes to the form with the request, so loading
    // and any later saving share one object.
    pedido.DAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>();
    switch (FTipo.Tipo) {
    case TTipoDocumentoLista::Alvara:
        pedido.Entidade = CarregarEntidade<Zuv::Model::TAlvara>(pedido.DAO, id);
        break;
    case TTipoDocumentoLista::Itbi:
        pedido.Entidade = CarregarEntidade<Zuv::Model::TItbi>(pedido.DAO, id);
        break;
    case TTipoDocumentoLista::Habite:
        pedido.Entidade = CarregarEntidade<Zuv::Model::THabite>(pedido.DAO, id);
        break;
    }
    // A missing row or a null status becomes the empty text, which ModoEdicaoDocumento answers
    // with the read-only mode.
    const auto modo =
        ModoEdicaoDocumento(FTipo, status.empty() || status[0].IsNull() ? "" : status[0].AsString());
    pedido.Titulo = modo.Titulo;
    // The title and the mode come from the same result, so the caption can't announce an edit
    // while the form is read-only.
    pedido.Modo = modo.Edicao ? ModoEdicaoLista() : ModoVisualizacaoLista();
    pedido.AoFechar = [this] { FLista->Recarregar(); };
    FLista->Focar(id);
    FLista->Abrir(pedido);
}

// Cancels the selected document through its service. For the ITBI, the refusal rules run first, on
// the values of the grid row.
void TListaDocumentosPresenter::Cancelar() {
    // The row is taken once at the start. The rules and the later service call then work on the
    // same values, whatever happens to the grid in between.
    const TLinhaLista linha = FLista->Linha();
    if (FTipo.Tipo == TTipoDocumentoLista::Itbi) {
        if (const auto recusa = RecusaCancelamentoItbi(linha)) {
            Informar(*recusa);
            return;
        }
    }
    const int id = FLista->IdExistente(FTipo.Tabela, FTipo.CampoId);
    if (!id)
        return;
    bool cancelado = false;
    switch (FTipo.Tipo) {
    case TTipoDocumentoLista::Alvara:
        cancelado = ServicoLista<Zuv::Model::IAlvaraService>()->CancelarAlvara(id);
        break;
    case TTipoDocumentoLista::Itbi:
        // Property and transmitter are passed from the grid row. RecusaCancelamentoItbi has
        // already made sure that the transmitter isn't null.
        cancelado = ServicoLista<Zuv::Model::IItbiService>()->CancelarITBI(id, linha.Inteiro("ID_IMOVEL"),
                                                                           linha.Inteiro("ID_TRANSMITENTE"));
        break;
    case TTipoDocumentoLista::Habite:
        cancelado = ServicoLista<Zuv::Model::IHabiteService>()->CancelarHabite(id);
        break;
    }
    // The services answer false when nothing was cancelled. The list is then left as it is and no
    // success message appears.
    if (!cancelado)
        return;
    // The list is refreshed before the message, so the clerk sees the new status behind it.
    FLista->Focar(id);
    FLista->Recarregar();
    Informar(FTipo.Palavra + " Cancelado!");
}

// Issues one document through its service's dialog. It doesn't reload the list: the button's
// action and the callback after an insertion do that themselves.
void TListaDocumentosPresenter::Emitir(int AId) {
    // The permission is checked here and not at the action, since an insertion also leads here
    // without passing through an issue action. Nothing tests a result, so a refusal stops the
    // issue by throwing, before the focus or a dialog.
    Zuv::Dam::VerificarPermissao(FTipo.Prefixo + "_EMI");
    FLista->Focar(AId);
    switch (FTipo.Tipo) {
    case TTipoDocumentoLista::Alvara:
        // The second argument is true in this list and false when TDAMsPresenter::Emitir opens the
        // same dialogs for a slip.
        ServicoLista<Zuv::Model::IAlvaraService>()->DialogoEmissao(AId, true);
        break;
    case TTipoDocumentoLista::Itbi:
        ServicoLista<Zuv::Model::IItbiService>()->DialogoEmissao(AId, true);
        break;
    case TTipoDocumentoLista::Habite:
        ServicoLista<Zuv::Model::IHabiteService>()->DialogoEmissao(AId, true);
        break;
    }
}

// ---- the payment slips ----

TDAMsPresenter::TDAMsPresenter(IGridView& AGrid, TcxGridManager& AManager) {
    // As in the document list, the descriptor is built while FLista is still empty. The lambdas in
    // it reach the list through this and may run just after this assignment.
    FLista = std::make_unique<TListaBasePresenter>(AGrid, AManager, Descritor());
}

// Describes the slip list in the same form as the documents, with three additions: the debt mode's
// opening filter, actions for payment and due date, and generated columns for the revenue lines.
RDescritorLista TDAMsPresenter::Descritor() {
    RDescritorLista d;
    d.Nome = "FDAMs";
    d.Titulo = "DAMs - Documentos de Arrecadação Municipal";
    d.Sql = SqlListaDams();
    d.Estilos = EstilosDocumento("PAGO", "P");
    d.Ordem = {{"DATA_LANCAMENTO", TOrderDirection::odDescending}, {"ID_DAM", TOrderDirection::odDescending}};
    d.CampoFiltroPadrao = "DATA_LANCAMENTO";
    // Debt mode opens on the taxpayer's open slips already past due instead of the month; as any filter the
    // list opens on, the clerk may widen it afterwards.
    d.FiltroPadrao = [this]() -> std::vector<RFiltroInfo> {
        // The flag, the taxpayer and the date are read when the filter is asked for, not when the
        // presenter is built. The opener can therefore set them after construction, but before the
        // list first loads. The date comparison is strict, so a slip due on the given day itself
        // isn't included.
        if (consulta_debito)
            return {RFiltroInfo("ID_CONTRIBUINTE", TValue(id_contribuinte), TOperadorCondicional::toIgual),
                    RFiltroInfo("STATUS", TValue(std::string("L")), TOperadorCondicional::toIgual),
                    // The opener hands the date as short date text; it is read as a date here, not passed on
                    // as text.
                    RFiltroInfo("DATA_VENCIMENTO", TValue(Platform::Rtl::StrToDate(data_vencimento)),
                                TOperadorCondicional::toMenor)};
        // The month is that of the server's date, so a wrong clock on the workstation doesn't
        // change what the list opens on. Both ends go into a single "between" condition.
        const auto [inicio, fim] = MesDaData(TListaBasePresenter::DataServidor());
        return {RFiltroInfo("DATA_LANCAMENTO", std::vector<TValue>{TValue(inicio), TValue(fim)},
                            TOperadorCondicional::toEntre)};
    };
    d.CampoFoco = "ID_DAM";
    d.PalavraExportacao = "DAMS";
    // Works like the documents' counter maker, but with one service, so no type has to be
    // captured. A letter other than "P" and "L" counts the cancelled slips.
    const auto contador = [](const char* AStatus) {
        return [status = std::string(AStatus)](const std::string& ASql) {
            auto s = ServicoLista<Zuv::Model::IDamService>();
            return status == "P"   ? s->getQtdDAMsPagos(ASql)
                   : status == "L" ? s->getQtdDAMsLancados(ASql)
                                   : s->getQtdDAMsCancelados(ASql);
        };
    };
    d.Contadores = {
        {"lb_qtd_dams_pagos", "DAMs Pagos = %s", "stDocumentoEmitido", contador("P")},
        {"lb_qtd_dams_lancados", "DAMs Lançados = %s", "stDocumentoLancado", contador("L")},
        {"lb_qtd_dams_cancelados", "DAMs Cancelados = %s", "stDocumentoCancelado", contador("C")}};
    const auto filtrar = [this] {
        if (FLista->AbrirFiltro)
            FLista->AbrirFiltro();
    };
    // The row conditions differ by action: cancelling needs a launched slip of type 5, settling
    // any launched one, printing any that isn't cancelled. Changing the due date leaves its
    // permission empty because AlterarVencimento checks "LAN_DAM_VENC" itself, once for every
    // attempt.
    d.Acoes = {
        {"Novo", "&Novo DAM", "LAN_DAM_INS", [this] { Novo(); }},
        {"Duplicar", "&Duplicar DAM", "LAN_DAM_DUP", [this] { Duplicar(); }, ComLinha},
        {"Editar", "&Editar DAM", "LAN_DAM_EDI", [this] { Editar(); }, ComLinha},
        {"Cancelar", "&Cancelar DAM", "LAN_DAM_CAN", [this] { Cancelar(); }, DamPodeCancelar},
        {"Vencimento", "Alterar &Vencimento", "", [this] { AlterarVencimento(); }, DamPodeAlterarVencimento},
        {"Baixar", "&Baixar DAM", "LAN_DAM_BAI", [this] { Baixar(); }, DamPodeBaixar, false, true},
        {"Retorno", "&Arquivo Retorno", "LAN_DAM_RET", [this] { ArquivoRetorno(); }},
        {"DamsIptu", "DAMs de IPTU", "", [this] { DamsIptu(); }},
        {"Emitir", "Em&itir DAM", "",
         [this] {
             // No reload is needed here, as Emitir ends with one of its own.
             if (const int id = FLista->IdExistente("TB_DAM", "ID_DAM"))
                 Emitir(id);
         },
         DamPodeEmitir, true},
        {"Filtrar", "Filtrar DAMs", "", filtrar, {}, true}};
    // The edit entry uses DamPodeEmitir, so the menu offers no edit for a cancelled slip, while
    // the action by itself accepts any row. "Imprimir DAM" leads to the same action as the issue
    // button.
    d.Menu = {{"Incluir DAM", "Novo"},
              {"Duplicar DAM", "Duplicar"},
              {"", ""},
              {"Alterar Vencimento do DAM", "Vencimento"},
              {"", ""},
              {"Editar DAM", "Editar", DamPodeEmitir},
              {"Cancelar DAM", "Cancelar"},
              {"", ""},
              {"Imprimir DAM", "Emitir"},
              {"Filtrar DAM", "Filtrar"}};
    // The fixed columns come first and the revenue lines are appended after them.
    // DAM_NUMERO_DOCUMENTO is the computed number from the query, while ID_DOCUMENTO beside it is
    // the raw stored link.
    d.Colunas = {
        ColunaLista("DOCUMENTO", "STATUS", "STATUS").NaoPersonalizavel(),
        ColunaLista("DOCUMENTO", "STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO DAM"),
        ColunaLista("DOCUMENTO", "ID_DAM", "CÓDIGO", K::Numero, false, "stTextColorRed")
            .Longa("CÓDIGO DO DAM"),
        ColunaLista("DOCUMENTO", "CODIGO_IMOVEL", "INSCRIÇÃO DO IMÓVEL", K::Numero, true,
                    "stTextColorFuchsia"),
        ColunaLista("DOCUMENTO ASSOCIADO", "ID_DOCUMENTO", "CÓDIGO", K::Numero, true)
            .Longa("CÓDIGO DO DOCUMENTO ASSOCIADO"),
        ColunaLista("DOCUMENTO ASSOCIADO", "ID_TIPO_DAM", "CÓDIGO DO TIPO", K::Numero, true)
            .Longa("CÓDIGO DO TIPO DO DOCUMENTO ASSOCIADO"),
        ColunaLista("DOCUMENTO ASSOCIADO", "DAM_TIPO", "TIPO").Longa("TIPO DO DOCUMENTO ASSOCIADO"),
        ColunaLista("DOCUMENTO ASSOCIADO", "DAM_NUMERO_DOCUMENTO", "NÚMERO", K::Numero)
            .Longa("NÚMERO DO DOCUMENTO ASSOCIADO"),
        ColunaLista("DAM", "DATA_LANCAMENTO", "EMISSÃO", K::Data, false, {}, "dd/mm/yyyy")
            .Longa("DATA DE EMISSÃO"),
        ColunaLista("DAM", "DATA_VENCIMENTO", "VENCIMENTO", K::Data, false, {}, "dd/mm/yyyy")
            .Longa("DATA DE VENCIMENTO"),
        ColunaLista("DAM", "PARCELA_NUM", "PARCELA NUM", K::Numero, true).Longa("NÚMERO DA PARCELA"),
        ColunaLista("DAM", "PARCELA_QTD", "PARCELA QTD", K::Numero, true).Longa("QUANTIDADE DE PARCELAS"),
        ColunaLista("DAM", "BASE_CALCULO_VALOR", "BASE DE CÁLCULO", K::Numero, false, {}, "#,0.00"),
        ColunaLista("DAM", "VALOR_TOTAL", "VALOR TOTAL", K::Numero, false, {}, "#,0.00"),
        ColunaLista("DAM", "VALOR_PARCELA", "VALOR PARCELA", K::Numero, true, {}, "#,0.00"),
        ColunaLista("DAM", "JUROS", "JUROS", K::Numero, true, {}, "#,0.00"),
        ColunaLista("DAM", "MULTA", "MULTA", K::Numero, true, {}, "#,0.00"),
        ColunaLista("DAM", "DESCONTO", "DESCONTO", K::Numero, true, {}, "#,0.00").NaoPersonalizavel(),
        ColunaLista("DAM", "CODIGO_BARRAS", "CÓDIGO DE BARRA", K::Texto, true),
        ColunaLista("DAM", "QTD_IMPRESSAO", "QTD_IMPRESSAO", K::Numero).NaoPersonalizavel(),
        ColunaLista("DAM", "ID_CONVENIO", "CÓDIGO DO CONVÊNIO", K::Numero, true),
        ColunaLista("DAM", "CANCELAMENTO_DATA", "DATA DE CANCELAMENTO", K::Data, true),
        ColunaLista("DAM", "CANCELAMENTO_MOTIVO", "MOTIVO DO CANCELAMENTO", K::Texto, true),
        ColunaLista("DAM", "VALOR_PAGO", "VALOR PAGO", K::Numero, false, {}, "#,0.00"),
        ColunaLista("DAM", "MULTA_APLICADA", "MULTA APLICADA", K::Numero, true, {}, "#,0.00"),
        ColunaLista("CONTRIBUINTE", "ID_CONTRIBUINTE", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
            .Longa("CÓDIGO DO CONTRIBUINTE"),
        ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_TIPO", "TIPO", K::Texto, false, "stTextColorPurple")
            .Longa("TIPO DO CONTRIBUINTE"),
        ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO CONTRIBUINTE"),
        ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_NOME", "NOME DO CONTRIBUINTE", K::Texto, false,
                    "stTextColorBlue"),
        ColunaLista("INFORMAÇÕES DE PAGAMENTO", "DATA_PAGAMENTO", "DATA DE PAGAMENTO", K::Data, false, {},
                    "dd/mm/yyyy"),
        ColunaLista("INFORMAÇÕES DE PAGAMENTO", "TIPO_BAIXA", "BAIXA").Longa("TIPO DE BAIXA"),
        ColunaLista("INFORMAÇÕES DE PAGAMENTO", "RETORNO_ID", "CÓDIGO RETORNO", K::Numero, true)
            .Longa("CÓDIGO DO RETORNO BANCÁRIO"),
        ColunaLista("INFORMAÇÕES DE PAGAMENTO", "RETORNO_SEQUENCIAL_REGISTRO", "SEQUENCIAL RETORNO",
                    K::Numero, true)
            .Longa("SEQUENCIAL DO RETORNO BANCÁRIO")};
    // The five revenue lines under their bands; the long captions name the line ("REC1: CÓDIGO").
    for (int n = 1; n <= 5; ++n) {
        // For n = 2 the band is "RECEITA 2" and the field prefix "REC2_", so the amount column
        // reads REC2_VALOR and has the long caption "REC2: VALOR". The prefix must match the
        // aliases made in SqlListaDams.
        const std::string banda = "RECEITA " + std::to_string(n), r = "REC" + std::to_string(n) + "_";
        // Six columns per line, thirty in all. The temporary vector lives until the loop ends, so
        // binding references to its elements is valid.
        for (const auto& [campo, caption, kind, formato] :
             std::vector<std::tuple<std::string, std::string, K, std::string>>{
                 {"ID", "CÓDIGO", K::Numero, ""},
                 {"NOME", "DESCRIÇÃO", K::Texto, ""},
                 {"BASE_CALCULO", "BASE DE CÁLCULO", K::Numero, "#,0.00"},
                 {"TIPO_VALOR", "TIPO", K::Texto, ""},
                 {"REFERENCIA", "REFERÊNCIA", K::Numero, ""},
                 {"VALOR", "VALOR", K::Numero, "#,0.00"}})
            d.Colunas.push_back(ColunaLista(banda, r + campo, caption, kind, false, {}, formato)
                                    .Longa("REC" + std::to_string(n) + ": " + caption));
    }
    // The list for "Tipo de DAM" is compared with the description stored in TI_DAM_TIPO, so its
    // words must be the same as in that table. "Tipo de Baixa" compares the letters "R" and "M"
    // and shows the longer texts in their place.
    d.ItensFiltro = {
        {"Situação", "STATUS_DESCRICAO", "lista", {"PAGO", "LANÇADO", "CANCELADO"}},
        {"Código do DAM", "ID_DAM", "inteiro"},
        {"Data de Emissão", "DATA_LANCAMENTO", "data"},
        {"Data de Vencimento", "DATA_VENCIMENTO", "data"},
        {"Data de Pagamento", "DATA_PAGAMENTO", "data"},
        {"Nome do Contribuinte", "CONTRIBUINTE_NOME", "contem"},
        {"Tipo de DAM", "DAM_TIPO", "lista", {"NOTA FISCAL", "ALVARÁ", "ITBI", "DAM/TAXAS", "HABITE-SE"}},
        {"Valor do DAM", "VALOR_TOTAL", "moeda"},
        {"Tipo de Baixa", "TIPO_BAIXA", "lista", {"R", "M"}, {"R - RETORNO", "M - MANUAL"}}};
    return d;
}

// Opens the slip form for a new slip or for a copy of the given one. Unlike the documents, no
// revenue check comes first.
void TDAMsPresenter::AbrirInsercao(int AIdParaDuplicar) {
    RPedidoTela pedido;
    pedido.Classe = "TFCadDAM";
    // Kept as a typed pointer, so the callback can ask for the id directly instead of casting it
    // back from the request's reference.
    auto dam = std::make_shared<Zuv::Model::TDam>();
    pedido.Entidade = Platform::Orm::TObjectRef::Of(dam);
    // A DAO goes with the request when an existing slip has to be read for the copy. A blank
    // insertion is sent without one.
    if (AIdParaDuplicar > 0) {
        pedido.DAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>();
        pedido.Propriedades.emplace_back("id_dam_para_duplicar", TValue(AIdParaDuplicar));
    }
    pedido.Modo = ModoInsercaoLista();
    // A positive id after closing means that the slip was saved, and its issue is offered at once.
    // When nothing was saved, a reload is all that is left to do.
    pedido.AoFechar = [this, dam] {
        if (dam->IdDam() > 0) {
            FLista->Focar(dam->IdDam());
            try {
                Emitir(dam->IdDam());
            } catch (...) {
                // Emitir reads the slip before its own error handling begins, so a failure of that
                // query would leave the new slip out of the list without this reload. For a later
                // failure the list is read twice, which does no harm.
                FLista->Recarregar();
                throw;
            }
            // Emitir has already reloaded the list when it returns normally, so the reload below
            // is skipped.
            return;
        }
        FLista->Recarregar();
    };
    FLista->Abrir(pedido);
}

void TDAMsPresenter::Novo() {
    AbrirInsercao(0);
}

void TDAMsPresenter::Duplicar() {
    if (const int id = FLista->IdExistente("TB_DAM", "ID_DAM"))
        AbrirInsercao(id);
}

// Opens a stored slip for editing or viewing. The status alone doesn't decide this, so the print
// count is read along with it and both go to ModoEdicaoDam.
void TDAMsPresenter::Editar() {
    const int id = FLista->IdExistente("TB_DAM", "ID_DAM");
    if (!id)
        return;
    const auto linha = LerLinha("SELECT STATUS, QTD_IMPRESSAO FROM TB_DAM WHERE ID_DAM = :ID", id);
    RPedidoTela pedido;
    pedido.Classe = "TFCadDAM";
    pedido.DAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>();
    pedido.Entidade = CarregarEntidade<Zuv::Model::TDam>(pedido.DAO, id);
    // The two values are used if both columns came back. Index 0 is the status and index 1 the
    // print count, in the order of the select.
    const auto modo = ModoEdicaoDam(linha.size() < 2 || linha[0].IsNull() ? "" : linha[0].AsString(),
                                    linha.size() < 2 ? TValue() : linha[1]);
    pedido.Titulo = modo.Titulo;
    pedido.Modo = modo.Edicao ? ModoEdicaoLista() : ModoVisualizacaoLista();
    pedido.AoFechar = [this] { FLista->Recarregar(); };
    FLista->Focar(id);
    FLista->Abrir(pedido);
}

// Asks for the reason first and looks for the row afterwards. An empty or short answer ends the
// action with a notice, before the database is touched.
void TDAMsPresenter::Cancelar() {
    const std::string motivo =
        TDialogUtils::InputBox("Cancelamento de DAM", "Informe o motivo do cancelamento: ", "");
    if (!MotivoCancelamentoDamValido(motivo)) {
        Informar("O motivo deve conter, no mínimo, 15 caracteres!");
        return;
    }
    const int id = FLista->IdExistente("TB_DAM", "ID_DAM");
    if (!id)
        return;
    FLista->Focar(id);
    // The reason is passed on as typed; the trimming in the check affects just its length. No
    // result is looked at here, so a failure has to arrive as an exception for the success message
    // below to be skipped.
    ServicoLista<Zuv::Model::IDamService>()->CancelarDAM(id, motivo);
    FLista->Recarregar();
    Informar("DAM Cancelado!");
}

void TDAMsPresenter::AlterarVencimento() {
    // A refused date asks again, from the permission on.
    for (;;) {
        // Inside the loop, so each new attempt checks the permission, the row and the stored dates
        // again.
        Zuv::Dam::VerificarPermissao("LAN_DAM_VENC");
        int id = FLista->IdExistente("TB_DAM", "ID_DAM");
        // PedirVencimento is a callback that asks the clerk for the date. Without a row or without
        // the callback there is nothing to ask, and the action ends silently.
        if (!id || !PedirVencimento)
            return;
        // The order matters, as the values are used by position: 0 the launch date, 1 the current
        // due date, 2 the original due date and 3 the instalment amount.
        const auto linha = LerLinha("SELECT DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, "
                                    "VALOR_PARCELA FROM TB_DAM WHERE ID_DAM = :ID",
                                    id);
        if (linha.size() < 4)
            return;
        const TDateTime vencimento = linha[1].IsNull() ? TDateTime() : linha[1].AsDateTime();
        // The question starts from the original due date and falls back to the current one when no
        // original is stored. The check further down uses the current date, so a slip that was
        // already extended can't be given an earlier date again.
        const auto escolha = PedirVencimento(linha[2].IsNull() ? vencimento : linha[2].AsDateTime(),
                                             linha[3].IsNull() ? TDecimal() : linha[3].AsDecimal());
        // An empty answer means that the clerk gave up, and this is the way out of the loop after
        // a refusal.
        if (!escolha)
            return;
        const TDateTime lancamento = linha[0].IsNull() ? TDateTime() : linha[0].AsDateTime();
        // The reference day is the server's, fetched again at each attempt.
        if (const auto recusa = RecusaVencimento(lancamento, vencimento, escolha->NovoVencimento,
                                                 TListaBasePresenter::DataServidor())) {
            TDialogUtils::ShowMessage(*recusa, TMsgDlgType::mtWarning);
            continue;
        }
        // Interest and fines are passed on exactly as the callback returned them. Nothing is
        // recalculated here after the date has been accepted.
        ServicoLista<Zuv::Model::IDamService>()->AlterarVencimentoGerandoNovoDAM(
            id, escolha->NovoVencimento, escolha->Juros, escolha->Multa, escolha->MultaAplicada,
            escolha->MultaPorcentagem);
        FLista->Focar(id);
        FLista->Recarregar();
        return;
    }
}

// Records the payment of a slip. A slip with a Pix charge is first checked through the service,
// and the manual form serves the others and the charges not yet paid.
void TDAMsPresenter::Baixar() {
    const int id = FLista->IdExistente("TB_DAM", "ID_DAM");
    if (!id)
        return;
    FLista->Focar(id);
    const auto linha = LerLinha("SELECT PIX, PIX_REFERENCIA FROM TB_DAM WHERE ID_DAM = :ID", id);
    // A Pix charge needs both the flag "S" and a reference that isn't blank. A null in either
    // column, or a row that is gone, leads to the manual form.
    const bool pix = linha.size() == 2 && !linha[0].IsNull() && linha[0].AsString() == "S" &&
                     !linha[1].IsNull() && !Platform::Rtl::Trim(linha[1].AsString()).empty();
    if (pix) {
        // True means the payment was found and recorded, so the manual form must not open as well.
        // False leads to the question below, whose default button is No, so that pressing Enter by
        // habit doesn't start a manual settlement.
        if (ServicoLista<Zuv::Model::IDamService>()->PixDarBaixaQRCode(id)) {
            Informar("Baixa realizada!");
            FLista->Recarregar();
            return;
        }
        if (!TDialogUtils::Confirmation("Confirmação",
                                        "Pagamento ainda não realizado. Deseja realizar baixa manual?",
                                        Vantrel::Core::TDialogButton::bNo))
            return;
    }
    RPedidoTela pedido;
    pedido.Classe = "TFBaixarDAM";
    auto dam = std::make_shared<Zuv::Model::TDam>();
    // The form receives an entity with just its id filled in. The slip isn't loaded here, so its
    // other fields can't be relied on from this object.
    dam->SetIdDam(id);
    pedido.Entidade = Platform::Orm::TObjectRef::Of(dam);
    pedido.AoFechar = [this] { FLista->Recarregar(); };
    FLista->Abrir(pedido);
}

// Opens the bank return files. That screen can change many slips at once, so no row is focused and
// the list is read again when it closes.
void TDAMsPresenter::ArquivoRetorno() {
    RPedidoTela pedido;
    pedido.Classe = "TFRetornosBancario";
    pedido.AoFechar = [this] { FLista->Recarregar(); };
    try {
        FLista->Abrir(pedido);
    } catch (...) {
        // If the opening fails, the closing callback can't be counted on, so the list is reloaded
        // here before the error goes on.
        FLista->Recarregar();
        throw;
    }
}

void TDAMsPresenter::DamsIptu() {
    ServicoLista<Zuv::Model::IDamService>()->MostrarDAMsIPTU();
}

// Confirms with the clerk and then issues the slip in the way its type requires. The list is
// reloaded whether the clerk agreed, declined or an error occurred after the slip was read.
void TDAMsPresenter::Emitir(int AIdDam) {
    // Read before the try block, so a failure of this query leaves the method without a reload.
    const auto linha = LerLinha("SELECT ID_TIPO_DAM, ID_DOCUMENTO FROM TB_DAM WHERE ID_DAM = :ID", AIdDam);
    FLista->Focar(AIdDam);
    try {
        // When the slip no longer exists the question isn't asked at all and just the reload
        // remains.
        if (linha.size() == 2 &&
            TDialogUtils::Confirmation("Confirmação", "Emitir DAM?", Vantrel::Core::TDialogButton::bYes)) {
            // A missing link becomes zero. Type 5 isn't affected, because it prints by the slip's
            // own id and doesn't use this value.
            const int documento = linha[1].IsNull() ? 0 : linha[1].AsInteger();
            switch (EmissaoPorTipo(linha[0].IsNull() ? 0 : linha[0].AsInteger())) {
            case TEmissaoDam::NotaFiscal:
                ServicoLista<Zuv::Model::INotaFiscalService>()->DialogoEmissao(documento, false);
                break;
            case TEmissaoDam::Alvara:
                ServicoLista<Zuv::Model::IAlvaraService>()->DialogoEmissao(documento, false);
                break;
            case TEmissaoDam::Itbi:
                ServicoLista<Zuv::Model::IItbiService>()->DialogoEmissao(documento, false);
                break;
            case TEmissaoDam::Habite:
                ServicoLista<Zuv::Model::IHabiteService>()->DialogoEmissao(documento, false);
                break;
            case TEmissaoDam::ImprimirDam:
                // The one branch that passes the slip's id. The dialogs above receive the id of
                // the document it belongs to.
                ServicoLista<Zuv::Model::IDamService>()->ImprimirDAM(AIdDam, false);
                break;
            case TEmissaoDam::Nenhuma:
                break;
            }
        }
    } catch (...) {
        FLista->Recarregar();
        throw;
    }
    FLista->Recarregar();
}

// ---- the clearance certificates ----

TCertidoesNegativasPresenter::TCertidoesNegativasPresenter(IGridView& AGrid, TcxGridManager& AManager) {
    // The description is built here directly, without a Descritor method. It sets no counters and
    // no default filter field, and its status is the certificate's result.
    RDescritorLista d;
    d.Nome = "FCertidoesNegativas";
    d.Titulo = "Certidões Negativas de Débitos Tributários";
    d.Sql = SqlListaCertidoes();
    // The list's colouring follows the result instead of a status column, so both field names are
    // given explicitly. A positive certificate borrows the style of cancelled documents.
    d.CampoStatus = "RESULTADO";
    d.CampoDescricao = "RESULTADO_DESCRICAO";
    d.Estilos = {{"N", "NEGATIVA", "stDocumentoEmitido"}, {"P", "POSITIVA", "stDocumentoCancelado"}};
    d.Ordem = {{"DATA_HORA_EMISSAO", TOrderDirection::odDescending},
               {"ID_CERTIDAO", TOrderDirection::odDescending}};
    d.CampoFoco = "ID_CERTIDAO";
    // The double click uses the restricted action, whose condition lets through negative
    // certificates. Enter is given the unrestricted one.
    d.AcaoDuploClique = "Imprimir";
    // Enter prints any row, so a positive certificate gets its warning.
    d.AcaoEnter = "ImprimirQualquer";
    // Both print actions call Reimprimir under the same permission and differ in their row
    // condition. The second has no caption because it is reached by the Enter key.
    d.Acoes = {{"Nova", "Nova Certidão", "LAN_CERT_INS", [this] { Nova(); }},
               {"Imprimir", "Imprimir Certidão", "LAN_CERT_EMI", [this] { Reimprimir(); },
                CertidaoPodeReimprimir, true},
               {"ImprimirQualquer", "", "LAN_CERT_EMI", [this] { Reimprimir(); }, ComLinha},
               {"Filtrar",
                "Filtrar Certidões",
                "",
                [this] {
                    if (FLista->AbrirFiltro)
                        FLista->AbrirFiltro();
                },
                {},
                true}};
    // CODIGO_AUTENTICIDADE is the raw code and CODIGO_AUTENTICIDADE_DESCRICAO the grouped one. The
    // raw code, like the raw result letter, is marked as not customisable.
    d.Colunas = {
        ColunaLista("CERTIDÃO", "RESULTADO_DESCRICAO", "RESULTADO").Longa("RESULTADO DA CERTIDÃO"),
        ColunaLista("CERTIDÃO", "ID_CERTIDAO", "CÓDIGO CERTIDÃO", K::Numero, true),
        ColunaLista("CERTIDÃO", "NUMERO_CERTIDAO", "NÚMERO CERTIDÃO", K::Numero, false, "stTextColorRed"),
        ColunaLista("CERTIDÃO", "CODIGO_AUTENTICIDADE_DESCRICAO", "CÓDIGO DE AUTENTICIDADE", K::Texto, false,
                    "stTextColorPurple"),
        ColunaLista("CERTIDÃO", "DATA_HORA_EMISSAO", "DATA/HORA EMISSÃO", K::DataHora),
        ColunaLista("CERTIDÃO", "VALIDADE", "VALIDADE", K::Data).Longa("VALIDADE DA CERTIDÃO").Centrada(),
        ColunaLista("CERTIDÃO", "LEGISLACAO", "LEGISLACAO").NaoPersonalizavel(),
        ColunaLista("CERTIDÃO", "CODIGO_AUTENTICIDADE", "CODIGO_AUTENTICIDADE").NaoPersonalizavel(),
        ColunaLista("CERTIDÃO", "USUARIO", "USUÁRIO", K::Texto, false, "stTextColorGray"),
        ColunaLista("CERTIDÃO", "RESULTADO", "RESULTADO").NaoPersonalizavel(),
        ColunaLista("CONTRIBUINTE", "ID_CONTRIBUINTE", "CÓDIGO", K::Numero, true)
            .Longa("CÓDIGO DO CONTRIBUINTE"),
        ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_TIPO", "TIPO", K::Texto, false, "stTextColorTeal")
            .Longa("TIPO DO CONTRIBUINTE"),
        ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_CPF_CNPJ", "CPF/CNPJ").Longa("CPF/CNPJ DO CONTRIBUINTE"),
        ColunaLista("CONTRIBUINTE", "CONTRIBUINTE_NOME", "NOME", K::Texto, false, "stTextColorBlue")
            .Longa("NOME DO CONTRIBUINTE")};
    // Comes last because it moves the finished descriptor away; d must not be read after this
    // line. The lambdas in it find FLista filled by the time they run.
    FLista = std::make_unique<TListaBasePresenter>(AGrid, AManager, std::move(d));
}

void TCertidoesNegativasPresenter::Nova() {
    RPedidoTela pedido;
    pedido.Classe = "TFCadCertidaoNegativa";
    pedido.AoFechar = [this] { FLista->Recarregar(); };
    FLista->Abrir(pedido);
}

// Prints a stored certificate after checking its result in the table. The check can't be left to
// the action's condition, since Enter brings any row here.
void TCertidoesNegativasPresenter::Reimprimir() {
    const int id = FLista->IdExistente("TB_CERTIDAO_NEGATIVA", "ID_CERTIDAO");
    if (!id)
        return;
    const auto linha = LerLinha("SELECT RESULTADO FROM TB_CERTIDAO_NEGATIVA WHERE ID_CERTIDAO = :ID", id);
    // A missing row or a null result is refused in the same way as a positive certificate: just a
    // stored "N" goes on to print.
    if (linha.empty() || linha[0].IsNull() || linha[0].AsString() != "N") {
        TDialogUtils::ShowMessage("Não é possível imprimir certidão positiva de débitos.",
                                  TMsgDlgType::mtWarning);
        return;
    }
    // The output is the preview, so the certificate is shown on screen first.
    ServicoLista<Zuv::Model::IDocumentPrinter>()->ImprimirCertidaoNegativa(
        id, Zuv::Model::TDocumentOutput::Preview());
}

} // namespace Zuv::Ui::Documents
