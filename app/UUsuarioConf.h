// The per-user configuration: one JSON document per login name in TI_USUARIO_CONF; today its one section is
// the DIRF export's last reference year and the person responsible for the return.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::App {

// The DIRF section; a new one has 0 and empty texts.
class TConfDirfJson {
public:
    int AnoReferencia = 0;
    std::string ResponsavelCPF; // digits
    std::string ResponsavelNome;
    std::string ResponsavelDDD;      // digits
    std::string ResponsavelTelefone; // digits
};

// The document.
class TUsuarioConfJson {
public:
    TConfDirfJson Dirf;

    // {"Dirf":{"AnoReferencia":n,"ResponsavelCPF":"...",...}}
    std::string ToJson() const;
    // A new document from stored text. Text that is not JSON, or not of this shape (a member of another type,
    // a year that is not a whole number), gives an empty DIRF section; members it does not know are ignored.
    static std::unique_ptr<TUsuarioConfJson> FromJson(std::string_view AText);
};

class TUsuarioConfManager {
public:
    TUsuarioConfManager() = delete;
    // The user's document; a new empty one when the user has no row or an empty text. Database errors reach
    // the caller. No connection means the calling thread's.
    static std::unique_ptr<TUsuarioConfJson>
    Carregar(const std::string& AUsuario, std::shared_ptr<Platform::Db::IDBConnection> AConnection = nullptr);
    // Writes the document whole into the user's row (made with its text on the first save) in one
    // transaction; on any error nothing is stored and the error reaches the caller.
    static void Salvar(const std::string& AUsuario, const TUsuarioConfJson& AUsuarioConfJson,
                       std::shared_ptr<Platform::Db::IDBConnection> AConnection = nullptr);
};

} // namespace Zuv::App
