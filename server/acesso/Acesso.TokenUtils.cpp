// The link tokens of the access module's e-mails.
#include "Acesso.TokenUtils.h"

#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Json.h"

namespace Suite::Acesso {

namespace {

using Platform::Rtl::JsonQuote;
using Platform::Rtl::TJsonEscaping;

// The longest token the module writes: every byte of both values escaped to six ("\u0001"), the longer
// secret's name and kind, in Base64. The reader takes exactly what the writer can make.
constexpr std::size_t SMaxJson =
    sizeof(R"({"Id":"","Codigo":"","TipoToken":"SolicitacaoCadastro"})") - 1 + 2 * 6 * TTokenUtils::SMaxValor;
constexpr std::size_t SMaxToken = 4 * ((SMaxJson + 2) / 3);

std::string Token(const std::string& AId, const char* ASegredoNome, const std::string& ASegredo,
                  const char* ATipo) {
    if (AId.size() > TTokenUtils::SMaxValor || ASegredo.size() > TTokenUtils::SMaxValor)
        throw Vantrel::Core::EVantrelCoreException("O id e o segredo de um link têm no máximo " +
                                                   std::to_string(TTokenUtils::SMaxValor) + " bytes cada.");
    const std::string json = "{\"Id\":" + JsonQuote(AId, TJsonEscaping::UnicodeControls) + ",\"" +
                             ASegredoNome + "\":" + JsonQuote(ASegredo, TJsonEscaping::UnicodeControls) +
                             ",\"TipoToken\":" + JsonQuote(ATipo, TJsonEscaping::UnicodeControls) + "}";
    return Vantrel::XData::Base64Encode(json);
}

RTokenLink Ler(std::string_view AToken, const char* ASegredoNome, const char* ATipo, const char* AErro) {
    std::string bytes;
    // A token longer than any the module writes is no link of ours; refusing it early keeps the parser out.
    if (AToken.size() > SMaxToken || !Vantrel::XData::Base64Decode(AToken, bytes))
        throw Vantrel::Core::EBusinessException(AErro);
    auto json = Vantrel::XData::TJsonValue::ParseLenient(bytes, 4);
    if (!json || !json->IsObject())
        throw Vantrel::Core::EBusinessException(AErro);
    const auto& m = json->Members();
    if (m.size() != 3 || m[0].first != "Id" || m[1].first != ASegredoNome || m[2].first != "TipoToken" ||
        !m[0].second.IsString() || !m[1].second.IsString() || !m[2].second.IsString() ||
        m[2].second.Text() != ATipo || m[0].second.Text().empty() || m[1].second.Text().empty())
        throw Vantrel::Core::EBusinessException(AErro);
    return {m[0].second.Text(), m[1].second.Text()};
}

} // namespace

std::string TTokenUtils::TokenBase64SolicitacaoCadastro(const std::string& AId, const std::string& ASenha) {
    return Token(AId, "Senha", ASenha, "SolicitacaoCadastro");
}

std::string TTokenUtils::TokenBase64RecuperacaoSenha(const std::string& AId, const std::string& ACodigo) {
    return Token(AId, "Codigo", ACodigo, "RecuperacaoSenha");
}

RTokenLink TTokenUtils::LerTokenSolicitacaoCadastro(std::string_view AToken) {
    return Ler(AToken, "Senha", "SolicitacaoCadastro", SSolicitacaoNaoEncontrada);
}

RTokenLink TTokenUtils::LerTokenRecuperacaoSenha(std::string_view AToken) {
    return Ler(AToken, "Codigo", "RecuperacaoSenha", SRecuperacaoNaoLocalizada);
}

} // namespace Suite::Acesso
