// The shared controls module: editor colours, grid styles by name and window icons.
#include "uDMControles.h"
#include <QPainter>
#include <QPixmap>

namespace Zuv::Ui {

namespace {

// Fills a map of grid styles by name once, in the constructor, and draws numbered window icons on
// demand, keeping each in a second map. Style only reads the first map, while FormIcon, though
// const, adds to the second without a lock, so its calls belong on one thread. dmControles() hands
// out one shared instance, built by its first call.
const QColor Yellow(255, 255, 0), Blue(0, 0, 255), Maroon(128, 0, 0), Green(0, 128, 0), Red(255, 0, 0),
    Purple(128, 0, 128), Teal(0, 128, 128), Grey(128, 128, 128), Fuchsia(255, 0, 255), Lime(0, 255, 0),
    White(255, 255, 255), Black(0, 0, 0);

} // namespace

TdmControles::TdmControles() {
    // Assignment through operator[] means that a name added twice would keep only its last values.
    auto add = [this](const char* AName, std::optional<QColor> AFill, std::optional<QColor> AText,
                      bool ABold) {
        FStyles[AName] = RGridStyle{AFill, AText, ABold};
    };
    const std::optional<QColor> none;
    add("stContentOdd", QColor(230, 230, 230), none, false);
    add("stIncSearch", Yellow, none, false);
    // A style that sets nothing is still a known name: Style("stContent") gives a pointer to an
    // empty style, not null.
    add("stContent", none, none, false);
    add("stTextColorBlue", none, Blue, false);
    add("stTextColorMaroon", none, Maroon, false);
    add("stTextColorGreen", none, Green, false);
    add("stTextColorRed", none, Red, false);
    add("stTextColorPurple", none, Purple, false);
    add("stTextColorTeal", none, Teal, false);
    add("stTextColorGray", none, Grey, false);
    add("stTextColorFuchsia", none, Fuchsia, false);
    add("stTextColorBlack", none, Black, false);
    add("stFooter", QColor(254, 213, 71), none, false);
    add("stGroupFooter", QColor(200, 200, 200), none, false);
    add("stFooterSummary", White, Black, true);
    add("stGroupFooterSummary", QColor(243, 243, 243), Black, true);
    add("stTextColorBlackBold", none, Black, true);
    add("stFilterBox", QColor(58, 110, 165), White, false);
    add("stGroupByBox", QColor(58, 110, 165), White, false);
    add("stHeader", none, none, true);
    add("stFilterRowInfoText", QColor(255, 237, 176), Black, false);
    add("stFilterRowEditing", QColor(255, 237, 176), Black, false);
    add("stHeaderSorted", QColor(208, 208, 208), none, true);
    add("stCellSelected", QColor(51, 153, 255), White, false);
    add("stRowSelected", QColor(185, 227, 255), none, false);
    add("stDocumentoEmitido", Green, White, false);
    add("stDocumentoLancado", QColor(0, 128, 192), White, false);
    add("stDocumentoCancelado", Red, White, false);
    add("stBandHeader", none, Blue, true);
    add("stIPTUNovo", QColor(0, 128, 192), White, true);
    add("stIPTUProcessado", Green, White, true);
    add("stIPTUEmitido", Lime, Black, true);
    add("stIPTUIsento", Fuchsia, White, true);
    add("stIPTUInconsistente", Yellow, Black, true);
    add("stIPTUCancelado", Red, White, true);
    add("stContribuinteAtivo", Green, White, false);
    add("stRetornoBancarioProcessado", Lime, none, false);
    add("stRetornoBancarioImportado", Yellow, none, false);
    add("stRetornoBancarioErro", Red, White, false);
    add("stRetornoBancarioLocalizado", Blue, White, false);
    add("stRetornoBancarioBaixado", Lime, none, false);
    add("stImpostoContent", none, none, false);
    add("stImpostoContentOdd", QColor(230, 230, 230), none, false);
    add("stImpostoHeader", none, none, true);
    add("stImpostoFooter", QColor(254, 213, 71), none, false);
    add("stFiltroSimplesContent", QColor(58, 110, 165), White, false);
    add("stFiltroSimplesRowSelected", Yellow, Black, false);
}

// The match is exact, case included, and a miss adds nothing to the map. The pointer stays good as
// long as the module, since no method changes FStyles after the constructor.
const RGridStyle* TdmControles::Style(const std::string& AName) const {
    auto it = FStyles.find(AName);
    return it == FStyles.end() ? nullptr : &it->second;
}

QIcon TdmControles::FormIcon(int AIndex) const {
    if (const auto it = FIcones.find(AIndex); it != FIcones.end())
        return it->second;
    // Drawn, not loaded: a coloured square with a mark per kind.
    QColor colour;
    // The index picks the colour and is also the text drawn: 3 gives an orange square with "3",
    // while 7 takes the default grey and shows "7".
    switch (AIndex) {
    case 1:
        colour = QColor(0, 96, 160);
        break;
    case 2:
        colour = QColor(0, 140, 60);
        break;
    case 3:
        colour = QColor(220, 140, 0);
        break;
    case 4:
        colour = QColor(120, 60, 160);
        break;
    default:
        colour = QColor(90, 90, 90);
        break;
    }
    QPixmap pixmap(16, 16);
    // A new pixmap starts with undefined contents, which would show outside the rounded corners.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    // The one-pixel outline reaches from 1 to 15 on both axes, so it fits the 16 by 16 picture.
    painter.drawRoundedRect(1, 1, 14, 14, 3, 3);
    // drawText uses the pen, so the outline's darker colour has to give way to white here.
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(AIndex));
    // Painting ends before the icon takes its copy of the pixmap.
    painter.end();
    return FIcones[AIndex] = QIcon(pixmap);
}

TdmControles& dmControles() {
    // The language makes this first construction run once even when threads race for it; later
    // calls return the same object.
    static TdmControles module;
    return module;
}

} // namespace Zuv::Ui
