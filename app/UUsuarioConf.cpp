// The per-user configuration: one JSON document per login name in TI_USUARIO_CONF.
#include "UUsuarioConf.h"

#include "Entidades.Zuv.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

using Zuv::Model::TUsuarioConf;

namespace {

// Both managers' methods get their DAO here, so a caller's connection and the default one go
// through the same code afterwards.
std::shared_ptr<Vantrel::Persistence::IDAO<TUsuarioConf>>
UsuarioConfDAO(std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    if (!AConnection)
        return GlobalConfig().GenericDAO<TUsuarioConf>();
    return std::make_shared<Vantrel::Persistence::TGenericDAO<TUsuarioConf>>(true, std::move(AConnection));
}

} // namespace

std::unique_ptr<TUsuarioConfJson>
TUsuarioConfManager::Carregar(const std::string& AUsuario,
                              std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    auto dao = UsuarioConfDAO(std::move(AConnection));
    const auto linha = dao->Find(Platform::Rtl::TValue(AUsuario));
    // A missing row and an empty text are answered alike, so callers get a document to read and
    // need no null check.
    if (!linha || linha->ConteudoJson().empty())
        return std::make_unique<TUsuarioConfJson>();
    return TUsuarioConfJson::FromJson(linha->ConteudoJson());
}

void TUsuarioConfManager::Salvar(const std::string& AUsuario, const TUsuarioConfJson& AUsuarioConfJson,
                                 std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    auto dao = UsuarioConfDAO(std::move(AConnection));
    // Opened before the Find, so the lookup and the write belong to one transaction. Leaving the
    // method before Commit, by an exception from any step, stores nothing.
    Vantrel::Persistence::TTransactionGuard transacao(*dao);
    const std::string texto = AUsuarioConfJson.ToJson();
    auto linha = dao->Find(Platform::Rtl::TValue(AUsuario));
    if (linha) {
        // Save is called for a new row only; the changed text of a found row is written by the
        // Flush below, which therefore has to come before Commit.
        linha->SetConteudoJson(texto);
    } else {
        // The text is required: the row is made with it, never empty first.
        linha = std::make_shared<TUsuarioConf>();
        linha->SetUsuario(AUsuario);
        linha->SetConteudoJson(texto);
        dao->Save(linha);
    }
    dao->Flush();
    transacao.Commit();
}

} // namespace Zuv::App
