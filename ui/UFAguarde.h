// The wait window: a small borderless, always-on-top modal window that runs a piece of work on a background
// thread while the user waits, with a one-line message that the work may change. A work that fails closes the
// window and its error is raised again on the user interface's thread, to the caller of ShowProcess.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <QDialog>

class QLabel;
class QTimer;

namespace Zuv::Ui {

// The work: receives the message setter (callable from the work's thread).
using TProcAguarde = std::function<void(const std::function<void(const std::string&)>& ASetMensagem)>;

class TFAguarde : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* MensagemPadrao = "Aguarde... O sistema esta processando sua solicitação.";
    static constexpr const char* MensagemRepouso = "Aguarde... Enquanto o sistema processa sua solicitação.";

    static constexpr const char* MensagemOcupado =
        "Aguarde o término do processamento em andamento antes de iniciar outro.";

    // Runs the work with the window shown modally; returns when the window has closed. While a work runs,
    // another is refused with EInvalidOperation (MensagemOcupado).
    static void ShowProcess(TProcAguarde AProc);
    // Whether a work runs now.
    static bool EmProcessamento() { return Instance() && Instance()->FRunning; }
    // Sets the message first (an empty one shows the default), then runs the work.
    static void ShowProcess(std::function<void()> AProc, const std::string& AMensagem);
    // The process's window (made on first use); null before.
    static TFAguarde* Instance();

    const std::string& FormAtivo() const { return FFormAtivo; }
    void SetFormAtivo(std::string A) { FFormAtivo = std::move(A); }
    QString Mensagem() const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    TFAguarde();
    void Run();
    void SetMensagem(const std::string& AText);

    std::string FFormAtivo;
    std::string FMessageText;
    TProcAguarde FProc;
    std::thread FThread;
    std::exception_ptr FError;
    bool FWorkDone = false;
    bool FRunning = false;
    QLabel* FMensagem;
    QTimer* FTimer;
};

} // namespace Zuv::Ui
