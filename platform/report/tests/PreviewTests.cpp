// The preview window: page-width zoom, page navigation, find, and where ShowReport opens it; under Xvfb the
// sample slip's preview leaves its screenshot in the build folder.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>
#include <filesystem>
#include <iostream>
#include <thread>
#include "Platform.Report.Preview.h"
#include "Platform.Report.Show.h"
#include "Platform.Report.Testing.h"
#include "Platform.Widgets.Pages.h"

using namespace Platform::Report;

namespace {

// The sample slip three times, one per page.
TPreparedReportPtr ThreePages() {
    auto report = Testing::SampleSlip();
    const auto& sample = *report->FindDataSet("frDAM");
    auto rows = std::make_shared<TRowSet>("frDAM");
    for (std::size_t i = 0; i < sample.FieldCount(); ++i)
        rows->AddField(sample.Field(i).Name, sample.Field(i).Kind);
    for (int copy = 1; copy <= 3; ++copy) {
        std::vector<TValue> values;
        for (std::size_t i = 0; i < sample.FieldCount(); ++i)
            values.push_back(i == 0 ? TValue(std::int64_t{copy}) : sample.Value(0, i));
        rows->AppendRow(std::move(values));
    }
    report->AddDataSet(rows);
    report->Band("MasterData1").StartNewPage = true;
    return report->Prepare();
}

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
    QApplication::processEvents();
    ASSERT_EQ(preview.PageCount(), 3);
    const auto* scroll = preview.findChild<QScrollArea*>("ReportPreviewPages");
    ASSERT_NE(scroll, nullptr);
    EXPECT_NEAR(preview.Scale() * 210 + 20, scroll->viewport()->width(), 2.0);
    const auto* label = preview.findChild<QLabel*>("lblPage");
    EXPECT_EQ(label->text(), "1 / 3");
    preview.NextPage();
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(label->text(), "2 / 3");
    preview.LastPage();
    EXPECT_EQ(preview.CurrentPage(), 2);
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
    preview.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_NEAR(preview.Scale() * 210 + 20, scroll->viewport()->width(), 2.0);
}

TEST(ReportPreview, ShowReportOpensATabOfTheMainWindowOrAWindowOfItsOwn) {
    for (TReportPreview* open : OpenPreviews())
        delete open;
    ShowReport(ThreePages());
    QApplication::processEvents();
    auto own = OpenPreviews();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(own[0]->isWindow());
    EXPECT_EQ(own[0]->windowTitle(), "frxDAM");
    own[0]->close();
    QApplication::processEvents();

    QMainWindow main;
    auto* host = new Platform::Widgets::TMdiHost(&main);
    main.setCentralWidget(host);
    main.show();
    QApplication::processEvents();
    ShowReport(ThreePages());
    QApplication::processEvents();
    ASSERT_EQ(host->subWindowList().size(), 1);
    EXPECT_NE(dynamic_cast<TReportPreview*>(host->subWindowList().front()->widget()), nullptr);
    EXPECT_TRUE(OpenPreviews().empty());

    // From another thread the preview still opens on the user interface's thread.
    const TPreparedReportPtr prepared = ThreePages();
    std::thread([prepared] { ShowReport(prepared); }).join();
    QApplication::processEvents();
    EXPECT_EQ(host->subWindowList().size(), 2);
    host->subWindowList().back()->close();
    QApplication::processEvents();

    TPreparedReportPtr shown;
    auto previous = SetShowReportHandler([&](TPreparedReportPtr AReport) { shown = std::move(AReport); });
    ShowReport(ThreePages());
    SetShowReportHandler(previous);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Pages.size(), 3u);
    EXPECT_EQ(host->subWindowList().size(), 1);
}

TEST(ReportPreviewScreen, TheSampleSlipOpensInThePreview) {
    TReportPreview preview(Testing::SampleSlip()->Prepare());
    preview.resize(1000, 820);
    preview.show();
    preview.activateWindow();
    QApplication::processEvents();
    QTest::qWait(200);
    // The widget as drawn on the display it runs on: Xvfb's for the ctest of that name, else offscreen.
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    const std::filesystem::path file = std::filesystem::path(dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR) /
                                       (x11 ? "report-preview.png" : "report-preview-offscreen.png");
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(preview.grab().save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "screenshot: " << file.string() << '\n';
}

TEST(ReportPreview, ThePdfIsProposedUnderTheDocumentsTitle) {
    auto report = ThreePages();
    EXPECT_EQ(TReportPreview(report).NomeArquivoPdf(), QStringLiteral("frxDAM.pdf"));
    report->Options.Title = "DAM nº 12 - AÇÃO S/A: FILIAL";
    TReportPreview titled(report);
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("DAM nº 12 - AÇÃO S/A: FILIAL"));
    EXPECT_EQ(titled.NomeArquivoPdf(), QStringLiteral("DAM nº 12 - AÇÃO S-A- FILIAL.pdf"));
}
