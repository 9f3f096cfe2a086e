// A line edit with a button at its right end, the lookup editor of the register screens.
#include "Platform.Widgets.ButtonEdit.h"
#include <QFocusEvent>
#include <QStyle>
#include <QToolButton>

namespace Platform::Widgets {

TButtonEdit::TButtonEdit(QWidget* AParent) : QLineEdit(AParent) {
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("botao"));
    FButton->setText(QStringLiteral("..."));
    FButton->setCursor(Qt::ArrowCursor);
    // Without focus on the button, a click leaves the focus in the editor, so pressing it does not
    // run OnExit.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    // Room for the button: at a height of 24, resizeEvent makes it 20 wide and starts it 22 from
    // the right edge.
    setTextMargins(0, 0, 22, 0);
    connect(FButton, &QToolButton::clicked, this, [this] { ClickButton(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
}

void TButtonEdit::ClickButton() {
    if (OnButtonClick)
        OnButtonClick(0);
}

bool TButtonEdit::IsEmptyText() const {
    if (text().isEmpty())
        return true;
    if (inputMask().isEmpty())
        return false;
    // With a mask, text() still returns the literals, such as "//" for a date mask, so a scratch
    // editor with the same mask supplies the text to compare.
    QLineEdit empty;
    empty.setInputMask(inputMask());
    return text() == empty.text();
}

void TButtonEdit::focusOutEvent(QFocusEvent* AEvent) {
    // The base class finishes its own focus handling before the handler runs.
    QLineEdit::focusOutEvent(AEvent);
    if (OnExit)
        OnExit();
}

void TButtonEdit::resizeEvent(QResizeEvent* AEvent) {
    QLineEdit::resizeEvent(AEvent);
    const int h = height() - 4;
    FButton->setGeometry(width() - h - 2, 2, h, h);
}

} // namespace Platform::Widgets

#include "moc_Platform.Widgets.ButtonEdit.cpp"
