// The check of whole captions finds each kind of cut a clerk would see (a squeezed label, button, tab, group
// title, column, drop-down and field) and nothing in a window its layouts size.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include "UiCaptions.h"
#include "UiTestSupport.h"

using Zuv::Ui::Testing::CutCaptions;
using Zuv::Ui::Testing::CutCaptionsOnEveryPage;
using Zuv::Ui::Testing::Describe;

namespace {

QString Longo() {
    return QStringLiteral("DOCUMENTO ASSOCIADO AO LANÇAMENTO");
}

// A window whose layout gives each widget its room, with a tab widget whose second page holds a table.
struct TJanelaBemPosta {
    QWidget Janela;
    QTabWidget* Abas;
    QTableWidget* Tabela;
    TJanelaBemPosta() {
        auto* layout = new QVBoxLayout(&Janela);
        layout->addWidget(new QLabel(Longo(), &Janela));
        layout->addWidget(
            new QPushButton(QStringLiteral("Realizar Baixa Automática dos DAMs Localizados"), &Janela));
        auto* grupo = new QGroupBox(QStringLiteral("Responsável Pelo Preenchimento da Declaração"), &Janela);
        (new QVBoxLayout(grupo))->addWidget(new QLineEdit(QStringLiteral("123.456.789-09"), grupo));
        layout->addWidget(grupo);
        auto* lista = new QComboBox(&Janela);
        lista->addItem(QStringLiteral("RCB001 (150) - BANCO DO BRASIL"));
        lista->addItem(QStringLiteral("P - Prestação de Serviços em Geral"));
        layout->addWidget(lista);
        auto* digitada = new QComboBox(&Janela);
        digitada->setEditable(true);
        digitada->addItems({QStringLiteral("L"), QStringLiteral("CANCELADO POR DUPLICIDADE")});
        layout->addWidget(digitada);
        Abas = new QTabWidget(&Janela);
        Abas->addTab(new QWidget, QStringLiteral("Informações Gerais"));
        auto* pagina = new QWidget;
        Tabela = new QTableWidget(1, 1, pagina);
        Tabela->setHorizontalHeaderLabels({QStringLiteral("ÁREA")});
        Tabela->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
        (new QVBoxLayout(pagina))->addWidget(Tabela);
        Abas->addTab(pagina, QStringLiteral("Fator Gleba"));
        layout->addWidget(Abas);
        Janela.show();
        QApplication::processEvents();
    }
};

bool Achou(const std::vector<Zuv::Ui::Testing::RCaptionCut>& ACortes, const QString& ATipo,
           const QString& ATexto) {
    return std::any_of(ACortes.begin(), ACortes.end(), [&](const auto& c) {
        return c.Where.contains(QLatin1Char('(') + ATipo) && c.Text == ATexto && c.Room < c.Needed;
    });
}

} // namespace

TEST(CaptionsCheck, AWindowItsLayoutsSizeShowsEveryCaptionWhole) {
    UiTest::Application();
    TJanelaBemPosta j;
    const auto cortes = CutCaptionsOnEveryPage(j.Janela);
    EXPECT_TRUE(cortes.empty()) << Describe(cortes);
    // The walk leaves each tab widget on the page it showed.
    EXPECT_EQ(j.Abas->currentIndex(), 0);
}

TEST(CaptionsCheck, EachKindOfSqueezedCaptionIsFound) {
    UiTest::Application();
    TJanelaBemPosta j;
    for (auto* w : j.Janela.findChildren<QLabel*>())
        w->setMaximumWidth(60);
    for (auto* w : j.Janela.findChildren<QPushButton*>())
        w->setFixedWidth(90);
    for (auto* w : j.Janela.findChildren<QLineEdit*>())
        w->setFixedWidth(50);
    for (auto* w : j.Janela.findChildren<QComboBox*>())
        w->setFixedWidth(70);
    for (auto* w : j.Janela.findChildren<QGroupBox*>())
        w->setMaximumWidth(120);
    j.Abas->tabBar()->setElideMode(Qt::ElideRight);
    j.Abas->setMaximumWidth(120);
    j.Tabela->horizontalHeader()->setStretchLastSection(false);
    j.Tabela->setColumnWidth(0, 8);
    QApplication::processEvents();
    const auto visiveis = CutCaptions(j.Janela);
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("rótulo"), Longo())) << Describe(visiveis);
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("botão"),
                      QStringLiteral("Realizar Baixa Automática dos DAMs Localizados")));
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("campo"), QStringLiteral("123.456.789-09")));
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("lista"), QStringLiteral("RCB001 (150) - BANCO DO BRASIL")));
    // An item not chosen yet shows as cut once it is: in the list's field, or in the line of a typed one.
    EXPECT_TRUE(
        Achou(visiveis, QStringLiteral("lista, item"), QStringLiteral("P - Prestação de Serviços em Geral")));
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("lista, item"), QStringLiteral("CANCELADO POR DUPLICIDADE")));
    EXPECT_FALSE(Achou(visiveis, QStringLiteral("lista, item"), QStringLiteral("L")));
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("grupo"),
                      QStringLiteral("Responsável Pelo Preenchimento da Declaração")));
    EXPECT_TRUE(Achou(visiveis, QStringLiteral("aba"), QStringLiteral("Informações Gerais")));
    // The table stands on the second page: only the walk over the pages sees its column.
    EXPECT_FALSE(Achou(visiveis, QStringLiteral("coluna"), QStringLiteral("ÁREA")));
    const auto todas = CutCaptionsOnEveryPage(j.Janela);
    EXPECT_TRUE(Achou(todas, QStringLiteral("coluna"), QStringLiteral("ÁREA"))) << Describe(todas);
    EXPECT_TRUE(Achou(todas, QStringLiteral("célula"), QStringLiteral("1")) || j.Tabela->columnWidth(0) > 8);
}
