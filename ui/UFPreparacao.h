// The window of the installation's preparation at start: shown from the first step that takes time (making
// the local server, starting it, making and migrating the database), it names the step being run, so that the
// person who started the program sees it work instead of an empty screen.
#pragma once
#include <string>
#include <QWidget>

class QLabel;

namespace Zuv::Ui {

class TFPreparacao : public QWidget {
    Q_OBJECT
public:
    TFPreparacao();

    // Shows the window (the first time) with the step's text and paints it at once; the work runs on this
    // thread, so the window is served here between steps (input is held until the work ends).
    void Mostrar(const std::string& APasso);

    QString Passo() const;

private:
    QLabel* FPasso;
};

} // namespace Zuv::Ui
