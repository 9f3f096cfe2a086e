// The screens' edit controls: Qt's widgets with the design tag, border and fill, and the masked edits.
#include "Platform.Widgets.Controls.h"
#include <QFocusEvent>
#include <QVariant>
#include <optional>
#include <utility>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"

namespace Platform::Widgets {

namespace {

void ApplyStyle(QWidget* AControl) {
    const QColor border = AControl->property("borderColor").value<QColor>();
    const QColor fill = AControl->property("fillColor").value<QColor>();
    const QVariant focusBorder = AControl->property("focusedBorderColor");
    const QVariant focusFill = AControl->property("focusedFillColor");
    const QString cls = QString::fromLatin1(AControl->metaObject()->className()).replace("::", "--");
    QString sheet;
    if (border.isValid())
        sheet += QStringLiteral("border: 1px solid %1; ").arg(border.name());
    if (fill.isValid())
        sheet += QStringLiteral("background-color: %1; ").arg(fill.name());
    QString focused;
    if (focusBorder.isValid())
        focused += QStringLiteral("border: 1px solid %1; ").arg(focusBorder.value<QColor>().name());
    if (focusFill.isValid())
        focused += QStringLiteral("background-color: %1; ").arg(focusFill.value<QColor>().name());
    QString text;
    if (!sheet.isEmpty())
        text = QStringLiteral("*[borderColor] { %1}").arg(sheet);
    // A control with no colours of its own keeps its look at rest and takes only the focused colours.
    if (!focused.isEmpty())
        text += sheet.isEmpty() ? QStringLiteral(" *[focusedBorderColor]:focus { %1}").arg(focused)
                                : QStringLiteral(" *[borderColor]:focus { %1}").arg(focused);
    // A combo box draws its open list's rows through its own rule: the row under the cursor (at first the
    // current item) took the fill as its background and the highlighted text's colour, a blank row. The
    // highlighted row keeps the highlight.
    if (!text.isEmpty())
        text +=
            QStringLiteral(" QComboBox[borderColor]::item:selected { background-color: palette(highlight); "
                           "color: palette(highlighted-text); }");
    AControl->setStyleSheet(text);
}

} // namespace

int Tag(const QObject* AControl) {
    const QVariant v = AControl ? AControl->property("tag") : QVariant();
    return v.isValid() ? v.toInt() : 0;
}

void SetTag(QObject* AControl, int ATag) {
    AControl->setProperty("tag", ATag);
}

void SetColors(QWidget* AControl, QColor ABorder, QColor AFill) {
    AControl->setProperty("borderColor", ABorder);
    AControl->setProperty("fillColor", AFill);
    ApplyStyle(AControl);
}

QColor BorderColor(const QWidget* AControl) {
    return AControl->property("borderColor").value<QColor>();
}
QColor FillColor(const QWidget* AControl) {
    return AControl->property("fillColor").value<QColor>();
}

void SetFocusedColors(QWidget* AControl, QColor ABorder, QColor AFill) {
    AControl->setProperty("focusedBorderColor", ABorder);
    AControl->setProperty("focusedFillColor", AFill);
    ApplyStyle(AControl);
}

bool HasFocusedColors(const QWidget* AControl) {
    return AControl->property("focusedBorderColor").isValid() ||
           AControl->property("focusedFillColor").isValid();
}

bool HoldsText(const QLineEdit* AEdit) {
    if (AEdit->text().isEmpty())
        return false;
    if (AEdit->inputMask().isEmpty())
        return true;
    QLineEdit empty;
    empty.setInputMask(AEdit->inputMask());
    return AEdit->text() != empty.text();
}

bool SelectsOnFocus(Qt::FocusReason AReason) {
    return AReason == Qt::TabFocusReason || AReason == Qt::BacktabFocusReason ||
           AReason == Qt::ShortcutFocusReason || AReason == Qt::OtherFocusReason;
}

void SelectTextOnFocus(QLineEdit* AEdit, Qt::FocusReason AReason) {
    if (SelectsOnFocus(AReason) && !AEdit->isReadOnly() && HoldsText(AEdit))
        AEdit->selectAll();
}

TEdit::TEdit(QWidget* AParent) : QLineEdit(AParent) {}

namespace {

QString InputMask(TMaskKind AKind) {
    switch (AKind) {
    case TMaskKind::mkCPF:
        return QStringLiteral("999.999.999-99;_");
    case TMaskKind::mkCNPJ:
        return QStringLiteral("99.999.999/9999-99;_");
    case TMaskKind::mkCEP:
        return QStringLiteral("99999-999;_");
    case TMaskKind::mkData:
        return QStringLiteral("99/99/9999;_");
    case TMaskKind::mkTelefone:
        return {};
    }
    return {};
}

// A telephone of eight or nine digits after the area code: (##) ####-#### or (##) #####-####, the partial
// number written as far as it goes.
QString FormatarTelefone(const QString& ADigits) {
    const QString d = ADigits.left(11);
    if (d.isEmpty())
        return {};
    if (d.size() <= 2)
        return QStringLiteral("(") + d;
    const QString area = QStringLiteral("(") + d.left(2) + QStringLiteral(") ");
    const QString number = d.mid(2);
    const int head = d.size() == 11 ? 5 : 4;
    if (number.size() <= head)
        return area + number;
    return area + number.left(head) + QStringLiteral("-") + number.mid(head);
}

QString OnlyDigits(const QString& AText) {
    QString digits;
    for (QChar c : AText)
        if (c.isDigit())
            digits += c;
    return digits;
}

} // namespace

TMaskEdit::TMaskEdit(TMaskKind AKind, QWidget* AParent) : QLineEdit(AParent), FKind(AKind) {
    if (AKind != TMaskKind::mkTelefone) {
        setInputMask(InputMask(AKind));
        return;
    }
    // The telephone takes both lengths, so its literals follow the digits typed instead of a fixed mask.
    setMaxLength(15);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& AText) {
        const QString formatted = FormatarTelefone(OnlyDigits(AText));
        if (formatted != AText) {
            setText(formatted);
            setCursorPosition(static_cast<int>(formatted.size()));
        }
    });
}

void TMaskEdit::focusInEvent(QFocusEvent* AEvent) {
    // The line edit puts the cursor on the mask's first blank, which drops a selection made before.
    QLineEdit::focusInEvent(AEvent);
    SelectTextOnFocus(this, AEvent->reason());
}

QString TMaskEdit::Digits() const {
    QString digits;
    for (QChar c : text())
        if (c.isDigit())
            digits += c;
    return digits;
}

bool TMaskEdit::IsValidDate() const {
    if (!IsDateMask())
        return false;
    Platform::Rtl::TDateTime date;
    return Platform::Rtl::TryStrToDate(displayText().toStdString(), date);
}

void TMaskEdit::SetDigits(const QString& ADigits) {
    setText(FKind == TMaskKind::mkTelefone ? FormatarTelefone(OnlyDigits(ADigits)) : ADigits);
}

void TMaskEdit::SetDateLimits(Platform::Rtl::TDateTime AMin, Platform::Rtl::TDateTime AMax) {
    FHasLimits = true;
    FMinDate = AMin.DatePart();
    FMaxDate = AMax.DatePart();
}

QString TMaskEdit::ValidationError() const {
    if (!IsDateMask() || !FHasLimits)
        return {};
    Platform::Rtl::TDateTime date;
    if (!Platform::Rtl::TryStrToDate(displayText().toStdString(), date))
        return {};
    if (date.DatePart() >= FMinDate && date.DatePart() <= FMaxDate)
        return {};
    return QStringLiteral("O valor ") + displayText() + QStringLiteral(" está fora dos limites permitidos.");
}

QString LimitsError(const QWidget* AControl) {
    if (const auto* money = qobject_cast<const TCurrencyEdit*>(AControl)) {
        // Text that is no amount is told by the screen's own checks; here only the limits.
        if (!money->HasValue())
            return {};
        try {
            const Platform::Rtl::TDecimal value = money->Value();
            if (value >= money->MinValue() && value <= money->MaxValue())
                return {};
        } catch (const std::exception&) {
            return {};
        }
        return money->ValidationError();
    }
    if (const auto* mask = qobject_cast<const TMaskEdit*>(AControl))
        return mask->ValidationError();
    return {};
}

TCurrencyEdit::TCurrencyEdit(QWidget* AParent)
    : QLineEdit(AParent), FMin(Platform::Rtl::TDecimal::Parse("-999999999999.99")),
      FMax(Platform::Rtl::TDecimal::Parse("999999999999.99")) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TCurrencyEdit::SetLimits(const Platform::Rtl::TDecimal& AMin, const Platform::Rtl::TDecimal& AMax) {
    FMin = AMin;
    FMax = AMax;
}

bool TCurrencyEdit::HasValue() const {
    return !Numero().isEmpty();
}

namespace {

// The literal text of a number format before and after its digits ("R$ " of "R$ ,0.00", " %" of ",0.00 %").
std::pair<QString, QString> TextosDoFormato(const std::string& AFormat) {
    const QString f = QString::fromStdString(AFormat);
    const QString digitos = QStringLiteral("#0,.");
    int inicio = 0, fim = static_cast<int>(f.size());
    while (inicio < fim && !digitos.contains(f[inicio]))
        ++inicio;
    while (fim > inicio && !digitos.contains(f[fim - 1]))
        --fim;
    return {f.left(inicio).trimmed(), f.mid(fim).trimmed()};
}

} // namespace

// The text without the display format's own text around the number.
QString TCurrencyEdit::Numero() const {
    QString t = text().trimmed();
    if (FDisplayFormat.empty())
        return t;
    const auto [antes, depois] = TextosDoFormato(FDisplayFormat);
    if (!antes.isEmpty() && t.startsWith(antes))
        t = t.mid(antes.size()).trimmed();
    if (!depois.isEmpty() && t.endsWith(depois))
        t = t.left(t.size() - depois.size()).trimmed();
    return t;
}

Platform::Rtl::TDecimal TCurrencyEdit::Value() const {
    if (!HasValue())
        return Platform::Rtl::TDecimal(0);
    return Platform::Rtl::TDecimal::ParseBR(Numero().toStdString());
}

void TCurrencyEdit::SetValue(const Platform::Rtl::TDecimal& AValue) {
    const bool editando = hasFocus() || FDisplayFormat.empty();
    setText(QString::fromStdString(
        Platform::Rtl::FormatFloat(editando ? "###,###,##0.00" : FDisplayFormat, AValue)));
}

void TCurrencyEdit::SetDisplayFormat(const std::string& AFormat) {
    if (AFormat == FDisplayFormat)
        return;
    // The value shown keeps its number under the new format.
    std::optional<Platform::Rtl::TDecimal> valor;
    if (HasValue() && ValidationError().isEmpty())
        valor = Value();
    FDisplayFormat = AFormat;
    if (valor)
        SetValue(*valor);
}

void TCurrencyEdit::focusInEvent(QFocusEvent* AEvent) {
    // Editing is on the plain number.
    if (!FDisplayFormat.empty() && HasValue() && ValidationError().isEmpty())
        setText(QString::fromStdString(Platform::Rtl::FormatFloat("###,###,##0.00", Value())));
    QLineEdit::focusInEvent(AEvent);
    SelectTextOnFocus(this, AEvent->reason());
}

QString TCurrencyEdit::ValidationError() const {
    if (!HasValue())
        return {};
    Platform::Rtl::TDecimal value;
    try {
        value = Value();
    } catch (const std::exception&) {
        return QStringLiteral("Valor inválido!");
    }
    if (value < FMin || value > FMax)
        return QString::fromStdString("O valor deve estar entre " +
                                      Platform::Rtl::FormatFloat("###,###,##0.00", FMin) + " e " +
                                      Platform::Rtl::FormatFloat("###,###,##0.00", FMax) + ".");
    return {};
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* AEvent) {
    // A valid amount is shown again in the Brazilian format, or in the display format when there is one.
    if (HasValue() && ValidationError().isEmpty())
        setText(QString::fromStdString(
            Platform::Rtl::FormatFloat(FDisplayFormat.empty() ? "###,###,##0.00" : FDisplayFormat, Value())));
    QLineEdit::focusOutEvent(AEvent);
}

TMemo::TMemo(QWidget* AParent) : QPlainTextEdit(AParent) {}

} // namespace Platform::Widgets

#include "moc_Platform.Widgets.Controls.cpp"
