// The access module's readers of outside input: the link tokens of the sign-up and recovery e-mails as a
// browser hands them back, and a stored password form as the access database holds it. A token is read or
// ends in EBusinessException; a token made here from text always reads back to its values; a stored form is
// judged without computing a digest.
#include "FuzzSupport.h"
#include "Acesso.Senha.h"
#include "Acesso.TokenUtils.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Json.h"

using Suite::Acesso::TTokenUtils;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    for (auto* reader : {&TTokenUtils::LerTokenSolicitacaoCadastro, &TTokenUtils::LerTokenRecuperacaoSenha}) {
        try {
            (void)reader(text);
        } catch (const Vantrel::Core::EBusinessException&) {
        }
    }
    (void)Suite::Acesso::TSenhaUtils::EhFormaArmazenada(text);
    (void)Suite::Acesso::TSenhaUtils::EhLegado(text);

    // Ids and secrets are text: any UTF-8 pair the writer takes comes back as it went in, control characters
    // (six bytes each in the token) included.
    const std::string id = text.substr(0, text.size() / 2), segredo = text.substr(text.size() / 2);
    if (!id.empty() && !segredo.empty() && id.size() <= TTokenUtils::SMaxValor &&
        segredo.size() <= TTokenUtils::SMaxValor && Vantrel::XData::IsValidUtf8(id) &&
        Vantrel::XData::IsValidUtf8(segredo)) {
        const auto back =
            TTokenUtils::LerTokenRecuperacaoSenha(TTokenUtils::TokenBase64RecuperacaoSenha(id, segredo));
        if (back.Id != id || back.Segredo != segredo)
            __builtin_trap();
    }
    return 0;
}
