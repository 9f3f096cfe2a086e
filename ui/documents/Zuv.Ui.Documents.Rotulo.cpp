// The label of what a lookup found: a long text takes more lines instead of widening the window.
#include "Zuv.Ui.Documents.Rotulo.h"
#include <algorithm>
#include <QResizeEvent>

namespace Zuv::Ui::Documents {

TRotuloLongo::TRotuloLongo(QWidget* AParent) : QLabel(AParent) {
    setWordWrap(true);
}

QSize TRotuloLongo::minimumSizeHint() const {
    const QSize base = QLabel::minimumSizeHint();
    if (text().isEmpty() || width() <= 0)
        return base;
    return QSize(base.width(), std::max(base.height(), heightForWidth(width())));
}

void TRotuloLongo::resizeEvent(QResizeEvent* AEvent) {
    QLabel::resizeEvent(AEvent);
    // Another width may need another number of lines: the layout asks again.
    if (AEvent->oldSize().width() != AEvent->size().width() &&
        heightForWidth(AEvent->oldSize().width()) != heightForWidth(AEvent->size().width()))
        updateGeometry();
}

} // namespace Zuv::Ui::Documents
