// Message and confirmation boxes: titles and icons per message type, and the headless form.
#include "Vantrel.Utils.Dialog.h"

#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Core {

namespace {

// Passes static dialog calls on to the one installed form, which GFormLock guards. Each call takes
// its own shared pointer from RequireForm and shows the box after that lock is released. The
// headless form shows nothing: it records each request and replies from preset queues, with its
// own lock around that state.
std::mutex GFormLock;
std::shared_ptr<IDialogForm> GForm;

// Returning a copy keeps the form alive until the box closes, even if SetDialogForm replaces it
// meanwhile. Holding the lock during a modal box would block every other dialog call.
std::shared_ptr<IDialogForm> RequireForm() {
    std::lock_guard lock(GFormLock);
    if (!GForm)
        throw Platform::Rtl::EInvalidOperation("No dialog form installed");
    return GForm;
}

} // namespace

void TDialogUtils::SetDialogForm(std::shared_ptr<IDialogForm> AForm) {
    std::lock_guard lock(GFormLock);
    GForm = std::move(AForm);
}

void TDialogUtils::ShowMessage(const std::string& AMessage, TMsgDlgType AMsgDlgType) {
    switch (AMsgDlgType) {
    case TMsgDlgType::mtWarning:
        RequireForm()->MessageBox("Atenção", AMessage, TDialogIcon::Warning);
        break;
    case TMsgDlgType::mtError:
        RequireForm()->MessageBox("Erro", AMessage, TDialogIcon::Error);
        break;
    case TMsgDlgType::mtInformation:
        RequireForm()->MessageBox("Informação", AMessage, TDialogIcon::Information);
        break;
    // These types return without asking for the form, so they raise nothing even when none is
    // installed.
    case TMsgDlgType::mtConfirmation:
    case TMsgDlgType::mtCustom:
        break;
    }
}

bool TDialogUtils::Confirmation(const std::string& ATitle, const std::string& AMessage,
                                TDialogButton ASelectedButton) {
    return RequireForm()->YesNoBox(ATitle, AMessage, ASelectedButton);
}

// A default body instead of a pure virtual lets a form be written without an input box; only
// calling it fails.
std::string IDialogForm::InputBox(const std::string&, const std::string&, const std::string&) {
    throw Platform::Rtl::ENotImplemented("This dialog form has no input box");
}

std::string TDialogUtils::InputBox(const std::string& ACaption, const std::string& APrompt,
                                   const std::string& ADefault) {
    return RequireForm()->InputBox(ACaption, APrompt, ADefault);
}

void THeadlessDialogForm::PushAnswer(bool AYes) {
    std::lock_guard lock(FLock);
    FAnswers.push_back(AYes);
}

// Returns a copy taken under the lock, so the caller can walk it while other threads go on showing
// boxes.
std::vector<THeadlessDialogForm::RShownBox> THeadlessDialogForm::Shown() const {
    std::lock_guard lock(FLock);
    return FShown;
}

void THeadlessDialogForm::MessageBox(const std::string& ATitle, const std::string& AMessage,
                                     TDialogIcon AIcon) {
    std::lock_guard lock(FLock);
    FShown.push_back({ATitle, AMessage, AIcon, false, TDialogButton::bYes});
}

bool THeadlessDialogForm::YesNoBox(const std::string& ATitle, const std::string& AMessage,
                                   TDialogButton ADefault) {
    std::lock_guard lock(FLock);
    FShown.push_back({ATitle, AMessage, TDialogIcon::Question, true, ADefault});
    // Answers are not erased; the index moves past them. With one queued answer of true and bNo as
    // default, the first box returns true and the second false. Answers pushed later are picked up
    // from the same index.
    if (FNextAnswer < FAnswers.size())
        return FAnswers[FNextAnswer++];
    return ADefault == TDialogButton::bYes;
}

void THeadlessDialogForm::PushInput(const std::string& AText) {
    std::lock_guard lock(FLock);
    FInputs.push_back(AText);
}

std::string THeadlessDialogForm::InputBox(const std::string& ACaption, const std::string& APrompt,
                                          const std::string& ADefault) {
    std::lock_guard lock(FLock);
    // IsQuestion stays false although the icon is Question; IsInput is what tells this record from
    // a confirmation.
    RShownBox box{ACaption, APrompt, TDialogIcon::Question, false, TDialogButton::bYes};
    box.IsInput = true;
    FShown.push_back(box);
    // Inputs have their own queue and index, so a confirmation in between does not use up a text.
    if (FNextInput < FInputs.size())
        return FInputs[FNextInput++];
    return ADefault;
}

} // namespace Vantrel::Core
