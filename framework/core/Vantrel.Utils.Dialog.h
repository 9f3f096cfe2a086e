// Message and confirmation boxes over a replaceable dialog form, and the headless form that tests use.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantrel::Core {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TDialogIcon { Warning, Error, Information, Question };
// Which button of a confirmation is the default.
enum class TDialogButton { bYes, bNo };

// What shows the boxes: the user interface's form on the desktop, the headless form in tests and services.
class IDialogForm {
public:
    virtual ~IDialogForm() = default;
    // A modal box with an OK button.
    virtual void MessageBox(const std::string& ATitle, const std::string& AMessage, TDialogIcon AIcon) = 0;
    // A modal Yes/No box with the question icon; true when the user answers Yes.
    virtual bool YesNoBox(const std::string& ATitle, const std::string& AMessage, TDialogButton ADefault) = 0;
    // A modal box asking for one line of text, offered with ADefault; the text as typed on OK, ADefault when
    // the user cancels. A form without one refuses with Platform::Rtl::ENotImplemented.
    virtual std::string InputBox(const std::string& ACaption, const std::string& APrompt,
                                 const std::string& ADefault);
};

class TDialogUtils {
public:
    TDialogUtils() = delete;
    // Installed by the application at start; nullptr removes it.
    static void SetDialogForm(std::shared_ptr<IDialogForm> AForm);
    // Warning "Atenção", error "Erro", information "Informação"; confirmation and custom types show nothing.
    // Platform::Rtl::EInvalidOperation when a box is due and no form was installed.
    static void ShowMessage(const std::string& AMessage, TMsgDlgType AMsgDlgType);
    static bool Confirmation(const std::string& ATitle, const std::string& AMessage,
                             TDialogButton ASelectedButton);
    static std::string InputBox(const std::string& ACaption, const std::string& APrompt,
                                const std::string& ADefault);
};

// Records every box it is asked to show and answers confirmations from a queue of preset answers.
class THeadlessDialogForm : public IDialogForm {
public:
    struct RShownBox {
        std::string Title;
        std::string Message;
        TDialogIcon Icon = TDialogIcon::Information;
        bool IsQuestion = false;
        TDialogButton Default = TDialogButton::bYes;
        bool IsInput = false; // an input box: Title is its caption, Message its prompt
    };

    // Confirmations take the answers in order; when none is left they answer with the default button.
    void PushAnswer(bool AYes);
    // Input boxes take the texts in order; when none is left they answer as cancelled (the default text).
    void PushInput(const std::string& AText);
    std::vector<RShownBox> Shown() const;

    void MessageBox(const std::string& ATitle, const std::string& AMessage, TDialogIcon AIcon) override;
    bool YesNoBox(const std::string& ATitle, const std::string& AMessage, TDialogButton ADefault) override;
    std::string InputBox(const std::string& ACaption, const std::string& APrompt,
                         const std::string& ADefault) override;

private:
    mutable std::mutex FLock;
    std::vector<RShownBox> FShown;
    std::vector<bool> FAnswers;
    std::size_t FNextAnswer = 0;
    std::vector<std::string> FInputs;
    std::size_t FNextInput = 0;
};

} // namespace Vantrel::Core
