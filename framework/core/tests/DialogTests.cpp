// Message and confirmation boxes through the headless dialog form.
#include <gtest/gtest.h>

#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"

using namespace Vantrel::Core;

namespace {

// Drives TDialogUtils through a headless form that records each box and answers from texts and
// choices queued beforehand. The form is installed through a static call and so outlives a single
// test; the fixture installs its own before each test and removes it afterwards. The tests outside
// the fixture first clear the form themselves, to check what happens without one.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { TDialogUtils::SetDialogForm(FForm); }
    void TearDown() override { TDialogUtils::SetDialogForm(nullptr); }
    // GoogleTest builds a new fixture object for each test, so records and queued answers do not
    // carry over.
    std::shared_ptr<THeadlessDialogForm> FForm = std::make_shared<THeadlessDialogForm>();
};

} // namespace

TEST_F(Dialogs, MessageTypesChooseTitleAndIcon) {
    struct Case {
        TMsgDlgType type;
        std::string title;
        TDialogIcon icon;
    };
    for (const auto& c :
         std::vector<Case>{{TMsgDlgType::mtWarning, "Atenção", TDialogIcon::Warning},
                           {TMsgDlgType::mtError, "Erro", TDialogIcon::Error},
                           {TMsgDlgType::mtInformation, "Informação", TDialogIcon::Information}}) {
        TDialogUtils::ShowMessage("Registro salvo.", c.type);
        const auto shown = FForm->Shown();
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().Title, c.title);
        EXPECT_EQ(shown.back().Message, "Registro salvo.");
        EXPECT_EQ(shown.back().Icon, c.icon);
        EXPECT_FALSE(shown.back().IsQuestion);
    }
    // The form keeps its records across calls: three messages leave three boxes, one per call.
    EXPECT_EQ(FForm->Shown().size(), 3u);
}

TEST_F(Dialogs, ConfirmationAndCustomTypesShowNothing) {
    TDialogUtils::ShowMessage("x", TMsgDlgType::mtConfirmation);
    TDialogUtils::ShowMessage("x", TMsgDlgType::mtCustom);
    EXPECT_TRUE(FForm->Shown().empty());
}

TEST_F(Dialogs, ConfirmationAsksWithTitleAndDefaultAndReturnsTheAnswer) {
    // Answers are used in the order pushed and win over the default button: false answers the
    // question whose default is bYes, true the one whose default is bNo.
    FForm->PushAnswer(false);
    FForm->PushAnswer(true);
    EXPECT_FALSE(TDialogUtils::Confirmation("Excluir", "Deseja excluir?", TDialogButton::bYes));
    EXPECT_TRUE(TDialogUtils::Confirmation("Excluir", "Deseja excluir?", TDialogButton::bNo));
    // Without a preset answer the user is taken to press the default button.
    EXPECT_FALSE(TDialogUtils::Confirmation("Sair", "Deseja sair?", TDialogButton::bNo));
    EXPECT_TRUE(TDialogUtils::Confirmation("Sair", "Deseja sair?", TDialogButton::bYes));
    const auto shown = FForm->Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].Title, "Excluir");
    EXPECT_EQ(shown[0].Message, "Deseja excluir?");
    EXPECT_TRUE(shown[0].IsQuestion);
    EXPECT_EQ(shown[0].Icon, TDialogIcon::Question);
    // The record holds the default that was offered, not the answer, which was true for this
    // question.
    EXPECT_EQ(shown[1].Default, TDialogButton::bNo);
}

TEST(DialogsWithoutForm, RefuseInsteadOfAnsweringForTheUser) {
    TDialogUtils::SetDialogForm(nullptr);
    EXPECT_THROW(TDialogUtils::Confirmation("Sair", "Deseja sair?", TDialogButton::bYes),
                 Platform::Rtl::EInvalidOperation);
    EXPECT_THROW(TDialogUtils::ShowMessage("x", TMsgDlgType::mtError), Platform::Rtl::EInvalidOperation);
    // A type that shows no box needs no form, so the missing form goes unnoticed here.
    EXPECT_NO_THROW(TDialogUtils::ShowMessage("x", TMsgDlgType::mtCustom));
}

TEST_F(Dialogs, InputBoxAnswersTheTypedTextsInOrderThenTheDefault) {
    // The outer spaces must come back untouched: the typed text is not trimmed.
    FForm->PushInput("  motivo digitado  ");
    EXPECT_EQ(TDialogUtils::InputBox("Cancelamento", "Informe o motivo: ", ""), "  motivo digitado  ");
    // Cancelled: the default comes back, as from the platform's input box.
    EXPECT_EQ(TDialogUtils::InputBox("Cancelamento", "Informe o motivo: ", "padrão"), "padrão");
    const auto shown = FForm->Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].IsInput);
    EXPECT_FALSE(shown[0].IsQuestion);
    EXPECT_EQ(shown[0].Title, "Cancelamento");
    EXPECT_EQ(shown[0].Message, "Informe o motivo: ");
}

TEST(DialogsWithoutForm, InputBoxNeedsAFormThatHasOne) {
    TDialogUtils::SetDialogForm(nullptr);
    EXPECT_THROW(TDialogUtils::InputBox("a", "b", ""), Platform::Rtl::EInvalidOperation);
    // Overrides only the two box methods, so an input request reaches the interface's own version.
    // That gives ENotImplemented, distinct from the EInvalidOperation raised when there is no form
    // at all.
    class TSemEntrada : public IDialogForm {
    public:
        void MessageBox(const std::string&, const std::string&, TDialogIcon) override {}
        bool YesNoBox(const std::string&, const std::string&, TDialogButton) override { return false; }
    };
    TDialogUtils::SetDialogForm(std::make_shared<TSemEntrada>());
    EXPECT_THROW(TDialogUtils::InputBox("a", "b", ""), Platform::Rtl::ENotImplemented);
    // Removes the local form, which would otherwise stay installed for the tests that follow.
    TDialogUtils::SetDialogForm(nullptr);
}
