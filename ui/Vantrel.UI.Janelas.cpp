#include "Vantrel.UI.Janelas.h"
#include <QBoxLayout>
#include <QPushButton>
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui {

TcxGridManager* ManagerDaJanela(TcxGridManager* ADado, std::unique_ptr<TcxGridManager>& AProprio) {
    if (ADado)
        return ADado;
    AProprio = std::make_unique<TcxGridManager>();
    return AProprio.get();
}

QPushButton* BotaoNomeado(QWidget* AJanela, const char* ANome, const char* ATexto, QBoxLayout* ABarra) {
    auto* b = new QPushButton(QString::fromUtf8(ATexto), AJanela);
    b->setObjectName(QString::fromLatin1(ANome));
    if (ABarra)
        ABarra->addWidget(b);
    return b;
}

} // namespace Zuv::Ui
