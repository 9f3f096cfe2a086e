#include "Zuv.Ui.Dam.Registration.h"
#include <mutex>
#include <QFileDialog>
#include "UFDAMsIPTU.h"
#include "Vantrel.UI.FormManager.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Dam {

void RegisterDamUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Zuv::Dam::TDamHost host = Zuv::Dam::DamHost();
        host.EscolherArquivoSalvar = [](const std::string& ATitulo, const std::string& AFiltro, const std::string& AExtensao,
                                        const std::string& ANome) -> std::optional<std::string> {
            QFileDialog dialogo(nullptr, QString::fromStdString(ATitulo), QString(),
                                QString::fromStdString(AFiltro).replace(QLatin1Char('|'), QStringLiteral(";;")));
            dialogo.setAcceptMode(QFileDialog::AcceptSave);
            dialogo.setDefaultSuffix(QString::fromStdString(AExtensao));
            dialogo.selectFile(QString::fromStdString(ANome));
            if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
                return std::nullopt;
            return dialogo.selectedFiles().front().toStdString();
        };
        host.MostrarDAMsIPTU = [](const std::string& ATipo, int AId) {
            Zuv::Ui::FormManager().ShowMDIChild<TFDAMsIPTU>([ATipo, AId](const Zuv::Ui::TBeforeShowArgs& AArgs) {
                auto* lista = dynamic_cast<TFDAMsIPTU*>(AArgs.Form());
                if (!lista)
                    return;
                if (ATipo == "ID_LOTE")
                    lista->id_lote = AId;
                else if (ATipo == "ID_IMOVEL")
                    lista->id_imovel = AId;
            });
        };
        Zuv::Dam::SetDamHost(std::move(host));
    });
}

} // namespace Zuv::Ui::Dam
