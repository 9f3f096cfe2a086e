// The ui tests' application object, the Firebird fixture and the demonstration register over it.
#include "UiTestSupport.h"
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Vantrel.UI.Grid.Manager.h"

namespace UiTest {

// Gives the widget tests one process-wide QApplication and one temporary Firebird database, both
// built on first use and handed out again by later calls. The SQL helpers and the screens' DAO
// work on the same connection, so a row a test inserts is what the screen loads, and a row the
// screen saves is what the test reads back. The demonstration screen builds its fields in its
// constructor, moves data between them and the entity in the two Preencher methods, and records
// the save hooks in the order they run.
QApplication& Application() {
    // QApplication keeps a reference to argc and the argv pointers for its whole life, so these
    // are static and not locals that end with the call.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt allows one application object per process, so an existing one is taken over before a
        // new one is made.
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Zuv"));
        // As the program's start-up does: the register screens' grids are served by the server grids'
        // manager.
        Zuv::Ui::InstalarGridManager();
        return a;
    }();
    return *app;
}

namespace {

struct TFixture {
    // The order of these two members matters: the connection is made from the database, and since
    // members are destroyed in reverse, its pointer is released before the database goes.
    Platform::Db::Testing::TTempFirebirdDatabase Database;
    std::shared_ptr<Platform::Db::IDBConnection> Connection;
    TFixture() : Connection(Database.Connect()) {
        auto q = Connection->CreateQuery();
        q->ExecSQL("create table TB_RUA_UI (ID integer not null primary key, NOME varchar(60) not null, "
                   "CEP varchar(8), OBSERVACAO varchar(200))");
        q->ExecSQL("create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                   "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                   "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                   "USUARIO varchar(255))");
    }
};

TFixture& Fixture() {
    // The tables are created on the first call and then shared by the tests that follow, which is
    // why rows are deleted between tests and the tables are not made anew.
    static TFixture fixture;
    return fixture;
}

} // namespace

std::shared_ptr<Platform::Db::IDBConnection> Connection() {
    return Fixture().Connection;
}

void Execute(const std::string& ASql) {
    Connection()->CreateQuery()->ExecSQL(ASql);
}

void ResetTables() {
    Execute("delete from TB_RUA_UI");
    Execute("delete from LOG_TABELAS");
}

// The values are bound, so a name with a quote needs no escaping. OBSERVACAO is not listed and
// stays null.
void InsertRua(int AId, const std::string& ANome, const std::string& ACep) {
    auto q = Connection()->CreateQuery();
    q->SetSQLText("insert into TB_RUA_UI (ID, NOME, CEP) values (:ID, :NOME, :CEP)");
    q->Params().ParamByName("ID").SetValue(AId);
    q->Params().ParamByName("NOME").SetValue(ANome);
    q->Params().ParamByName("CEP").SetValue(ACep);
    q->ExecSQL();
}

int CountRuas() {
    auto q = Connection()->CreateQuery();
    q->SetSQLText("select count(*) from TB_RUA_UI");
    q->Open();
    return q->Fields()[0].AsInteger();
}

std::string NomeDaRua(int AId) {
    auto q = Connection()->CreateQuery();
    q->SetSQLText("select NOME from TB_RUA_UI where ID = :ID");
    q->Params().ParamByName("ID").SetValue(AId);
    q->Open();
    // An unknown key gives an empty string and no error, so comparing with the expected name also
    // proves that the row exists.
    return q->IsEmpty() ? std::string() : q->Fields()[0].AsString();
}

std::shared_ptr<Vantrel::Persistence::IDAO<>> NewDAO() {
    return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Connection());
}

std::shared_ptr<Vantrel::Core::THeadlessDialogForm> InstallHeadlessDialogs() {
    auto form = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    // The dialog utilities and the caller hold the same object: the test queues answers on it and
    // reads the messages shown through it.
    Vantrel::Core::TDialogUtils::SetDialogForm(form);
    return form;
}

TFCadRuaDemo::TFCadRuaDemo(QWidget* AParent)
    : TFVantrelUIBaseCadastro(QStringLiteral("FCadRuaDemo"), "SELECT ID, NOME, CEP FROM TB_RUA_UI;", AParent,
                              [] { return Connection(); }) {
    SetTitulo("");
    auto* form = new QFormLayout(TabSheet1());
    edId = new Platform::Widgets::TEdit(TabSheet1());
    edId->setObjectName(QStringLiteral("edId"));
    // Tag 1 marks a field as required. The CEP, date and memo fields get no tag here, and tests
    // that need them required set it themselves.
    Platform::Widgets::SetTag(edId, 1);
    edNome = new Platform::Widgets::TEdit(TabSheet1());
    edNome->setObjectName(QStringLiteral("edNome"));
    edNome->setToolTip(QStringLiteral("Nome do logradouro"));
    Platform::Widgets::SetTag(edNome, 1);
    edCep = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkCEP, TabSheet1());
    edCep->setObjectName(QStringLiteral("edCep"));
    // The date field belongs to no member of TRuaTeste and neither Preencher method touches it, so
    // a test can type any date without changing the stored row.
    edData = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, TabSheet1());
    edData->setObjectName(QStringLiteral("edData"));
    form->addRow(QStringLiteral("Código:"), edId);
    form->addRow(QStringLiteral("Nome:"), edNome);
    form->addRow(QStringLiteral("CEP:"), edCep);
    form->addRow(QStringLiteral("Data:"), edData);
    QWidget* page2 = AddPage(QStringLiteral("Complemento"));
    auto* form2 = new QFormLayout(page2);
    edObservacao = new Platform::Widgets::TMemo(page2);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    form2->addRow(QStringLiteral("Observação:"), edObservacao);
    Presenter().AddOrder("NOME", Zuv::Ui::TOrderDirection::odAscending);
    // Runs last, when the fields of both pages, their tags and the sort order are in place.
    FormCreate();
}

void TFCadRuaDemo::PreencherObjeto() {
    auto rua = ObjetoAs<TRuaTeste>();
    // Text that is no number, an empty box included, becomes 0.
    rua->FId = edId->text().toInt();
    rua->FNome = edNome->text().toStdString();
    // Digits leaves the mask's punctuation out, which keeps the value within the eight characters
    // of the CEP column.
    rua->FCep = edCep->Digits().toStdString();
    rua->FObservacao = edObservacao->toPlainText().toStdString();
}

void TFCadRuaDemo::PreencherCampos() {
    auto rua = ObjetoAs<TRuaTeste>();
    // With no entity there is nothing to show, and the fields keep what they hold.
    if (!rua)
        return;
    // Key 0 stands for a key not yet given and is shown as an empty box, so the required-field
    // check sees it as unfilled.
    edId->setText(rua->FId ? QString::number(rua->FId) : QString());
    edNome->setText(QString::fromStdString(rua->FNome));
    edCep->SetDigits(QString::fromStdString(rua->FCep));
    edObservacao->setPlainText(QString::fromStdString(rua->FObservacao));
}

void TFCadRuaDemo::AntesDeSalvar() {
    Hooks.push_back("AntesDeSalvar");
}
void TFCadRuaDemo::DepoisDeSalvar() {
    Hooks.push_back("DepoisDeSalvar");
}

} // namespace UiTest

#include "moc_UiTestSupport.cpp"
