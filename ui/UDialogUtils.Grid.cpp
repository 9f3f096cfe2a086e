#include "UDialogUtils.Grid.h"
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Widgets.DataGrid.h"
#include "UDialogUtils.h"

namespace Zuv::Ui {

std::function<std::string(const std::string&)> TGridUtils::EscolherArquivo =
    [](const std::string& AProposto) {
        QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Salvar"),
                           QString::fromStdString(AProposto), QStringLiteral("Excel (*.xlsx)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };

std::function<void(const std::string&)> TGridUtils::AbrirArquivo = [](const std::string& APath) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(APath)));
};

void TGridUtils::ExportarParaXLSX(Platform::Widgets::TDataGrid& AGrid, const std::string& ANomeArquivo) {
    std::string proposto = ANomeArquivo;
    if (proposto.size() < 5 || proposto.compare(proposto.size() - 5, 5, ".xlsx") != 0)
        proposto += ".xlsx";
    const std::string path = EscolherArquivo(proposto);
    if (path.empty())
        return;
    std::string error;
    if (!AGrid.ExportXlsx(path, error))
        throw Platform::Rtl::EInOutError(error);
    if (Zuv::App::TDialogUtils::JanelaSimNao(
            "Exportação", "Exportação realizada com sucesso. Deseja abrir o arquivo agora?",
            Zuv::App::TBotao::bSim))
        AbrirArquivo(path);
}

} // namespace Zuv::Ui
