// The plain base window of the list and tool screens: the form sees keys before the focused control, and
// Enter moves the focus to the next control as Tab does (except in grids and memos).
#pragma once
#include <functional>
#include <QDialog>

class QKeyEvent;

namespace Zuv::Ui {

// Whether a widget takes Enter itself: item views (grids) and memos.
bool TakesEnter(const QWidget* AWidget);

// Ends every connection from the form's own widgets and from the application to the form, so that none of the
// form's handlers runs while it is destroyed: closing a window takes the focus from its controls (an edit
// then reports that editing finished) after the form's own members are gone. A form whose handlers connect
// with the form as their context calls it first thing in its destructor; the base windows call it in theirs.
void DisconnectFormHandlers(QObject* AForm);

// A form's key preview: every key press meant for the form (its focused control, or the form itself when no
// control has the focus) reaches the handler first, once; true takes the key.
class TKeyPreview : public QObject {
    Q_OBJECT
public:
    TKeyPreview(QWidget* AForm, std::function<bool(QKeyEvent*)> AHandler);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* FForm;
    std::function<bool(QKeyEvent*)> FHandler;
};

class TFVantrelUIBase : public QDialog {
    Q_OBJECT
public:
    explicit TFVantrelUIBase(QWidget* AParent = nullptr);
    ~TFVantrelUIBase() override;

    // The form's key handlers; true takes the key. Descendants that bind their own call these first.
    virtual bool FormKeyDown(QKeyEvent* AEvent);
    virtual bool FormKeyPress(QKeyEvent* AEvent);
};

} // namespace Zuv::Ui
