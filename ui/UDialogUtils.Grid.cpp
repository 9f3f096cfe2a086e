// The spreadsheet export of a list's grid: the save dialog, the workbook, and the offer to open it.
#include "UDialogUtils.Grid.h"
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Widgets.DataGrid.h"
#include "UDialogUtils.h"
#include "Vantrel.UI.Arquivos.h"

namespace Zuv::Ui {

// Completes the proposed name, passes it to a replaceable chooser, and hands the chosen path first
// to the grid's own writer and then, on Yes, to a replaceable opener. Both hooks must hold a
// callable, since calling an empty std::function throws.
std::function<std::string(const std::string&)> TGridUtils::EscolherArquivo =
    [](const std::string& AProposto) {
        return EscolherArquivoParaSalvar(QApplication::activeWindow(), "planilha", QStringLiteral("Salvar"),
                                         QString::fromStdString(AProposto), QStringLiteral("Excel (*.xlsx)"),
                                         QStringLiteral("xlsx"))
            .toStdString();
    };

std::function<void(const std::string&)> TGridUtils::AbrirArquivo = [](const std::string& APath) {
    // fromLocalFile keeps characters such as '#' in a file name from being parsed as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(APath)));
};

void TGridUtils::ExportarParaXLSX(Platform::Widgets::TDataGrid& AGrid, const std::string& ANomeArquivo) {
    std::string proposto = ANomeArquivo;
    // The length test comes first because size() - 5 is unsigned and would wrap on a shorter name:
    // "abc" becomes "abc.xlsx", while "a.xlsx" stays as it is.
    if (proposto.size() < 5 || proposto.compare(proposto.size() - 5, 5, ".xlsx") != 0)
        proposto += ".xlsx";
    const std::string path = EscolherArquivo(proposto);
    if (path.empty())
        return;
    std::string error;
    // A false return is turned into an exception carrying the writer's text, so the success
    // question below is reached only after a reported success.
    if (!AGrid.ExportXlsx(path, error))
        throw Platform::Rtl::EInOutError(error);
    if (Zuv::App::TDialogUtils::JanelaSimNao(
            "Exportação", "Exportação realizada com sucesso. Deseja abrir o arquivo agora?",
            Zuv::App::TBotao::bSim))
        AbrirArquivo(path);
}

} // namespace Zuv::Ui
