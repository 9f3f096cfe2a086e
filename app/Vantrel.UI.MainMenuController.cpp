// The window-list menu: one entry per shown window, the active one checked, "Janela" shown while any.
#include "Vantrel.UI.MainMenuController.h"

namespace Zuv::App {

// Keeps a plain pointer and does not own the item, so the menu has to outlive its use here. Until
// this is called, adding, removing and activating windows do nothing.
void TMainMenuController::RegisterMenuJanela(TMenuItem* AMenuJanela) {
    FMenuJanela = AMenuJanela;
}

void TMainMenuController::Changed() {
    if (OnChanged)
        OnChanged();
}

void TMainMenuController::DesmarcarJanelas() {
    for (int i = FMenuJanela->Count() - 1; i >= 0; --i)
        FMenuJanela->Child(i)->Checked = false;
}

int TMainMenuController::TagDe(const void* AForm) const {
    for (const auto& [tag, form] : FTags)
        if (form == AForm)
            return tag;
    // 0 can stand for "not found" because entry tags start above PrimeiraTag.
    return 0;
}

void TMainMenuController::AdicionarJanela(const void* AForm, const std::string& ACaption) {
    if (!FMenuJanela)
        return;
    // Cleared before the new entry exists, which leaves that entry as the one checked.
    DesmarcarJanelas();
    // Numbered by the children present before it, so numbers repeat once a window in the middle closed.
    const int number = FMenuJanela->Count() - 1;
    TMenuItem* entry = FMenuJanela->Add("", std::to_string(number) + ". " + ACaption);
    ++FTagAcumulator;
    // The counter only grows, so a closed window's tag is not given out again: the first entry
    // gets 5645 + 1 = 5646 and the name "MenuJanela5646".
    entry->Tag = PrimeiraTag + FTagAcumulator;
    entry->Name = "MenuJanela" + std::to_string(entry->Tag);
    entry->Checked = true;
    entry->Janela = AForm;
    FTags[entry->Tag] = AForm;
    AtualizarMenuJanela();
}

void TMainMenuController::RemoverJanela(const void* AForm) {
    if (!FMenuJanela)
        return;
    if (const int tag = TagDe(AForm)) {
        for (int i = 0; i < FMenuJanela->Count(); ++i)
            if (FMenuJanela->Child(i)->Tag == tag) {
                FMenuJanela->Delete(i);
                // Deleting shifts the later children, and tags are unique, so the search ends
                // here.
                break;
            }
        FTags.erase(tag);
    }
    AtualizarMenuJanela();
}

void TMainMenuController::MarcarJanela(const void* AForm) {
    const int tag = TagDe(AForm);
    // A form without an entry has tag 0 and unchecks everything; the test for 0 keeps it from
    // matching a child whose own Tag is 0.
    for (int i = 0; i < FMenuJanela->Count(); ++i)
        FMenuJanela->Child(i)->Checked = tag != 0 && FMenuJanela->Child(i)->Tag == tag;
}

void TMainMenuController::JanelaAtivada(const void* AForm) {
    if (!FMenuJanela)
        return;
    MarcarJanela(AForm);
    Changed();
}

const void* TMainMenuController::TrazerJanela(const TMenuItem& AItem) {
    // Looked up by tag instead of through the item's Janela, so an entry whose window was already
    // removed yields null and not an old pointer.
    const auto it = FTags.find(AItem.Tag);
    if (it == FTags.end())
        return nullptr;
    if (OnTrazer)
        OnTrazer(it->second);
    return it->second;
}

void TMainMenuController::AtualizarMenuJanela() {
    // The two fixed children do not count: with 2 the menu is hidden, with 3 there is one window
    // and both the menu and the separator show.
    FMenuJanela->Visible = FMenuJanela->Count() > 2;
    if (FMenuJanela->Count() > 1)
        FMenuJanela->Child(1)->Visible = FMenuJanela->Count() > 2;
    Changed();
}

TMainMenuController& MainMenuController() {
    static TMainMenuController controller;
    return controller;
}

} // namespace Zuv::App
