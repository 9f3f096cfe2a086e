// Token claims of the current request or job.
#include "Vantrel.XData.Server.UserClaimOperation.h"

#include <optional>
#include <nlohmann/json.hpp>
#include "Platform.Http.Exceptions.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.Job.h"

namespace Vantrel::XData {

namespace {

// The member of an object claim; null when the user, claim, object or member is missing.
std::optional<nlohmann::json> Member(const Platform::Http::IUserIdentity* AUser, const std::string& AClaim,
                                     const std::string& AMember) {
    if (!AUser)
        return std::nullopt;
    const auto* claim = AUser->FindClaim(AClaim);
    if (!claim)
        return std::nullopt;
    // The claim's JSON text is parsed anew on each call. Text that does not parse ends in the
    // catch below and reads as a missing member, so the callers never see a JSON exception.
    try {
        auto value = nlohmann::json::parse(claim->Json);
        // Both tests must come before the lookup: operator[] on a non-const object inserts an
        // absent key as null, and on a number or a string it throws.
        if (!value.is_object() || !value.contains(AMember))
            return std::nullopt;
        return value[AMember];
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<Platform::Http::IUserIdentity> TUserClaimOperation::CurrentUser() {
    // The job context is asked first and its answer is final: a job whose request had no user
    // yields null and does not fall through to the HTTP context.
    if (auto* job = Vantrel::Persistence::TXDataJobOperationContext::Current())
        return job->Request().User;
    if (auto* context = Platform::Http::THttpServerContext::Current())
        return context->Request().User();
    return nullptr;
}

std::string TUserClaimOperation::MemberText(const Platform::Http::IUserIdentity* AUser,
                                            const std::string& AClaim, const std::string& AMember) {
    auto value = Member(AUser, AClaim, AMember);
    // A member that is present but JSON null reads the same as a missing one.
    if (!value || value->is_null())
        return {};
    // For {"id": 7} the result is 7 through dump(); for {"id": "7"} it is also 7, because get()
    // drops the quotes that dump() would keep.
    return value->is_string() ? value->get<std::string>() : value->dump();
}

bool TUserClaimOperation::MemberBoolean(const Platform::Http::IUserIdentity* AUser, const std::string& AClaim,
                                        const std::string& AMember) {
    auto value = Member(AUser, AClaim, AMember);
    // The type test guards get<bool>(), which throws on a non-Boolean. The text "true" and the
    // number 1 therefore both read as false.
    return value && value->is_boolean() && value->get<bool>();
}

std::string TUserClaimOperation::GetUsuarioId() {
    // The raw pointer is good for this call because the temporary shared_ptr lives to the end of
    // the full expression, and the text is returned by value.
    return MemberText(CurrentUser().get(), "usuario", "id");
}
std::string TUserClaimOperation::GetUsuarioNome() {
    return MemberText(CurrentUser().get(), "usuario", "nome");
}
bool TUserClaimOperation::IsSuporte() {
    return MemberBoolean(CurrentUser().get(), "usuario", "suporte");
}
std::string TUserClaimOperation::GetEmpresaLicenciadaId() {
    return MemberText(CurrentUser().get(), "empresa", "id");
}
std::string TUserClaimOperation::GetEmpresaLicenciadaSlug() {
    return MemberText(CurrentUser().get(), "empresa", "slug");
}
bool TUserClaimOperation::IsAdministrador() {
    // This flag is read from the "empresa" claim, whereas the support flag comes from "usuario".
    return MemberBoolean(CurrentUser().get(), "empresa", "administrador");
}

void TUserClaimOperation::RejectAnonymousAccess() {
    // Tests only that a user is present; the token's age is a matter for RejectExpiredJwt().
    if (!CurrentUser())
        throw Platform::Http::EXDataHttpUnauthorized("É necessário estar logado");
}

void TUserClaimOperation::RejectExpiredJwt() {
    auto user = CurrentUser();
    // An anonymous caller passes this check, so an operation that requires a login needs
    // RejectAnonymousAccess() as well.
    if (user && TJwt::Expired(*user))
        throw Platform::Http::EXDataHttpUnauthorized("Expired Token");
}

} // namespace Vantrel::XData
