// The widgets layer on the offscreen platform: masks, money edit, page-change veto, colours and tags.
#include <gtest/gtest.h>
#include <map>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTabBar>
#include <QHelpEvent>
#include <QToolTip>
#include <QTest>
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"

using namespace Platform::Widgets;
using Platform::Rtl::TDecimal;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "platform_widgets_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroyed among the static objects, it would outlive the platform
    // plugin.
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

} // namespace

TEST(Widgets, MasksOfTheBrazilianFormats) {
    App();
    struct RCase {
        TMaskKind Kind;
        const char* Typed;
        const char* Shown;
        const char* Digits;
    };
    const RCase cases[] = {
        {TMaskKind::mkCPF, "12345678909", "123.456.789-09", "12345678909"},
        {TMaskKind::mkCNPJ, "11222333000181", "11.222.333/0001-81", "11222333000181"},
        {TMaskKind::mkCEP, "88000100", "88000-100", "88000100"},
        {TMaskKind::mkData, "05032024", "05/03/2024", "05032024"},
        {TMaskKind::mkCEP, "", "_____-___", ""},
        {TMaskKind::mkTelefone, "4833334444", "(48) 3333-4444", "4833334444"},
        {TMaskKind::mkTelefone, "48999998888", "(48) 99999-8888", "48999998888"},
        {TMaskKind::mkTelefone, "489999988887", "(48) 99999-8888", "48999998888"},
        {TMaskKind::mkTelefone, "483", "(48) 3", "483"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        TMaskEdit edit(c.Kind);
        edit.SetDigits(QString::fromLatin1(c.Typed));
        EXPECT_EQ(edit.displayText().toStdString(), c.Shown);
        EXPECT_EQ(edit.Digits().toStdString(), c.Digits);
    }
    // Typing a ninth digit moves the hyphen: both lengths of number are taken.
    TMaskEdit phone(TMaskKind::mkTelefone);
    for (const char* typed : {"(48) 3333-4444", "48999998888"}) {
        phone.clear();
        QTest::keyClicks(&phone, QString::fromLatin1(typed));
    }
    EXPECT_EQ(phone.text().toStdString(), "(48) 99999-8888");
    phone.clear();
    QTest::keyClicks(&phone, QStringLiteral("4833334444"));
    EXPECT_EQ(phone.text().toStdString(), "(48) 3333-4444");
    EXPECT_EQ(phone.Digits().toStdString(), "4833334444");
    TMaskEdit date(TMaskKind::mkData);
    date.SetDigits("31022020");
    EXPECT_FALSE(date.IsValidDate());
    date.SetDigits("29022020");
    EXPECT_TRUE(date.IsValidDate());
}

TEST(Widgets, MoneyEditInTheBrazilianFormatWithinItsLimits) {
    App();
    TCurrencyEdit edit;
    edit.SetValue(TDecimal::Parse("1234.5"));
    EXPECT_EQ(edit.text().toStdString(), "1.234,50");
    EXPECT_EQ(edit.Value(), TDecimal::Parse("1234.50"));
    edit.SetLimits(TDecimal(0), TDecimal(1000));
    EXPECT_EQ(edit.ValidationError().toStdString(), "O valor deve estar entre 0,00 e 1.000,00.");
    edit.setText("999,99");
    EXPECT_TRUE(edit.ValidationError().isEmpty());
    edit.setText("abc");
    EXPECT_FALSE(edit.ValidationError().isEmpty());
    edit.clear();
    EXPECT_FALSE(edit.HasValue());
    EXPECT_TRUE(edit.ValidationError().isEmpty());
}

// A money editor with a display format shows it while it has not the focus and the plain number while it is
// edited; the format's own text is no part of the value, and a new format keeps the value.
TEST(Widgets, MoneyEditShowsItsDisplayFormatOutsideEditing) {
    App();
    QWidget janela;
    auto* lay = new QVBoxLayout(&janela);
    auto* edit = new TCurrencyEdit(&janela);
    auto* outro = new QLineEdit(&janela);
    lay->addWidget(edit);
    lay->addWidget(outro);
    janela.show();
    janela.activateWindow();
    QApplication::processEvents();
    outro->setFocus();
    QApplication::processEvents();
    edit->SetDisplayFormat("R$ ,0.00");
    edit->SetValue(TDecimal::Parse("1234.5"));
    EXPECT_EQ(edit->text().toStdString(), "R$ 1.234,50");
    EXPECT_TRUE(edit->HasValue());
    EXPECT_EQ(edit->Value(), TDecimal::Parse("1234.50"));
    EXPECT_TRUE(edit->ValidationError().isEmpty());
    edit->SetDisplayFormat(",0.00 %");
    EXPECT_EQ(edit->text().toStdString(), "1.234,50 %");
    EXPECT_EQ(edit->Value(), TDecimal::Parse("1234.50"));
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text().toStdString(), "1.234,50");
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2,5"));
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->text().toStdString(), "2,50 %");
    EXPECT_EQ(edit->Value(), TDecimal::Parse("2.50"));
    edit->SetDisplayFormat("");
    EXPECT_EQ(edit->text().toStdString(), "2,50");
    edit->clear();
    edit->SetDisplayFormat("R$ ,0.00");
    EXPECT_FALSE(edit->HasValue());
    EXPECT_TRUE(edit->text().isEmpty());
}

// Editors with limits: a date outside them is told with the displayed value, a money value with both limits;
// a value within them, an empty editor and an editor without limits say nothing.
TEST(Widgets, EditorsWithLimitsTellAValueOutsideThem) {
    App();
    using Platform::Rtl::EncodeDate;
    TMaskEdit date(TMaskKind::mkData);
    date.SetDigits("01012031");
    EXPECT_FALSE(date.HasDateLimits());
    EXPECT_TRUE(LimitsError(&date).isEmpty());
    date.SetDateLimits(EncodeDate(2008, 1, 2), EncodeDate(2030, 12, 31));
    struct Caso {
        const char* Digitos;
        const char* Erro;
    };
    for (const auto& c :
         std::vector<Caso>{{"01012031", "O valor 01/01/2031 está fora dos limites permitidos."},
                           {"01012008", "O valor 01/01/2008 está fora dos limites permitidos."},
                           {"02012008", ""},
                           {"31122030", ""},
                           {"", ""},
                           {"3112", ""}}) {
        date.SetDigits(QString::fromLatin1(c.Digitos));
        EXPECT_EQ(LimitsError(&date).toStdString(), c.Erro) << c.Digitos;
        EXPECT_EQ(date.ValidationError().toStdString(), c.Erro) << c.Digitos;
    }
    TMaskEdit cep(TMaskKind::mkCEP);
    cep.SetDigits("88000000");
    EXPECT_TRUE(LimitsError(&cep).isEmpty());
    TCurrencyEdit money;
    money.SetLimits(TDecimal(0), TDecimal(100));
    money.setText("100,01");
    EXPECT_EQ(LimitsError(&money).toStdString(), "O valor deve estar entre 0,00 e 100,00.");
    money.setText("100,00");
    EXPECT_TRUE(LimitsError(&money).isEmpty());
    money.setText("abc");
    EXPECT_TRUE(LimitsError(&money).isEmpty());
    QLineEdit plain;
    plain.setText("qualquer");
    EXPECT_TRUE(LimitsError(&plain).isEmpty());
}

TEST(Widgets, PageControlAsksBeforeAChange) {
    App();
    TPageControl pages;
    pages.addTab(new QLabel("1"), "Um");
    pages.addTab(new QLabel("2"), "Dois");
    pages.show();
    QApplication::processEvents();
    std::vector<int> asked;
    bool allow = false;
    pages.SetOnChanging([&](int AIndex) {
        asked.push_back(AIndex);
        return allow;
    });
    QTest::mouseClick(pages.tabBar(), Qt::LeftButton, Qt::NoModifier, pages.tabBar()->tabRect(1).center());
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_FALSE(pages.SetActivePage(1));
    allow = true;
    QTest::mouseClick(pages.tabBar(), Qt::LeftButton, Qt::NoModifier, pages.tabBar()->tabRect(1).center());
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_EQ(asked, (std::vector<int>{1, 1, 1}));
    pages.ForceActivePage(0);
    EXPECT_EQ(asked.size(), 3u);
}

TEST(Widgets, TagsAndColours) {
    App();
    TEdit edit;
    EXPECT_EQ(Tag(&edit), 0);
    SetTag(&edit, 1);
    EXPECT_EQ(Tag(&edit), 1);
    SetColors(&edit, QColor(255, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(BorderColor(&edit), QColor(255, 0, 0));
    EXPECT_EQ(FillColor(&edit), QColor(255, 255, 255));
    EXPECT_TRUE(edit.styleSheet().contains("#ff0000"));
    EXPECT_EQ(ToRgb(Rgb(0x8282FF)), 0x8282FFu);
}

namespace {

// How many pixels of the area stand out from its most frequent colour as text does (a blank row has none).
int PixelsOfText(const QImage& AImage, const QRect& ARow) {
    std::map<QRgb, int> counts;
    for (int y = ARow.top(); y <= ARow.bottom(); ++y)
        for (int x = ARow.left(); x <= ARow.right(); ++x)
            ++counts[AImage.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most)
            ground = rgb, most = n;
    int text = 0;
    for (const auto& [rgb, n] : counts)
        if (std::abs(qGray(rgb) - qGray(ground)) > 80)
            text += n;
    return text;
}

} // namespace

// The open list of a combo box shows every row with its text, the current item's included, whatever colours
// the screen gave the combo (the required mark, the focused fill).
TEST(Widgets, AnOpenComboShowsItsCurrentItemWithItsText) {
    App();
    struct Case {
        const char* Name;
        bool Colours, Focused;
    };
    for (const Case& c :
         {Case{"no colours", false, false}, Case{"border and fill", true, false},
          Case{"border, fill and focused fill", true, true}, Case{"focused colours only", false, true}}) {
        QWidget window;
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("ALFA"), QStringLiteral("BETA"), QStringLiteral("GAMA")});
        combo->setCurrentIndex(1);
        if (c.Colours)
            SetColors(combo, QColor(0x82, 0x82, 0xFF), QColor(255, 255, 255));
        if (c.Focused)
            SetFocusedColors(combo, QColor(255, 0, 0), QColor(255, 255, 200));
        combo->resize(200, 24);
        window.show();
        combo->setFocus();
        QApplication::processEvents();
        combo->showPopup();
        QApplication::processEvents();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible()) << c.Name;
        const QImage image = view->viewport()->grab().toImage();
        for (int row = 0; row < combo->count(); ++row) {
            // The row's inside: the frame a style draws round a row is no text.
            const QRect rect = view->visualRect(view->model()->index(row, 0))
                                   .intersected(image.rect())
                                   .adjusted(3, 3, -3, -3);
            ASSERT_FALSE(rect.isEmpty()) << c.Name << " row " << row;
            EXPECT_GT(PixelsOfText(image, rect), 10)
                << c.Name << ": row " << row << " (" << combo->itemText(row).toStdString() << ") is blank";
        }
        combo->hidePopup();
    }
}

// The key hints of a button bar are never cut: side by side with the buttons where the bar is wide enough, on
// a row of their own above them where it is not, also when a hint's text grows.
TEST(Widgets, AButtonBarShowsEveryHintWholeAtAnyWidth) {
    App();
    QWidget window;
    // As a register screen does, the window's least size is its own, below what one row takes.
    window.setMinimumSize(200, 50);
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new TButtonBar(&window);
    layout->addWidget(bar);
    std::vector<QLabel*> hints;
    for (const char* text : {"[Alt + setas] Navegar pelas abas", "[F6] Agrupamento", "[F7] Exibir Detalhes",
                             "[F3] Barra de Filtro"}) {
        hints.push_back(new QLabel(QString::fromUtf8(text)));
        bar->AddLeft(hints.back());
    }
    std::vector<QPushButton*> buttons;
    for (const char* caption :
         {"Novo [INS]", "Editar [F2]", "Cancelar [ESC]", "Salvar [F4]", "Sair [ESC]", "Deletar [DEL]"})
        buttons.push_back(bar->AddButton(QString::fromUtf8(caption), QString::fromUtf8(caption)));
    window.show();
    QApplication::processEvents();
    int oneRow = 8;
    for (auto* w : hints)
        oneRow += w->sizeHint().width() + 6;
    for (auto* w : buttons)
        oneRow += w->sizeHint().width() + 6;
    const auto check = [&](const std::string& ACase, bool ATwoRows) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(bar->TwoRows(), ATwoRows) << ACase;
        for (auto* w : hints) {
            EXPECT_GE(w->width(), w->sizeHint().width())
                << ACase << ": " << w->text().toStdString() << " is cut";
            EXPECT_LE(w->geometry().right(), bar->width()) << ACase << ": " << w->text().toStdString();
            for (auto* b : buttons)
                EXPECT_FALSE(w->geometry().intersects(b->geometry()))
                    << ACase << ": " << w->text().toStdString() << " under " << b->text().toStdString();
        }
    };
    struct Case {
        const char* Name;
        int Width;
        bool TwoRows;
    };
    for (const Case& c : {Case{"wide", oneRow + 200, false}, Case{"narrow", 640, true},
                          Case{"wide again", oneRow + 200, false}}) {
        window.resize(c.Width, 80);
        check(c.Name, c.TwoRows);
    }
    // A hint that grows (the insert state's text) at a width that held the shorter one.
    window.resize(oneRow + 20, 80);
    check("just wide enough", false);
    hints[3]->setText(QStringLiteral("[F3] Modo Repetição e mais um texto longo"));
    check("a grown hint", true);
}

// Each screen of the tabbed host fills it; a screen that closes itself (a register opened from a list, saved)
// hands the host back to the screen that was active before it, filling the host too.
TEST(Widgets, TheTabbedHostsScreensFillItAndAClosedOneGivesWayToThePreviousOne) {
    App();
    TMdiHost host;
    host.resize(640, 480);
    host.show();
    auto* primeira = new QLabel("primeira");
    auto* lista = new QLabel("lista");
    host.AddChild(primeira);
    host.AddChild(lista);
    auto* cadastro = new QLabel("cadastro");
    cadastro->setAttribute(Qt::WA_DeleteOnClose);
    cadastro->resize(200, 100);
    host.AddChild(cadastro);
    QCoreApplication::processEvents();
    ASSERT_TRUE(host.activeSubWindow());
    EXPECT_EQ(host.activeSubWindow()->widget(), cadastro);
    EXPECT_TRUE(host.activeSubWindow()->isMaximized());
    host.setActiveSubWindow(host.subWindowList().front());
    EXPECT_TRUE(host.activeSubWindow()->isMaximized());
    host.setActiveSubWindow(host.subWindowList().at(1));
    host.setActiveSubWindow(host.subWindowList().back());

    cadastro->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.subWindowList().size(), 2);
    ASSERT_TRUE(host.activeSubWindow());
    EXPECT_EQ(host.activeSubWindow()->widget(), lista);
    EXPECT_TRUE(host.activeSubWindow()->isMaximized());
    EXPECT_EQ(host.activeSubWindow()->geometry(), host.viewport()->rect());
}

// However many screens are open, every tab of the host's bar shows whole inside it, its title elided to its
// share of the width; a screen closed gives the others their room back.
TEST(Widgets, TheTabbedHostsTabsShareItsWidthAndNoneIsCutAtTheEdge) {
    App();
    TMdiHost host;
    host.resize(800, 480);
    host.show();
    auto* bar = host.findChild<QTabBar*>();
    ASSERT_TRUE(bar);
    std::vector<QLabel*> telas;
    for (int quantas : {3, 12, 30}) {
        while (static_cast<int>(telas.size()) < quantas) {
            auto* tela = new QLabel("tela");
            tela->setWindowTitle(
                QString("Cadastro de Logradouros e Bairros do Município %1").arg(telas.size() + 1));
            tela->setAttribute(Qt::WA_DeleteOnClose);
            host.AddChild(tela);
            telas.push_back(tela);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(bar->count(), quantas);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect aba = bar->tabRect(i);
            EXPECT_GE(aba.left(), 0) << quantas << " tab " << i;
            EXPECT_LE(aba.right(), bar->width() - 1) << quantas << " tab " << i;
        }
    }
    // The title elided shows whole as the tab's tip.
    int emVista = 0;
    while (emVista < bar->count() && !bar->isTabVisible(emVista))
        ++emVista;
    ASSERT_LT(emVista, bar->count());
    const QPoint meio = bar->tabRect(emVista).center();
    QHelpEvent dica(QEvent::ToolTip, meio, bar->mapToGlobal(meio));
    QCoreApplication::sendEvent(bar, &dica);
    EXPECT_EQ(QToolTip::text(),
              QString("Cadastro de Logradouros e Bairros do Município %1").arg(emVista + 1));
    QToolTip::hideText();
    const int estreita = bar->tabRect(emVista).width();
    while (telas.size() > 2) {
        telas.back()->close();
        telas.pop_back();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->count(), 2);
    EXPECT_GT(bar->tabRect(0).width(), estreita);
    EXPECT_LE(bar->tabRect(1).right(), bar->width() - 1);
}

// About twenty screens open on a narrow window: no tab in sight is narrower than the least width, the current
// one stands whole in sight, and the button at the bar's end lists every screen by its whole title, the
// current one checked; choosing one brings its tab in sight and activates it, as does activating a screen by
// other means.
TEST(Widgets, TheTabbedHostKeepsItsTabsReadableAndListsTheScreensOutOfSight) {
    App();
    QWidget janela;
    janela.resize(640, 480);
    auto* host = new TMdiHost(&janela);
    auto* layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    janela.show();
    auto* bar = host->findChild<QTabBar*>();
    ASSERT_TRUE(bar);
    std::vector<QLabel*> telas;
    QStringList titulos;
    for (int i = 0; i < 20; ++i) {
        auto* tela = new QLabel("tela");
        titulos << (i == 7 ? QString("Bancos & Convênios de Cobrança Registrada")
                           : QString("Cadastro de Logradouros do Município %1").arg(i + 1));
        tela->setWindowTitle(titulos.back());
        host->AddChild(tela);
        telas.push_back(tela);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->count(), 20);
    const QFontMetrics metrics = bar->fontMetrics();
    EXPECT_GE(host->LeastTabWidth(), 12 * metrics.averageCharWidth());
    auto* botao = bar->findChild<QToolButton*>("BotaoTelasAbertas");
    ASSERT_TRUE(botao);

    const auto conferir = [&](const char* AQuando, bool ATodas) {
        SCOPED_TRACE(AQuando);
        ASSERT_GE(bar->currentIndex(), 0);
        EXPECT_TRUE(bar->isTabVisible(bar->currentIndex()));
        const int fim = botao->isVisible() ? botao->geometry().left() : bar->width();
        int emVista = 0;
        for (int i = 0; i < bar->count(); ++i) {
            for (auto lado : {QTabBar::LeftSide, QTabBar::RightSide}) {
                if (QWidget* fechar = bar->tabButton(i, lado)) {
                    EXPECT_EQ(fechar->isVisible(), bar->isTabVisible(i)) << "close button of tab " << i;
                }
            }
            if (!bar->isTabVisible(i))
                continue;
            ++emVista;
            const QRect aba = bar->tabRect(i);
            EXPECT_GE(aba.width(), host->LeastTabWidth()) << "tab " << i;
            EXPECT_GE(aba.left(), 0) << "tab " << i;
            EXPECT_LE(aba.right(), fim - 1) << "tab " << i;
        }
        EXPECT_EQ(emVista == bar->count(), ATodas);
        EXPECT_EQ(botao->isVisible(), !ATodas);
        // Qt's own scroll buttons never come back.
        for (auto* seta : bar->findChildren<QToolButton*>()) {
            if (seta != botao) {
                EXPECT_FALSE(seta->isVisible()) << "scroll button";
            }
        }
    };
    conferir("twenty screens on a narrow window", false);
    EXPECT_EQ(bar->currentIndex(), 19);

    QTest::mouseClick(botao, Qt::LeftButton);
    auto* menu = bar->findChild<QMenu*>("MenuTelasAbertas");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    const auto acoes = menu->actions();
    ASSERT_EQ(acoes.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(QString(acoes[i]->text()).replace("&&", "&"), titulos[i]);
        EXPECT_EQ(acoes[i]->isChecked(), i == 19) << "entry " << i;
    }
    EXPECT_FALSE(bar->isTabVisible(7));
    acoes[7]->trigger();
    menu->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(host->activeSubWindow());
    EXPECT_EQ(host->activeSubWindow()->widget(), telas[7]);
    EXPECT_EQ(bar->currentIndex(), 7);
    conferir("a screen chosen from the menu", false);

    // The window menu and the other ways of activating a screen bring its tab in sight too.
    host->setActiveSubWindow(host->subWindowList().front());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->currentIndex(), 0);
    conferir("the first screen activated", false);
    host->setActiveSubWindow(host->subWindowList().back());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->currentIndex(), 19);
    conferir("the last screen activated", false);

    janela.resize(400, 480);
    QCoreApplication::processEvents();
    conferir("narrowed", false);
    // The current screen closed gives way to the one active before it, out of sight until then.
    ASSERT_FALSE(bar->isTabVisible(0));
    telas.back()->setAttribute(Qt::WA_DeleteOnClose);
    telas.back()->close();
    telas.pop_back();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->count(), 19);
    ASSERT_TRUE(host->activeSubWindow());
    EXPECT_EQ(host->activeSubWindow()->widget(), telas[0]);
    EXPECT_EQ(bar->currentIndex(), 0);
    conferir("the current screen closed", false);
    janela.resize(19 * host->LeastTabWidth() + 40, 480);
    QCoreApplication::processEvents();
    conferir("widened to hold every tab", true);
}

// A screen closed inside the tabbed host takes its tab with it, whether it closes itself or is deleted; a
// screen that only hides keeps its tab.
TEST(Widgets, AScreenThatClosesInTheTabbedHostTakesItsTabAlong) {
    App();
    TMdiHost host;
    host.resize(640, 480);
    host.show();
    auto* closes = new QLabel("fecha");
    closes->setAttribute(Qt::WA_DeleteOnClose);
    auto* deleted = new QLabel("apagada");
    auto* stays = new QLabel("fica");
    host.AddChild(closes);
    host.AddChild(deleted);
    host.AddChild(stays);
    ASSERT_EQ(host.subWindowList().size(), 3);

    closes->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.subWindowList().size(), 2);

    delete deleted;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.subWindowList().size(), 1);
    EXPECT_EQ(host.subWindowList().front()->widget(), stays);
}

// The masked and money edits select what they hold when they take the focus from the keyboard or the program,
// so that the clerk's digits replace it; the mouse places the cursor, an empty edit has nothing to select.
TEST(Widgets, AnEditWithTextSelectsItWhenItTakesTheFocusFromTheKeyboardOrTheProgram) {
    App();
    struct RCase {
        const char* Name;
        Qt::FocusReason Reason;
        bool Filled, Selected;
    };
    const RCase cases[] = {{"tab", Qt::TabFocusReason, true, true},
                           {"back tab", Qt::BacktabFocusReason, true, true},
                           {"program", Qt::OtherFocusReason, true, true},
                           {"mouse", Qt::MouseFocusReason, true, false},
                           {"back from a popup", Qt::PopupFocusReason, true, false},
                           {"back from another window", Qt::ActiveWindowFocusReason, true, false},
                           {"empty", Qt::TabFocusReason, false, false}};
    for (const RCase& c : cases) {
        QWidget window;
        auto* data = new TMaskEdit(TMaskKind::mkData, &window);
        auto* valor = new TCurrencyEdit(&window);
        valor->SetDisplayFormat("R$ ,0.00");
        auto* outro = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{outro, data, valor})
            layout->addWidget(w);
        if (c.Filled) {
            data->SetDigits(QStringLiteral("15012027"));
            valor->SetValue(TDecimal::Parse("300"));
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (QLineEdit* edit : std::initializer_list<QLineEdit*>{data, valor}) {
            SCOPED_TRACE(std::string(c.Name) + (edit == data ? " date" : " money"));
            outro->setFocus(Qt::OtherFocusReason);
            edit->setFocus(c.Reason);
            ASSERT_TRUE(edit->hasFocus());
            EXPECT_EQ(edit->hasSelectedText(), c.Selected);
            if (c.Selected) {
                EXPECT_EQ(edit->selectedText(), edit->text());
            }
        }
        if (c.Selected) {
            // Typing replaces the selected text.
            outro->setFocus(Qt::OtherFocusReason);
            data->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(data, QStringLiteral("01022028"));
            EXPECT_EQ(data->text(), QStringLiteral("01/02/2028"));
            valor->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(valor, QStringLiteral("12,5"));
            EXPECT_EQ(valor->text(), QStringLiteral("12,5"));
        }
    }
}

// A control with only the focused colours keeps its own look at rest and is painted with them while it has
// the focus.
TEST(Widgets, FocusedColoursAloneApplyOnlyWhileTheControlHasTheFocus) {
    App();
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* outro = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(outro);
    SetFocusedColors(edit, QColor(232, 169, 48), QColor(255, 255, 217));
    EXPECT_TRUE(HasFocusedColors(edit));
    EXPECT_FALSE(HasFocusedColors(outro));
    window.resize(200, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto inside = [](QWidget* AWidget) {
        const QImage image = AWidget->grab().toImage();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_NE(inside(edit), QColor(255, 255, 217));
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(inside(edit), QColor(255, 255, 217));
}
