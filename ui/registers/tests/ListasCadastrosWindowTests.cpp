// The taxpayer and property lists on the list frame, offscreen over a version-58 database: their counters and
// buttons after opening, the quick search's items on Ctrl+L, and their registration by class name.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include "DataService.Contribuinte.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "UFFiltroSimples.h"
#include "UFListasCadastros.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Ui.Registers.Registration.h"

using namespace Zuv::Ui;
using namespace Zuv::Ui::Registers;

namespace {

QApplication& AplicacaoListasCadastros() {
    if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existente;
    static int argc = 1;
    static char nome[] = "ui_registers_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ListasCadastrosJanelas : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    void SetUp() override {
        AplicacaoListasCadastros();
        auto& container = Platform::Di::GlobalContainer();
        if (!container.IsRegistered<Zuv::Model::IContribuinteService>()) {
            container.RegisterClass<Zuv::Model::IContribuinteService>(
                *Platform::Di::ClassRegistry().Find<Zuv::Registers::TContribuinteService>());
            container.Build();
        }
    }
};

}

TEST_F(ListasCadastrosJanelas, TheEconomicRegisterCountsItsActiveTaxpayersAndCtrlLOffersItsFourSearches) {
    TFCadastroEconomico lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Cadastro Econômico"));
    EXPECT_EQ(lista.Grid()->RecordCount(), 2);
    EXPECT_EQ(lista.Contador("lb_qtd_contribuintes_ativos")->text(), QStringLiteral("Contribuintes Ativos = 2"));
    EXPECT_TRUE(lista.Botao("Editar")->isEnabled());
    EXPECT_TRUE(lista.Botao("Excluir")->isEnabled());
    QStringList itens;
    lista.MostrarLocalizar = [&itens](TFFiltroSimples& AFiltro) {
        AFiltro.PrepararLista();
        for (int i = 0; i < AFiltro.ListaCampos()->count(); ++i)
            itens << AFiltro.ListaCampos()->item(i)->text();
    };
    QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(lista.FormKeyDown(&ctrlL));
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Código"), QStringLiteral("Tipo"), QStringLiteral("CPF / CNPJ"),
                                  QStringLiteral("Nome do Contribuinte")}));
}

TEST_F(ListasCadastrosJanelas, AnEmptyPropertyListLeavesOnlyInsertFilterAndExport) {
    TFImoveis lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    EXPECT_EQ(lista.Grid()->RecordCount(), 0);
    EXPECT_EQ(lista.Contador("lb_qtd_imoveis_ativos")->text(), QStringLiteral("Imóveis Ativos = 0"));
    EXPECT_EQ(lista.Contador("lb_qtd_imoveis_cancelados")->text(), QStringLiteral("Imóveis Cancelados = 0"));
    EXPECT_TRUE(lista.Botao("Novo")->isEnabled());
    EXPECT_TRUE(lista.Botao("Filtrar")->isEnabled());
    EXPECT_TRUE(lista.BotaoExportar()->isEnabled());
    for (const char* acao : {"Editar", "Cancelar", "BCI", "Isencao"})
        EXPECT_FALSE(lista.Botao(acao)->isEnabled()) << acao;
}

TEST(ListasCadastrosRegistro, TheMainWindowFindsTheListsByClassName) {
    AplicacaoListasCadastros();
    RegisterRegistersUiClasses();
    EXPECT_TRUE(FormManager().TelaRegistrada("TFCadastroEconomico"));
    EXPECT_TRUE(FormManager().TelaRegistrada("TFImoveis"));
}
