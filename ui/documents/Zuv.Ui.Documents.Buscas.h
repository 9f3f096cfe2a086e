// The search windows of the document forms' lookup edits. The edit's button and F8 open its register's search
// window through the lookup binder; the chosen row's code is written back into the edit and the form's own
// reading of the code runs, as it runs when a typed code is left. The binding carries the lookup's not-found
// message, which that reading shows (the binder itself fills no label and so shows it never twice).
#pragma once
#include <functional>
#include <string>
#include "Platform.Widgets.ButtonEdit.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"

namespace Zuv::Ui::Documents {

struct RBuscaDocumento {
    std::string Titulo;
    // What a code that names no row is told ("CNAE não encontrado!").
    std::string Mensagem;
    // The entity member the edit holds ("" the key).
    std::string Retorno;
    TModo Modo = ModoPadraoLookup;
    // The search window's condition, read as it opens ("" none).
    std::function<std::string()> Filtro;
    // The search window as it opens, before it shows.
    std::function<void(TFVantrelUIBaseCadastro& AJanela)> AntesDeAbrir;
};

// F8 in the edit presses its button.
void AbrirBuscaComF8(Platform::Widgets::TButtonEdit* AEdit);

template <class T, class F>
void VincularBusca(Platform::Widgets::TButtonEdit* AEdit, RBuscaDocumento ABusca,
                   std::function<void()> AoEscolher) {
    ButtonEditManager().RegistrarButtonEdit<T, F>(
        AEdit, true,
        [ABusca](std::string& ATitulo, std::string& AMensagem, TModo& AModo, std::string& ASql,
                 QLabel*& ALabel, std::string& ARetorno, std::string& ADescricao) {
            ATitulo = ABusca.Titulo;
            AMensagem = ABusca.Mensagem;
            AModo = ABusca.Modo;
            ASql = ABusca.Filtro ? ABusca.Filtro() : std::string();
            ALabel = nullptr;
            ARetorno = ABusca.Retorno;
            ADescricao.clear();
        },
        nullptr,
        [AntesDeAbrir = ABusca.AntesDeAbrir](const TObjectRef&, TFVantrelUIBaseCadastro& AJanela) {
            if (AntesDeAbrir)
                AntesDeAbrir(AJanela);
        },
        [AoEscolher = std::move(AoEscolher)](const TObjectRef&, bool AEscolheu) {
            if (AEscolheu && AoEscolher)
                AoEscolher();
        });
    AbrirBuscaComF8(AEdit);
}

} // namespace Zuv::Ui::Documents
