// A small modal dialog that asks for one date.
#pragma once
#include <QDialog>
#include "Platform.Rtl.DateTime.h"

class QPushButton;

namespace Platform::Widgets {
class TMaskEdit;
}

namespace Zuv::Ui {

class TFEscolherData : public QDialog {
    Q_OBJECT
public:
    explicit TFEscolherData(QWidget* AParent = nullptr);
    // After OK: the chosen date.
    Platform::Rtl::TDateTime data;

    Platform::Widgets::TMaskEdit* ed_data1() const { return FEdit; }
    QPushButton* bt_ok() const { return FOk; }
    QPushButton* bt_cancelar() const { return FCancelar; }
    void bt_okClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    // The editor's validation: false after "Data Inválida!" with the focus back on the editor.
    bool Validar();

    Platform::Widgets::TMaskEdit* FEdit;
    QPushButton* FOk;
    QPushButton* FCancelar;
};

} // namespace Zuv::Ui
