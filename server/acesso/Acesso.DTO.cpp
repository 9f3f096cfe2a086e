// The conversion of a user into its DTO.
#include "Acesso.DTO.h"

namespace Suite::Acesso {

// Copies the four text fields in the initialiser list, then appends each list's rows in the order
// the entity gives them.
TUsuarioDTO::TUsuarioDTO(TUsuario& AUsuario)
    : Id(AUsuario.Id()), Usuario(AUsuario.Usuario()), Nome(AUsuario.Nome()), Celular(AUsuario.Celular()) {
    for (const auto& email : AUsuario.Emails().Items())
        Emails.push_back({email->Id(), email->Email(), email->Principal()});
    for (const auto& s : AUsuario.SolicitacoesCredenciamentos().Items()) {
        TSolicitacaoCredenciamentoDTO dto;
        dto.Id = s->Id();
        dto.DataHora = s->DataHora();
        dto.Autorizado = s->Autorizado();
        dto.DataHoraAutorizacao = s->DataHoraAutorizacao();
        // A request without a company keeps the DTO's empty strings; the test also keeps a null
        // pointer from being followed.
        if (const auto empresa = s->EmpresaLicenciada())
            dto.EmpresaLicenciada = {empresa->Cnpj(), empresa->RazaoSocial()};
        SolicitacoesCredenciamento.push_back(std::move(dto));
    }
}

} // namespace Suite::Acesso
