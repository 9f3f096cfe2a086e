// The small wait indicator: an animation that covers a control (a button's caption hidden meanwhile) while a
// procedure runs on a background thread; afterwards, on the user interface's thread, the control gets its
// caption back, the indicator hides and the end procedure runs.
#pragma once
#include <functional>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace Zuv::Ui {

class TFVantrelUIGifAnimado : public QWidget {
    Q_OBJECT
public:
    using TProc = std::function<void()>;

    // Without a control the screen's focused control is covered.
    static TFVantrelUIGifAnimado* Execute(TProc AProc);
    static TFVantrelUIGifAnimado* Execute(TProc AProc, TProc AEndProc);
    static TFVantrelUIGifAnimado* Execute(QWidget* AControl, TProc AProc);
    static TFVantrelUIGifAnimado* Execute(QWidget* AControl, TProc AProc, TProc AEndProc);

    // Owned by the control; a push button's caption is kept and blanked.
    explicit TFVantrelUIGifAnimado(QWidget* AControl);
    // The button's caption back.
    void EndProcess();

    QWidget* Control() const { return FControl; }
    const QString& OriginalCaption() const { return FOriginalCaption; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QPointer<QWidget> FControl;
    QString FOriginalCaption;
    QTimer* FTimer;
    int FAngle = 0;
};

} // namespace Zuv::Ui
