// Every list of the program offscreen over one version-58 database, as a table: the documents', slips',
// registers', IPTU's and invoices' lists. Each grid heads its shown columns in Portuguese, offers in its
// column chooser the columns its table names (the hidden ones included, the fields only read left out) by
// long captions no two alike, and heads its export with those long captions. Under Xvfb (ctest
// ui_documents_screen_xvfb) a list leaves its screenshot with the column chooser open and one of its export's
// headings read back from the workbook.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <iostream>
#include <set>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include "Platform.Widgets.Dialogs.h"
#include "UFBuscaImovel.h"
#include "UFDAMsIPTU.h"
#include "UFIPTUs.h"
#include "UFListasCadastros.h"
#include "UFListasDocumentos.h"
#include "UFNotasFiscais.h"
#include "UFRetornosBancario.h"
#include "UPlanilhaXlsx.h"
#include "UiScreenshot.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Documents.Testing.h"

using Zuv::Ui::TServerGridView;

namespace TodasAsListas {

QApplication& Aplicacao() {
    if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existente;
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

// One grid of a list: how many of the columns its chooser offers start hidden, and fields it must not offer.
struct RGradeEsperada {
    int OcultasOferecidas;
    std::vector<std::string> NaoOferecidas;
    // The incremental search (the batches' grid has none).
    bool Busca = true;
};

struct RLista {
    const char* Nome;
    std::function<std::unique_ptr<QWidget>()> Abrir;
    std::function<std::vector<TServerGridView*>(QWidget&)> Grades;
    std::vector<RGradeEsperada> Esperado;
};

template <class L> std::vector<TServerGridView*> GradeUnica(QWidget& AJanela) {
    return {static_cast<L&>(AJanela).Grid()};
}

class TTodasAsListas : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    void SetUp() override { Aplicacao(); }
    std::vector<RLista> Listas() {
        using namespace Zuv::Ui;
        const auto conexao = [this] { return Conexao(); };
        return {
            {"Alvarás",
             [] { return std::make_unique<Documents::TFAlvaras>(); },
             GradeUnica<Documents::TFAlvaras>,
             {{5, {"STATUS"}}}},
            {"ITBIs",
             [] { return std::make_unique<Documents::TFITBIs>(); },
             GradeUnica<Documents::TFITBIs>,
             {{11, {"STATUS", "ID_IMOVEL", "ID_PROPRIETARIO_ATUAL"}}}},
            {"Habite-se",
             [] { return std::make_unique<Documents::TFHabites>(); },
             GradeUnica<Documents::TFHabites>,
             {{14, {"STATUS"}}}},
            {"DAMs",
             [] { return std::make_unique<Documents::TFDAMs>(); },
             GradeUnica<Documents::TFDAMs>,
             {{15, {"STATUS", "DESCONTO", "QTD_IMPRESSAO", "PIX_QRCODE"}}}},
            {"Certidões",
             [] { return std::make_unique<Documents::TFCertidoesNegativas>(); },
             GradeUnica<Documents::TFCertidoesNegativas>,
             {{2, {"LEGISLACAO", "CODIGO_AUTENTICIDADE", "RESULTADO"}}}},
            {"Cadastro Econômico",
             [] { return std::make_unique<Registers::TFCadastroEconomico>(); },
             GradeUnica<Registers::TFCadastroEconomico>,
             {{21, {"STATUS"}}}},
            {"Imóveis",
             [] { return std::make_unique<Registers::TFImoveis>(); },
             GradeUnica<Registers::TFImoveis>,
             {{13, {"SU_CALCAMENTO_TIPO"}}}},
            {"DAMs de IPTU",
             [conexao] { return std::make_unique<Dam::TFDAMsIPTU>(nullptr, conexao); },
             GradeUnica<Dam::TFDAMsIPTU>,
             {{0, {"STATUS", "CODIGO_BARRAS"}}}},
            {"Retornos Bancários",
             [conexao] { return std::make_unique<Dam::TFRetornosBancario>(nullptr, conexao); },
             GradeUnica<Dam::TFRetornosBancario>,
             {{1, {"STATUS"}}}},
            {"IPTU",
             [] { return std::make_unique<Iptu::TFIPTUs>(); },
             [](QWidget& AJanela) {
                 auto& j = static_cast<Iptu::TFIPTUs&>(AJanela);
                 return std::vector<TServerGridView*>{j.GridLotes(), j.GridLancamentos()};
             },
             {{1, {"QTD_NOVO"}, false}, {18, {"ID_IMOVEL"}}}},
            {"Notas Fiscais",
             [] { return std::make_unique<Nfse::TFNotasFiscais>(); },
             GradeUnica<Nfse::TFNotasFiscais>,
             {{12, {"NFSE_API_ID", "NFSE_API_CHAVE_ACESSO"}}}},
            {"Busca de Imóveis",
             [conexao] {
                 auto busca = std::make_unique<Iptu::TFBuscaImovel>(nullptr, conexao);
                 busca->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, conexao()));
                 busca->SetModo(Zuv::Ui::ModoPadraoLookup);
                 return std::unique_ptr<QWidget>(std::move(busca));
             },
             [](QWidget& AJanela) {
                 return std::vector<TServerGridView*>{static_cast<Iptu::TFBuscaImovel&>(AJanela).Grid()};
             },
             {{1, {"COMANDO", "ID_PROPRIETARIO", "INSCRICAO_DISTRITO", "PROPRIETARIO_CPF_CNPJ"}}}},
        };
    }
};

// The shown columns' long captions in the header's order (what the export heads them with).
std::vector<std::string> CabecalhosMostrados(TServerGridView& AGrade) {
    std::vector<std::string> c;
    const auto* header = AGrade.Table().horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int coluna = header->logicalIndex(v);
        if (AGrade.ColumnVisible(coluna))
            c.push_back(
                Platform::Widgets::ChooserCaption(AGrade.Model().Columns()[static_cast<std::size_t>(coluna)])
                    .toStdString());
    }
    return c;
}

bool EmPortugues(const std::string& ATexto) {
    return !ATexto.empty() && ATexto.find('_') == std::string::npos;
}

} // namespace TodasAsListas

using TodasAsListas::TTodasAsListas;

// Every list's grids: Portuguese headers, a chooser of its table's columns by long captions no two alike, and
// an export headed by them.
TEST_F(TTodasAsListas, EveryListHeadsItsColumnsInPortugueseAndOffersThemByTheirLongCaptions) {
    QTemporaryDir pasta;
    for (const auto& lista : Listas()) {
        SCOPED_TRACE(lista.Nome);
        auto janela = lista.Abrir();
        janela->resize(1200, 700);
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        const auto grades = lista.Grades(*janela);
        ASSERT_EQ(grades.size(), lista.Esperado.size());
        for (std::size_t g = 0; g < grades.size(); ++g) {
            TServerGridView& grade = *grades[g];
            SCOPED_TRACE(grade.ViewKey());
            const auto& colunas = grade.Model().Columns();
            for (std::size_t c = 0; c < colunas.size(); ++c) {
                if (grade.ColumnVisible(static_cast<int>(c))) {
                    EXPECT_TRUE(TodasAsListas::EmPortugues(colunas[c].Caption.toStdString()))
                        << colunas[c].FieldName << ": \"" << colunas[c].Caption.toStdString() << "\"";
                }
            }
            std::set<std::string> vistas;
            int ocultas = 0;
            for (int c : grade.ChooserColumns()) {
                const std::string longa =
                    Platform::Widgets::ChooserCaption(colunas[static_cast<std::size_t>(c)]).toStdString();
                EXPECT_TRUE(TodasAsListas::EmPortugues(longa))
                    << colunas[static_cast<std::size_t>(c)].FieldName;
                EXPECT_TRUE(vistas.insert(longa).second) << "two columns offered as \"" << longa << "\"";
                ocultas += grade.ColumnVisible(c) ? 0 : 1;
            }
            EXPECT_EQ(ocultas, lista.Esperado[g].OcultasOferecidas);
            EXPECT_EQ(grade.IncSearchEnabled(), lista.Esperado[g].Busca);
            const auto oferecidas = grade.ChooserColumns();
            for (const auto& campo : lista.Esperado[g].NaoOferecidas) {
                const int c = grade.ColumnIndex(campo);
                EXPECT_EQ(std::count(oferecidas.begin(), oferecidas.end(), c), 0) << campo;
                if (c >= 0) {
                    EXPECT_FALSE(grade.ColumnVisible(c)) << campo;
                }
            }
            // The export's headings, read back from the workbook.
            const std::string arquivo =
                pasta.filePath(QStringLiteral("lista-%1-%2.xlsx").arg(lista.Nome).arg(g)).toStdString();
            std::string erro;
            ASSERT_TRUE(grade.ExportXlsx(arquivo, erro)) << erro;
            const auto planilha = Zuv::App::TPlanilhaXlsx::PrimeiraPlanilha(arquivo);
            ASSERT_FALSE(planilha.empty());
            EXPECT_EQ(planilha[0], TodasAsListas::CabecalhosMostrados(grade));
            EXPECT_EQ(std::set<std::string>(planilha[0].begin(), planilha[0].end()).size(),
                      planilha[0].size())
                << "two columns of the export headed alike";
        }
        janela->close();
    }
}

// The ITBI list with its column chooser open over the grid, and the headings of its export as the workbook
// holds them; both stay in the build's screenshots.
TEST_F(TTodasAsListas, ScreenshotOfAListWithItsColumnChooserAndOfItsExportsHeadings) {
    for (const char* status : {"L", "E", "C"}) {
        Zuv::Documents::Testing::RNovoDocumento d;
        d.Status = status;
        const int id = NovoItbi(d, NovoImovel(1000 + static_cast<int>(status[0]), 1));
        Exec("UPDATE TB_ITBI SET DATA_TRANSACAO = CURRENT_DATE WHERE ID_ITBI = :ID",
             {Platform::Rtl::TValue(id)});
    }
    Zuv::Ui::Documents::TFITBIs lista;
    lista.resize(1200, 620);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    QWidget* escolhedor = lista.Grid()->ShowColumnChooser();
    ASSERT_NE(escolhedor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(escolhedor));
    QApplication::processEvents();
    // The chooser drops from the header's corner; the screenshot takes both windows where they stand.
    const auto arquivo =
        Zuv::Ui::Testing::SaveScreenshot(lista, "lista-itbi-escolha-de-colunas", {escolhedor});
    EXPECT_FALSE(arquivo.empty());
    std::cout << "screenshot: " << arquivo << '\n';
    escolhedor->close();

    QTemporaryDir pasta;
    const std::string xlsx = pasta.filePath(QStringLiteral("itbis.xlsx")).toStdString();
    std::string erro;
    ASSERT_TRUE(lista.Grid()->ExportXlsx(xlsx, erro)) << erro;
    const auto planilha = Zuv::App::TPlanilhaXlsx::PrimeiraPlanilha(xlsx);
    ASSERT_FALSE(planilha.empty());
    // One line per heading of the sheet's first row, by its column letter, so that every heading reads whole.
    QTableWidget cabecalhos(static_cast<int>(planilha[0].size()), 2);
    cabecalhos.setWindowTitle(QStringLiteral("Cabeçalhos da planilha exportada (itbis.xlsx)"));
    cabecalhos.setHorizontalHeaderLabels({QStringLiteral("COLUNA"), QStringLiteral("CABEÇALHO NA PLANILHA")});
    cabecalhos.verticalHeader()->hide();
    for (std::size_t c = 0; c < planilha[0].size(); ++c) {
        const QString letra = c < 26 ? QString(QChar('A' + static_cast<int>(c)))
                                     : QString(QChar('A' + static_cast<int>(c / 26) - 1)) +
                                           QChar('A' + static_cast<int>(c % 26));
        cabecalhos.setItem(static_cast<int>(c), 0, new QTableWidgetItem(letra));
        auto* celula = new QTableWidgetItem(QString::fromStdString(planilha[0][c]));
        QFont negrito = celula->font();
        negrito.setBold(true);
        celula->setFont(negrito);
        cabecalhos.setItem(static_cast<int>(c), 1, celula);
    }
    cabecalhos.resizeColumnsToContents();
    cabecalhos.resizeRowsToContents();
    cabecalhos.horizontalHeader()->setStretchLastSection(true);
    int altura = cabecalhos.horizontalHeader()->height() + 4;
    for (int r = 0; r < cabecalhos.rowCount(); ++r)
        altura += cabecalhos.rowHeight(r);
    cabecalhos.resize(cabecalhos.columnWidth(0) + cabecalhos.columnWidth(1) + 40, altura);
    cabecalhos.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cabecalhos));
    const auto cabecalho = Zuv::Ui::Testing::SaveScreenshot(cabecalhos, "lista-itbi-exportacao-cabecalhos");
    EXPECT_FALSE(cabecalho.empty());
    std::cout << "screenshot: " << cabecalho << '\n';
}
