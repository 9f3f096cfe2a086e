// The records the Pix service speaks: the collection request of a slip, its additional items, the QR code
// answer; their JSON (member names in snake case) and the check of a Pix copy-and-paste payload.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Dam {

using Platform::Rtl::TDecimal;

// A payload or an answer that the service should never have sent.
ZUV_DECLARE_EXCEPTION(EPixPayloadInvalido, Platform::Rtl::Exception)

// The member name with "_" before every upper-case letter that follows a lower-case one, all in lower case
// ("IndicadorCodigoBarras" -> "indicador_codigo_barras"); a leading "F" of a field name is dropped first.
std::string PixSnakeCase(std::string_view AMembro);

class TInfoAdicional {
public:
    TInfoAdicional() = default;
    TInfoAdicional(std::string ACodigo, std::string ATexto)
        : CodigoInformacaoAdicional(std::move(ACodigo)), TextoInformacaoAdicional(std::move(ATexto)) {}
    std::string CodigoInformacaoAdicional;
    std::string TextoInformacaoAdicional;
};

class TEnvioGuiaArrecadacao {
public:
    std::string IndicadorCodigoBarras;
    std::string CodigoGuiaRecebimento;
    std::string EmailDevedor;
    int CodigoPaisTelefoneDevedor = 0;
    int DddTelefoneDevedor = 0;
    std::string NumeroTelefoneDevedor;
    std::string CodigoSolicitacaoBancoCentralBrasil;
    std::string DescricaoSolicitacaoPagamento;
    TDecimal ValorOriginalSolicitacao;
    std::string CpfCnpjDevedor;
    std::string NomeDevedor;
    int QuantidadeSegundoExpiracao = 0;
    std::vector<TInfoAdicional> ListaInformacaoAdicional;
    std::string JsonInfoAdicional;

    // The JSON object of the record, members in declaration order.
    std::string ToJson() const;
};

class TQRCode {
public:
    std::string TimestampCriacaoSolicitacao;
    std::string EstadoSolicitacao;
    std::string CodigoConciliacaoSolicitante;
    std::string LinkQrCode;
    std::string QrCode;
    std::string CodigoIdentificadorPagamento;
    TDecimal ValorPagamento;
    std::string TimestampPagamento; // when the payment was made, as the service writes it; empty while unpaid
    std::int64_t CpfPagador = 0;
    std::int64_t CnpjPagador = 0;
    std::string NomeClientePagador;
    std::string TextoInformativoPagador;

    // Members that are missing or of another kind stay empty; EPixPayloadInvalido when the text is no JSON
    // object at all.
    static TQRCode FromJson(std::string_view AJson);
};

// The states of a QR code that the system acts on.
inline constexpr const char* PixEstadoAtiva = "ATIVA";
inline constexpr const char* PixEstadoConcluida = "CONCLUIDA";
inline constexpr const char* PixEstadoRemovida = "REMOVIDA_PELO_USUARIO_RECEBEDOR";

// CRC-16/CCITT-FALSE (polynomial 1021, start FFFF) of the bytes, as Pix payloads carry it in field 63.
std::uint16_t PixCrc16(std::string_view ABytes);
// Why a copy-and-paste payload is not one: a broken ID-length-value structure, a first field other than
// "00" = "01", a last field other than "63" of four hexadecimal digits, or a CRC that does not match the
// bytes before it. Empty for a sound payload.
std::string PixPayloadErro(std::string_view APayload);

} // namespace Zuv::Dam
