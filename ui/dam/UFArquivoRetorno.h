// The import window of a bank return file ("Importação de Arquivo Retorno"): the layout and file, the header,
// the records grid and the three steps (import, locate, settle), each on a background task with its own
// connection that changes the window only through the main thread's dispatcher.
#pragma once
#include <memory>
#include <QDialog>
#include "Platform.Rtl.Threads.h"
#include "UArquivoRetorno.h"
#include "UFArquivoRetorno.Presenter.h"
#include "UFBaixarDAM.h"
#include "UProcessamentoRetorno.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace Zuv::Ui {
class TServerGridView;
class TcxGridManager;
} // namespace Zuv::Ui

namespace Zuv::Ui::Dam {

class TFArquivoRetorno : public QDialog {
    Q_OBJECT
public:
    explicit TFArquivoRetorno(QWidget* AParent = nullptr, TConexaoProvider AConexao = nullptr,
                              Zuv::Ui::TcxGridManager* AGridManager = nullptr);
    ~TFArquivoRetorno() override;

    int id_retorno = -1;
    bool editando = false;
    Zuv::Dam::RInfoHeader retorno;

    // A file chosen in the open dialog: the frame checked, then the import step started.
    void EscolherArquivo(const std::string& AArquivo);
    void LocalizarDAMs();
    void BaixarDAMs();
    void VisualizarDAM();
    void CarregarRegistros();
    void LimparDados();
    void HabilitarBotoes(bool ALocalizar, bool ABaixar, bool ADemais);
    // Until the running step ends, handling the main thread's work meanwhile.
    void AguardarPasso();
    // The progress panel over the middle of the grid, as the window and the grid are now.
    void CentralizarProgresso();

    Zuv::Ui::TServerGridView* Grid() const { return FGrid; }
    QComboBox* cbLayouts;
    QLabel *lb_arquivo, *lb_titulo_dados, *lb_erro_titulo, *lb_erro, *lb_banco, *lb_empresa, *lb_convenio,
        *lb_data_geracao, *lb_sequencial, *lb_versao;
    QStackedWidget* pgDados;
    QWidget *pnlArquivo, *pnlProgresso;
    QProgressBar* pbProgresso;
    QPushButton *btEscolherArquivo, *btLocalizarRegistros, *btBaixaAutomatica, *btVisualizarDAM, *btFechar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    void MostrarCabecalho(const Zuv::Dam::RInfoHeader& ACabecalho);
    void MostrarErro(const std::string& ATitulo, const std::string& ATexto);
    Zuv::Dam::TProgressoRetorno Progresso();
    // Runs a step on its own task; the text it answers, when there is one, is told once the grid is loaded
    // again.
    void
    Passo(std::function<std::string(Zuv::Dam::TProcessamentoRetorno&, const Zuv::Dam::RConsultaRegistros&,
                                    const Zuv::Dam::TProgressoRetorno&)>
              ATrabalho);

    TConexaoProvider FConexao;
    std::shared_ptr<Platform::Db::IDBConnection> FConexaoJanela;
    std::unique_ptr<Zuv::Ui::TcxGridManager> FManagerProprio;
    Zuv::Ui::TcxGridManager* FManager;
    Zuv::Ui::TServerGridView* FGrid;
    std::vector<std::shared_ptr<Zuv::Dam::IArquivoRetornoLayout>> FLayouts;
    std::shared_ptr<Zuv::Dam::IArquivoRetornoLayout> FLayout;
    std::shared_ptr<Platform::Rtl::TTask::ITask> FTarefa;
    bool FRegistrado = false;
};

} // namespace Zuv::Ui::Dam
