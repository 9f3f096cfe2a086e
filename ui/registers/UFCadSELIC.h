// The SELIC table: a year-by-month pivot of the monthly rates (a table view over a pivot model) with a small
// entry panel. Its rules are TCadSelicPresenter's.
#pragma once
#include <functional>
#include <memory>
#include "UFCadSELIC.Presenter.h"
#include "Vantrel.UI.Base.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QAbstractTableModel;

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Ui::Registers {

class TFCadSELIC : public TFVantrelUIBase, public ISelicView {
    Q_OBJECT
public:
    using TConexaoProvider = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    // Null provider: the global configuration's connection; null "today": the database server's date.
    explicit TFCadSELIC(QWidget* AParent = nullptr, TConexaoProvider AConexao = nullptr,
                        std::function<Platform::Rtl::TDateTime()> AHoje = nullptr,
                        std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer = nullptr);
    ~TFCadSELIC() override;

    TCadSelicPresenter& Presenter() { return *FPresenter; }
    QTableView* Grade() const { return FGrade; }
    QAbstractTableModel* Modelo() const;
    QWidget* Painel() const { return FPainel; }
    // The pivot's field headers: "Ano" over the years, "Mês" over the months.
    QLabel* CabecalhoAno() const { return FCabecalhoAno; }
    QLabel* CabecalhoMes() const { return FCabecalhoMes; }
    QLineEdit *ed_ano, *ed_mes, *ed_valor;
    QPushButton *btSalvar, *btFechar;

    // ISelicView
    void MostrarPainel(bool AMostrar) override;
    void HabilitarGrade(bool AHabilitar) override;
    void DefinirCampos(const std::string& AAno, const std::string& AMes, const std::string& AValor) override;
    void Focar(const std::string& ACampo) override;
    void FocarCelula(int ALinha, int AMes) override;
    void Informar(const std::string& AMensagem) override;
    void Recarregar() override;

    bool FormKeyDown(QKeyEvent* AEvent) override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    class TModeloPivot;
    void Guarded(const std::function<void()>& AWork);
    std::unique_ptr<TCadSelicPresenter> FPresenter;
    TModeloPivot* FModelo;
    QTableView* FGrade;
    QWidget* FPainel;
    QLabel* FCabecalhoAno;
    QLabel* FCabecalhoMes;
    bool FAberto = false;
};

} // namespace Zuv::Ui::Registers
