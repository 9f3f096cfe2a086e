// The mapping of the tenant settings and the sealing of their password.
#include "Config.Entidades.h"

#include "Config.Cifra.h"

namespace Suite::Acesso {

namespace {
// Has to stay equal to the varchar(255) that DeclareMapping gives DATABASE_PASSWORD; change both
// together.
constexpr std::size_t SPasswordWidth = 255;
}

void TEmpresaLicenciadaConfig::SelarDatabasePassword(const std::string& ASenha) {
    // The slug is the sealing context, so a value sealed under an empty one would stop opening as
    // soon as the slug was set.
    if (FSlug.empty())
        throw ECifraConfig(
            "A senha do banco de dados só pode ser protegida depois de definido o slug da empresa.");
    std::string sealed = TCifraConfig::Selar(ASenha, FSlug);
    // The limit applies to the sealed text, not to the password: after the 5 characters of "gcm1:"
    // some 250 remain, and base64 fits about 186 bytes of nonce, ciphertext and tag in them. The
    // field is assigned only after this check, so a refused password leaves the former one in
    // place.
    if (sealed.size() > SPasswordWidth)
        throw ECifraConfig("A senha do banco de dados da empresa " + FSlug + " é longa demais.");
    FDatabasePassword = std::move(sealed);
}

std::string TEmpresaLicenciadaConfig::AbrirDatabasePassword() const {
    // Uses the slug as it is now: after SetSlug with another value the stored password no longer
    // opens, so open it before the change and seal it again afterwards.
    return TCifraConfig::Abrir(FDatabasePassword, FSlug);
}

void TEmpresaLicenciadaConfig::DeclareMapping(Platform::Orm::TEntityMap<TEmpresaLicenciadaConfig>& m) {
    using T = TEmpresaLicenciadaConfig;
    // The schema's name begins with "$", so it is written quoted; the host's bootstrap script creates the
    // table.
    m.Table("TB_EMPRESA_LICENCIADA_CONFIG", "\"$config\"")
        .Model("Config")
        .Id({"Id"})
        .Generator("TSmartGuid36Generator")
        .UniqueKey({"EMPRESA_LICENCIADA_ID"});
    m.Column("Id", &T::FId, "ID", "varchar(36)").Required();
    m.Column("Slug", &T::FSlug, "SLUG", "varchar(30)").Required().Unique();
    m.Column("DatabaseName", &T::FDatabaseName, "DATABASE_NAME", "varchar(50)").Required().Unique();
    m.Column("DatabaseUser", &T::FDatabaseUser, "DATABASE_USER", "varchar(20)").Required().Unique();
    m.Column("DatabasePassword", &T::FDatabasePassword, "DATABASE_PASSWORD", "varchar(255)")
        .Required()
        .Unique()
        .Secret();
    m.Reference("EmpresaLicenciada", &T::FEmpresaLicenciada, "EMPRESA_LICENCIADA_ID", "varchar(36)")
        .Required()
        .Lazy();
}

} // namespace Suite::Acesso
