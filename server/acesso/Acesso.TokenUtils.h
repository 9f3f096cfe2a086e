// The opaque tokens of the sign-up and password-recovery links: the standard Base64 of a compact JSON object
// with the request's id, its link secret and the token's kind, in that order.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Suite::Acesso {

inline constexpr const char* SSolicitacaoNaoEncontrada = "Solicitação não encontrada.";
inline constexpr const char* SRecuperacaoNaoLocalizada =
    "Não foi localizada a solicitação de recuperação de senha";

// What a link token carries.
struct RTokenLink {
    std::string Id;
    std::string Segredo; // "Senha" of a sign-up token, "Codigo" of a recovery token
};

class TTokenUtils {
public:
    TTokenUtils() = delete;
    // The most bytes of an id and of a secret a token carries (the module's are 36 and 64); the readers take
    // every token the writers make.
    static constexpr std::size_t SMaxValor = 256;
    // {"Id":...,"Senha":...,"TipoToken":"SolicitacaoCadastro"}; characters below 32 and above 127 as "\u".
    // An id or secret longer than SMaxValor bytes raises EVantrelCoreException.
    static std::string TokenBase64SolicitacaoCadastro(const std::string& AId, const std::string& ASenha);
    // {"Id":...,"Codigo":...,"TipoToken":"RecuperacaoSenha"}.
    static std::string TokenBase64RecuperacaoSenha(const std::string& AId, const std::string& ACodigo);

    // The values of a token as a link carries it. A text that is not Base64, not a JSON object of exactly
    // those three text members in that order, or of the other kind raises EBusinessException
    // "Solicitação não encontrada." (a recovery token: "Não foi localizada a solicitação de recuperação de
    // senha").
    static RTokenLink LerTokenSolicitacaoCadastro(std::string_view AToken);
    static RTokenLink LerTokenRecuperacaoSenha(std::string_view AToken);
};

} // namespace Suite::Acesso
