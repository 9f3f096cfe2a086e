// A main-window view for tests: it opens nothing and keeps what the presenter asked of it.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "UFPrincipal.Presenter.h"

namespace AppTest {

class TRecordingView : public Zuv::App::IPrincipalView {
public:
    std::vector<std::string> Opened;
    std::vector<std::string> Calls;
    int Janelas = 0;
    bool Closed = false;
    std::map<Zuv::App::TPainel, std::string> Panes;

    void AtualizarMenu() override {}
    void SetPainel(Zuv::App::TPainel APainel, const std::string& ATexto) override { Panes[APainel] = ATexto; }
    void SetPainelVisivel(Zuv::App::TPainel, bool) override {}
    void SetImagemInternet(int) override {}
    void SetDownloadVisivel(bool) override {}
    void SetProgressoDownload(int) override {}
    void SetBarraBackupVisivel(bool) override {}
    int QtdJanelas() const override { return Janelas; }
    void FecharJanelas() override { Calls.push_back("fechar-janelas"); }
    void Maximizar() override {}
    std::pair<int, int> Resolucao() const override { return {1280, 800}; }
    void Fechar() override { Closed = true; }
    void AbrirTela(const Zuv::App::RAberturaTela& ATela) override {
        Opened.push_back(ATela.FormClass +
                         (ATela.PermissaoRadical.empty() ? "" : "/" + ATela.PermissaoRadical) +
                         (ATela.Modo == Zuv::App::TModoAbertura::SomenteBusca ? "/busca" : ""));
    }
    // The values a choice dialog hands back; none set, every dialog is cancelled.
    std::optional<Zuv::App::RValoresDialogo> Escolha;
    bool Escolher(Zuv::App::TDialogoEscolha, Zuv::App::RValoresDialogo& AValores) override {
        if (!Escolha)
            return false;
        AValores = *Escolha;
        return true;
    }
    // What the wizard does while it runs (a backup's log row); nothing when unset.
    std::function<void()> DuranteAssistente;
    bool AssistenteBackup(bool AIsBackup) override {
        Calls.push_back(AIsBackup ? "backup" : "restore");
        if (DuranteAssistente)
            DuranteAssistente();
        return false;
    }
    bool TrocarUsuario() override { return false; }
    void AbrirAtualizacao(bool) override {}
    void AbrirURL(const std::string& AUrl) override { Calls.push_back(AUrl); }
    void Terminar(bool) override { Calls.push_back("terminar"); }
};

} // namespace AppTest
