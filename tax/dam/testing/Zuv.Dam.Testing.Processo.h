// Test support of the fixtures whose services come from the container as the program resolves them: the
// connection of the test that runs behind the container's connection factory, a desktop program's application
// controller, the services bound to their classes, the shell's permission check that refuses the keys a test
// names, and the boxes the headless dialog form has shown since a test last looked.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Dam::Testing {

// One per test executable, living as long as the process: the container's factories keep it.
class TProcessoServicos {
public:
    // ASemConexao: the error of a service that asks for the connection while no test has one open.
    explicit TProcessoServicos(std::string ASemConexao) : FSemConexao(std::move(ASemConexao)) {}

    // Registers the connection factory and the application controller, each unless registered already.
    void Registrar(Platform::Di::TContainer& AContainer);
    // The connection of the test that starts, with no key refused.
    void Abrir(std::shared_ptr<Platform::Db::IDBConnection> AConexao);
    void Fechar();
    // The permission check refuses this key with EBusinessException "Permissão negada: <key>".
    void Negar(const std::string& AChave);
    // A shell host whose permission check refuses the keys Negar named, with the user "teste".
    TDamHost Host();

private:
    std::string FSemConexao;
    std::mutex FLock;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
    std::set<std::string> FNegadas;
};

// Binds the interface to the class registered by name, unless it is bound already.
template <class I, class T> void Vincular(Platform::Di::TContainer& AContainer) {
    if (!AContainer.IsRegistered<I>())
        AContainer.RegisterClass<I>(*Platform::Di::ClassRegistry().Find<T>());
}

// The boxes the dialog form has shown since the last call, as "<title>: <message>".
class TMensagensVistas {
public:
    std::vector<std::string> Novas(const Vantrel::Core::THeadlessDialogForm& ADialogos);

private:
    std::size_t FVistas = 0;
};

} // namespace Zuv::Dam::Testing
