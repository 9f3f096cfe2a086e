// Every date box of the program's windows takes the date mask: a window test opens each window that holds
// dates (the registers, the documents, the slips' and the IPTU's windows, the period and date dialogs) and
// looks at every box whose caption or name says it holds a date.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include <QApplication>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFCadAlvara.h"
#include "UFCadCertidaoNegativa.h"
#include "UFCadContribuintes.h"
#include "UFCadDAM.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFCadImovel.h"
#include "UFCadReceitas.h"
#include "UFCadRegistro.h"
#include "UFCadTomadores.h"
#include "UFEscolherData.h"
#include "UFEscolherPeriodo.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFImprimirAlvara.h"
#include "UFImprimirHabite.h"
#include "UFImprimirITBI.h"
#include "UFParametrosEmpresa.h"
#include "UFParametrosImovelIPTU.h"
#include "UiDatas.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace {

using TJanela = std::unique_ptr<QWidget>;

// Gives the process its one QApplication: an instance already made elsewhere is reused through
// qApp, otherwise one is created here and kept for the rest of the run. Qt allows a single
// application object at a time.
QApplication& AplicacaoDatas() {
    // The arguments are static because QApplication keeps references to argc and argv for as long
    // as it lives; plain locals would dangle after the first call.
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

class DatasDasJanelas : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    // The application comes first, since no widget can be built without one. The default mapping
    // explorer is remembered before it is replaced, so that the destructor can put it back for the
    // tests that follow.
    DatasDasJanelas() {
        AplicacaoDatas();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
    }
    ~DatasDasJanelas() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }
    // Hands out a way to ask for the connection, not the connection itself. The function holds
    // this, so a window that keeps it must be gone before the fixture is.
    std::function<std::shared_ptr<Platform::Db::IDBConnection>()> Provedor() {
        return [this] { return Conexao(); };
    }
    // Builds a register window ready to be shown: its DAO over the test connection and the test
    // model's explorer, then its mode, then its permission check. F must take a parent and a
    // connection provider.
    template <class F> TJanela Cadastro() {
        auto form = std::make_unique<F>(nullptr, Provedor());
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer()));
        form->SetModo(Zuv::Ui::ModoPadraoFormManager);
        // A permission is refused by throwing, so an empty check grants whatever the window asks
        // for.
        form->Presenter().SetVerificarPermissao([](const std::string&) {});
        // Decided at compile time: a window that does not derive from TFCadRegistro needs no
        // Regras(). For the others the user counts as a system user and the municipality's city is
        // answered as absent.
        if constexpr (std::is_base_of_v<Zuv::Ui::Registers::TFCadRegistro, F>) {
            form->Regras().Servicos().UsuarioSistema = [] { return true; };
            form->Regras().Servicos().CidadeMunicipio = [] {
                return std::optional<Zuv::Ui::Registers::RCidadeMunicipio>();
            };
        }
        return form;
    }
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

} // namespace

TEST_F(DatasDasJanelas, EveryDateBoxOfTheProgramsWindowsTakesTheDateMask) {
    using namespace Zuv::Ui;
    // The table holds functions and not windows, so a window is built only when its turn comes.
    // ZUV_TELA_CADASTRO turns a line of the included list into one entry: F gives both the traced
    // name and the class, E is ignored here.
    const std::vector<std::pair<std::string, std::function<TJanela()>>> janelas = {
        {"TFCadAlvara", [this] { return Cadastro<Documents::TFCadAlvara>(); }},
        {"TFCadITBI", [this] { return Cadastro<Documents::TFCadITBI>(); }},
        {"TFCadHabite", [this] { return Cadastro<Documents::TFCadHabite>(); }},
        {"TFCadDAM", [this] { return Cadastro<Dam::TFCadDAM>(); }},
        {"TFCadImovel", [this] { return Cadastro<Iptu::TFCadImovel>(); }},
        {"TFCadReceitas", [this] { return Cadastro<Registers::TFCadReceitas>(); }},
        {"TFCadTomadores", [this] { return Cadastro<Registers::TFCadTomadores>(); }},
        {"TFCadContribuintes", [this] { return Cadastro<Registers::TFCadContribuintes>(); }},
#define ZUV_TELA_CADASTRO(F, E) {#F, [this] { return Cadastro<Registers::F>(); }},
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
        {"TFParametrosEmpresa",
         [this] { return std::make_unique<Registers::TFParametrosEmpresa>(nullptr, Provedor()); }},
        {"TFParametrosImovelIPTU", [] { return std::make_unique<Iptu::TFParametrosImovelIPTU>(); }},
        {"TFCadCertidaoNegativa",
         [this] { return std::make_unique<Documents::TFCadCertidaoNegativa>(nullptr, Conexao()); }},
        {"TFImprimirAlvara", [] { return std::make_unique<Documents::TFImprimirAlvara>(); }},
        {"TFImprimirITBI", [] { return std::make_unique<Documents::TFImprimirITBI>(); }},
        {"TFImprimirHabite", [] { return std::make_unique<Documents::TFImprimirHabite>(); }},
        {"TFEscolherData", [] { return std::make_unique<TFEscolherData>(); }},
        {"TFEscolherPeriodo", [] { return std::make_unique<TFEscolherPeriodo>(); }},
        {"TFEscolherPeriodo (situação)",
         [] {
             return std::make_unique<TFEscolherPeriodo>(TFEscolherPeriodo::TVariante::StatusContribuinte);
         }},
        {"TFEscolherPeriodo (receita)",
         [] { return std::make_unique<TFEscolherPeriodo>(TFEscolherPeriodo::TVariante::Receita); }},
        {"TFEscolherPeriodoIPTU", [] { return std::make_unique<Iptu::TFEscolherPeriodoIPTU>(); }},
        {"TFAlterarVencimentoDAM",
         [this] {
             return std::make_unique<Dam::TFAlterarVencimentoDAM>(Platform::Rtl::EncodeDate(2026, 12, 10),
                                                                  Platform::Rtl::TDecimal(100), Provedor());
         }},
    };
    for (const auto& [nome, abrir] : janelas) {
        SCOPED_TRACE(nome);
        // Owned by the loop body, so a window is destroyed before the next one is built.
        TJanela janela = abrir();
        janela->resize(1000, 700);
        janela->show();
        // Lets the pending show and layout events run, so the boxes are examined as they stand on
        // an open window.
        QApplication::processEvents();
        // The result names the boxes without a mask and must be empty. The names are joined into
        // the failure message, and EXPECT instead of ASSERT lets the remaining windows still be
        // checked.
        const auto sem = Zuv::Ui::Testing::DatasSemMascara(*janela);
        std::string lista;
        for (const auto& s : sem)
            lista += "\n  " + s;
        EXPECT_TRUE(sem.empty()) << lista;
        janela->hide();
    }
}
