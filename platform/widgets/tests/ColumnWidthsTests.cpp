// Column widths of a plain table: each column as wide as its caption in the header's bold and its first rows,
// a wider one left alone, a long text not widening past the limit, and the widths kept while the rows change.
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include "Platform.Widgets.ColumnWidths.h"

using namespace Platform::Widgets;

namespace {

void EnsureWidthsApp() {
    static int argc = 1;
    static char name[] = "platform_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

int Bold(const QTableView& AView, const QString& AText) {
    QFont bold = AView.horizontalHeader()->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(AText);
}

} // namespace

TEST(ColumnWidths, AColumnKeepsRoomForItsCaptionAndItsRowsAsTheyChange) {
    EnsureWidthsApp();
    QTableWidget table(0, 3);
    table.horizontalHeader()->setStretchLastSection(true);
    table.horizontalHeader()->setDefaultSectionSize(60);
    ManterLargurasMinimas(table);
    table.setHorizontalHeaderLabels(
        {QStringLiteral("ÁREA MÍNIMA TERRENO"), QStringLiteral("N"), QStringLiteral("X")});
    table.resize(900, 300);
    table.show();
    QApplication::processEvents();
    const int margin = table.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table.horizontalHeader());
    EXPECT_GE(table.columnWidth(0), Bold(table, QStringLiteral("ÁREA MÍNIMA TERRENO")) + 2 * margin);
    EXPECT_EQ(table.columnWidth(1), 60);

    // Rows shown later: the column widens to its longest text as the cell draws it, up to the limit.
    const QString longa(QStringLiteral("CONSTRUÇÃO EM ANDAMENTO NO TERRENO"));
    table.setRowCount(2);
    table.setItem(0, 1, new QTableWidgetItem(longa));
    table.setItem(1, 1, new QTableWidgetItem(QString(200, QLatin1Char('W'))));
    QApplication::processEvents();
    EXPECT_EQ(table.columnWidth(1), LarguraMaximaAutomatica);
    table.item(1, 1)->setText(QStringLiteral("1"));
    QApplication::processEvents();
    // Never narrowed by itself.
    EXPECT_EQ(table.columnWidth(1), LarguraMaximaAutomatica);
    table.setColumnWidth(1, 20);
    AlargarColunas(table);
    EXPECT_GE(table.columnWidth(1), QFontMetrics(table.font()).horizontalAdvance(longa));
    EXPECT_LT(table.columnWidth(1), LarguraMaximaAutomatica);
    // A width given wider stays.
    table.setColumnWidth(0, 500);
    EXPECT_FALSE(AlargarColunas(table));
    EXPECT_EQ(table.columnWidth(0), 500);
}

TEST(ColumnWidths, AStretchedColumnIsLeftToItsView) {
    EnsureWidthsApp();
    QTableWidget table(1, 2);
    table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table.setHorizontalHeaderLabels(
        {QStringLiteral("DESCRIÇÃO DO SERVIÇO PRESTADO"), QStringLiteral("VALOR")});
    table.resize(300, 200);
    table.show();
    QApplication::processEvents();
    const int before = table.columnWidth(0);
    AlargarColunas(table);
    EXPECT_EQ(table.columnWidth(0), before);
}
