// The rules of the ITBI declaration's register form and of its parties dialog, free of widgets: the controls
// that depend on the nature, financing, instrument, totality and brokerage; the base and the revenue lines on
// the nature's fraction; the checks before saving; the other buyers, sellers and brokers with the summary put
// in front of the observation; and the party rows of one kind with their checks.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Zuv.Documents.Alvara.Modelo.h"

namespace Zuv::Documents {

// What the dependent controls read.
struct RItbiEscolhas {
    bool PermiteTransmitente = false;
    int Financiamento = 0;            // item index: 0 none
    int Instrumento = 0;              // 0 private, 1 public
    std::string Totalidade;           // "S" / "N"
    std::string Corretagem;           // "S" / "N"
    bool AdquirenteEscolhido = false; // edit and its label both filled
    bool TransmitenteEscolhido = false;
};

// Enabled and required together, unless said otherwise.
struct RItbiDependentes {
    bool Transmitente = false; // enabled and required; else cleared
    bool ValorFinanciado = false;
    bool CartorioNotas = false; // name, state and municipality
    bool Proporcao = false;
    bool OutrosAdquirentes = false; // the party buttons: enabled only
    bool OutrosTransmitentes = false;
    bool Corretores = false;
};
RItbiDependentes DependentesItbi(const RItbiEscolhas& AEscolhas);

struct RParteItbi {
    std::string Tipo;    // "A" other buyer, "T" other seller, "C" broker
    std::string CpfCnpj; // digits
    std::string Nome;
    std::optional<TDecimal> ValorPago; // brokers only
};

class TCadItbiModelo {
public:
    TCadItbiModelo(RRevenuePolicy APolitica, TRevenueLines::RFontes AFontes);

    std::optional<TDateTime> DataTransacao, DataVencimento;
    std::optional<TDecimal> ValorTransacao;
    TDecimal Fracao = TDecimal(100); // of the chosen nature, in percent
    bool PermiteTransmitente = false;
    bool NaturezaPreenchida = false;
    bool Inserindo = false;
    std::string Status;
    bool EditorImpostoAberto = false;

    TRevenueLines& Impostos() { return FImpostos; }
    std::vector<RParteItbi>& Partes() { return FPartes; }

    // A nature looked up: the fraction back to 100 and no seller, then the nature's own when found.
    void Natureza(std::optional<TDecimal> AFracao, std::optional<bool> APermiteTransmitente);
    // The declaration's base: transaction value times the nature's fraction.
    TDecimal BaseCalculo() const;
    // The rate lines, then the ITBI line once the nature and a transaction value are there (a new one in
    // front of the lines typed by hand).
    std::optional<RRevenueRefusal> AtualizarImpostos();
    // A rate line typed by hand needs the nature and the transaction value.
    std::optional<RRevenueRefusal> AntesDeAdicionar(const std::string& ATipo);
    // "Salvar": due date, open editor, buyer equal to the seller while the seller is enabled, buyer owning
    // the property, in this order.
    std::optional<RRecusaCampo> ValidarAntesDeSalvar(const std::string& AAdquirente,
                                                     const std::string& ATransmitente,
                                                     bool ATransmitenteHabilitado,
                                                     std::optional<int> AProprietarioAtual) const;
    // The parties of kind ATipo replaced by ALinhas, in their order; a buyer's or seller's value is dropped.
    void SubstituirPartes(const std::string& ATipo, const std::vector<RParteItbi>& ALinhas);
    std::vector<RParteItbi> PartesDoTipo(const std::string& ATipo) const;
    // "Outros Adquirentes: ..." and, after CR LF, "Outros Transmitentes: ..."; empty without such parties.
    std::string Resumo() const;
    // The summary in front of the observation, joined by CR LF when the observation is not empty.
    static std::string ObservacaoComResumo(const std::string& AObservacao, const std::string& AResumo);
    // The caption of a party button: its own, with " (n)" when it has rows.
    std::string Legenda(const std::string& ATipo, const std::string& APropria) const;

private:
    void Sincronizar();

    TRevenueLines FImpostos;
    std::vector<RParteItbi> FPartes;
};

// The parties dialog of one kind: rows in memory, one inserted or edited at a time.
class TCadItbiContribuintesModelo {
public:
    explicit TCadItbiContribuintesModelo(std::string ATipo);

    const std::string& Tipo() const { return FTipo; }
    std::vector<RParteItbi> Linhas;
    bool Inserindo = false, Editando = false;
    int Atual = -1;

    // The dialog's caption by kind.
    std::string Titulo() const;
    // "F" for 11 digits, else "J".
    static std::string TipoPessoa(const std::string& ACpfCnpj);
    // Leaving the number: its check digits by person kind ("CPF inválido!", "CNPJ inválido!"); none for no
    // digits.
    static std::optional<std::string> ValidarDocumento(const std::string& ATipoPessoa,
                                                       const std::string& ADigitos);
    void Novo();
    bool Editar();
    // "Salvar": the first missing field (kind, number, name, a broker's value) named by its control; then the
    // row written and browsing again.
    std::optional<RRecusaCampo> Salvar(const std::string& ATipoPessoa, const std::string& ADigitos,
                                       const std::string& ANome, std::optional<TDecimal> AValor);
    // "Cancelar" or closing while a row is pending: an appended row is dropped.
    void Cancelar();
    bool Deletar();

private:
    std::string FTipo;
};

} // namespace Zuv::Documents
