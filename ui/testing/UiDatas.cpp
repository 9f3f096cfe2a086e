// Whether a window's date boxes take the dd/mm/yyyy date mask.
#include "UiDatas.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include "Platform.Widgets.Controls.h"

namespace Zuv::Ui::Testing {

namespace {

// The caption a clerk reads beside the box: its form row's label, the label that names it as buddy, or the
// nearest label to its left on its row.
QString Rotulo(const QLineEdit& ACaixa) {
    for (const QWidget* w = &ACaixa; w && !w->isWindow(); w = w->parentWidget())
        if (const QWidget* pai = w->parentWidget())
            if (auto* form = qobject_cast<QFormLayout*>(pai->layout()))
                if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(w))))
                    return label->text();
    const QWidget* pai = ACaixa.parentWidget();
    if (!pai)
        return {};
    const QLabel* melhor = nullptr;
    int distancia = 0;
    for (const QLabel* label : pai->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == &ACaixa)
            return label->text();
        const QRect r = label->geometry(), c = ACaixa.geometry();
        if (r.right() <= c.left() + 2 && r.bottom() >= c.top() && r.top() <= c.bottom() &&
            (!melhor || c.left() - r.right() < distancia)) {
            melhor = label;
            distancia = c.left() - r.right();
        }
    }
    return melhor ? melhor->text() : QString();
}

bool FalaDeData(const QString& ATexto) {
    const QString t = ATexto.toLower();
    for (const char* palavra : {"data", "venc", "dt.", "dt_", "dt ", "emiss", "nascimento", "abertura",
                                "início", "inicio", "validade"})
        if (t.contains(QString::fromUtf8(palavra)))
            return true;
    return false;
}

bool MascaraDeData(const QLineEdit& ACaixa) {
    if (auto* mascara = qobject_cast<const Platform::Widgets::TMaskEdit*>(&ACaixa))
        return mascara->IsDateMask();
    const QString m = ACaixa.inputMask();
    return m.startsWith(QStringLiteral("99/99/9999")) || m.startsWith(QStringLiteral("00/00/0000"));
}

} // namespace

std::vector<std::string> DatasSemMascara(QWidget& AJanela) {
    std::vector<std::string> sem;
    for (QLineEdit* caixa : AJanela.findChildren<QLineEdit*>()) {
        QWidget* pai = caixa->parentWidget();
        if (qobject_cast<QComboBox*>(pai) || qobject_cast<QAbstractSpinBox*>(pai) ||
            qobject_cast<Platform::Widgets::TCurrencyEdit*>(caixa) || caixa->isReadOnly() ||
            Platform::Widgets::Tag(caixa) == -1)
            continue;
        // A grid's cells and its filter row take conditions, not dates.
        bool emGrade = false;
        for (QWidget* w = pai; w && w != &AJanela; w = w->parentWidget())
            emGrade =
                emGrade || qobject_cast<QAbstractItemView*>(w) || w->inherits("Platform::Widgets::TDataGrid");
        if (emGrade)
            continue;
        const QString rotulo = Rotulo(*caixa);
        // A box that reads a period ("mm/yyyy") or an amount of days is no date.
        if (!FalaDeData(rotulo) && !FalaDeData(caixa->objectName()))
            continue;
        if (rotulo.toLower().contains(QStringLiteral("dias")) ||
            caixa->objectName().contains(QStringLiteral("dias")) ||
            caixa->inputMask().startsWith(QStringLiteral("99/9999")))
            continue;
        if (!MascaraDeData(*caixa))
            sem.push_back(caixa->objectName().toStdString() + " (" + rotulo.toStdString() + ")");
    }
    return sem;
}

} // namespace Zuv::Ui::Testing
