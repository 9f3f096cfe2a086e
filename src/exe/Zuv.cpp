// The program's entry block: the desktop's start-up on the shell's windows (Zuv::Ui::RunDesktopProgram), with
// the registrations of every module, each after those it builds on: the shell's classes, the reports, the
// windows.
#include "Zuv.Reports.Registration.h"
#include "Zuv.Ui.Dam.Registration.h"
#include "Zuv.Ui.Dirf.Registration.h"
#include "Zuv.Ui.Documents.Registration.h"
#include "Zuv.Ui.Iptu.Registration.h"
#include "Zuv.Ui.Nfse.Registration.h"
#include "Zuv.Ui.Registers.Registration.h"
#include "Zuv.Ui.Reports.Registration.h"
#include "Zuv.Ui.Registration.h"
#include "uApplicationController.h"
#include "uDesktopProgram.h"

int main(int argc, char** argv) {
    using namespace Zuv;
    return Ui::RunDesktopProgram(argc, argv, [] {
        App::RegisterProgramClasses();
        Reports::RegisterReportsClasses();
        Ui::RegisterUiClasses();
        Ui::Dam::RegisterDamUiClasses();
        Ui::Dirf::RegisterDirfUiClasses();
        Ui::Documents::RegisterDocumentsUiClasses();
        Ui::Iptu::RegisterIptuUiClasses();
        Ui::Nfse::RegisterNfseUiClasses();
        Ui::Registers::RegisterRegistersUiClasses();
        Ui::Reports::RegisterReportsUiClasses();
    });
}
