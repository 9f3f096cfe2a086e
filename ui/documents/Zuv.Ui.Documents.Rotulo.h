// The label of what a lookup found (a name, an address): a long text takes more lines instead of widening the
// window, and the window's layout (a scrolling page included) gives it the height those lines take.
#pragma once
#include <QLabel>

namespace Zuv::Ui::Documents {

class TRotuloLongo : public QLabel {
public:
    explicit TRotuloLongo(QWidget* AParent = nullptr);

    // The height of the text at the width the label has, so that a page that scrolls keeps it whole.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
};

} // namespace Zuv::Ui::Documents
