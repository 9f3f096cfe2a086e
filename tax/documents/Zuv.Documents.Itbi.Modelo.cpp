// The rules of the ITBI declaration's form and its parties dialog, free of widgets: controls, base, checks.
#include "Zuv.Documents.Itbi.Modelo.h"
#include "Common.ValidationUtils.h"

namespace Zuv::Documents {

using TKindItbi = RRevenueRefusal::TKind;

// A pure function of the choices: it keeps no state, so the form has to call it again after a
// choice changes to learn which dependent controls apply.
RItbiDependentes DependentesItbi(const RItbiEscolhas& AEscolhas) {
    RItbiDependentes d;
    d.Transmitente = AEscolhas.PermiteTransmitente;
    d.ValorFinanciado = AEscolhas.Financiamento != 0;
    d.CartorioNotas = AEscolhas.Instrumento == 1;
    d.Proporcao = AEscolhas.Totalidade == "N";
    d.OutrosAdquirentes = AEscolhas.AdquirenteEscolhido;
    // The seller is cleared when the nature has none, and its other sellers go with it.
    d.OutrosTransmitentes = AEscolhas.TransmitenteEscolhido && d.Transmitente;
    d.Corretores = AEscolhas.Corretagem == "S";
    return d;
}

TCadItbiModelo::TCadItbiModelo(RRevenuePolicy APolitica, TRevenueLines::RFontes AFontes)
    : FImpostos(std::move(APolitica), std::move(AFontes)) {}

// Both values are reset first, so nothing of the previously chosen nature survives. A nature
// without a fraction taxes the full value (100) and one without the flag allows no seller.
void TCadItbiModelo::Natureza(std::optional<TDecimal> AFracao, std::optional<bool> APermiteTransmitente) {
    Fracao = TDecimal(100);
    PermiteTransmitente = false;
    if (AFracao)
        Fracao = *AFracao;
    if (APermiteTransmitente)
        PermiteTransmitente = *APermiteTransmitente;
}

// The fraction is a percentage: a value of 200000 with a fraction of 60 gives a base of 120000. An
// unset value gives 0.
TDecimal TCadItbiModelo::BaseCalculo() const {
    return ValorTransacao.value_or(TDecimal(0)) * Fracao / TDecimal(100);
}

// The revenue lines hold their own copy of base, date and permission, so they must be refreshed
// before a calculation. The base is derived anew each time, which picks up a change of nature or
// value.
void TCadItbiModelo::Sincronizar() {
    FImpostos.Base = BaseCalculo();
    FImpostos.Data = DataTransacao;
    FImpostos.PodeRecalcular = Inserindo || Status == "L";
}

std::optional<RRevenueRefusal> TCadItbiModelo::AtualizarImpostos() {
    Sincronizar();
    // The rate lines are recomputed from the first line on, which stays the current one: a new ITBI line
    // goes in front of the others.
    if (FImpostos.PodeRecalcular)
        FImpostos.Atual = 0;
    // The flag needs a filled-in nature and a transaction value above zero; an unset value and a
    // value of 0 both give false.
    return Recusa(
        FImpostos.AtualizarImpostos(NaturezaPreenchida && ValorTransacao && *ValorTransacao > TDecimal(0)));
}

// Only a line of type "I" depends on the nature and the value, so other types pass at once. The
// synchronisation comes last, when both are known, so the line about to be added finds the current
// base and date.
std::optional<RRevenueRefusal> TCadItbiModelo::AntesDeAdicionar(const std::string& ATipo) {
    if (ATipo != "I")
        return std::nullopt;
    if (!NaturezaPreenchida)
        return RRevenueRefusal{"Informe a natureza da transação!", TKindItbi::Informacao,
                               "ed_natureza_transacao"};
    if (!ValorTransacao)
        return RRevenueRefusal{"Informe o valor da transação!", TKindItbi::Informacao, "ed_valor_transacao"};
    Sincronizar();
    return std::nullopt;
}

// Reports the first refusal only, in the order due date, open editor, seller, present owner. Equal
// dates pass, and a missing date skips that check.
std::optional<RRecusaCampo>
TCadItbiModelo::ValidarAntesDeSalvar(const std::string& AAdquirente, const std::string& ATransmitente,
                                     bool ATransmitenteHabilitado,
                                     std::optional<int> AProprietarioAtual) const {
    if (DataTransacao && DataVencimento && *DataVencimento < *DataTransacao)
        return RRecusaCampo{"A data de vencimento de ser maior ou igual a data de transação do ITBI!",
                            "ed_data_vencimento"};
    if (EditorImpostoAberto)
        return RRecusaCampo{"Imposto/Taxa ainda não salvo!", "ed_aliquota"};
    if (ATransmitenteHabilitado && AAdquirente == ATransmitente)
        return RRecusaCampo{"O adquirente e o transmitente não podem ser iguais!", "ed_transmitente"};
    // The parties arrive as text, so the owner's id is turned into text too: owner 12 matches
    // "12". Without a known owner the check is skipped.
    if (AProprietarioAtual && AAdquirente == std::to_string(*AProprietarioAtual))
        return RRecusaCampo{"O adquirente não pode ser o proprietário atual do imóvel!", "ed_adquirente"};
    return std::nullopt;
}

// Swaps all parties of one type for the given rows; the other types stay in place, and an empty
// list removes the type altogether. Each row is copied because its type is forced to ATipo and its
// amount is kept only for brokers ("C").
void TCadItbiModelo::SubstituirPartes(const std::string& ATipo, const std::vector<RParteItbi>& ALinhas) {
    std::erase_if(FPartes, [&](const RParteItbi& p) { return p.Tipo == ATipo; });
    for (RParteItbi p : ALinhas) {
        p.Tipo = ATipo;
        if (ATipo != "C")
            p.ValorPago.reset();
        FPartes.push_back(std::move(p));
    }
}

std::vector<RParteItbi> TCadItbiModelo::PartesDoTipo(const std::string& ATipo) const {
    std::vector<RParteItbi> partes;
    for (const auto& p : FPartes)
        if (p.Tipo == ATipo)
            partes.push_back(p);
    return partes;
}

// Lists buyers ("A") and sellers ("T"); brokers are left out. No such parties gives an empty text,
// which ObservacaoComResumo takes as nothing to add.
std::string TCadItbiModelo::Resumo() const {
    std::string adquirentes, transmitentes;
    for (const auto& p : FPartes) {
        // The length picks the format: 14 characters are shown as a CNPJ, any other length as a
        // CPF.
        const std::string documento = p.CpfCnpj.size() == 14 ? Zof::TDocumentsUtils::FormatCnpj(p.CpfCnpj)
                                                             : Zof::TDocumentsUtils::FormatCpf(p.CpfCnpj);
        const std::string item = documento + " - " + p.Nome + ", ";
        if (p.Tipo == "A")
            adquirentes += item;
        else if (p.Tipo == "T")
            transmitentes += item;
    }
    std::string resumo;
    // Each item ends in ", ", so the last two characters are cut: "X - Ana, Y - Rui, " becomes "X
    // - Ana, Y - Rui".
    if (!adquirentes.empty())
        resumo = "Outros Adquirentes: " + adquirentes.substr(0, adquirentes.size() - 2);
    if (!transmitentes.empty())
        resumo += "\r\nOutros Transmitentes: " + transmitentes.substr(0, transmitentes.size() - 2);
    return resumo;
}

std::string TCadItbiModelo::ObservacaoComResumo(const std::string& AObservacao, const std::string& AResumo) {
    if (AResumo.empty())
        return AObservacao;
    // Every save puts the summary in front again, also of an observation that already holds an earlier one:
    // the declaration has always kept its history of parties so.
    return AObservacao.empty() ? AResumo : AResumo + "\r\n" + AObservacao;
}

// The count appears only when there are parties: "Corretores" stays as it is with none and becomes
// "Corretores (2)" with two.
std::string TCadItbiModelo::Legenda(const std::string& ATipo, const std::string& APropria) const {
    const auto n = PartesDoTipo(ATipo).size();
    return n == 0 ? APropria : APropria + " (" + std::to_string(n) + ")";
}

TCadItbiContribuintesModelo::TCadItbiContribuintesModelo(std::string ATipo) : FTipo(std::move(ATipo)) {}

std::string TCadItbiContribuintesModelo::Titulo() const {
    if (FTipo == "A")
        return "Cadastro de Outros Adquirentes";
    if (FTipo == "T")
        return "Cadastro de Outros Transmitentes";
    return "Cadastro de Corretores / Corretoras";
}

// Eleven digits mean a person ("F"); any other length, an empty text included, counts as a company
// ("J").
std::string TCadItbiContribuintesModelo::TipoPessoa(const std::string& ACpfCnpj) {
    return ACpfCnpj.size() == 11 ? "F" : "J";
}

// An empty document is accepted here so that the field can be left blank for the moment; Salvar
// refuses it with its own message.
std::optional<std::string> TCadItbiContribuintesModelo::ValidarDocumento(const std::string& ATipoPessoa,
                                                                         const std::string& ADigitos) {
    if (ADigitos.empty())
        return std::nullopt;
    if (ATipoPessoa == "F")
        return Zof::TDocumentsUtils::IsValidCpf(ADigitos) ? std::nullopt
                                                          : std::optional<std::string>("CPF inválido!");
    return Zof::TDocumentsUtils::IsValidCnpj(ADigitos) ? std::nullopt
                                                       : std::optional<std::string>("CNPJ inválido!");
}

// The blank row is appended at once and made current. Salvar then fills that row and Cancelar
// takes it away, so it must stay the last one while inserting.
void TCadItbiContribuintesModelo::Novo() {
    Inserindo = true;
    Editando = false;
    Linhas.push_back({FTipo, {}, {}, {}});
    Atual = static_cast<int>(Linhas.size()) - 1;
}

// Without a valid current row the modes stay as they were.
bool TCadItbiContribuintesModelo::Editar() {
    if (Atual < 0 || Atual >= static_cast<int>(Linhas.size()))
        return false;
    Editando = true;
    Inserindo = false;
    return true;
}

// All checks come before the first write, so a refusal leaves the row and the modes untouched and
// the user can correct the input. The mandatory fields are asked for before the document's
// validity.
std::optional<RRecusaCampo> TCadItbiContribuintesModelo::Salvar(const std::string& ATipoPessoa,
                                                                const std::string& ADigitos,
                                                                const std::string& ANome,
                                                                std::optional<TDecimal> AValor) {
    if (ATipoPessoa.empty())
        return RRecusaCampo{"Informe se é pessoa Física ou Jurídica!", "ed_tipo_pessoa"};
    if (ADigitos.empty())
        return RRecusaCampo{"Informe o CPF/CNPJ!", "ed_cpf_cnpj"};
    if (ANome.empty())
        return RRecusaCampo{"Informe o nome do adquirente/trnasmitente/corretor!", "ed_nome"};
    if (FTipo == "C" && !AValor)
        return RRecusaCampo{"Informe o valor pago ao corretor/corretora!", "ed_valor_corretagem"};
    if (auto erro = ValidarDocumento(ATipoPessoa, ADigitos))
        return RRecusaCampo{*erro, "ed_cpf_cnpj"};
    if (Atual < 0 || Atual >= static_cast<int>(Linhas.size()))
        return std::nullopt;
    auto& linha = Linhas[static_cast<std::size_t>(Atual)];
    linha.Tipo = FTipo;
    linha.CpfCnpj = ADigitos;
    linha.Nome = ANome;
    // An amount passed for a buyer or seller is dropped, the same rule SubstituirPartes applies.
    linha.ValorPago = FTipo == "C" ? AValor : std::nullopt;
    Inserindo = Editando = false;
    return std::nullopt;
}

// Only an insertion has something to undo: the row Novo appended last. An edit has changed nothing
// yet, since Salvar writes only after its checks, so ending the mode is enough.
void TCadItbiContribuintesModelo::Cancelar() {
    if (Inserindo && !Linhas.empty()) {
        Linhas.pop_back();
        Atual = Linhas.empty() ? -1 : static_cast<int>(Linhas.size()) - 1;
    }
    Inserindo = Editando = false;
}

bool TCadItbiContribuintesModelo::Deletar() {
    if (Atual < 0 || Atual >= static_cast<int>(Linhas.size()))
        return false;
    Linhas.erase(Linhas.begin() + Atual);
    // The index now points at the row that followed the deleted one. Only when the last row went
    // does it step back: deleting index 2 of three rows gives 1, and deleting a single row gives
    // -1, meaning no current row.
    if (Atual >= static_cast<int>(Linhas.size()))
        Atual = static_cast<int>(Linhas.size()) - 1;
    return true;
}

} // namespace Zuv::Documents
