// The bands of a data grid: a row of captions above the column headers, each over the columns it groups (a
// list's "NOTA FISCAL", "PRESTADOR DE SERVIÇO", ...). The row follows the header: column widths, moved and
// hidden columns and the sideways scroll; the consecutive shown columns of one band make one caption cell, so
// a column moved out of its band splits it.
#pragma once
#include <string>
#include <vector>
#include <QString>
#include <QWidget>

class QToolButton;

namespace Platform::Widgets {

class TDataGrid;

struct TGridBand {
    QString Caption;
    // The fields of the band's columns.
    std::vector<std::string> Fields;
};

// One caption cell as painted, in the band row's coordinates (a run of columns without band: empty caption).
struct RGridBandCell {
    QString Caption;
    int X = 0;
    int Width = 0;
};

class TGridBands : public QWidget {
public:
    // Placed in the grid's own layout, right above its table.
    explicit TGridBands(TDataGrid& AGrid);
    void SetBands(std::vector<TGridBand> ABands);
    const std::vector<TGridBand>& Bands() const { return FBands; }
    // The band of a field's column ("" none).
    QString BandOf(const std::string& AFieldName) const;
    // The cells in the header's visual order.
    std::vector<RGridBandCell> Cells() const;
    // Widens the last shown column of each band whose shown columns are together narrower than its caption.
    void AlargarColunas();
    // The band chooser: the button at the left end of the band row drops the list of the bands, ticked while
    // one of their columns is shown; unticking hides the band's columns (never the last shown ones of the
    // grid), ticking shows again those it hid, or all of a band hidden from the start.
    QToolButton* BandChooserButton() const { return FChooserButton; }
    QWidget* ShowBandChooser();
    void SetBandVisible(int ABand, bool AVisible);
    bool BandVisible(int ABand) const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    int BandIndex(int AColumn) const;
    void PlaceChooserButton();
    TDataGrid& FGrid;
    std::vector<TGridBand> FBands;
    // The columns each band's unticking hid.
    std::vector<std::vector<int>> FHiddenByBand;
    QToolButton* FChooserButton;
};

} // namespace Platform::Widgets
