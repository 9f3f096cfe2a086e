// Small builders of the register screens' edit controls: upper-case edits and "code - description" lists.
#include "Vantrel.UI.Campos.h"
#include <algorithm>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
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
    CaberItens(combo);
    return combo;
}

void CaberItens(QComboBox* ACombo) {
    // Qt sizes a list by the ink of its items, which falls a pixel or two short of the room their text takes
    // in the field (which keeps a pixel on either side): the width is worked out from the field's own room.
    int texto = 0;
    for (int i = 0; i < ACombo->count(); ++i) {
        int largura = ACombo->fontMetrics().size(0, ACombo->itemText(i)).width();
        if (!ACombo->itemIcon(i).isNull())
            largura += ACombo->iconSize().width() + 4;
        texto = std::max(texto, largura);
    }
    QStyleOptionComboBox option;
    option.initFrom(ACombo);
    option.editable = ACombo->isEditable();
    option.frame = ACombo->hasFrame();
    option.subControls = QStyle::SC_All;
    const auto campo = [&](int ALargura) {
        option.rect = QRect(0, 0, ALargura, ACombo->sizeHint().height());
        return ACombo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ACombo)
            .width();
    };
    int largura = std::max(ACombo->sizeHint().width(), ACombo->minimumSizeHint().width());
    // The field grows with the list, but a style may round it: one pixel at a time up to what it needs.
    for (int limite = 0; campo(largura) - 2 < texto && limite < 400; ++limite)
        ++largura;
    ACombo->setMinimumWidth(largura);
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
