// The window of the installation's preparation at start, naming the step that runs.
#include "UFPreparacao.h"
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace Zuv::Ui {

// A small window with a busy bar and a line of text that Mostrar replaces at each step; its title
// bar carries no close button.
TFPreparacao::TFPreparacao() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FPreparacao"));
    setWindowTitle(QStringLiteral("ZUV - Preparando a instalação"));
    auto* layout = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Preparando o sistema. Aguarde..."), this);
    QFont bold = titulo->font();
    bold.setBold(true);
    titulo->setFont(bold);
    layout->addWidget(titulo);
    auto* animacao = new QProgressBar(this);
    // Minimum and maximum both 0 make the bar a busy indicator without a percentage.
    animacao->setRange(0, 0);
    animacao->setTextVisible(false);
    layout->addWidget(animacao);
    FPasso = new QLabel(this);
    FPasso->setObjectName(QStringLiteral("lbPasso"));
    FPasso->setWordWrap(true);
    FPasso->setMinimumWidth(460);
    layout->addWidget(FPasso);
}

QString TFPreparacao::Passo() const {
    return FPasso->text();
}

void TFPreparacao::Mostrar(const std::string& APasso) {
    FPasso->setText(QString::fromStdString(APasso));
    // Sized and centred just when it is not yet on screen; later steps leave its place alone.
    if (!isVisible()) {
        adjustSize();
        if (QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
        raise();
    }
    // repaint() draws before it returns, where update() would wait for an event loop the coming
    // step keeps busy.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace Zuv::Ui
