// The small wait indicator over a control while a procedure runs on a background thread.
#include "Vantrel.UI.GifAnimado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Threads.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

// Draws a turning arc over a control while a procedure runs on a worker thread, then posts the
// ending back to the main thread. Execute finds the control, creates the frame as its child and
// starts the task. The worker never touches the frame; it only carries a guarded pointer, as the
// control may be destroyed meanwhile.
TFVantrelUIGifAnimado::TFVantrelUIGifAnimado(QWidget* AControl) : QWidget(AControl), FControl(AControl) {
    if (auto* button = qobject_cast<QAbstractButton*>(AControl)) {
        FOriginalCaption = button->text();
        button->setText(QString());
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer = new QTimer(this);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // At 30 degrees every 80 ms a full turn takes 12 ticks, or 960 ms.
        FAngle = (FAngle + 30) % 360;
        update();
    });
    FTimer->start(80);
}

void TFVantrelUIGifAnimado::EndProcess() {
    // The cast gives null for a control that is gone or is no button, and then nothing is
    // restored.
    if (auto* button = qobject_cast<QAbstractButton*>(FControl.data()))
        button->setText(FOriginalCaption);
}

void TFVantrelUIGifAnimado::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 3 pixels on each side of the shorter dimension, but at least 8 for the arc: a 100 by
    // 30 control gives side 24, placed at 38, 3.
    const int side = std::max(8, std::min(width(), height()) - 6);
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(QColor(31, 122, 184), 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts in sixteenths of a degree, counter-clockwise, so the negated angle turns the arc
    // clockwise.
    painter.drawArc(box, -FAngle * 16, 270 * 16);
}

TFVantrelUIGifAnimado* TFVantrelUIGifAnimado::Execute(TProc AProc) {
    return Execute(nullptr, std::move(AProc), nullptr);
}

TFVantrelUIGifAnimado* TFVantrelUIGifAnimado::Execute(TProc AProc, TProc AEndProc) {
    return Execute(nullptr, std::move(AProc), std::move(AEndProc));
}

TFVantrelUIGifAnimado* TFVantrelUIGifAnimado::Execute(QWidget* AControl, TProc AProc) {
    return Execute(AControl, std::move(AProc), nullptr);
}

TFVantrelUIGifAnimado* TFVantrelUIGifAnimado::Execute(QWidget* AControl, TProc AProc, TProc AEndProc) {
    QWidget* control = AControl ? AControl : QApplication::focusWidget();
    if (!control)
        throw Platform::Rtl::EInvalidOperation("Nenhum controle para o indicador de espera.");
    auto* frame = new TFVantrelUIGifAnimado(control);
    frame->setObjectName("FrmAnimado" + QString::fromStdString(Platform::Rtl::FormatDateTime(
                                            "yyyymmddhhnnsszzz", Platform::Rtl::Now())));
    frame->setGeometry(control->rect());
    frame->show();
    frame->raise();
    QPointer<TFVantrelUIGifAnimado> guard(frame);
    Platform::Rtl::TTask::Run([guard, proc = std::move(AProc), end = std::move(AEndProc)] {
        std::exception_ptr error;
        try {
            if (proc)
                proc();
        } catch (...) {
            // Kept for the main thread, where it is handled instead of the end procedure.
            error = std::current_exception();
        }
        Platform::Rtl::TMainThreadDispatcher::Post([guard, end, error] {
            // The frame stays owned by its control; it may have gone with it.
            if (guard) {
                guard->EndProcess();
                guard->hide();
            }
            // Runs even when the frame is gone, so the end procedure must not rely on the control.
            if (error)
                HandleException(error);
            else if (end)
                end();
        });
    });
    return frame;
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.GifAnimado.cpp"
