// The report preview widget and the default way of showing a prepared report.
#include "Platform.Report.Preview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>
#include "Platform.Report.Data.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Show.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {
constexpr int Gap = 10; // pixels around and between pages
}

// The pages one under the other at the preview's scale; a page is drawn when it comes into view.
class TPreviewPages : public QWidget {
public:
    explicit TPreviewPages(const TPreparedReport& AReport, QWidget* AParent)
        : QWidget(AParent), FReport(AReport) {
        setMouseTracking(true);
    }

    void SetScale(double AScale) {
        if (std::abs(AScale - FScale) < 1e-9)
            return;
        FScale = AScale;
        FCache.clear();
        int width = 0, height = Gap;
        for (const auto& page : FReport.Pages) {
            width = std::max(width, static_cast<int>(std::lround(page.Width * FScale)));
            height += static_cast<int>(std::lround(page.Height * FScale)) + Gap;
        }
        setFixedSize(width + 2 * Gap, height);
        update();
    }
    double Scale() const { return FScale; }

    int PageTop(int APage) const {
        int y = Gap;
        for (int i = 0; i < APage && i < static_cast<int>(FReport.Pages.size()); ++i)
            y += static_cast<int>(std::lround(FReport.Pages[static_cast<std::size_t>(i)].Height * FScale)) +
                 Gap;
        return y;
    }
    int PageAt(int AY) const {
        for (int i = static_cast<int>(FReport.Pages.size()) - 1; i >= 0; --i)
            if (AY >= PageTop(i) - Gap)
                return i;
        return 0;
    }
    // The hyperlink under a point of the widget, or null.
    const TPreparedItem* LinkAt(QPoint APoint) const {
        const int page = PageAt(APoint.y());
        if (page < 0 || page >= static_cast<int>(FReport.Pages.size()) || FScale <= 0)
            return nullptr;
        const double x = (APoint.x() - Gap) / FScale, y = (APoint.y() - PageTop(page)) / FScale;
        for (const auto& item : FReport.Pages[static_cast<std::size_t>(page)].Items)
            if (item.Kind == TItemKind::Hyperlink && !item.Payload.empty() && x >= item.Left &&
                x <= item.Left + item.Width && y >= item.Top && y <= item.Top + item.Height)
                return &item;
        return nullptr;
    }
    void Mark(int APage, const TPreparedItem* AItem) {
        FMarkPage = APage;
        FMark = AItem;
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* AEvent) override {
        if (const TPreparedItem* link = LinkAt(AEvent->position().toPoint()))
            QDesktopServices::openUrl(QUrl(QString::fromStdString(link->Payload)));
        QWidget::mousePressEvent(AEvent);
    }
    void mouseMoveEvent(QMouseEvent* AEvent) override {
        setCursor(LinkAt(AEvent->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QWidget::mouseMoveEvent(AEvent);
    }

    void paintEvent(QPaintEvent* AEvent) override {
        QPainter painter(this);
        painter.fillRect(AEvent->rect(), QColor(0x80, 0x80, 0x80));
        for (int i = 0; i < static_cast<int>(FReport.Pages.size()); ++i) {
            const TPreparedPage& page = FReport.Pages[static_cast<std::size_t>(i)];
            const QRect area(Gap, PageTop(i), static_cast<int>(std::lround(page.Width * FScale)),
                             static_cast<int>(std::lround(page.Height * FScale)));
            if (!area.intersects(AEvent->rect()))
                continue;
            painter.drawImage(area.topLeft(), Image(i, area.size()));
            if (FMark && FMarkPage == i)
                painter.fillRect(QRectF(area.left() + FMark->Left * FScale, area.top() + FMark->Top * FScale,
                                        FMark->Width * FScale, FMark->Height * FScale),
                                 QColor(255, 230, 0, 90));
        }
    }

private:
    const QImage& Image(int APage, QSize ASize) {
        auto found = FCache.find(APage);
        if (found != FCache.end())
            return found->second;
        QImage image(ASize, QImage::Format_RGB32);
        const double dpi = FScale * 25.4;
        image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            RenderPage(painter, FReport.Pages[static_cast<std::size_t>(APage)], dpi);
        }
        return FCache.emplace(APage, std::move(image)).first->second;
    }

    const TPreparedReport& FReport;
    double FScale = 0;
    std::map<int, QImage> FCache;
    int FMarkPage = -1;
    const TPreparedItem* FMark = nullptr;
};

// Where "Exportar PDF" proposes the file: the folder of the last export of this run, else the clerk's
// documents folder (the home folder without one), never the program's own folder.
static QString& PastaDosPdfs() {
    static QString pasta;
    if (pasta.isEmpty() || !QDir(pasta).exists()) {
        const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        pasta = !documentos.isEmpty() && QDir(documentos).exists() ? documentos : QDir::homePath();
    }
    return pasta;
}

QString TReportPreview::NomeArquivoPdf() const {
    // The document's title, without the characters a file name cannot hold.
    QString nome = windowTitle();
    for (QChar& c : nome)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    nome = nome.trimmed();
    return (nome.isEmpty() ? QString::fromStdString(FReport->Name) : nome) + QStringLiteral(".pdf");
}

TReportPreview::TReportPreview(TPreparedReportPtr AReport, QWidget* AParent)
    : QWidget(AParent), FReport(std::move(AReport)) {
    if (!FReport)
        throw EReportError("Visualização sem relatório");
    setWindowTitle(
        QString::fromStdString(FReport->Options.Title.empty() ? FReport->Name : FReport->Options.Title));
    setObjectName("ReportPreview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("ReportPreviewBar");
    layout->addWidget(bar);
    const auto guarded = [this](auto AWork) {
        return [this, AWork] {
            try {
                AWork();
            } catch (const std::exception& e) {
                QMessageBox::critical(this, QStringLiteral("Erro"), QString::fromUtf8(e.what()));
            }
        };
    };
    bar->addAction(QStringLiteral("Imprimir"), this, guarded([this] { Print(); }))->setObjectName("actPrint");
    bar->addAction(QStringLiteral("Exportar PDF"), this, guarded([this] {
                       const QString path = QFileDialog::getSaveFileName(
                           this, QStringLiteral("Exportar PDF"),
                           QDir(PastaDosPdfs()).filePath(NomeArquivoPdf()), QStringLiteral("PDF (*.pdf)"));
                       if (!path.isEmpty()) {
                           PastaDosPdfs() = QFileInfo(path).absolutePath();
                           ExportPdf(path);
                       }
                   }))
        ->setObjectName("actExportPdf");
    bar->addSeparator();
    bar->addAction(QStringLiteral("Primeira"), this, [this] { FirstPage(); })->setObjectName("actFirst");
    bar->addAction(QStringLiteral("Anterior"), this, [this] { PriorPage(); })->setObjectName("actPrior");
    FPageLabel = new QLabel(bar);
    FPageLabel->setObjectName("lblPage");
    FPageLabel->setMinimumWidth(80);
    FPageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(FPageLabel);
    bar->addAction(QStringLiteral("Próxima"), this, [this] { NextPage(); })->setObjectName("actNext");
    bar->addAction(QStringLiteral("Última"), this, [this] { LastPage(); })->setObjectName("actLast");
    bar->addSeparator();
    FFindEdit = new QLineEdit(bar);
    FFindEdit->setObjectName("edFind");
    FFindEdit->setPlaceholderText(QStringLiteral("Localizar"));
    FFindEdit->setMaximumWidth(200);
    bar->addWidget(FFindEdit);
    const auto find = [this] {
        if (!FFindEdit->text().isEmpty() && !Find(FFindEdit->text()))
            QMessageBox::information(this, QStringLiteral("Informação"),
                                     QStringLiteral("Texto não encontrado."));
    };
    bar->addAction(QStringLiteral("Localizar"), this, find)->setObjectName("actFind");
    connect(FFindEdit, &QLineEdit::returnPressed, this, find);

    FScroll = new QScrollArea(this);
    FScroll->setObjectName("ReportPreviewPages");
    FScroll->setAlignment(Qt::AlignHCenter);
    FScroll->setBackgroundRole(QPalette::Dark);
    // Always there, so the width the pages fit does not change when the pages start to scroll.
    FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FPages = new TPreviewPages(*FReport, FScroll);
    FScroll->setWidget(FPages);
    layout->addWidget(FScroll, 1);
    connect(FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateLabel(); });
    FitWidth();
}

TReportPreview::~TReportPreview() = default;

int TReportPreview::PageCount() const {
    return static_cast<int>(FReport->Pages.size());
}

int TReportPreview::CurrentPage() const {
    return FPages->PageAt(FScroll->verticalScrollBar()->value() + Gap);
}

void TReportPreview::GoToPage(int APage) {
    if (PageCount() == 0)
        return;
    APage = std::clamp(APage, 0, PageCount() - 1);
    FScroll->verticalScrollBar()->setValue(FPages->PageTop(APage) - Gap / 2);
    UpdateLabel();
}

bool TReportPreview::Find(const QString& AText) {
    const std::string wanted = Platform::Rtl::UpperCase(AText.toStdString());
    const int pages = PageCount();
    // From the item after the last one found, around the whole report once.
    for (int step = 0; step <= pages; ++step) {
        const int page = (FFoundPage + step) % std::max(pages, 1);
        const auto& items = FReport->Pages[static_cast<std::size_t>(page)].Items;
        const int start = step == 0 ? FFoundItem + 1 : 0;
        for (int i = start; i < static_cast<int>(items.size()); ++i) {
            const TPreparedItem& item = items[static_cast<std::size_t>(i)];
            if ((item.Kind == TItemKind::Text || item.Kind == TItemKind::Hyperlink) &&
                Platform::Rtl::UpperCase(item.Text).find(wanted) != std::string::npos) {
                FFoundPage = page;
                FFoundItem = i;
                FPages->Mark(page, &item);
                // The found text goes near the top of the view, so the page it is on is the current one.
                FScroll->verticalScrollBar()->setValue(FPages->PageTop(page) +
                                                       static_cast<int>(item.Top * Scale()) - 40);
                FScroll->ensureVisible(static_cast<int>(Gap + item.Left * Scale()),
                                       FScroll->verticalScrollBar()->value() + 40, 20, 0);
                UpdateLabel();
                return true;
            }
        }
    }
    FFoundItem = -1;
    return false;
}

void TReportPreview::ExportPdf(const QString& APath) {
    Platform::Report::ExportPdf(*FReport, APath.toStdString());
}

void TReportPreview::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintReport(*FReport, printer);
}

double TReportPreview::Scale() const {
    return FPages->Scale();
}

void TReportPreview::FitWidth() {
    double widest = 1;
    for (const auto& page : FReport->Pages)
        widest = std::max(widest, page.Width);
    const int available = std::max(100, FScroll->viewport()->width() - 2 * Gap);
    FPages->SetScale(available / widest);
    UpdateLabel();
}

void TReportPreview::UpdateLabel() {
    FPageLabel->setText(QString("%1 / %2").arg(PageCount() == 0 ? 0 : CurrentPage() + 1).arg(PageCount()));
}

void TReportPreview::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    FitWidth();
}

void TReportPreview::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    FitWidth();
}

namespace {

QPointer<QMdiArea>& PreviewHost() {
    static QPointer<QMdiArea> host;
    return host;
}

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

TShowReportHandler& Handler() {
    static TShowReportHandler handler;
    return handler;
}

// The main window's MDI host (the platform's TMdiHost is one), or null while no main window is shown.
QMdiArea* FindHost() {
    if (PreviewHost())
        return PreviewHost();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            if (auto* host = window->findChild<QMdiArea*>())
                return host;
    return nullptr;
}

} // namespace

void SetPreviewHost(QMdiArea* AHost) {
    PreviewHost() = AHost;
}

TShowReportHandler SetShowReportHandler(TShowReportHandler AHandler) {
    std::lock_guard lock(HandlerLock());
    TShowReportHandler previous = std::move(Handler());
    Handler() = std::move(AHandler);
    return previous;
}

void ShowReport(TPreparedReportPtr AReport) {
    TShowReportHandler handler;
    {
        std::lock_guard lock(HandlerLock());
        handler = Handler();
    }
    if (handler) {
        handler(std::move(AReport));
        return;
    }
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        throw EReportError("A visualização do relatório precisa da aplicação gráfica");
    if (QThread::currentThread() != application->thread()) {
        // Widgets live on the user interface's thread: the preview opens there.
        QMetaObject::invokeMethod(
            application, [AReport] { ShowReport(AReport); }, Qt::QueuedConnection);
        return;
    }
    auto* preview = new TReportPreview(std::move(AReport));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea* host = FindHost()) {
        // As the host's tabs do: closing the tab closes and frees the preview.
        QMdiSubWindow* tab = host->addSubWindow(preview);
        tab->setAttribute(Qt::WA_DeleteOnClose);
        tab->setWindowTitle(preview->windowTitle());
        preview->show();
        tab->show();
        return;
    }
    preview->resize(900, 1000);
    preview->show();
}

} // namespace Platform::Report
