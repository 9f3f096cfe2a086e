// The taxpayer's three detail pages as list models: the registration-situation history (append-only, newest
// on top, the last entry setting the status), the CNAE activities (one main activity, temporary negative ids
// for rows added in the current editing) and the representatives (numbers shown by their digit count). Each
// row is paired with the entry of the taxpayer's list it stands for; entries taken out of a list are deleted
// by the mapping when the taxpayer is saved.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Zuv.Registers.Regras.h"

namespace Zuv::Model {
class TContribuinte;
class TContribuinteCnae;
class TContribuinteRepresentante;
class TContribuinteSituacaoCadastral;
class TMotivoSituacaoCadastral;
class TSituacaoCadastral;
} // namespace Zuv::Model

namespace Zuv::Registers {

struct RLinhaSituacao {
    Platform::Rtl::TDateTime Data;
    std::string Codigo, Descricao, MotivoCodigo, MotivoDescricao, Observacao;
    int Id = 0;
};

class TSituacoesCadastrais {
public:
    static constexpr const char* MensagemSituacao = "Informe uma situação cadastral válida!";
    static constexpr const char* MensagemMotivo = "Informe um motivo válido!";
    static constexpr const char* MensagemObservacao = "Informe uma observação válida!";

    explicit TSituacoesCadastrais(std::shared_ptr<Zuv::Model::TContribuinte> AContribuinte);
    // One row per entry, in the list's order (newest first as loaded).
    void Carregar();
    // The first empty of situation, reason and observation, in that order.
    static std::optional<RRecusa> Recusa(const std::string& ASituacao, const std::string& AMotivo,
                                         const std::string& AObservacao);
    // A new entry on top, dated the day of AHoje (the time dropped), which becomes the taxpayer's status.
    void Adicionar(const std::shared_ptr<Zuv::Model::TSituacaoCadastral>& ASituacao,
                   const std::shared_ptr<Zuv::Model::TMotivoSituacaoCadastral>& AMotivo,
                   const std::string& AObservacao, Platform::Rtl::TDateTime AHoje);
    const std::vector<RLinhaSituacao>& Linhas() const { return FLinhas; }

private:
    std::shared_ptr<Zuv::Model::TContribuinte> FContribuinte;
    std::vector<RLinhaSituacao> FLinhas;
};

struct RLinhaCnae {
    int Id = 0;
    std::string Cnae, Denominacao;
    bool Principal = false;
};

class TCnaesContribuinte {
public:
    static constexpr const char* MensagemCnae = "Informe um CNAE válido!";

    explicit TCnaesContribuinte(std::shared_ptr<Zuv::Model::TContribuinte> AContribuinte);
    void Carregar();
    bool ExistePrincipal() const;
    // The id of a row added now: minus one minus the rows held, unless a row already has it.
    int ProximoIdTemporario() const;
    // Id 0 adds a row with its entry; any other id changes that row's own entry. A main activity demotes the
    // one there was ("N"). No description (nothing found for the code) is refused.
    std::optional<RRecusa> Salvar(int AId, const std::string& ACnae, bool APrincipal,
                                  const std::string& ADenominacao);
    // The row and its entry out of the taxpayer's list; false when no row has the id.
    bool Excluir(int AId);
    const std::vector<RLinhaCnae>& Linhas() const { return FLinhas; }

private:
    std::shared_ptr<Zuv::Model::TContribuinte> FContribuinte;
    std::vector<RLinhaCnae> FLinhas;
    std::vector<std::shared_ptr<Zuv::Model::TContribuinteCnae>> FEntradas;
};

struct RLinhaRepresentante {
    int Id = 0;
    std::string Tipo, CpfCnpj, NomeRazaoSocial;
};

class TRepresentantesContribuinte {
public:
    static constexpr const char* MensagemRepresentante = "Informe um Representante válido!";

    explicit TRepresentantesContribuinte(std::shared_ptr<Zuv::Model::TContribuinte> AContribuinte);
    void Carregar();
    // The first missing of type, person kind, number (digits) and name, named by its field.
    static std::optional<RRecusa> Recusa(const std::string& ATipo, const std::string& ATipoPessoa,
                                         const std::string& ANumero, const std::string& ANome);
    // 11 digits written as a CPF, any other count as a CNPJ.
    static std::string Formatado(const std::string& ADigitos);
    void Adicionar(const std::string& ATipo, const std::string& ANomeRazaoSocial, const std::string& ANumero);
    bool Excluir(std::size_t ALinha);
    const std::vector<RLinhaRepresentante>& Linhas() const { return FLinhas; }

private:
    std::shared_ptr<Zuv::Model::TContribuinte> FContribuinte;
    std::vector<RLinhaRepresentante> FLinhas;
    std::vector<std::shared_ptr<Zuv::Model::TContribuinteRepresentante>> FEntradas;
};

} // namespace Zuv::Registers
