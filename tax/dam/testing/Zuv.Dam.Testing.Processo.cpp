// Test support of the fixtures whose services come from the container as the program resolves them.
#include "Zuv.Dam.Testing.Processo.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Core.Interfaces.h"
#include "Vantrel.Exceptions.h"

namespace Zuv::Dam::Testing {

namespace {

// The least an application controller can be: it starts successfully, reports a desktop
// application and has nothing to terminate.
class TControladorDesktop : public Vantrel::Core::IApplicationController {
public:
    bool Initialize() override { return true; }
    Vantrel::Core::TApplicationType GetApplicationType() override {
        return Vantrel::Core::TApplicationType::atDesktopApplication;
    }
    void Terminate() override {}
};

} // namespace

void TProcessoServicos::Registrar(Platform::Di::TContainer& AContainer) {
    using Platform::Db::IDBConnection;
    if (!AContainer.IsRegistered<IDBConnection>())
        AContainer.RegisterFactory<IDBConnection>([this] {
            std::lock_guard lock(FLock);
            if (!FConexao)
                throw Platform::Rtl::EInvalidOperation(FSemConexao);
            return FConexao;
        });
    if (!AContainer.IsRegistered<Vantrel::Core::IApplicationController>())
        AContainer.RegisterFactory<Vantrel::Core::IApplicationController>(
            [] { return std::make_shared<TControladorDesktop>(); }, Platform::Di::TLifetime::Singleton);
}

void TProcessoServicos::Abrir(std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    std::lock_guard lock(FLock);
    FConexao = std::move(AConexao);
    // Refusals are cleared here and not in Fechar, so Negar has to be called after Abrir to take
    // effect in a test.
    FNegadas.clear();
}

void TProcessoServicos::Fechar() {
    std::lock_guard lock(FLock);
    FConexao.reset();
}

void TProcessoServicos::Negar(const std::string& AChave) {
    std::lock_guard lock(FLock);
    FNegadas.insert(AChave);
}

TDamHost TProcessoServicos::Host() {
    TDamHost host;
    // The keys are looked up at each check, so a Negar made after the host was handed out still
    // counts. The host holds a pointer to this object and must not outlive it.
    host.VerificarPermissao = [this](const std::string& AChave) {
        std::lock_guard lock(FLock);
        if (FNegadas.count(AChave))
            throw Vantrel::Core::EBusinessException("Permissão negada: " + AChave);
    };
    host.UsuarioLogado = [] { return std::string("teste"); };
    return host;
}

std::vector<std::string> TMensagensVistas::Novas(const Vantrel::Core::THeadlessDialogForm& ADialogos) {
    std::vector<std::string> shown;
    for (const auto& box : ADialogos.Shown())
        shown.push_back(box.Title + ": " + box.Message);
    // With two boxes seen before and five shown now, the last three are returned and FVistas
    // becomes 5. This relies on getting the same dialog form each time, with a list that has not
    // shrunk since the last call.
    std::vector<std::string> novas(shown.begin() + static_cast<std::ptrdiff_t>(FVistas), shown.end());
    FVistas = shown.size();
    return novas;
}

} // namespace Zuv::Dam::Testing
