// The window-list menu: one entry per window the form manager shows, the active one checked, the "Janela"
// menu visible only while an entry exists. It works on the main window's menu model; the Qt window wires the
// form manager's notifications to it and redraws after OnChanged.
#pragma once
#include <functional>
#include <map>
#include <string>
#include "UFPrincipal.Menu.h"

namespace Zuv::App {

class TMainMenuController {
public:
    static constexpr int PrimeiraTag = 5645;

    // Keeps the "Janela" item (its two fixed children first: "Fechar todas" and the separator).
    void RegisterMenuJanela(TMenuItem* AMenuJanela);
    // Before a form is shown.
    void AdicionarJanela(const void* AForm, const std::string& ACaption);
    // After a form was closed.
    void RemoverJanela(const void* AForm);
    // A form was activated.
    void JanelaAtivada(const void* AForm);
    // The form of a clicked entry (null when the entry is gone), after OnTrazer ran for it.
    const void* TrazerJanela(const TMenuItem& AItem);

    // The menu changed (entries, checks or visibility).
    std::function<void()> OnChanged;
    // Brings a form to the front.
    std::function<void(const void*)> OnTrazer;

private:
    void AtualizarMenuJanela();
    void DesmarcarJanelas();
    void MarcarJanela(const void* AForm);
    int TagDe(const void* AForm) const;
    void Changed();

    TMenuItem* FMenuJanela = nullptr;
    std::map<int, const void*> FTags;
    int FTagAcumulator = 0;
};

// The process's controller (one per process).
TMainMenuController& MainMenuController();

} // namespace Zuv::App
