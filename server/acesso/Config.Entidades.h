// The database settings of one tenant (model "Config", schema "$config"): its slug and the database, account
// and password its connection pool uses. The password is kept sealed (Config.Cifra), never in the clear.
#pragma once
#include <memory>
#include <string>
#include "Acesso.Entidades.h"

namespace Suite::Acesso {

class TEmpresaLicenciadaConfig {
public:
    const std::string& Id() const { return FId; }
    void SetId(const std::string& Value) { FId = Value; }
    const std::string& Slug() const { return FSlug; }
    void SetSlug(const std::string& Value) { FSlug = Value; }
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
    const std::string& DatabaseUser() const { return FDatabaseUser; }
    void SetDatabaseUser(const std::string& Value) { FDatabaseUser = Value; }
    // The sealed form, as stored.
    const std::string& DatabasePassword() const { return FDatabasePassword; }
    void SetDatabasePassword(const std::string& Value) { FDatabasePassword = Value; }
    // Seals the password for this row's slug (set the slug first); ECifraConfig without a key, with an empty
    // slug, or when the sealed form would not fit the column.
    void SelarDatabasePassword(const std::string& ASenha);
    // The password in the clear; ECifraConfig when it does not open with the key and this row's slug.
    std::string AbrirDatabasePassword() const;
    std::shared_ptr<TEmpresaLicenciada> EmpresaLicenciada() const { return FEmpresaLicenciada.Value(); }
    void SetEmpresaLicenciada(const std::shared_ptr<TEmpresaLicenciada>& Value) {
        FEmpresaLicenciada.SetValue(Value);
    }
    static void DeclareMapping(Platform::Orm::TEntityMap<TEmpresaLicenciadaConfig>& m);

private:
    std::string FId, FSlug, FDatabaseName, FDatabaseUser, FDatabasePassword;
    Proxy<TEmpresaLicenciada> FEmpresaLicenciada;
};

} // namespace Suite::Acesso
