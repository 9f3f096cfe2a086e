// A line edit with a button at its right end, the lookup editor of the register screens. Its three handlers
// (button, change, exit) are plain members, so that a binding can keep the handler it replaces and call it.
#pragma once
#include <functional>
#include <QLineEdit>

class QToolButton;

namespace Platform::Widgets {

class TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget* AParent = nullptr);

    // The button was pressed (button index 0).
    std::function<void(int)> OnButtonClick;
    // The text changed, by the user or by the program.
    std::function<void()> OnChange;
    // The focus left the editor.
    std::function<void()> OnExit;

    QToolButton* Button() const { return FButton; }
    void ClickButton();
    // Whether the text is only what the empty editor shows (the literal characters of its mask).
    bool IsEmptyText() const;

protected:
    void focusOutEvent(QFocusEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    QToolButton* FButton;
};

} // namespace Platform::Widgets
