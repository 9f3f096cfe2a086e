// Errors that carry an HTTP status: raised by request handlers, answered by the listener with that status.
#pragma once
#include <string>
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Http {

using TRtlException = Platform::Rtl::Exception;

class EHttpServerException : public Platform::Rtl::Exception {
public:
    EHttpServerException(int AStatusCode, const std::string& AMessage)
        : Platform::Rtl::Exception(AMessage), FStatusCode(AStatusCode) {}
    const char* ClassName() const noexcept override { return "EHttpServerException"; }
    int StatusCode() const { return FStatusCode; }

private:
    int FStatusCode;
};

// The REST platform's refusals: the message becomes the text/plain body of the answer.
class EXDataHttpUnauthorized : public EHttpServerException {
public:
    explicit EXDataHttpUnauthorized(const std::string& AMessage) : EHttpServerException(401, AMessage) {}
    const char* ClassName() const noexcept override { return "EXDataHttpUnauthorized"; }
};

class EXDataHttpForbidden : public EHttpServerException {
public:
    explicit EXDataHttpForbidden(const std::string& AMessage) : EHttpServerException(403, AMessage) {}
    const char* ClassName() const noexcept override { return "EXDataHttpForbidden"; }
};

// A URL prefix, server setting or listener start that cannot be honoured.
ZUV_DECLARE_EXCEPTION(EHttpServerConfigError, TRtlException)

} // namespace Platform::Http
