// Small builders of the register screens' edit controls: upper-case edits and "code - description" lists.
#include "Vantrel.UI.Campos.h"
#include <QComboBox>
#include <QValidator>
#include "Platform.Widgets.Controls.h"

namespace Zuv::Ui {

namespace {

// Upper case as the user types.
class TMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& AInput, int&) const override {
        AInput = AInput.toUpper();
        return Acceptable;
    }
};

} // namespace

Platform::Widgets::TEdit* NovoCampoMaiusculo(QWidget* AParent, const QString& AName, int AMaxLength) {
    auto* edit = new Platform::Widgets::TEdit(AParent);
    edit->setObjectName(AName);
    edit->setMaxLength(AMaxLength);
    edit->setValidator(new TMaiusculas(edit));
    return edit;
}

QComboBox* NovaEscolha(QWidget* AParent, const QString& AName, std::initializer_list<const char*> AItens) {
    auto* combo = new QComboBox(AParent);
    combo->setObjectName(AName);
    for (const char* item : AItens)
        combo->addItem(QString::fromUtf8(item));
    combo->setCurrentIndex(-1);
    return combo;
}

std::string CodigoEscolhido(const QComboBox* ACombo) {
    if (ACombo->currentIndex() < 0)
        return {};
    const QString text = ACombo->currentText();
    const int dash = static_cast<int>(text.indexOf(QStringLiteral(" - ")));
    return (dash < 0 ? text : text.left(dash)).toStdString();
}

void EscolherCodigo(QComboBox* ACombo, const std::string& ACodigo) {
    const QString prefix = QString::fromStdString(ACodigo) + QStringLiteral(" - ");
    for (int i = 0; i < ACombo->count(); ++i)
        if (!ACodigo.empty() && (ACombo->itemText(i).startsWith(prefix) ||
                                 ACombo->itemText(i) == QString::fromStdString(ACodigo))) {
            ACombo->setCurrentIndex(i);
            return;
        }
    ACombo->setCurrentIndex(-1);
}

} // namespace Zuv::Ui
