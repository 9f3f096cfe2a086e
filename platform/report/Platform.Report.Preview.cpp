// The report preview widget and the default way of showing a prepared report.
#include "Platform.Report.Preview.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>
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
#include <QLocale>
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
#include "Platform.Report.PreparedFile.h"
#include "Platform.Report.Show.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {
// Used on both axes: added on each side of the widest page and above, between and below the pages.
// PageTop, PageAt, SetScale, LinkAt and the scrolling code in TReportPreview count on the same
// value.
constexpr int Gap = 10; // pixels around and between pages
// In percent and kept ascending: ZoomIn takes the first step above the current zoom and ZoomOut
// walks the list backwards, so an entry out of order would make them jump. The zoom box lists the
// same values after its two fit entries.
constexpr double ZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
// The first and last entries of ZoomSteps; SetZoomPercent clamps to them, and ZoomIn and ZoomOut
// fall back on them when no further step is found.
constexpr double MinZoom = 10, MaxZoom = 400;

// A paper of the page setup, sizes in millimetres. The name is more than a label: a saved setup is
// matched to its entry by it when the dialog opens again.
struct RPapel {
    const char* Nome;
    double Largura, Altura;
};
// The papers of the page setup, upright.
constexpr RPapel Papeis[] = {{"A4", 210, 297},    {"A3", 297, 420},     {"A5", 148, 210},
                             {"Carta", 216, 279}, {"Ofício", 216, 330}, {"Legal", 216, 356}};
} // namespace

// The pages one under the other at the preview's scale; a page is drawn when it comes into view.
class TPreviewPages : public QWidget {
public:
    // Keeps just the address of the report, so the owner must hold it alive until SetReport gives
    // another one. TReportPreview does that through FShown. The scale stays 0, and the widget has
    // no size of its own, until SetScale is called.
    explicit TPreviewPages(const TPreparedReport& AReport, QWidget* AParent)
        : QWidget(AParent), FReport(&AReport) {
        // Without tracking, move events would arrive only while a button is held, and the cursor
        // would not change over a link.
        setMouseTracking(true);
    }

    // Another report in its place (opened, or laid on other sheets): nothing drawn is kept.
    void SetReport(const TPreparedReport& AReport) {
        FReport = &AReport;
        // The mark points into the items of the previous report, so it must go before anything is
        // painted from the new one.
        FMark = nullptr;
        FMarkPage = -1;
        const double scale = FScale;
        // Zeroing the scale first gets past the early return in SetScale, which would otherwise
        // see the same value and keep the old page images and the old widget size.
        FScale = 0;
        SetScale(scale);
    }

    // The scale is in pixels per millimetre. The widget takes the size of all the pages together:
    // two A4 pages at 2 are 420 x 594 pixels each, so the widget is 440 wide (420 + 2 x 10) and
    // 1218 high (10 + 604 + 604).
    void SetScale(double AScale) {
        if (std::abs(AScale - FScale) < 1e-9)
            return;
        FScale = AScale;
        // The images are kept by page number alone, so they hold for one scale only.
        FCache.clear();
        int width = 0, height = Gap;
        for (const auto& page : FReport->Pages) {
            width = std::max(width, static_cast<int>(std::lround(page.Width * FScale)));
            // Each page is rounded by itself and then added, exactly as PageTop does. Rounding the
            // sum instead would let the two drift apart by some pixels in a long report.
            height += static_cast<int>(std::lround(page.Height * FScale)) + Gap;
        }
        setFixedSize(width + 2 * Gap, height);
        update();
    }
    double Scale() const { return FScale; }

    // The y of a page's upper edge in the widget, found by adding up the pages before it. With A4
    // pages at 2 pixels per millimetre, page 0 is at 10 and page 1 at 614.
    int PageTop(int APage) const {
        int y = Gap;
        for (int i = 0; i < APage && i < static_cast<int>(FReport->Pages.size()); ++i)
            y += static_cast<int>(std::lround(FReport->Pages[static_cast<std::size_t>(i)].Height * FScale)) +
                 Gap;
        return y;
    }
    // Searches from the last page up for the first one that starts at or above the point. The gap
    // above a page counts as part of it: with tops at 10 and 614, page 1 begins at y 604. A point
    // below the last page gives the last page, and a report without pages gives 0, so callers
    // check that the page exists.
    int PageAt(int AY) const {
        for (int i = static_cast<int>(FReport->Pages.size()) - 1; i >= 0; --i)
            if (AY >= PageTop(i) - Gap)
                return i;
        return 0;
    }
    // The hyperlink under a point of the widget, or null.
    const TPreparedItem* LinkAt(QPoint APoint) const {
        const int page = PageAt(APoint.y());
        if (page < 0 || page >= static_cast<int>(FReport->Pages.size()) || FScale <= 0)
            return nullptr;
        // Back from pixels to millimetres on the page, the unit of the items. At scale 2 with page
        // 1 at 614, the point (110, 714) is 50 mm from the left and 50 mm from the top. The item's
        // edges count as inside, and of overlapping links the first in the list is taken.
        const double x = (APoint.x() - Gap) / FScale, y = (APoint.y() - PageTop(page)) / FScale;
        for (const auto& item : FReport->Pages[static_cast<std::size_t>(page)].Items)
            if (item.Kind == TItemKind::Hyperlink && !item.Payload.empty() && x >= item.Left &&
                x <= item.Left + item.Width && y >= item.Top && y <= item.Top + item.Height)
                return &item;
        return nullptr;
    }
    // The item must belong to the report now shown, as its address is kept and read again at each
    // paint. A null item takes the mark away.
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
    // LinkAt decides both here and on a press, so the hand appears exactly where a click opens
    // something.
    void mouseMoveEvent(QMouseEvent* AEvent) override {
        setCursor(LinkAt(AEvent->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QWidget::mouseMoveEvent(AEvent);
    }

    void paintEvent(QPaintEvent* AEvent) override {
        QPainter painter(this);
        painter.fillRect(AEvent->rect(), QColor(0x80, 0x80, 0x80));
        for (int i = 0; i < static_cast<int>(FReport->Pages.size()); ++i) {
            const TPreparedPage& page = FReport->Pages[static_cast<std::size_t>(i)];
            const QRect area(Gap, PageTop(i), static_cast<int>(std::lround(page.Width * FScale)),
                             static_cast<int>(std::lround(page.Height * FScale)));
            // This is what makes drawing lazy: Image is asked only for pages touching the area to
            // repaint, so opening a long report does not draw pages nobody has scrolled to.
            if (!area.intersects(AEvent->rect()))
                continue;
            painter.drawImage(area.topLeft(), Image(i, area.size()));
            // The mark is painted over the finished image and not into it, so moving it from one
            // found text to the next needs no page drawn again. Its low opacity leaves the text
            // readable.
            if (FMark && FMarkPage == i)
                painter.fillRect(QRectF(area.left() + FMark->Left * FScale, area.top() + FMark->Top * FScale,
                                        FMark->Width * FScale, FMark->Height * FScale),
                                 QColor(255, 230, 0, 90));
        }
    }

private:
    // Draws the page on first request and keeps it until the scale or the report changes. The
    // reference returned stays good while other pages are added, since a std::map does not move
    // its entries; SetScale ends its life.
    const QImage& Image(int APage, QSize ASize) {
        auto found = FCache.find(APage);
        if (found != FCache.end())
            return found->second;
        QImage image(ASize, QImage::Format_RGB32);
        // Pixels per millimetre times 25.4 gives dots per inch: a scale of 4 is 101.6 dpi, and
        // 4000 dots per metre in the two lines below.
        const double dpi = FScale * 25.4;
        image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        {
            // The painter lives in its own block because it must finish with the image before the
            // image is moved into the cache.
            QPainter painter(&image);
            RenderPage(painter, FReport->Pages[static_cast<std::size_t>(APage)], dpi);
        }
        return FCache.emplace(APage, std::move(image)).first->second;
    }

    const TPreparedReport* FReport;
    // Pixels per millimetre; 0 until the first SetScale, and for a moment inside SetReport.
    double FScale = 0;
    std::map<int, QImage> FCache;
    int FMarkPage = -1;
    // Not owned: points into the items of FReport, on page FMarkPage.
    const TPreparedItem* FMark = nullptr;
};

// Where "Exportar PDF" and "Salvar" propose the file and "Abrir" starts: the folder of the last file of this
// run, else the clerk's documents folder (the home folder without one), never the program's own folder.
static QString& PastaDosPdfs() {
    // One value for the whole run, shared by every preview. Callers get a reference and assign the
    // chosen folder through it.
    static QString pasta;
    // Checked at each call, since the remembered folder may have been deleted or its drive removed
    // meanwhile. The empty case needs its own test because QDir takes an empty path as the current
    // directory, which exists.
    if (pasta.isEmpty() || !QDir(pasta).exists()) {
        const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        pasta = !documentos.isEmpty() && QDir(documentos).exists() ? documentos : QDir::homePath();
    }
    return pasta;
}

// "Configurar Página": the paper, its orientation and the margins of the sheets the pages are laid on.
class TPageSetupDialog : public QDialog {
public:
    // Entry 0 of the paper box is the report's own size and entry i + 1 is Papeis[i]; Setup relies
    // on that shift. Without a setup given, the dialog opens on entry 0 with the sheet fields
    // disabled.
    TPageSetupDialog(const std::optional<TPageSetup>& ASetup, QWidget* AParent)
        : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
        setObjectName("FConfigurarPagina");
        setWindowTitle(QStringLiteral("Configurar Página"));
        auto* layout = new QVBoxLayout(this);
        auto* papel = new QFormLayout;
        FPapel = new QComboBox(this);
        FPapel->setObjectName("cbPapel");
        FPapel->addItem(QStringLiteral("Tamanho do relatório"));
        for (const RPapel& p : Papeis)
            FPapel->addItem(QStringLiteral("%1 (%2 x %3 mm)")
                                .arg(QString::fromUtf8(p.Nome))
                                .arg(p.Largura)
                                .arg(p.Altura));
        papel->addRow(QStringLiteral("Papel:"), FPapel);
        layout->addLayout(papel);
        auto* orientacao = new QGroupBox(QStringLiteral("Orientação"), this);
        auto* linha = new QHBoxLayout(orientacao);
        FRetrato = new QRadioButton(QStringLiteral("Retrato"), orientacao);
        FRetrato->setObjectName("rbRetrato");
        FPaisagem = new QRadioButton(QStringLiteral("Paisagem"), orientacao);
        FPaisagem->setObjectName("rbPaisagem");
        linha->addWidget(FRetrato);
        linha->addWidget(FPaisagem);
        layout->addWidget(orientacao);
        auto* margens = new QGroupBox(QStringLiteral("Margens (mm)"), this);
        auto* campos = new QFormLayout(margens);
        const auto margem = [&](const char* ANome, const QString& ARotulo) {
            auto* edit = new QDoubleSpinBox(margens);
            edit->setObjectName(ANome);
            edit->setRange(0, 100);
            edit->setDecimals(1);
            // Shows and reads the margins with a decimal comma, whatever the system's language.
            edit->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
            campos->addRow(ARotulo, edit);
            return edit;
        };
        FEsquerda = margem("edMargemEsquerda", QStringLiteral("Esquerda:"));
        FSuperior = margem("edMargemSuperior", QStringLiteral("Superior:"));
        FDireita = margem("edMargemDireita", QStringLiteral("Direita:"));
        FInferior = margem("edMargemInferior", QStringLiteral("Inferior:"));
        layout->addWidget(margens);
        auto* botoes = new QDialogButtonBox(this);
        auto* ok = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setObjectName("btOk");
        auto* cancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        cancelar->setObjectName("btCancelar");
        connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(botoes);
        // The report's own size has no sheet to turn nor margins.
        connect(FPapel, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
            for (QWidget* w : std::initializer_list<QWidget*>{FRetrato, FPaisagem, FEsquerda, FSuperior,
                                                              FDireita, FInferior})
                w->setEnabled(AIndex > 0);
        });
        FRetrato->setChecked(true);
        // The box already stands at 0 once its first entry is added, and setting 0 again would
        // emit no signal. Going through 1 makes the index really change, so the handler above runs
        // and disables the orientation and the margins.
        FPapel->setCurrentIndex(1);
        FPapel->setCurrentIndex(0);
        if (ASetup) {
            // The paper is found by its name. A name not in the list leaves the box at the
            // report's own size, though the orientation and margins below are still filled in.
            for (int i = 0; i < static_cast<int>(std::size(Papeis)); ++i)
                if (QString::fromUtf8(Papeis[i].Nome) == QString::fromStdString(ASetup->Paper))
                    FPapel->setCurrentIndex(i + 1);
            (ASetup->Landscape ? FPaisagem : FRetrato)->setChecked(true);
            FEsquerda->setValue(ASetup->MarginLeft);
            FSuperior->setValue(ASetup->MarginTop);
            FDireita->setValue(ASetup->MarginRight);
            FInferior->setValue(ASetup->MarginBottom);
        }
    }

    // The setup chosen; none for the report's own size.
    std::optional<TPageSetup> Setup() const {
        // Entry 2, for example, gives Papeis[1], A3 of 297 x 420. The size is handed over upright
        // even for landscape; the Landscape flag alone tells that the sheet is turned.
        const int index = FPapel->currentIndex();
        if (index <= 0)
            return std::nullopt;
        const RPapel& p = Papeis[index - 1];
        TPageSetup setup;
        setup.Paper = p.Nome;
        setup.PaperWidth = p.Largura;
        setup.PaperHeight = p.Altura;
        setup.Landscape = FPaisagem->isChecked();
        setup.MarginLeft = FEsquerda->value();
        setup.MarginTop = FSuperior->value();
        setup.MarginRight = FDireita->value();
        setup.MarginBottom = FInferior->value();
        return setup;
    }

private:
    QComboBox* FPapel;
    QRadioButton *FRetrato, *FPaisagem;
    QDoubleSpinBox *FEsquerda, *FSuperior, *FDireita, *FInferior;
};

// A title "Vendas 01/02" proposes "Vendas 01-02.pdf". When nothing is left of the title after
// trimming, the report's name is used. The \"Salvar\" action also builds on this result and counts
// on the four characters of \".pdf\" at its end.
QString TReportPreview::NomeArquivoPdf() const {
    // The document's title, without the characters a file name cannot hold.
    QString nome = windowTitle();
    for (QChar& c : nome)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    nome = nome.trimmed();
    return (nome.isEmpty() ? QString::fromStdString(FShown->Name) : nome) + QStringLiteral(".pdf");
}

TReportPreview::TReportPreview(TPreparedReportPtr AReport, QWidget* AParent)
    : QWidget(AParent), FReport(std::move(AReport)) {
    if (!FReport)
        throw EReportError("Visualização sem relatório");
    // FReport is the report as given or opened; FShown is what the pages show and what is printed,
    // exported, saved and searched. They are the same object until a page setup lays FReport on
    // other sheets.
    FShown = FReport;
    setWindowTitle(
        QString::fromStdString(FReport->Options.Title.empty() ? FReport->Name : FReport->Options.Title));
    setObjectName("ReportPreview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("ReportPreviewBar");
    layout->addWidget(bar);
    // Wraps an action so that an error becomes a message box. Reading, writing and printing may
    // throw, and an exception must not travel out of a slot into Qt's event loop.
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
    bar->addAction(QStringLiteral("Abrir"), this, guarded([this] {
                       const QString path = QFileDialog::getOpenFileName(
                           this, QStringLiteral("Abrir relatório"), PastaDosPdfs(),
                           QStringLiteral("Relatório preparado (*%1)").arg(PreparedFileExtension));
                       if (!path.isEmpty()) {
                           // Remembered before the file is opened, so the next dialog starts in
                           // this folder even if the file turns out to be invalid.
                           PastaDosPdfs() = QFileInfo(path).absolutePath();
                           OpenPrepared(path);
                       }
                   }))
        ->setObjectName("actOpen");
    bar->addAction(QStringLiteral("Salvar"), this, guarded([this] {
                       QString nome = NomeArquivoPdf();
                       // Takes off \".pdf\" so that the prepared-report extension can follow:
                       // \"Vendas.pdf\" becomes \"Vendas.zpr\".
                       nome.chop(4);
                       const QString path = QFileDialog::getSaveFileName(
                           this, QStringLiteral("Salvar relatório"),
                           QDir(PastaDosPdfs()).filePath(nome + PreparedFileExtension),
                           QStringLiteral("Relatório preparado (*%1)").arg(PreparedFileExtension));
                       if (!path.isEmpty()) {
                           PastaDosPdfs() = QFileInfo(path).absolutePath();
                           SavePrepared(path);
                       }
                   }))
        ->setObjectName("actSave");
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
    bar->addAction(QStringLiteral("Configurar Página"), this, guarded([this] { EditPageSetup(); }))
        ->setObjectName("actPageSetup");
    bar->addSeparator();
    bar->addAction(QStringLiteral("Reduzir"), this, [this] { ZoomOut(); })->setObjectName("actZoomOut");
    FZoomBox = new QComboBox(bar);
    FZoomBox->setObjectName("cbZoom");
    // The order is fixed: the handler below and UpdateZoomBox both take entry 0 as page width and
    // entry 1 as whole page. The percent entries carry their number as data, so they are found by
    // value and not by position.
    FZoomBox->addItem(QStringLiteral("Largura da página"));
    FZoomBox->addItem(QStringLiteral("Página inteira"));
    for (double step : ZoomSteps)
        FZoomBox->addItem(QStringLiteral("%1 %").arg(step), step);
    FZoomBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(FZoomBox);
    // The activated signal comes only from the user's choice, so UpdateZoomBox can move the box
    // without setting the zoom again.
    connect(FZoomBox, &QComboBox::activated, this, [this](int AIndex) {
        if (AIndex == 0)
            FitPageWidth();
        else if (AIndex == 1)
            FitWholePage();
        else
            SetZoomPercent(FZoomBox->itemData(AIndex).toDouble());
    });
    bar->addAction(QStringLiteral("Ampliar"), this, [this] { ZoomIn(); })->setObjectName("actZoomIn");
    bar->addSeparator();
    // The page buttons show the usual arrows, their names as tooltips, so the bar fits a tab at 1366 pixels.
    const auto pagina = [this, bar](QStyle::StandardPixmap AIcone, const QString& ATexto, const char* ANome,
                                    auto AIr) {
        QAction* action = bar->addAction(style()->standardIcon(AIcone), ATexto, this, AIr);
        action->setObjectName(ANome);
        action->setToolTip(ATexto);
    };
    pagina(QStyle::SP_MediaSkipBackward, QStringLiteral("Primeira"), "actFirst", [this] { FirstPage(); });
    pagina(QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), "actPrior", [this] { PriorPage(); });
    FPageLabel = new QLabel(bar);
    FPageLabel->setObjectName("lblPage");
    FPageLabel->setMinimumWidth(80);
    FPageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(FPageLabel);
    pagina(QStyle::SP_MediaSeekForward, QStringLiteral("Próxima"), "actNext", [this] { NextPage(); });
    pagina(QStyle::SP_MediaSkipForward, QStringLiteral("Última"), "actLast", [this] { LastPage(); });
    bar->addSeparator();
    FFindEdit = new QLineEdit(bar);
    FFindEdit->setObjectName("edFind");
    FFindEdit->setPlaceholderText(QStringLiteral("Localizar"));
    FFindEdit->setMinimumWidth(110);
    FFindEdit->setMaximumWidth(160);
    bar->addWidget(FFindEdit);
    // Shared by the button and the Enter key. An empty text is ignored here, because Find would
    // match it with any text item.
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
    // The pages borrow the report that FShown keeps alive. The scroll area owns the widget from
    // setWidget on.
    FPages = new TPreviewPages(*FShown, FScroll);
    FScroll->setWidget(FPages);
    // Ctrl and the wheel zoom, as in every viewer.
    FScroll->viewport()->installEventFilter(this);
    layout->addWidget(FScroll, 1);
    connect(FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateLabel(); });
    // A first scale, computed before the widget has its final size; showEvent and resizeEvent
    // compute it again.
    ApplyZoom();
}

TReportPreview::~TReportPreview() = default;

int TReportPreview::PageCount() const {
    return static_cast<int>(FShown->Pages.size());
}

// The page near the top of the view, not the one filling most of it. With page 1 at 614 it becomes
// current from a scroll value of 594 on, when 10 pixels of page 0 are still to be seen.
int TReportPreview::CurrentPage() const {
    return FPages->PageAt(FScroll->verticalScrollBar()->value() + Gap);
}

void TReportPreview::GoToPage(int APage) {
    // Also protects the clamp below, whose upper bound would be -1, under its lower bound.
    if (PageCount() == 0)
        return;
    APage = std::clamp(APage, 0, PageCount() - 1);
    // Leaves half a gap above the page. For a page at 614 the value is 609, which CurrentPage
    // reads as that same page.
    FScroll->verticalScrollBar()->setValue(FPages->PageTop(APage) - Gap / 2);
    UpdateLabel();
}

// Ignores case by comparing both texts in capitals, and looks in texts and links only. The
// position of the last hit is kept between calls even when the text searched changes, so repeated
// calls walk from hit to hit.
bool TReportPreview::Find(const QString& AText) {
    const std::string wanted = Platform::Rtl::UpperCase(AText.toStdString());
    const int pages = PageCount();
    // From the item after the last one found, around the whole report once.
    for (int step = 0; step <= pages; ++step) {
        // The max keeps the remainder from dividing by zero in a report without pages; the check
        // below then ends the search.
        const int page = (FFoundPage + step) % std::max(pages, 1);
        if (page >= pages)
            break;
        const auto& items = FShown->Pages[static_cast<std::size_t>(page)].Items;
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
                // Here for the horizontal scrolling: the y given is already in view, so the
                // vertical position just set stays.
                FScroll->ensureVisible(static_cast<int>(Gap + item.Left * Scale()),
                                       FScroll->verticalScrollBar()->value() + 40, 20, 0);
                UpdateLabel();
                return true;
            }
        }
    }
    // Nothing found: the next search starts at the first item of the page of the last hit.
    FFoundItem = -1;
    return false;
}

void TReportPreview::ExportPdf(const QString& APath) {
    Platform::Report::ExportPdf(*FShown, APath.toStdString());
}

void TReportPreview::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintReport(*FShown, printer);
}

void TReportPreview::SavePrepared(const QString& APath) const {
    // The sheets shown are what is written, so a report saved under a page setup has those sheets
    // as its own pages when opened again. The full name is needed because the method hides the
    // function of the same name.
    Platform::Report::SavePrepared(*FShown, APath.toStdString());
}

void TReportPreview::OpenPrepared(const QString& APath) {
    // Loaded before any member changes: if the file is invalid the exception leaves the preview as
    // it was.
    TPreparedReportPtr opened = LoadPrepared(APath.toStdString());
    FReport = opened;
    // The setup belonged to the previous report; the opened one is shown at its own size.
    FPageSetup.reset();
    setWindowTitle(
        QString::fromStdString(FReport->Options.Title.empty() ? FReport->Name : FReport->Options.Title));
    // In the MDI host the preview's parent is its tab, whose title was set once by ShowReport and
    // has to be renewed here. In a window of its own the cast gives null.
    if (auto* tab = qobject_cast<QMdiSubWindow*>(parentWidget()))
        tab->setWindowTitle(windowTitle());
    Present(FReport);
    GoToPage(0);
}

void TReportPreview::SetPageSetup(const std::optional<TPageSetup>& ASetup) {
    // Laid out from FReport and not from FShown, so a second setup replaces the first one instead
    // of being applied on top of it. It also comes first, so a failure here changes nothing.
    TPreparedReportPtr shown = ASetup ? LayOnSheets(*FReport, *ASetup) : FReport;
    FPageSetup = ASetup;
    // Read while the old pages are still in place. If the new layout has fewer pages, GoToPage
    // clamps to the last one.
    const int page = CurrentPage();
    Present(std::move(shown));
    GoToPage(page);
}

void TReportPreview::EditPageSetup() {
    TPageSetupDialog dialog(FPageSetup, this);
    if (dialog.exec() == QDialog::Accepted)
        SetPageSetup(dialog.Setup());
}

// Swaps the report shown. The search position and the pages' pointer refer to the previous report,
// so both are renewed before the zoom is applied; in the fit modes another paper size also means
// another scale.
void TReportPreview::Present(TPreparedReportPtr AShown) {
    FShown = std::move(AShown);
    FFoundPage = 0;
    FFoundItem = -1;
    FPages->SetReport(*FShown);
    ApplyZoom();
}

double TReportPreview::Scale() const {
    return FPages->Scale();
}

double TReportPreview::PixelsPerMm() const {
    const QScreen* shown = screen();
    // The screen's logical resolution defines 100 %: at 96 dots per inch it is about 3.78 pixels
    // per millimetre.
    return (shown ? shown->logicalDotsPerInchX() : 96.0) / 25.4;
}

double TReportPreview::ZoomPercent() const {
    return Scale() / PixelsPerMm() * 100;
}

void TReportPreview::SetZoomPercent(double APercent) {
    // The mode is stored, not just the resulting scale, because ApplyZoom runs again at each
    // resize: a fit follows the window and a percentage stays put.
    FZoomMode = TZoomMode::Percent;
    FZoomPercent = std::clamp(APercent, MinZoom, MaxZoom);
    ApplyZoom();
}

void TReportPreview::FitPageWidth() {
    FZoomMode = TZoomMode::PageWidth;
    ApplyZoom();
}

void TReportPreview::FitWholePage() {
    FZoomMode = TZoomMode::WholePage;
    ApplyZoom();
}

void TReportPreview::ZoomIn() {
    const double current = ZoomPercent();
    // Goes to the next step above the real zoom, also from a fit: 87.3 % becomes 100 %. The margin
    // of 0.5 absorbs rounding, as the percentage is computed back from the scale; from 99.8 % the
    // next step is 125 %, not a hardly visible move to 100 %.
    for (double step : ZoomSteps)
        if (step > current + 0.5) {
            SetZoomPercent(step);
            return;
        }
    SetZoomPercent(MaxZoom);
}

void TReportPreview::ZoomOut() {
    const double current = ZoomPercent();
    // The mirror of ZoomIn: 87.3 % becomes 75 %, and 100.2 % goes to 75 % too, since 100 is within
    // the margin.
    for (auto step = std::rbegin(ZoomSteps); step != std::rend(ZoomSteps); ++step)
        if (*step < current - 0.5) {
            SetZoomPercent(*step);
            return;
        }
    SetZoomPercent(MinZoom);
}

void TReportPreview::ApplyZoom() {
    // The largest width and height over all pages, so a fit holds for a report of mixed sizes.
    // Starting at 1 avoids a division by zero when there are no pages.
    double widest = 1, tallest = 1;
    for (const auto& page : FShown->Pages) {
        widest = std::max(widest, page.Width);
        tallest = std::max(tallest, page.Height);
    }
    // The lower limit of 100 pixels keeps the scale positive while the viewport is still tiny or
    // not laid out.
    const int available = std::max(100, FScroll->viewport()->width() - 2 * Gap);
    double scale = available / widest;
    // The smaller of the two fits wins. For A4 in a viewport of 900 x 820, the width allows 880 /
    // 210 = 4.19 and the height 800 / 297 = 2.69, so 2.69 is used.
    if (FZoomMode == TZoomMode::WholePage)
        scale = std::min(scale, std::max(100, FScroll->viewport()->height() - 2 * Gap) / tallest);
    else if (FZoomMode == TZoomMode::Percent)
        scale = FZoomPercent / 100 * PixelsPerMm();
    SetScaleKeepingPage(scale);
    UpdateZoomBox();
}

void TReportPreview::SetScaleKeepingPage(double AScale) {
    // Asked before the scale changes, since the page tops move with it and the same scroll value
    // would then mean another page.
    const int page = PageCount() == 0 ? 0 : CurrentPage();
    // Scrolls only when the scale really changed, so a resize in percent mode does not pull the
    // reader back to the top of the page. On the first page the scroll value is left alone.
    const bool moved = std::abs(AScale - FPages->Scale()) > 1e-9 && page > 0;
    FPages->SetScale(AScale);
    if (moved)
        GoToPage(page);
    UpdateLabel();
}

void TReportPreview::UpdateZoomBox() {
    if (!FZoomBox)
        return;
    // Keeps the box silent while it is set from code; it is only reporting the zoom here.
    const QSignalBlocker quiet(FZoomBox);
    if (FZoomMode == TZoomMode::PageWidth) {
        FZoomBox->setCurrentIndex(0);
        return;
    }
    if (FZoomMode == TZoomMode::WholePage) {
        FZoomBox->setCurrentIndex(1);
        return;
    }
    const int found = FZoomBox->findData(FZoomPercent);
    if (found >= 0) {
        FZoomBox->setCurrentIndex(found);
    } else {
        // A percentage outside the list, such as 110, has no entry to select: the box is left
        // without a choice and shows \"110 %\" as its placeholder.
        FZoomBox->setCurrentIndex(-1);
        FZoomBox->setPlaceholderText(QStringLiteral("%1 %").arg(std::lround(FZoomPercent)));
    }
}

void TReportPreview::UpdateLabel() {
    // Pages count from 0 in the code and from 1 on the label; an empty report reads \"0 / 0\".
    FPageLabel->setText(QString("%1 / %2").arg(PageCount() == 0 ? 0 : CurrentPage() + 1).arg(PageCount()));
}

void TReportPreview::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // The fit modes depend on the viewport's size. In percent mode the scale comes out the same
    // and the drawn pages are kept.
    ApplyZoom();
}

void TReportPreview::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    ApplyZoom();
}

bool TReportPreview::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FScroll->viewport() && AEvent->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(AEvent);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->angleDelta().y() > 0)
                ZoomIn();
            else if (wheel->angleDelta().y() < 0)
                ZoomOut();
            // Consumed even when the wheel turned sideways, so with Ctrl held the pages never
            // scroll while zooming.
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

namespace {

// A QPointer turns null by itself when the MDI area is destroyed, and FindHost then searches
// again. There is no lock: ShowReport reads it only after making sure it is on the interface's
// thread, so it has to be set there too.
QPointer<QMdiArea>& PreviewHost() {
    static QPointer<QMdiArea> host;
    return host;
}

// Guards Handler, which may be read from a worker thread by ShowReport while another thread
// replaces it.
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
    // No host was set: the first visible top-level window that contains an MDI area provides it.
    // Hidden windows are passed over, as a tab opened there would not be seen.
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

// Returns the handler replaced, so a caller can put it back afterwards. An empty handler brings
// back the preview of ShowReport.
TShowReportHandler SetShowReportHandler(TShowReportHandler AHandler) {
    std::lock_guard lock(HandlerLock());
    TShowReportHandler previous = std::move(Handler());
    Handler() = std::move(AHandler);
    return previous;
}

void ShowReport(TPreparedReportPtr AReport) {
    TShowReportHandler handler;
    {
        // Copied under the lock and called after it is released. A handler may thus call
        // ShowReport or SetShowReportHandler itself without blocking on the lock. It runs on the
        // caller's thread.
        std::lock_guard lock(HandlerLock());
        handler = Handler();
    }
    if (handler) {
        handler(std::move(AReport));
        return;
    }
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A console program has at most a QCoreApplication, which cannot show widgets, so the cast
    // gives null.
    if (!application)
        throw EReportError("A visualização do relatório precisa da aplicação gráfica");
    if (QThread::currentThread() != application->thread()) {
        // Widgets live on the user interface's thread: the preview opens there.
        QMetaObject::invokeMethod(
            application, [AReport] { ShowReport(AReport); }, Qt::QueuedConnection);
        return;
    }
    // The constructor throws EReportError for a null report, before any window appears.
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
    // Without a host the preview is a window of its own, and closing it frees it through the
    // attribute set above.
    preview->resize(900, 1000);
    preview->show();
}

} // namespace Platform::Report
