// The ui tests' application object, the Firebird fixture (one embedded database per test executable, tables
// emptied per test), the fixture entity and the demonstration register screen over it.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.Utils.Dialog.h"

class QApplication;

namespace UiTest {

// A street of the fixture table TB_RUA_UI; the key is set by the program.
struct TRuaTeste {
    std::int32_t FId = 0;
    std::string FNome;
    std::string FCep;
    std::string FObservacao;
    static void DeclareMapping(Platform::Orm::TEntityMap<TRuaTeste>& m) {
        m.Table("TB_RUA_UI").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TRuaTeste::FId, "ID", "integer").Required();
        m.Column("Nome", &TRuaTeste::FNome, "NOME", "varchar(60)").Required();
        m.Column("Cep", &TRuaTeste::FCep, "CEP", "varchar(8)");
        m.Column("Observacao", &TRuaTeste::FObservacao, "OBSERVACAO", "varchar(200)");
    }
};
ZUV_ORM_ENTITY(TRuaTeste)

QApplication& Application();
// The shared connection to the fixture database (tables TB_RUA_UI and LOG_TABELAS).
std::shared_ptr<Platform::Db::IDBConnection> Connection();
// Empties both tables.
void ResetTables();
void Execute(const std::string& ASql);
void InsertRua(int AId, const std::string& ANome, const std::string& ACep = "");
int CountRuas();
std::string NomeDaRua(int AId);
// A new data-access object on the fixture connection.
std::shared_ptr<Vantrel::Persistence::IDAO<>> NewDAO();
// The headless dialog form, installed for the process (a fresh one per call).
std::shared_ptr<Vantrel::Core::THeadlessDialogForm> InstallHeadlessDialogs();

// The demonstration register screen: Id and Nome required, a CEP mask, and an observation memo on a second
// page.
class TFCadRuaDemo : public Zuv::Ui::TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadRuaDemo(QWidget* AParent = nullptr);

    void PreencherObjeto() override;
    void PreencherCampos() override;
    void AntesDeSalvar() override;
    void DepoisDeSalvar() override;

    Platform::Widgets::TEdit* edId;
    Platform::Widgets::TEdit* edNome;
    Platform::Widgets::TMaskEdit* edCep;
    Platform::Widgets::TMaskEdit* edData;
    Platform::Widgets::TMemo* edObservacao;
    std::vector<std::string> Hooks;
};

} // namespace UiTest
