// The modal dialog that settles one payment slip by hand ("Baixar DAM"); its rules are TBaixarDAMPresenter's.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <QDialog>
#include "UFBaixarDAM.Presenter.h"

class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace Platform::Db {
class IDBConnection;
}
namespace Platform::Widgets {
class TCurrencyEdit;
class TMaskEdit;
} // namespace Platform::Widgets
namespace Vantrel::Persistence {
template <class T> class IDAO;
}

namespace Zuv::Ui::Dam {

using TConexaoProvider = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
// The calling thread's connection of the container.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoDaThread();
// The database server's date.
TDateTime DataServidor(const std::shared_ptr<Platform::Db::IDBConnection>& AConexao);
// The municipality's late-fine parameters: the daily percentage (0 when unset) and the ceiling (none when
// unset).
std::pair<TDecimal, std::optional<TDecimal>> ParametrosMulta(Vantrel::Persistence::IDAO<void>& ADAO);
// The SELIC routines on a connection.
TSelicFonte SelicDaConexao(std::shared_ptr<Platform::Db::IDBConnection> AConexao);
// Runs a handler: an error goes to the program's exception handler, never into the event loop.
void Protegido(const std::function<void()>& ATrabalho);
// A date edit's date, none while it holds no valid date; a money edit's value, none (or 0) while empty or
// unreadable.
std::optional<TDateTime> Data(const Platform::Widgets::TMaskEdit& AEdit);
std::optional<TDecimal> ValorOpcional(const Platform::Widgets::TCurrencyEdit& AEdit);
TDecimal Valor(const Platform::Widgets::TCurrencyEdit& AEdit);

// What the settlement and due-date dialogs build alike: a money edit of that object name; the interest edit
// beside its SELIC button; the form above a row of buttons on the right; and the recalculation each of the
// edits runs when the user leaves it.
Platform::Widgets::TCurrencyEdit* CampoMoeda(QWidget* AParent, const char* ANome);
QLayout* JurosComSelic(QWidget* AJuros, QPushButton* ASelic);
void MontarDialogo(QDialog* ADialogo, QFormLayout* AForm, std::initializer_list<QPushButton*> ABotoes);
void RecalcularAoSair(QDialog* ADialogo, std::initializer_list<QLineEdit*> AEdits,
                      std::function<void()> ARecalcular);
// The end of the checks before a dialog's action: AErro, when there is one, is shown with the focus back on
// ACampo (false); else APergunta is asked (true when confirmed).
bool ConfirmarSemErro(const std::string& AErro, QWidget* ACampo, const std::string& APergunta);

class TFBaixarDAM : public QDialog {
    Q_OBJECT
public:
    TFBaixarDAM(int id_dam, TConexaoProvider AConexao = nullptr, QWidget* AParent = nullptr);
    ~TFBaixarDAM() override;

    TBaixarDAMPresenter& Presenter() { return *FPresenter; }
    void DarBaixa();
    void Selic();

    Platform::Widgets::TMaskEdit* ed_data_pagamento;
    Platform::Widgets::TCurrencyEdit *ed_multa, *ed_juros, *ed_desconto;
    QLabel *lb_valor_dam, *lb_vencimento, *lb_valor_pagar;
    QPushButton *btSelic, *btDarBaixa, *btFechar;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void LerCampos();
    void Mostrar();

    int FIdDam;
    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDAO;
    std::unique_ptr<TBaixarDAMPresenter> FPresenter;
    bool FRecalculando = false;
};

} // namespace Zuv::Ui::Dam
