// The edit controls of the screens: Qt's own widgets, marked with the design tag (1 required, -1 never
// enabled) and painted with a border and a fill colour, and the masked edits of the Brazilian formats.
#pragma once
#include <QColor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Platform::Widgets {

// The design tag of a control (the "tag" property; 0 when none was set).
int Tag(const QObject* AControl);
void SetTag(QObject* AControl, int ATag);

// Border and fill of an edit control, kept in the properties "borderColor" and "fillColor" and applied as the
// control's style sheet; the focused colours apply while it has the focus.
void SetColors(QWidget* AControl, QColor ABorder, QColor AFill);
QColor BorderColor(const QWidget* AControl);
QColor FillColor(const QWidget* AControl);
void SetFocusedColors(QWidget* AControl, QColor ABorder, QColor AFill);
bool HasFocusedColors(const QWidget* AControl);

// Whether the edit holds anything beyond what it shows empty (the literal characters of its mask).
bool HoldsText(const QLineEdit* AEdit);
// A box that holds text and takes the focus from the keyboard or from the program (not from the mouse, nor on
// coming back from a popup or another window) selects its whole text, so that typing replaces it. The edits
// of this unit do it in their focus handler; the other line edits through the windows' shared behaviours.
bool SelectsOnFocus(Qt::FocusReason AReason);
void SelectTextOnFocus(QLineEdit* AEdit, Qt::FocusReason AReason);
// 0xRRGGBB.
inline QColor Rgb(unsigned AColor) {
    return QColor((AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF);
}
inline unsigned ToRgb(const QColor& AColor) {
    return (static_cast<unsigned>(AColor.red()) << 16) | (static_cast<unsigned>(AColor.green()) << 8) |
           static_cast<unsigned>(AColor.blue());
}

// A plain one-line edit.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* AParent = nullptr);
};

// The masks of the Brazilian formats: CPF ###.###.###-##, CNPJ ##.###.###/####-##, CEP #####-###, date
// dd/mm/yyyy (the mask "!99/99/9999;1;_"), telephone (##) ####-#### or (##) #####-####.
enum class TMaskKind { mkCPF, mkCNPJ, mkCEP, mkData, mkTelefone };

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    TMaskEdit(TMaskKind AKind, QWidget* AParent = nullptr);
    TMaskKind Kind() const { return FKind; }
    bool IsDateMask() const { return FKind == TMaskKind::mkData; }
    // The digits typed, without the mask's literals and blanks.
    QString Digits() const;
    // A date mask holding a valid date.
    bool IsValidDate() const;
    // The digits as the field stores them; writing puts them into the mask.
    void SetDigits(const QString& ADigits);
    // The earliest and latest date a date mask takes (days; the time of day is left out).
    void SetDateLimits(Platform::Rtl::TDateTime AMin, Platform::Rtl::TDateTime AMax);
    bool HasDateLimits() const { return FHasLimits; }
    // "" unless the editor holds a valid date outside its limits; then "O valor <date> está fora dos limites
    // permitidos.".
    QString ValidationError() const;

protected:
    void focusInEvent(QFocusEvent* AEvent) override;

private:
    TMaskKind FKind;
    bool FHasLimits = false;
    Platform::Rtl::TDateTime FMinDate, FMaxDate;
};

// A money edit: Brazilian format with two decimals ("1.234,56"), within a minimum and a maximum.
class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget* AParent = nullptr);
    void SetLimits(const Platform::Rtl::TDecimal& AMin, const Platform::Rtl::TDecimal& AMax);
    const Platform::Rtl::TDecimal& MinValue() const { return FMin; }
    const Platform::Rtl::TDecimal& MaxValue() const { return FMax; }
    // Empty text is no value; EConvertError for text that is no amount.
    bool HasValue() const;
    Platform::Rtl::TDecimal Value() const;
    void SetValue(const Platform::Rtl::TDecimal& AValue);
    // "" when the text is empty or a valid amount within the limits, else the message that says why not.
    QString ValidationError() const;
    // How the value is shown while the editor has not the focus ("R$ ,0.00", ",0.00 %"; "" the plain
    // "###,###,##0.00"); while editing, the plain form. The format's own text around the number is no part of
    // the value.
    void SetDisplayFormat(const std::string& AFormat);
    const std::string& DisplayFormat() const { return FDisplayFormat; }

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    QString Numero() const;
    Platform::Rtl::TDecimal FMin, FMax;
    std::string FDisplayFormat;
};

// What an edit control with limits says of its value: a money edit outside its limits "O valor deve estar
// entre <min> e <max>.", a date outside them "O valor <date> está fora dos limites permitidos."; "" for a
// value within them, an empty control and a control without limits.
QString LimitsError(const QWidget* AControl);

// A memo: Enter inserts a line break.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* AParent = nullptr);
};

} // namespace Platform::Widgets
