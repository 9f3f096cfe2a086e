// The preview window: page-width zoom, page navigation, find, and where ShowReport opens it; under Xvfb the
// sample slip's preview leaves its screenshot in the build folder.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <iostream>
#include <thread>
#include "Platform.Report.Preview.h"
#include "Platform.Report.PreparedFile.h"
#include "Platform.Report.Show.h"
#include "Platform.Report.Testing.h"
#include "Platform.Widgets.Pages.h"

using namespace Platform::Report;

namespace {

// The sample slip three times, one per page.
TPreparedReportPtr ThreePages() {
    auto report = Testing::SampleSlip();
    // Read before the new row set of the same name goes into the report; sample is not used after
    // that point.
    const auto& sample = *report->FindDataSet("frDAM");
    auto rows = std::make_shared<TRowSet>("frDAM");
    // The fields keep their names, kinds and order, so the bands find what they refer to and the
    // index i means the same in both sets.
    for (std::size_t i = 0; i < sample.FieldCount(); ++i)
        rows->AddField(sample.Field(i).Name, sample.Field(i).Kind);
    // Each row copies the sample's row 0 and replaces the first field with 1, 2 or 3, so the pages
    // differ in one value and a search can be told to have moved on.
    for (int copy = 1; copy <= 3; ++copy) {
        std::vector<TValue> values;
        for (std::size_t i = 0; i < sample.FieldCount(); ++i)
            values.push_back(i == 0 ? TValue(std::int64_t{copy}) : sample.Value(0, i));
        rows->AppendRow(std::move(values));
    }
    // The set has the name the bands refer to, so the three rows are printed in place of the
    // sample's own.
    report->AddDataSet(rows);
    // Makes a row open its own page: three rows, three pages. The page counts in the tests below
    // rest on it.
    report->Band("MasterData1").StartNewPage = true;
    return report->Prepare();
}

// Finds previews that are windows of their own. One placed in a tab is no top-level widget and is
// not listed, which is how a test tells the two apart; one that was closed but still exists is
// left out as not visible.
std::vector<TReportPreview*> OpenPreviews() {
    std::vector<TReportPreview*> previews;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = dynamic_cast<TReportPreview*>(widget); preview && preview->isVisible())
            previews.push_back(preview);
    return previews;
}

} // namespace

TEST(ReportPreview, PagesFitTheWidthAndTheBarNavigatesAndFinds) {
    TReportPreview preview(ThreePages());
    preview.resize(700, 600);
    preview.show();
    // Lets the showing and resizing be handled first; the viewport's width and the scale are not
    // settled before that.
    QApplication::processEvents();
    ASSERT_EQ(preview.PageCount(), 3);
    const auto* scroll = preview.findChild<QScrollArea*>("ReportPreviewPages");
    ASSERT_NE(scroll, nullptr);
    // Scale is in pixels per millimetre. A page 210 wide plus 20 pixels of surround fills the
    // viewport: at 690 pixels the scale would be 670 / 210, about 3.19.
    EXPECT_NEAR(preview.Scale() * 210 + 20, scroll->viewport()->width(), 2.0);
    const auto* label = preview.findChild<QLabel*>("lblPage");
    EXPECT_EQ(label->text(), "1 / 3");
    preview.NextPage();
    // CurrentPage counts from 0 and the label from 1, so page 1 reads "2 / 3".
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(label->text(), "2 / 3");
    preview.LastPage();
    EXPECT_EQ(preview.CurrentPage(), 2);
    // On the last page there is nowhere to go: the page stays at 2 and does not wrap round, unlike
    // the search below.
    preview.NextPage();
    EXPECT_EQ(preview.CurrentPage(), 2);
    preview.FirstPage();
    EXPECT_EQ(preview.CurrentPage(), 0);
    // Each find goes on from the last one: the codes 000001, 000002 and 000003, then round again.
    for (const int page : {0, 1, 2, 0}) {
        ASSERT_TRUE(preview.Find("cód. nº"));
        EXPECT_EQ(preview.CurrentPage(), page);
    }
    EXPECT_FALSE(preview.Find("texto que não existe"));
    // No zoom was chosen, so the scale must follow the new width and the same relation hold again.
    preview.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_NEAR(preview.Scale() * 210 + 20, scroll->viewport()->width(), 2.0);
}

TEST(ReportPreview, ShowReportOpensATabOfTheMainWindowOrAWindowOfItsOwn) {
    // Previews left by an earlier test in the same process would be counted below. OpenPreviews
    // returns a list of its own, so deleting the widgets does not disturb the loop.
    for (TReportPreview* open : OpenPreviews())
        delete open;
    // This test has not made a main window with tabs yet, so the preview has to open as a window.
    ShowReport(ThreePages());
    QApplication::processEvents();
    auto own = OpenPreviews();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(own[0]->isWindow());
    EXPECT_EQ(own[0]->windowTitle(), "frxDAM");
    // Closed here so that the later check for no open window speaks about the tab alone.
    own[0]->close();
    QApplication::processEvents();

    QMainWindow main;
    // The host belongs to the main window, which destroys it at the end of the test; it must not
    // be deleted here.
    auto* host = new Platform::Widgets::TMdiHost(&main);
    main.setCentralWidget(host);
    main.show();
    QApplication::processEvents();
    ShowReport(ThreePages());
    QApplication::processEvents();
    ASSERT_EQ(host->subWindowList().size(), 1);
    EXPECT_NE(dynamic_cast<TReportPreview*>(host->subWindowList().front()->widget()), nullptr);
    // The preview now sits inside the host, so it is no top-level widget and the list stays empty.
    EXPECT_TRUE(OpenPreviews().empty());

    // From another thread the preview still opens on the user interface's thread.
    const TPreparedReportPtr prepared = ThreePages();
    // join() holds this thread until ShowReport returns, so a ShowReport that waited for the user
    // interface's thread would hang here. The tab appears once processEvents runs what was left
    // for this thread. The report is copied into the lambda and so outlives the call.
    std::thread([prepared] { ShowReport(prepared); }).join();
    QApplication::processEvents();
    EXPECT_EQ(host->subWindowList().size(), 2);
    host->subWindowList().back()->close();
    QApplication::processEvents();

    TPreparedReportPtr shown;
    // The handler writes to a local variable through a reference, so the previous one must be put
    // back before the test ends.
    auto previous = SetShowReportHandler([&](TPreparedReportPtr AReport) { shown = std::move(AReport); });
    ShowReport(ThreePages());
    SetShowReportHandler(previous);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Pages.size(), 3u);
    // Two tabs less the one closed makes one: with a handler set, ShowReport opened no third.
    EXPECT_EQ(host->subWindowList().size(), 1);
}

TEST(ReportPreviewScreen, TheSampleSlipOpensInThePreview) {
    TReportPreview preview(Testing::SampleSlip()->Prepare());
    // As wide as a tab of the main window on a small screen: the whole bar shows.
    preview.resize(1260, 820);
    preview.show();
    preview.activateWindow();
    QApplication::processEvents();
    // Runs the event loop for 200 ms, so the window is shown and painted before it is grabbed.
    QTest::qWait(200);
    // The widget as drawn on the display it runs on: Xvfb's for the ctest of that name, else offscreen.
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    // A variable that is unset and one that is set but empty both lead to the default folder.
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    const std::filesystem::path file = std::filesystem::path(dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR) /
                                       (x11 ? "report-preview.png" : "report-preview-offscreen.png");
    std::filesystem::create_directories(file.parent_path());
    // An assertion, because file_size below would throw on a file that was not written.
    ASSERT_TRUE(preview.grab().save(QString::fromStdString(file.string()), "PNG"));
    // Tells a real picture from a stub of a file; what it shows is not compared.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "screenshot: " << file.string() << '\n';
}

TEST(ReportPreview, ThePdfIsProposedUnderTheDocumentsTitle) {
    auto report = ThreePages();
    EXPECT_EQ(TReportPreview(report).NomeArquivoPdf(), QStringLiteral("frxDAM.pdf"));
    report->Options.Title = "DAM nº 12 - AÇÃO S/A: FILIAL";
    // A second preview is built because the title was changed after the first one had read the
    // report.
    TReportPreview titled(report);
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("DAM nº 12 - AÇÃO S/A: FILIAL"));
    // The slash and the colon, which a file name cannot carry everywhere, become hyphens: "S/A:"
    // turns into "S-A-". Accents, º and spaces stay, and the window's title keeps the original
    // text.
    EXPECT_EQ(titled.NomeArquivoPdf(), QStringLiteral("DAM nº 12 - AÇÃO S-A- FILIAL.pdf"));
}

namespace {

double PixelsPerMm(const QWidget& AWidget) {
    // An inch is 25.4 mm: at 96 dots per inch this gives about 3.78 pixels per millimetre.
    return AWidget.screen()->logicalDotsPerInchX() / 25.4;
}

// Runs AAnswer on the first modal dialog of that name once the event loop shows it.
void AnswerDialog(const char* AName, std::function<void(QDialog&)> AAnswer, bool* AAnswered) {
    // Call this before opening the dialog: a modal dialog blocks its caller, and the timer then
    // fires from the dialog's own event loop. The name and the flag are kept as plain pointers, so
    // both must live until the answer is given.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, AName, AAnswer, AAnswered] {
        // While no dialog is up, or one of another name, nothing happens and the next tick looks
        // again.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dialog && dialog->objectName() == AName) {
            // Stopped before the answer runs, so that an event loop started by the answer cannot
            // set it off twice. deleteLater is needed because the timer's own signal is still
            // being delivered.
            timer->stop();
            timer->deleteLater();
            *AAnswered = true;
            AAnswer(*dialog);
        }
    });
    timer->start();
}

} // namespace

// The bar offers what a clerk looks for in a preview, in Portuguese.
TEST(ReportPreview, TheBarOffersZoomSaveOpenAndPageSetup) {
    TReportPreview preview(ThreePages());
    for (const auto& [name, text] :
         std::vector<std::pair<const char*, QString>>{{"actPrint", "Imprimir"},
                                                      {"actOpen", "Abrir"},
                                                      {"actSave", "Salvar"},
                                                      {"actExportPdf", "Exportar PDF"},
                                                      {"actPageSetup", QStringLiteral("Configurar Página")},
                                                      {"actZoomOut", "Reduzir"},
                                                      {"actZoomIn", "Ampliar"}}) {
        auto* action = preview.findChild<QAction*>(name);
        // An assertion, since the next line follows the pointer.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), text) << name;
    }
    auto* zoom = preview.findChild<QComboBox*>("cbZoom");
    ASSERT_NE(zoom, nullptr);
    // The positions matter, not just the words: the zoom test takes index 0 for the page's width
    // and index 1 for the whole page.
    EXPECT_EQ(zoom->itemText(0), QStringLiteral("Largura da página"));
    EXPECT_EQ(zoom->itemText(1), QStringLiteral("Página inteira"));
    EXPECT_NE(zoom->findText("100 %"), -1);
}

TEST(ReportPreview, TheZoomShowsRealSizeStepsAndFitsTheWholePage) {
    TReportPreview preview(ThreePages());
    preview.resize(900, 700);
    preview.show();
    QApplication::processEvents();
    auto* zoom = preview.findChild<QComboBox*>("cbZoom");
    EXPECT_EQ(preview.ZoomMode(), TReportPreview::TZoomMode::PageWidth);
    EXPECT_EQ(zoom->currentIndex(), 0);

    preview.SetZoomPercent(100);
    // At 100 % a millimetre of paper takes a millimetre of screen, as the screen reports its
    // resolution.
    EXPECT_NEAR(preview.Scale(), PixelsPerMm(preview), 1e-6);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100 %"));
    // A percentage holds when the view changes size.
    preview.resize(700, 500);
    QApplication::processEvents();
    EXPECT_NEAR(preview.ZoomPercent(), 100, 1e-6);
    preview.ZoomIn();
    EXPECT_NEAR(preview.ZoomPercent(), 125, 1e-6);
    // Two steps down from 125 pass through 100 and end at 75.
    preview.ZoomOut();
    preview.ZoomOut();
    EXPECT_NEAR(preview.ZoomPercent(), 75, 1e-6);
    // Twenty steps are more than the way to the top needs, so this tests that the zoom stops at
    // 400.
    for (int i = 0; i < 20; ++i)
        preview.ZoomIn();
    EXPECT_NEAR(preview.ZoomPercent(), 400, 1e-6);
    // Below the lower limit the value is raised to 10 and not refused.
    preview.SetZoomPercent(3);
    EXPECT_NEAR(preview.ZoomPercent(), 10, 1e-6);

    // Ctrl and the wheel over the pages zoom in and out.
    preview.SetZoomPercent(100);
    auto* scroll = preview.findChild<QScrollArea*>("ReportPreviewPages");
    // An angle of 120 is one notch of an ordinary wheel, turned away from the user. The event goes
    // to the viewport, which lies under the pages, and sendEvent delivers it before returning.
    QWheelEvent up(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &up);
    EXPECT_NEAR(preview.ZoomPercent(), 125, 1e-6);

    // The whole page fits the view; the zoom box names the mode.
    preview.FitWholePage();
    EXPECT_EQ(zoom->currentIndex(), 1);
    // Both directions must fit, since either one may be the tighter. The 20 pixels are the
    // surround, the 1 allows for rounding.
    EXPECT_LE(preview.Scale() * 297, scroll->viewport()->height() - 20 + 1);
    EXPECT_LE(preview.Scale() * 210, scroll->viewport()->width() - 20 + 1);
    zoom->setCurrentIndex(0);
    // setCurrentIndex called from code does not emit activated, the signal of a choice made by the
    // user, so the test emits it.
    emit zoom->activated(0);
    EXPECT_EQ(preview.ZoomMode(), TReportPreview::TZoomMode::PageWidth);
    EXPECT_NEAR(preview.Scale() * 210 + 20, scroll->viewport()->width(), 2.0);
}

// A report saved from one preview and opened in another shows the same pages under its title; a file that is
// no prepared report is refused and the preview keeps what it showed.
TEST(ReportPreview, APreparedReportIsSavedAndOpenedAgain) {
    auto report = ThreePages();
    report->Options.Title = "DAM nº 12 - JOÃO";
    TReportPreview preview(report);
    const auto folder = std::filesystem::temp_directory_path() / ("zuv-preview-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const QString file = QString::fromStdString((folder / "dam.zpr").string());
    preview.SavePrepared(file);

    TReportPreview other(ThreePages());
    other.show();
    QApplication::processEvents();
    // Moves off the first page so that the 0 expected after opening shows that the preview went
    // back to the start.
    other.GoToPage(2);
    other.OpenPrepared(file);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("DAM nº 12 - JOÃO"));
    EXPECT_EQ(other.PageCount(), 3);
    EXPECT_EQ(other.CurrentPage(), 0);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(other.Report().PageText(static_cast<std::size_t>(p)),
                  report->PageText(static_cast<std::size_t>(p)));
    // The search has to work on the pages just opened, not on those shown before.
    EXPECT_TRUE(other.Find("cód. nº"));

    const QString broken = QString::fromStdString((folder / "quebrado.zpr").string());
    {
        // The inner block closes the stream, so the text is in the file before it is opened below.
        std::ofstream out(broken.toStdString());
        out << "<prepared-report name=\"x\"><page width=\"abc\"/></prepared-report>";
    }
    // The file fails on its page width. Title and page count must still be those of the report
    // opened before, so reading has to succeed before anything shown is replaced.
    EXPECT_THROW(other.OpenPrepared(broken), EReportError);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("DAM nº 12 - JOÃO"));
    EXPECT_EQ(other.PageCount(), 3);
    std::filesystem::remove_all(folder);
}

// The page setup lays the pages on the sheets chosen, and printing, the PDF and a saved file take them; the
// report's own size brings the pages back.
TEST(ReportPreview, ThePageSetupLaysThePagesOnTheChosenSheets) {
    TReportPreview preview(ThreePages());
    preview.resize(800, 600);
    preview.show();
    QApplication::processEvents();
    // Without a setup the pages have the report's own size.
    EXPECT_FALSE(preview.PageSetup());
    bool answered = false;
    // The answer is arranged first because EditPageSetup does not return until the dialog is
    // closed.
    AnswerDialog(
        "FConfigurarPagina",
        [](QDialog& ADialog) {
            // Checks in this answer do not break it off: returning before the button is clicked
            // would leave the dialog open and the test waiting.
            EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Configurar Página"));
            auto* papel = ADialog.findChild<QComboBox*>("cbPapel");
            EXPECT_EQ(papel->currentText(), QStringLiteral("Tamanho do relatório"));
            // The orientation means nothing while the report's own size is kept, so the paper is
            // chosen before it.
            EXPECT_FALSE(ADialog.findChild<QRadioButton*>("rbPaisagem")->isEnabled());
            papel->setCurrentIndex(papel->findText(QStringLiteral("A4 (210 x 297 mm)")));
            ADialog.findChild<QRadioButton*>("rbPaisagem")->setChecked(true);
            ADialog.findChild<QDoubleSpinBox*>("edMargemEsquerda")->setValue(15);
            const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
            const std::filesystem::path file =
                std::filesystem::path(dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR) /
                "report-page-setup.png";
            std::filesystem::create_directories(file.parent_path());
            EXPECT_TRUE(ADialog.grab().save(QString::fromStdString(file.string()), "PNG"));
            // Closes the dialog, which lets EditPageSetup return.
            ADialog.findChild<QPushButton*>("btOk")->click();
        },
        &answered);
    preview.EditPageSetup();
    // False here means that no dialog of the expected name came up.
    ASSERT_TRUE(answered);
    ASSERT_TRUE(preview.PageSetup());
    EXPECT_TRUE(preview.PageSetup()->Landscape);
    EXPECT_EQ(preview.PageSetup()->MarginLeft, 15);
    EXPECT_EQ(preview.PageCount(), 3);
    // A4 lying down: the sides are exchanged, to 297 by 210.
    EXPECT_EQ(preview.Report().Pages[0].Width, 297);
    EXPECT_EQ(preview.Report().Pages[0].Height, 210);
    // What is saved is what is shown.
    const auto saved = ReadPrepared(WritePrepared(preview.Report()));
    EXPECT_EQ(saved->Pages[0].Width, 297);

    // Opened again, the dialog shows the setup; "Cancelar" changes nothing.
    answered = false;
    AnswerDialog(
        "FConfigurarPagina",
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.findChild<QComboBox*>("cbPapel")->currentText(),
                      QStringLiteral("A4 (210 x 297 mm)"));
            EXPECT_TRUE(ADialog.findChild<QRadioButton*>("rbPaisagem")->isChecked());
            EXPECT_EQ(ADialog.findChild<QDoubleSpinBox*>("edMargemEsquerda")->value(), 15);
            ADialog.findChild<QPushButton*>("btCancelar")->click();
        },
        &answered);
    preview.EditPageSetup();
    ASSERT_TRUE(answered);
    // The sheet is still the one from the first answer.
    EXPECT_EQ(preview.Report().Pages[0].Width, 297);

    // Dropping the setup gives exactly 210 again, with no trace of the scaling to the other sheet.
    preview.SetPageSetup(std::nullopt);
    EXPECT_EQ(preview.Report().Pages[0].Width, 210);
    // The margins add up to 300, more than the 297 of the sheet's height. The refusal must leave
    // both the setup and the pages as they were.
    TPageSetup impossible;
    impossible.MarginTop = impossible.MarginBottom = 150;
    EXPECT_THROW(preview.SetPageSetup(impossible), EReportError);
    EXPECT_FALSE(preview.PageSetup());
    EXPECT_EQ(preview.Report().Pages[0].Width, 210);
}
