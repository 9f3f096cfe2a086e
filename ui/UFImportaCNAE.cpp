// The window of the activity-code import: the version, the workbook, the rows not yet stored and "Importar".
#include "UFImportaCNAE.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include "Platform.Widgets.ColumnWidths.h"
#include "Vantrel.UI.Arquivos.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

// Lets the user enter a version, pick a workbook and store the activity codes found in it, leaving
// the reading and storing to the presenter. Selecionar hands over the version and a callback that
// supplies the file path, then draws the rows the presenter holds in cdsCnaes. Importar stores
// them and closes the window, unless there was nothing to import. Progress comes back through the
// presenter's status callback, on the same thread as the window.
TFImportaCNAE::TFImportaCNAE(QWidget* AParent)
    : QDialog(AParent), FPresenter(std::make_unique<Zuv::App::TImportaCNAEPresenter>()) {
    setObjectName("FImportaCNAE");
    setWindowTitle("Importar CNAE");
    resize(820, 520);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Versão a ser importada:", this));
    edVersao = new QLineEdit(this);
    edVersao->setObjectName("edVersao");
    edVersao->setMaxLength(4);
    ForcarMaiusculas(edVersao);
    top->addWidget(edVersao);
    edArquivo = new QLineEdit(this);
    edArquivo->setObjectName("edArquivo");
    // The path is filled in by Selecionar only; typing one would have no effect on what is read.
    edArquivo->setReadOnly(true);
    top->addWidget(edArquivo, 1);
    btSelecionar = new QPushButton("Selecionar arquivo...", this);
    top->addWidget(btSelecionar);
    root->addLayout(top);
    // The six columns follow the order in which Redesenhar writes the fields; change both
    // together.
    grid = new QTableWidget(0, 6, this);
    grid->setObjectName("grid");
    grid->setHorizontalHeaderLabels({"SESSÃO", "DIVISÃO", "GRUPO", "CLASSE", "SUBCLASSE", "DENOMINAÇÃO"});
    grid->horizontalHeader()->setStretchLastSection(true);
    Platform::Widgets::ManterLargurasMinimas(*grid);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(grid, 1);
    auto* bottom = new QHBoxLayout;
    lbStatus = new QLabel(this);
    lbStatus->setObjectName("lbStatus");
    bottom->addWidget(lbStatus, 1);
    btImportar = new QPushButton("Importar", this);
    bottom->addWidget(btImportar);
    root->addLayout(bottom);
    // Assigned during construction, so a replacement has to be set afterwards.
    EscolherArquivo = [this] {
        return EscolherArquivoParaAbrir(this, "cnae", QStringLiteral("Abrir Arquivos do excel"),
                                        QStringLiteral("Excel (*.xlsx);;Excel (*.xls)"))
            .toStdString();
    };
    // The line is painted as it changes: the reading and the storing run on this thread, and the window
    // would show the announcement only after the work it announces.
    FPresenter->AoMudarStatus = [this](const std::string& AStatus) {
        lbStatus->setText(Q(AStatus));
        lbStatus->repaint();
    };
    connect(btSelecionar, &QPushButton::clicked, this, [this] { Selecionar(); });
    connect(btImportar, &QPushButton::clicked, this, [this] { Importar(); });
}

TFImportaCNAE::~TFImportaCNAE() = default;

void TFImportaCNAE::Selecionar() {
    // The version is copied only here. Editing it after a selection does not reach the presenter
    // until the next selection, as Importar does not read the edit.
    FPresenter->Versao = edVersao->text().toStdString();
    try {
        // The presenter decides when to ask for the file. The callback shows the path before
        // returning it, so an empty path also clears the edit. An unset EscolherArquivo counts as
        // no file chosen.
        FPresenter->SelecionarArquivo([this] {
            const std::string file = EscolherArquivo ? EscolherArquivo() : std::string();
            edArquivo->setText(Q(file));
            return file;
        });
    } catch (...) {
        // Drops whatever was read before the failure, so Importar cannot store part of a workbook,
        // and redraws first so that no old rows stand behind the error.
        FPresenter->cdsCnaes.clear();
        Redesenhar();
        HandleException(std::current_exception());
        return;
    }
    Redesenhar();
    if (FPresenter->Versao.empty())
        edVersao->setFocus();
}

void TFImportaCNAE::Importar() {
    bool nada = false;
    // The rows are checked after the import has run. Nothing to do means a false result and no
    // rows; false with rows still held closes the window. If Importar throws, the assignment is
    // skipped and nada stays false, so the window closes once RunGuarded returns.
    RunGuarded([&] { nada = !FPresenter->Importar() && FPresenter->cdsCnaes.empty(); });
    // After an import, stored or rolled back, the window closes.
    if (!nada)
        accept();
}

void TFImportaCNAE::Redesenhar() {
    const auto& rows = FPresenter->cdsCnaes;
    // Shrinking the count removes leftover rows of an earlier, longer selection.
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < grid->rowCount(); ++i) {
        const auto& r = rows[static_cast<std::size_t>(i)];
        int c = 0;
        // The order of the pointers is the order of the headers. The grid owns each new cell and
        // deletes the one it replaces.
        for (const std::string* v :
             {&r.sessao, &r.divisao, &r.grupo, &r.classe, &r.subclasse, &r.denominacao})
            grid->setItem(i, c++, new QTableWidgetItem(Q(*v)));
    }
    lbStatus->setText(Q(FPresenter->Status));
}

} // namespace Zuv::Ui

#include "moc_UFImportaCNAE.cpp"
