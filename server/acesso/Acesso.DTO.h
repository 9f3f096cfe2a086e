// The plain objects the own-account service answers instead of the user entity.
#pragma once
#include <string>
#include <vector>
#include "Acesso.Entidades.h"

namespace Suite::Acesso {

struct TUsuarioEmailDTO {
    std::string Id;
    std::string Email;
    bool Principal = false;
};

struct TEmpresaLicenciadaDTO {
    std::string Cnpj;
    std::string RazaoSocial;
};

struct TSolicitacaoCredenciamentoDTO {
    std::string Id;
    TDateTime DataHora;
    Nullable<bool> Autorizado;
    Nullable<TDateTime> DataHoraAutorizacao;
    TEmpresaLicenciadaDTO EmpresaLicenciada;
    // Declared for the clients; the conversion from a user leaves them empty.
    std::string Nome, Usuario, Email;
};

// A user's own data: copied at construction, its two lists held by value (the DTO owns them). Reading them
// loads the user's lazy lists.
class TUsuarioDTO {
public:
    explicit TUsuarioDTO(TUsuario& AUsuario);
    std::string Id, Usuario, Nome, Celular;
    std::vector<TUsuarioEmailDTO> Emails;
    std::vector<TSolicitacaoCredenciamentoDTO> SolicitacoesCredenciamento;
};

} // namespace Suite::Acesso
