// What the document forms' tests share: a save refused for bad input.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <QApplication>
#include <QPushButton>
#include "Vantrel.UI.Base.Cadastro.h"
#include "Zuv.Documents.Testing.h"

namespace Zuv::Ui::Documents::Testing {

class TCadDocumentoTeste : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    // The save confirmed and refused: its one message, the focus on AEdit, no row in ATabela.
    void EsperarRecusa(Zuv::Ui::TFVantrelUIBaseCadastro& AForm, QWidget* AEdit, const std::string& AMensagem,
                       const std::string& ATabela) {
        Mensagens();
        Dialogos().PushAnswer(true);
        AForm.btSalvar()->click();
        QApplication::processEvents();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: " + AMensagem});
        EXPECT_EQ(AForm.focusWidget(), AEdit);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM " + ATabela).AsInteger(), 0);
    }
};

} // namespace Zuv::Ui::Documents::Testing
