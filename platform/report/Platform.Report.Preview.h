// The report preview: pages at page width or at the zoom the clerk picks, print, export to PDF, save and open
// a prepared report, page setup, find text and page navigation.
#pragma once
#include <optional>
#include <QWidget>
#include "Platform.Report.Prepared.h"

class QComboBox;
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

    // The pages shown: the report as prepared (or opened), laid on the sheets of the page setup when one is
    // set; printing, the PDF and a saved file take these.
    const TPreparedReport& Report() const { return *FShown; }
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
    // The scale of the pages: pixels per millimetre.
    double Scale() const;

    // Zoom. "Largura da página" (the default) fits the widest page to the view's width and "Página inteira"
    // the largest page to the view, both again whenever the view changes size; a percentage shows the pages
    // at that share of their real size on this screen (100 %: a millimetre of paper is a millimetre), from 10
    // % to 400 %.
    enum class TZoomMode { PageWidth, WholePage, Percent };
    TZoomMode ZoomMode() const { return FZoomMode; }
    // The zoom as a percentage of the real size, whatever the mode.
    double ZoomPercent() const;
    void SetZoomPercent(double APercent);
    void FitPageWidth();
    void FitWholePage();
    // The next step up or down of the zoom list (10, 25, 50, 75, 100, 125, 150, 200, 300, 400 %).
    void ZoomIn();
    void ZoomOut();

    // The pages shown, written to a file of the engine's own (".zpr"); EReportError when it cannot be
    // written.
    void SavePrepared(const QString& APath) const;
    // A prepared report read from such a file, shown in place of this one (title, pages, first page); the
    // page setup is set aside. EReportError, and nothing changed, when the file is no prepared report.
    void OpenPrepared(const QString& APath);
    // The sheets the pages are laid on; none: each page at its own size. EReportError, and nothing changed,
    // when the margins leave no room.
    void SetPageSetup(const std::optional<TPageSetup>& ASetup);
    const std::optional<TPageSetup>& PageSetup() const { return FPageSetup; }
    // "Configurar Página": the paper ("Tamanho do relatório" for none), orientation and margins, applied on
    // OK.
    void EditPageSetup();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ApplyZoom();
    void SetScaleKeepingPage(double AScale);
    void Present(TPreparedReportPtr AShown);
    void UpdateLabel();
    void UpdateZoomBox();
    double PixelsPerMm() const;

    // The report as prepared or opened, and the pages shown (the same, or laid on the page setup's sheets).
    TPreparedReportPtr FReport;
    TPreparedReportPtr FShown;
    std::optional<TPageSetup> FPageSetup;
    TZoomMode FZoomMode = TZoomMode::PageWidth;
    double FZoomPercent = 100;
    QComboBox* FZoomBox = nullptr;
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
