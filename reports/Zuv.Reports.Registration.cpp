// The report module's registration.
#include "Zuv.Reports.Registration.h"

#include <mutex>
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Documentos.h"
#include "Zuv.Reports.Listagens.h"
#include "UDMIPTU.h"
#include "UFPrincipal.Presenter.h"
#include "UFuncoesRelatorios.h"

namespace Zuv::Reports {

namespace {

using Zuv::App::RValoresDialogo;
using Zuv::App::TPrincipalPresenter;
using F = TFuncoesRelatorios;

// The general listings the main window's report menu launches, each with what its choice dialog handed back.
void RegisterMenuLaunchers() {
    // Connects the report module to the rest of the program: it registers templates, the main
    // window's menu launchers and the document printer. RegisterReportsClasses runs the whole
    // sequence once per process. The menu launchers are callbacks stored under a name with
    // TPrincipalPresenter; each takes the values of the choice dialog and passes on those its
    // report needs. This helper adapts launchers that take just two dates. The returned callback
    // copies the function pointer, because it outlives the loop variable it came from.
    const auto periodo = [](void (*ALauncher)(TDateTime, TDateTime)) {
        return [ALauncher](const RValoresDialogo& v) { ALauncher(v.data1, v.data2); };
    };
    // The table's type fixes the signature, so only launchers taking exactly two dates fit here.
    // One that needs more or other values gets its own lambda below. The string is the key the
    // callback is registered under, so it must match the name used to ask for the report.
    for (const auto& [name, launcher] :
         std::initializer_list<std::pair<const char*, void (*)(TDateTime, TDateTime)>>{
             {"ImprimirReceitasApuradas", &F::ImprimirReceitasApuradas},
             {"ImprimirINSS", &F::ImprimirINSS},
             {"ImprimirIRRF", &F::ImprimirIRRF},
             {"ImprimirNotasEmitidas", &F::ImprimirNotasEmitidas},
             {"ImprimirNotasServicos", &F::ImprimirNotasServicos},
             {"ImprimirNotasCanceladas", &F::ImprimirNotasCanceladas},
             {"ImprimirAlvarasEmitidos", &F::ImprimirAlvarasEmitidos},
             {"ImprimirAlvarasCancelados", &F::ImprimirAlvarasCancelados},
             {"ImprimirITBIsEmitidos", &F::ImprimirITBIsEmitidos},
             {"ImprimirITBIsCancelados", &F::ImprimirITBIsCancelados},
             {"ImprimirHabiteSeEmitidos", &F::ImprimirHabiteSeEmitidos},
             {"ImprimirHabiteSeCancelados", &F::ImprimirHabiteSeCancelados},
             {"ImprimirDAMsPagos", &F::ImprimirDAMsPagos},
             {"ImprimirDAMsCancelados", &F::ImprimirDAMsCancelados},
         })
        TPrincipalPresenter::RegistrarRelatorio(name, periodo(launcher));
    // Besides the period, this one forwards the list of revenues chosen in the dialog.
    TPrincipalPresenter::RegistrarRelatorio("ImprimirDAMsEmitidosReceita", [](const RValoresDialogo& v) {
        F::ImprimirDAMsEmitidosReceita(v.data1, v.data2, v.list_receita);
    });
    TPrincipalPresenter::RegistrarRelatorio("ImprimirDAMsStatusContribuinte", [](const RValoresDialogo& v) {
        F::ImprimirDAMsStatusContribuinte(v.data1, v.data2, v.contribuinte, v.status);
    });
    // The dialog's dates are not passed on: this listing is selected by tax regime alone, and the
    // two after it by contributor id alone.
    TPrincipalPresenter::RegistrarRelatorio("ImprimirContribuinteTipoRegime", [](const RValoresDialogo& v) {
        F::ImprimirContribuinteTipoRegime(v.simples_nacional);
    });
    TPrincipalPresenter::RegistrarRelatorio("ImprimirCadastroEconomico", [](const RValoresDialogo& v) {
        F::ImprimirCadastroEconomico(v.contribuinte_id);
    });
    TPrincipalPresenter::RegistrarRelatorio("ImprimirInscricaoMunicipal", [](const RValoresDialogo& v) {
        F::ImprimirInscricaoMunicipal(v.contribuinte_id);
    });
    // These last two take no choices, so the dialog values are accepted to fit the callback's
    // signature and then ignored.
    TPrincipalPresenter::RegistrarRelatorio("ImprimirLogradouros",
                                            [](const RValoresDialogo&) { F::ImprimirLogradouros(); });
    TPrincipalPresenter::RegistrarRelatorio("ImprimirImovelFator",
                                            [](const RValoresDialogo&) { F::ImprimirImovelFator(); });
}

} // namespace

void RegisterReportsClasses() {
    static std::once_flag once;
    // Concurrent callers wait until the first has finished. If a step throws, the flag stays unset
    // and the next call starts again from the first registration, so the steps should tolerate
    // being repeated.
    std::call_once(once, [] {
        // The listings and documents register their templates here as they come.
        RegisterDocumentTemplates();
        RegisterListingTemplates();
        RegisterIptuTemplates();
        RegisterMenuLaunchers();
        Platform::Di::ClassRegistry().Add<TDocumentPrinter>().Implements<Zuv::Model::IDocumentPrinter>();
        // The services below this module print through the container.
        if (!Platform::Di::GlobalContainer().IsRegistered<Zuv::Model::IDocumentPrinter>())
            Platform::Di::GlobalContainer().RegisterType<Zuv::Model::IDocumentPrinter, TDocumentPrinter>();
        // Build comes after the registration above, so the printer's type is present when the
        // container is built.
        Platform::Di::GlobalContainer().Build();
    });
}

} // namespace Zuv::Reports
