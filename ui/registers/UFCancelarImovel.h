// The property cancellation dialog: the user names the reason of one cancellation (a lookup on the reasons
// register); the property list reads the reason's key when the dialog closes with OK.
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include "UFCancelarImovel.Presenter.h"

class QLabel;
class QPushButton;

namespace Platform::Db {
class IDBConnection;
}
namespace Platform::Widgets {
class TButtonEdit;
}

namespace Zuv::Ui::Registers {

class TFCancelarImovel : public QDialog {
    Q_OBJECT
public:
    using TConexaoProvider = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    explicit TFCancelarImovel(QWidget* AParent = nullptr, TConexaoProvider AConexao = nullptr);
    ~TFCancelarImovel() override;

    // The reason's key chosen (valid after an OK close).
    int Motivo() const { return FPresenter.Motivo(); }
    Platform::Widgets::TButtonEdit* ed_motivo;
    QLabel* lb_motivo;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn2;
    // "OK": closes with the OK result unless refused.
    void Confirmar();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TCancelarImovelPresenter FPresenter;
};

} // namespace Zuv::Ui::Registers
