// The records the Pix service speaks, their JSON in snake case, and the check of a copy-and-paste payload.
#include "Pix.DTO.h"
#include <cstdio>
#include <optional>
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"

namespace Zuv::Dam {

using Vantrel::XData::TJsonValue;

namespace {

// Turns the Pix records into JSON and back, and checks a copy-and-paste payload from its own text.
// Both directions name their members through PixSnakeCase, so the C++ name quoted in ToJson or
// FromJson decides the name on the wire. The reading helpers give an empty or zero value for a
// member they cannot use, and FromJson raises when the text as a whole is no object.
// PixPayloadErro walks the fields first and calls PixCrc16 last, because the start of the last
// field marks where the checksummed bytes end.
bool Minuscula(char c) {
    return c >= 'a' && c <= 'z';
}

bool Maiuscula(char c) {
    return c >= 'A' && c <= 'Z';
}

TJsonValue Texto(const std::string& AValor) {
    return TJsonValue::String(AValor);
}

// Gives empty text for a number, a null or a missing member, so the caller cannot tell these from
// a member sent empty.
std::string Membro(const TJsonValue& AObjeto, std::string_view ANome) {
    const TJsonValue* valor = AObjeto.Find(PixSnakeCase(ANome));
    return valor && valor->IsString() ? valor->Text() : std::string();
}

// Takes the number bare or in quotes, since both go through their text. Text that is no whole
// number gives 0, the same as a missing member.
std::int64_t Inteiro(const TJsonValue& AObjeto, std::string_view ANome) {
    const TJsonValue* valor = AObjeto.Find(PixSnakeCase(ANome));
    long long numero = 0;
    if (valor && (valor->IsNumber() || valor->IsString()) &&
        Platform::Rtl::TryStrToInt(valor->Text(), numero))
        return numero;
    return 0;
}

// Follows the same rule as Inteiro: a JSON number or a string is parsed from its text, and what
// does not parse counts as zero.
TDecimal Decimal(const TJsonValue& AObjeto, std::string_view ANome) {
    const TJsonValue* valor = AObjeto.Find(PixSnakeCase(ANome));
    TDecimal numero;
    if (valor && (valor->IsNumber() || valor->IsString()) && TDecimal::TryParse(valor->Text(), numero))
        return numero;
    return TDecimal();
}

// Refuses the signs and blanks that std::stoi would accept; PixPayloadErro relies on this before
// it converts a length.
bool Digitos(std::string_view ATexto) {
    if (ATexto.empty())
        return false;
    for (char c : ATexto)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string PixSnakeCase(std::string_view AMembro) {
    // An F counts as a field prefix when a capital follows it: "FNome" gives "nome", while "Forma"
    // keeps its letter and gives "forma".
    if (AMembro.size() > 1 && AMembro[0] == 'F' && Maiuscula(AMembro[1]))
        AMembro.remove_prefix(1);
    std::string nome;
    for (std::size_t i = 0; i < AMembro.size(); ++i) {
        const char c = AMembro[i];
        // A run of capitals stays together, because the test wants a lower-case letter just
        // before: "ValorIOF" gives "valor_iof".
        if (i > 0 && Maiuscula(c) && Minuscula(AMembro[i - 1]))
            nome += '_';
        nome += Maiuscula(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return nome;
}

std::string TEnvioGuiaArrecadacao::ToJson() const {
    TJsonValue itens = TJsonValue::Array();
    // An empty list still sends its member, as an empty array.
    for (const TInfoAdicional& item : ListaInformacaoAdicional) {
        TJsonValue objeto = TJsonValue::Object();
        objeto.Set(PixSnakeCase("CodigoInformacaoAdicional"), Texto(item.CodigoInformacaoAdicional));
        objeto.Set(PixSnakeCase("TextoInformacaoAdicional"), Texto(item.TextoInformacaoAdicional));
        itens.Add(std::move(objeto));
    }
    // Members are set whether or not they hold a value, so empty strings and zeros are sent too.
    TJsonValue json = TJsonValue::Object();
    json.Set(PixSnakeCase("IndicadorCodigoBarras"), Texto(IndicadorCodigoBarras));
    json.Set(PixSnakeCase("CodigoGuiaRecebimento"), Texto(CodigoGuiaRecebimento));
    json.Set(PixSnakeCase("EmailDevedor"), Texto(EmailDevedor));
    json.Set(PixSnakeCase("CodigoPaisTelefoneDevedor"), TJsonValue::Integer(CodigoPaisTelefoneDevedor));
    json.Set(PixSnakeCase("DddTelefoneDevedor"), TJsonValue::Integer(DddTelefoneDevedor));
    json.Set(PixSnakeCase("NumeroTelefoneDevedor"), Texto(NumeroTelefoneDevedor));
    json.Set(PixSnakeCase("CodigoSolicitacaoBancoCentralBrasil"), Texto(CodigoSolicitacaoBancoCentralBrasil));
    json.Set(PixSnakeCase("DescricaoSolicitacaoPagamento"), Texto(DescricaoSolicitacaoPagamento));
    json.Set(PixSnakeCase("ValorOriginalSolicitacao"),
             TJsonValue::Number(ValorOriginalSolicitacao.ToString()));
    json.Set(PixSnakeCase("CpfCnpjDevedor"), Texto(CpfCnpjDevedor));
    json.Set(PixSnakeCase("NomeDevedor"), Texto(NomeDevedor));
    json.Set(PixSnakeCase("QuantidadeSegundoExpiracao"), TJsonValue::Integer(QuantidadeSegundoExpiracao));
    json.Set(PixSnakeCase("ListaInformacaoAdicional"), std::move(itens));
    json.Set(PixSnakeCase("JsonInfoAdicional"), Texto(JsonInfoAdicional));
    return json.ToString();
}

TQRCode TQRCode::FromJson(std::string_view AJson) {
    const std::optional<TJsonValue> json = TJsonValue::ParseLenient(AJson);
    // A well-formed array or bare string is refused here just like text that does not parse.
    if (!json || !json->IsObject())
        throw EPixPayloadInvalido("A resposta do serviço Pix não é um objeto JSON.");
    TQRCode qr;
    qr.TimestampCriacaoSolicitacao = Membro(*json, "TimestampCriacaoSolicitacao");
    qr.EstadoSolicitacao = Membro(*json, "EstadoSolicitacao");
    qr.CodigoConciliacaoSolicitante = Membro(*json, "CodigoConciliacaoSolicitante");
    qr.LinkQrCode = Membro(*json, "LinkQrCode");
    qr.QrCode = Membro(*json, "QrCode");
    qr.CodigoIdentificadorPagamento = Membro(*json, "CodigoIdentificadorPagamento");
    qr.ValorPagamento = Decimal(*json, "ValorPagamento");
    qr.TimestampPagamento = Membro(*json, "TimestampPagamento");
    qr.CpfPagador = Inteiro(*json, "CpfPagador");
    qr.CnpjPagador = Inteiro(*json, "CnpjPagador");
    qr.NomeClientePagador = Membro(*json, "NomeClientePagador");
    qr.TextoInformativoPagador = Membro(*json, "TextoInformativoPagador");
    return qr;
}

std::uint16_t PixCrc16(std::string_view ABytes) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char byte : ABytes) {
        // The byte enters at the high end of the register; the eight shifts below push it out, and
        // a 1 leaving on the left folds the polynomial in.
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

std::string PixPayloadErro(std::string_view APayload) {
    if (APayload.empty())
        return "código Pix vazio";
    std::size_t pos = 0;
    std::string primeiroId, primeiroValor, ultimoId;
    std::size_t inicioUltimo = 0;
    while (pos < APayload.size()) {
        // "000201" reads as ID 00, length 02 and value 01, and moves pos from 0 to 6. The reported
        // position counts from 1.
        if (APayload.size() - pos < 4 || !Digitos(APayload.substr(pos, 4)))
            return "estrutura ID-tamanho-valor inválida na posição " + std::to_string(pos + 1);
        const std::string id(APayload.substr(pos, 2));
        const std::size_t tamanho =
            static_cast<std::size_t>(std::stoi(std::string(APayload.substr(pos + 2, 2))));
        // The subtraction cannot wrap below zero, since the test above has made sure that four
        // characters are left.
        if (APayload.size() - pos - 4 < tamanho)
            return "o campo " + id + " ultrapassa o fim do código";
        if (pos == 0) {
            primeiroId = id;
            primeiroValor = std::string(APayload.substr(4, tamanho));
        }
        ultimoId = id;
        inicioUltimo = pos;
        pos += 4 + tamanho;
    }
    if (primeiroId != "00" || primeiroValor != "01")
        return "o primeiro campo deve ser 00 com o valor 01";
    // The loop has run at least once and ended exactly at the end of the text, so this is the
    // whole value of the last field.
    const std::string_view crc = APayload.substr(inicioUltimo + 4);
    if (ultimoId != "63" || crc.size() != 4)
        return "o último campo deve ser o CRC (63) de quatro dígitos";
    for (char c : crc)
        if (Platform::Rtl::HexDigitValue(c) < 0)
            return "o CRC (63) deve ter quatro dígitos hexadecimais";
    char esperado[5];
    // The checksum covers the last field's own ID and length, "6304", but not its four digits. The
    // buffer holds four digits and the terminator, and a 16-bit value never needs more.
    std::snprintf(esperado, sizeof esperado, "%04X", PixCrc16(APayload.substr(0, inicioUltimo + 4)));
    // Lower-case digits in the payload are accepted, as the expected text is in capitals.
    if (Platform::Rtl::AsciiUpperCase(crc) != esperado)
        return "CRC " + std::string(crc) + " não confere (esperado " + esperado + ")";
    return {};
}

} // namespace Zuv::Dam
