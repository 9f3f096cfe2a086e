// The report preview: pages at page width, print, export to PDF, find text and page navigation.
#pragma once
#include <QWidget>
#include "Platform.Report.Prepared.h"

class QLabel;
class QLineEdit;
class QMdiArea;
class QScrollArea;

namespace Platform::Report {

class TPreviewPages;

class TReportPreview : public QWidget {
public:
    explicit TReportPreview(TPreparedReportPtr AReport, QWidget* AParent = nullptr);
    ~TReportPreview() override;

    const TPreparedReport& Report() const { return *FReport; }
    int PageCount() const;
    // 0-based page at the top of the view.
    int CurrentPage() const;
    void GoToPage(int APage);
    void FirstPage() { GoToPage(0); }
    void PriorPage() { GoToPage(CurrentPage() - 1); }
    void NextPage() { GoToPage(CurrentPage() + 1); }
    void LastPage() { GoToPage(PageCount() - 1); }
    // Finds the next text item holding the text (ignoring case), from the one after the last found; true when
    // found (it is marked and scrolled to).
    bool Find(const QString& AText);
    // The PDF file, written without asking; the dialogs of the buttons call these.
    void ExportPdf(const QString& APath);
    // The name the PDF export proposes: the window's title (the document's) made a file name, ".pdf" added.
    QString NomeArquivoPdf() const;
    void Print();
    // The scale of the pages: pixels per millimetre (page width fits the view).
    double Scale() const;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void FitWidth();
    void UpdateLabel();

    TPreparedReportPtr FReport;
    QScrollArea* FScroll = nullptr;
    TPreviewPages* FPages = nullptr;
    QLabel* FPageLabel = nullptr;
    QLineEdit* FFindEdit = nullptr;
    int FFoundPage = 0, FFoundItem = -1;
};

// Where ShowReport puts previews as tabs (the main window's TMdiHost); null returns to looking for the MDI
// host of a visible top-level window.
void SetPreviewHost(QMdiArea* AHost);

} // namespace Platform::Report
