// The remote contract of the Pix service (create, read and write off the QR code of a collection request) and
// its client over HTTP: "qrcode/{Cnpj}/{NumeroConvenio}[/{CodigoConciliacaoSolicitante}[/baixar]]" below the
// service's base address, with the installation's bearer token on every request.
#pragma once
#include <memory>
#include <string>
#include "Pix.DTO.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Dam {

// An answer of the service other than the contract's, or a call that did not reach it. Status 0 for a
// transport failure (no connection, time-out).
class EPixServiceException : public Platform::Rtl::Exception {
public:
    EPixServiceException(int AStatus, const std::string& AMessage)
        : Platform::Rtl::Exception(AMessage), FStatus(AStatus) {}
    int Status() const { return FStatus; }

private:
    int FStatus;
};

class IPixService {
public:
    virtual ~IPixService() = default;
    // POST "{Cnpj}/{NumeroConvenio}" with the request; the record of a 200 or 201 answer.
    virtual TQRCode CreateQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                                 const TEnvioGuiaArrecadacao& Guia) = 0;
    // GET "{Cnpj}/{NumeroConvenio}/{CodigoConciliacaoSolicitante}".
    virtual TQRCode GetQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                              const std::string& CodigoConciliacaoSolicitante) = 0;
    // POST ".../baixar" with {"CpfCnpjDevedor": ...}; succeeds on 200, 201 and 204.
    virtual void BaixarQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                              const std::string& CodigoConciliacaoSolicitante,
                              const std::string& CpfCnpjDevedor) = 0;
};

// A new client per use. The token leaves the process only in the Authorization header of a request to the
// configured address; plain http is accepted only for the loopback, since the token would travel in the
// clear. A 204 or 404 answer to a read or a create gives no record and raises, as does any other status
// outside the contract; nothing in an error names the token.
class TPixServiceClient : public IPixService {
public:
    explicit TPixServiceClient(RPixConfiguracao AConfiguracao);

    TQRCode CreateQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                         const TEnvioGuiaArrecadacao& Guia) override;
    TQRCode GetQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                      const std::string& CodigoConciliacaoSolicitante) override;
    void BaixarQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                      const std::string& CodigoConciliacaoSolicitante,
                      const std::string& CpfCnpjDevedor) override;

    // The address of an operation: the base address, "qrcode/" and the path parts, each percent-encoded.
    std::string Url(const std::string& ACaminho) const;

private:
    struct RResposta {
        long Status = 0;
        std::string Corpo;
    };
    RResposta Enviar(const std::string& AMetodo, const std::string& AUrl, const std::string* ACorpo) const;
    TQRCode Registro(const RResposta& AResposta, const char* AOperacao) const;

    RPixConfiguracao FConfiguracao;
};

// Percent-encodes one path part (every byte but letters, digits and "-._~").
std::string PixEncodePathPart(const std::string& AParte);

} // namespace Zuv::Dam
