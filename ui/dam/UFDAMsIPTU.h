// The list of the IPTU payment slips of a batch or a property ("DAMs de IPTU"): view, due-date change,
// settlement, bank return files, booklet, filters and export. Its rules are TDAMsIPTUPresenter's.
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include "UFBaixarDAM.h"
#include "UFDAMsIPTU.Presenter.h"
#include "Vantrel.UI.Base.Types.h"

class QLabel;
class QPushButton;

namespace Zuv::Ui {
class TFFiltroSimples;
class TServerGridView;
class TcxGridManager;
} // namespace Zuv::Ui
namespace Zuv::Model {
class IDamService;
}

namespace Zuv::Ui::Dam {

// Opens a slip in the register screen as an MDI child with a caption and a mode; AAoFechar runs when it
// closes.
void AbrirDAM(int AIdDam, const std::string& ATitulo, Zuv::Ui::TModo AModo, std::function<void()> AAoFechar,
              TConexaoProvider AConexao = nullptr);

class TFDAMsIPTU : public QDialog {
    Q_OBJECT
public:
    explicit TFDAMsIPTU(QWidget* AParent = nullptr, TConexaoProvider AConexao = nullptr,
                        Zuv::Ui::TcxGridManager* AGridManager = nullptr);
    ~TFDAMsIPTU() override;

    int id_lote = 0;
    int id_imovel = 0;

    // The IPTU booklet of a batch and an assessment (the property tax module's printing).
    static inline std::function<void(int AIdLote, int AIdLancamento)> ImprimirCarne;

    void Recarregar();
    void Visualizar();
    void AlterarVencimento();
    void Baixar();
    void ArquivoRetorno();
    void Carne();
    // The grid as a spreadsheet.
    void Exportar(const std::string& AArquivo);
    void AtualizarBotoes();
    // The quick search (Ctrl+L) over the list; MostrarLocalizar, when set, shows its dialog (tests).
    void Localizar();
    std::function<void(Zuv::Ui::TFFiltroSimples&)> MostrarLocalizar;

    Zuv::Ui::TServerGridView* Grid() const { return FGrid; }
    QLabel *lb_pagos, *lb_lancados, *lb_cancelados;
    QPushButton *btVisualizar, *btAlterarVencimento, *btCarne, *btBaixar, *btArquivoRetorno, *btFiltrar,
        *btExportar, *btFechar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    std::string Status() const;
    std::shared_ptr<Zuv::Model::IDamService> Servico();

    TConexaoProvider FConexao;
    std::shared_ptr<Platform::Db::IDBConnection> FConexaoJanela;
    std::unique_ptr<Zuv::Ui::TcxGridManager> FManagerProprio;
    Zuv::Ui::TcxGridManager* FManager;
    Zuv::Ui::TServerGridView* FGrid;
    int FReposicionar = -1;
    bool FRegistrado = false;
};

} // namespace Zuv::Ui::Dam
