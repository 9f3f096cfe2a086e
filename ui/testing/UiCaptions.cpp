// Whether a window shows every caption whole.
#include "UiCaptions.h"
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include "Platform.Widgets.GridBands.h"

namespace Zuv::Ui::Testing {

namespace {

// The width up to which a column widens by itself to its rows' texts.
constexpr int MaxWidth = 400;

// Three fixed rounds, because laying out one widget can post a new layout request for another.
// Each round delivers the pending layout requests first, so that the events handled next meet
// updated geometry. The count is fixed so that a window that keeps posting events cannot hold the
// caller here.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The names of the widget and of its parents up to the window, outermost first.
QString PathOf(const QWidget& AWidget, const QWidget& AWindow) {
    QStringList names;
    // Stops at the window, or at the topmost parent when the widget does not sit under it. A
    // widget without an object name gives its class name, so a path may read
    // "MainForm/QFrame/edName".
    for (const QWidget* w = &AWidget; w; w = w->parentWidget()) {
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
        if (w == &AWindow)
            break;
    }
    return names.join(QLatin1Char('/'));
}

// A button's or a buddy label's text as shown: "&" marks the shortcut letter, "&&" is one "&".
QString WithoutMnemonic(QString AText) {
    // "&&" is parked as \x01 before the single "&" are removed, or both its characters would go.
    // "&Save && close" becomes "&Save \x01 close", then "Save \x01 close", then "Save & close".
    AText.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    AText.remove(QLatin1Char('&'));
    AText.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return AText;
}

// Measures one widget per call of Check and appends what is cut to the caller's vector. It keeps
// references to the window and to the vector, so both must outlive it; the window serves as the
// root of the reported paths.
class TCollector {
public:
    TCollector(QWidget& AWindow, std::vector<RCaptionCut>& ACuts) : FWindow(AWindow), FCuts(ACuts) {}

    // The first type that matches decides the measure, and a subclass is measured as its Qt base.
    // A widget of another type is passed over without a word. Item views are not named here: their
    // cells are reached through their horizontal header.
    void Check(QWidget& AWidget) {
        if (auto* header = qobject_cast<QHeaderView*>(&AWidget))
            Header(*header);
        else if (auto* bands = dynamic_cast<Platform::Widgets::TGridBands*>(&AWidget))
            Bands(*bands);
        else if (auto* bar = qobject_cast<QTabBar*>(&AWidget))
            Tabs(*bar);
        else if (auto* label = qobject_cast<QLabel*>(&AWidget))
            Label(*label);
        else if (auto* push = qobject_cast<QPushButton*>(&AWidget))
            PushButton(*push);
        else if (auto* check = qobject_cast<QCheckBox*>(&AWidget))
            Indicator(*check, QStyle::SE_CheckBoxContents);
        else if (auto* radio = qobject_cast<QRadioButton*>(&AWidget))
            Indicator(*radio, QStyle::SE_RadioButtonContents);
        else if (auto* tool = qobject_cast<QToolButton*>(&AWidget))
            ToolButton(*tool);
        else if (auto* group = qobject_cast<QGroupBox*>(&AWidget))
            GroupBox(*group);
        else if (auto* combo = qobject_cast<QComboBox*>(&AWidget))
            Combo(*combo);
        else if (auto* edit = qobject_cast<QLineEdit*>(&AWidget))
            LineEdit(*edit);
    }

private:
    // An exact fit is no cut: 80 px needed in 80 is fine, 81 is recorded. The room may arrive
    // negative, since callers take margins off it, and is reported as it is.
    void Cut(const QWidget& AWidget, const QString& AKind, const QString& AText, int ARoom, int ANeeded) {
        if (ANeeded > ARoom)
            FCuts.push_back({PathOf(AWidget, FWindow) + QStringLiteral(" (") + AKind + QLatin1Char(')'),
                             AText, ARoom, ANeeded});
    }

    // Width and height of one line of text, both checked.
    void Fits(const QWidget& AWidget, const QString& AKind, const QString& AText, const QSize& ARoom,
              const QSize& ANeeded) {
        // One caption can give two entries: a room of 80x14 for a text of 95x16 records 80/95 and,
        // under the kind with ", altura", 14/16. The different kind also keeps Walk from dropping
        // the second as a repeat of the first.
        Cut(AWidget, AKind, AText, ARoom.width(), ANeeded.width());
        Cut(AWidget, AKind + QStringLiteral(", altura"), AText, ARoom.height(), ANeeded.height());
    }

    // Every shown section of a horizontal header, its caption in bold as the header draws the sections of a
    // selected row.
    void Header(QHeaderView& AHeader) {
        // Row headers are left out, and without a model there are neither captions nor cells to
        // ask for.
        if (AHeader.orientation() != Qt::Horizontal || !AHeader.model())
            return;
        const QAbstractItemModel& model = *AHeader.model();
        const int margin = AHeader.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &AHeader);
        for (int section = 0; section < AHeader.count(); ++section) {
            // A hidden section has size 0, so its caption would be reported as cut.
            if (AHeader.isSectionHidden(section))
                continue;
            const QString text = model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant role = model.headerData(section, Qt::Horizontal, Qt::FontRole);
            // A font the model gives for the section wins over the header's own. Bold is forced on
            // either one, as it is normally the wider form of the caption.
            QFont font = role.canConvert<QFont>() ? qvariant_cast<QFont>(role) : AHeader.font();
            font.setBold(true);
            // The margin is taken off on both sides, and the sorted section also gives up its
            // arrow and one more margin. A section of 100 px with a margin of 4 leaves 92; with an
            // arrow of 16 it leaves 92 - 16 - 4 = 72.
            int room = AHeader.sectionSize(section) - 2 * margin;
            if (AHeader.isSortIndicatorShown() && AHeader.sortIndicatorSection() == section)
                room -= AHeader.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &AHeader) + margin;
            // With flags 0 a line break in the caption counts as one, so a caption of two lines
            // needs the width of its longer line.
            Cut(AHeader, QStringLiteral("coluna"), text, room, QFontMetrics(font).size(0, text).width());
        }
        // A header's parent is the view it belongs to. Cells are measured from here because they
        // share the header's section widths.
        if (auto* view = qobject_cast<QAbstractItemView*>(AHeader.parentWidget()))
            Cells(*view, AHeader);
    }

    // The cells of the rows in sight, as their delegate draws them; a column at its widest (MaxWidth) may cut
    // a longer text.
    void Cells(QAbstractItemView& AView, const QHeaderView& AHeader) {
        const QAbstractItemModel& model = *AHeader.model();
        const auto* table = qobject_cast<QTableView*>(&AView);
        // The grid line is drawn inside the section, so with the grid on a section of 80 px leaves
        // 79 for the cell.
        const int line = table && table->showGrid() ? 1 : 0;
        const QRect sight = AView.viewport()->rect();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex first = model.index(row, 0);
            const QRect rect = AView.visualRect(first);
            // Ends the walk at the first row that starts below the viewport, so a long list is not
            // read to its end. This relies on the rows being shown in model order. A hidden row
            // has an empty rectangle with top 0, so it does not end the walk.
            if (rect.top() > sight.bottom())
                break;
            // A row whose first cell spans several columns has more room than one section, so
            // measuring it against single sections would report false cuts.
            if (table && (table->isRowHidden(row) || table->columnSpan(row, 0) > 1))
                continue;
            for (int column = 0; column < model.columnCount(); ++column) {
                // A column of 400 px or more is skipped even if its text needs 520; at 399 the
                // same text is a cut.
                if (AHeader.isSectionHidden(column) || AHeader.sectionSize(column) >= MaxWidth)
                    continue;
                const QModelIndex index = model.index(row, column);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                // The size hint comes from the delegate and already holds its padding, so only the
                // grid line is taken off the section. The cut is filed under the header's path,
                // not the view's.
                Cut(AHeader, QStringLiteral("célula"), text, AHeader.sectionSize(column) - line,
                    AView.sizeHintForIndex(index).width());
            }
        }
    }

    void Bands(Platform::Widgets::TGridBands& ABands) {
        // Uses the same style margin as the column headers, off both sides: a band of 120 px with
        // a margin of 4 leaves 112 for its caption.
        const int margin = ABands.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &ABands);
        const QFontMetrics metrics(ABands.font());
        for (const auto& cell : ABands.Cells())
            if (!cell.Caption.isEmpty())
                Cut(ABands, QStringLiteral("banda"), cell.Caption, cell.Width - 2 * margin,
                    metrics.horizontalAdvance(cell.Caption));
    }

    // Each tab holds its whole caption; the tabs of a window's pages all stand in sight (the bar of open
    // screens, whose tabs close, leaves out of sight the tabs that do not fit and lists them in its menu).
    void Tabs(QTabBar& ABar) {
        // On a bar at the left or right side the text runs along the tab's height, so the length
        // to measure is the height there and the width on a bar at the top or bottom.
        const bool across = ABar.shape() == QTabBar::RoundedNorth || ABar.shape() == QTabBar::RoundedSouth ||
                            ABar.shape() == QTabBar::TriangularNorth ||
                            ABar.shape() == QTabBar::TriangularSouth;
        const QFontMetrics metrics(ABar.font());
        // This style metric is the whole padding along the tab, both ends together, so it is taken
        // off once.
        const int space = ABar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &ABar);
        for (int i = 0; i < ABar.count(); ++i) {
            if (!ABar.isTabVisible(i))
                continue;
            const QString text = WithoutMnemonic(ABar.tabText(i));
            const QRect rect = ABar.tabRect(i);
            int room = (across ? rect.width() : rect.height()) - space;
            // Widgets set on a tab, such as its close button, share the length with the caption. A
            // tab of 120 px with a padding of 24 and a button of 16 leaves 80.
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget* button = ABar.tabButton(i, side))
                    room -= across ? button->width() : button->height();
            if (!ABar.tabIcon(i).isNull())
                room -= ABar.iconSize().width() + 4;
            Cut(ABar, QStringLiteral("aba"), text, room, metrics.horizontalAdvance(text));
            // 0 and 1 are no measures: they only make Cut record the tab, whose caption may well
            // fit. Any tab not wholly inside the bar's rectangle counts as out of sight.
            if (!ABar.tabsClosable() && !ABar.rect().contains(rect))
                Cut(ABar, QStringLiteral("aba fora da vista"), text, 0, 1);
        }
    }

    void Label(QLabel& ALabel) {
        const QString text = ALabel.text();
        // A label that shows a picture or a movie has no text on display to measure.
        if (text.isEmpty() || !ALabel.pixmap().isNull() || ALabel.movie())
            return;
        const QFontMetrics metrics(ALabel.font());
        QRect room = ALabel.contentsRect().adjusted(ALabel.margin(), ALabel.margin(), -ALabel.margin(),
                                                    -ALabel.margin());
        // Follows QLabel's own rule: a negative indent means half the width of "x" when the label
        // has a frame, and none without one.
        int indent = ALabel.indent();
        if (indent < 0 && ALabel.frameWidth() > 0)
            indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2;
        // The indent counts only on an edge the text is aligned to. Contents 100 px wide with a
        // margin of 2 and an indent of 5 leave 100 - 4 - 5 = 91 when aligned left, and 96 when
        // centred.
        if (indent > 0) {
            if (ALabel.alignment() & (Qt::AlignLeft | Qt::AlignRight))
                room.setWidth(room.width() - indent);
            if (ALabel.alignment() & (Qt::AlignTop | Qt::AlignBottom))
                room.setHeight(room.height() - indent);
        }
        // AutoText is decided by the same Qt guess the label uses, so that markup is laid out as
        // markup and its tags do not count as width.
        const bool rich = ALabel.textFormat() == Qt::RichText ||
                          (ALabel.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize needed;
        QString shown = text;
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(ALabel.font());
            // A QTextDocument has a margin of its own, which would otherwise be added to both the
            // width and the height needed.
            document.setDocumentMargin(0);
            document.setHtml(text);
            shown = document.toPlainText();
            // The width must be set before the sizes are read, since the height depends on where
            // the lines break.
            if (ALabel.wordWrap())
                document.setTextWidth(room.width());
            needed = QSize(static_cast<int>(std::ceil(document.idealWidth())),
                           static_cast<int>(std::ceil(document.size().height())));
        } else {
            // "&" marks a shortcut only in a label with a buddy; in another label it is part of
            // the text and is measured.
            if (ALabel.buddy())
                shown = WithoutMnemonic(shown);
            // Wrapped text is broken at the room's width in a rectangle high enough not to limit
            // it, so its height tells the lines it takes: a text of 250 px in a room of 100 needs
            // at least three.
            needed =
                ALabel.wordWrap()
                    ? metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, shown).size()
                    : metrics.size(0, shown);
        }
        // Wrapped text is broken to the room it has, so it is judged by its height and the width
        // is taken out of the comparison.
        if (ALabel.wordWrap())
            needed.setWidth(0);
        Fits(ALabel, QStringLiteral("rótulo"), shown, room.size(), needed);
    }

    void PushButton(QPushButton& AButton) {
        const QString text = WithoutMnemonic(AButton.text());
        if (text.isEmpty())
            return;
        // The option repeats what the button tells its style when it paints, so the contents
        // rectangle allows for the same frame, menu and flat look.
        QStyleOptionButton option;
        option.initFrom(&AButton);
        option.text = AButton.text();
        option.icon = AButton.icon();
        option.iconSize = AButton.iconSize();
        if (AButton.menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (AButton.isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect room = AButton.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &AButton);
        // TextShowMnemonic leaves the shortcut mark out of the measure, so the raw text is passed;
        // the stripped one is only for the report. A text of 60 px with an icon of 16 and a menu
        // arrow of 12 needs 60 + 16 + 4 + 12 = 92.
        QSize needed = AButton.fontMetrics().size(Qt::TextShowMnemonic, AButton.text());
        if (!AButton.icon().isNull())
            needed.rwidth() += AButton.iconSize().width() + 4;
        if (AButton.menu())
            needed.rwidth() +=
                AButton.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &AButton);
        Fits(AButton, QStringLiteral("botão"), text, room.size(), needed);
    }

    // Serves check boxes and radio buttons alike. AContents must name the contents of the button's
    // own kind, so that the style leaves the room of the right mark out of the rectangle.
    void Indicator(QAbstractButton& AButton, QStyle::SubElement AContents) {
        const QString text = WithoutMnemonic(AButton.text());
        if (text.isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(&AButton);
        option.text = AButton.text();
        option.icon = AButton.icon();
        option.iconSize = AButton.iconSize();
        const QRect room = AButton.style()->subElementRect(AContents, &option, &AButton);
        QSize needed = AButton.fontMetrics().size(Qt::TextShowMnemonic, AButton.text());
        if (!AButton.icon().isNull())
            needed.rwidth() += AButton.iconSize().width() + 4;
        Fits(AButton, QStringLiteral("opção"), text, room.size(), needed);
    }

    void ToolButton(QToolButton& AButton) {
        const QString text = WithoutMnemonic(AButton.text());
        // An icon-only button with an icon does not show its text. Without an icon it shows the
        // text after all, so it is measured.
        if (text.isEmpty() ||
            (AButton.toolButtonStyle() == Qt::ToolButtonIconOnly && !AButton.icon().isNull()))
            return;
        int needed = AButton.fontMetrics().horizontalAdvance(text);
        // Beside the text the icon adds to the width, below it the wider of the two counts: a text
        // of 40 px and an icon of 16 need 60 in the first case and 40 in the second.
        if (!AButton.icon().isNull() && AButton.toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            needed += AButton.iconSize().width() + 4;
        if (!AButton.icon().isNull() && AButton.toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            needed = std::max(needed, AButton.iconSize().width());
        Cut(AButton, QStringLiteral("botão"), text, AButton.width() - 2, needed);
    }

    void GroupBox(QGroupBox& ABox) {
        const QString text = WithoutMnemonic(ABox.title());
        if (text.isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(&ABox);
        option.text = ABox.title();
        option.lineWidth = 1;
        option.textAlignment = ABox.alignment();
        // The check box has to be among the sub-controls when the box is checkable, so that the
        // style places the title after it.
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (ABox.isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (ABox.isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect label =
            ABox.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &ABox);
        // Only the left edge of the title's rectangle is used: the text may run from there to the
        // box's right edge. A box of 200 px whose title starts at 10 leaves 190.
        Cut(ABox, QStringLiteral("grupo"), text, ABox.width() - label.left(),
            ABox.fontMetrics().size(Qt::TextShowMnemonic, ABox.title()).width());
    }

    // Every item of a drop-down as it shows once chosen, the current one and those the clerk may choose
    // alike: in the list's field, or in the line of one that is typed into (whose current text is the line's
    // own check).
    void Combo(QComboBox& ACombo) {
        // The room is worked out once, since each item would be shown in the same field.
        QRect field;
        if (ACombo.isEditable() && ACombo.lineEdit()) {
            field = LineEditRoom(*ACombo.lineEdit());
        } else {
            QStyleOptionComboBox option;
            option.initFrom(&ACombo);
            option.editable = false;
            option.frame = ACombo.hasFrame();
            option.currentText = ACombo.currentText();
            option.currentIcon = ACombo.itemIcon(ACombo.currentIndex());
            option.iconSize = ACombo.iconSize();
            option.subControls = QStyle::SC_All;
            field = ACombo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                   &ACombo);
            field.setWidth(field.width() - 2);
        }
        for (int i = 0; i < ACombo.count(); ++i) {
            const QString text = ACombo.itemText(i);
            const bool current = i == ACombo.currentIndex();
            // In an editable box the current text stands in the line edit, a child widget that
            // CutCaptions finds and measures by itself; taking it here too would report it twice.
            if (text.isEmpty() || (current && ACombo.isEditable()))
                continue;
            QSize needed = ACombo.fontMetrics().size(0, text);
            if (!ACombo.itemIcon(i).isNull())
                needed.rwidth() += ACombo.iconSize().width() + 4;
            // Height is checked for the current item alone. The others share its font and field,
            // so only their width can tell something new.
            if (current)
                Fits(ACombo, QStringLiteral("lista"), text, field.size(), needed);
            else
                Cut(ACombo, QStringLiteral("lista, item"), text, field.width(), needed.width());
        }
    }

    // The room a line edit gives its text: QLineEdit keeps two pixels on either side of it.
    static QRect LineEditRoom(QLineEdit& AEdit) {
        QStyleOptionFrame option;
        option.initFrom(&AEdit);
        option.rect = AEdit.rect();
        // Without a frame the line width must be 0, or the style would take off a border that is
        // not drawn.
        option.lineWidth =
            AEdit.hasFrame() ? AEdit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &AEdit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (AEdit.isReadOnly())
            option.state |= QStyle::State_ReadOnly;
        const QRect room = AEdit.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &AEdit)
                               .marginsRemoved(AEdit.textMargins());
        // The two pixels of both sides come off the width at once: contents of 100 px leave 96.
        // The left edge stays where it is, because callers read only the size.
        return room.adjusted(0, 0, -4, 0);
    }

    // The value a field shows (a mask's blanks included) is seen whole.
    void LineEdit(QLineEdit& AEdit) {
        // The display text is what is painted: in a password field the masking characters, not the
        // value. An empty field is skipped, so its placeholder is not measured.
        const QString text = AEdit.displayText();
        if (text.isEmpty())
            return;
        Fits(AEdit, QStringLiteral("campo"), text, LineEditRoom(AEdit).size(),
             AEdit.fontMetrics().size(0, text));
    }

    QWidget& FWindow;
    std::vector<RCaptionCut>& FCuts;
};

// The outermost tab widgets of AArea: those of their pages are walked with each page.
void Walk(QWidget& AWindow, QWidget& AArea, std::vector<RCaptionCut>& ACuts,
          std::set<std::pair<QString, QString>>& ASeen) {
    // Measures the whole window each time, not just AArea, so captions outside the pages turn up
    // again at every step. The pair of path and text lets each through once, with the numbers of
    // its first sighting: 80/95 on one page and 70/95 on the next leave 80/95.
    const auto add = [&] {
        for (auto& cut : CutCaptions(AWindow))
            if (ASeen.insert({cut.Where, cut.Text}).second)
                ACuts.push_back(std::move(cut));
    };
    add();
    for (QTabWidget* tabs : AArea.findChildren<QTabWidget*>()) {
        // A tab widget inside a page of another is left to the recursion, which comes when that
        // page is showing. With B on the second page of A, the window's walk takes A alone, and
        // the walk of that page then finds B as its outermost.
        bool outermost = true;
        for (QWidget* w = tabs->parentWidget(); w && w != &AArea; w = w->parentWidget())
            outermost = outermost && !qobject_cast<QTabWidget*>(w);
        if (!outermost || !tabs->isVisible())
            continue;
        // Kept so that the tab widget can be put back once its pages are walked. Each switch also
        // runs whatever the window has connected to the change of page.
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i) || !tabs->widget(i))
                continue;
            tabs->setCurrentIndex(i);
            // A page gets its final geometry only once it is shown and laid out, so it must settle
            // before the recursion measures it.
            Settle();
            Walk(AWindow, *tabs->widget(i), ACuts, ASeen);
        }
        tabs->setCurrentIndex(shown);
        Settle();
    }
}

} // namespace

std::vector<RCaptionCut> CutCaptions(QWidget& AWindow) {
    Settle();
    std::vector<RCaptionCut> cuts;
    TCollector collector(AWindow, cuts);
    // A window that is not visible gives an empty list, the same as one without cuts, so the
    // caller must show it first.
    if (!AWindow.isVisible())
        return cuts;
    // The search also finds dialogs parented to the window; the comparison of window() leaves
    // their contents out. AWindow itself is not among its children, so it is not measured.
    for (QWidget* w : AWindow.findChildren<QWidget*>())
        if (w->isVisible() && w->window() == AWindow.window())
            collector.Check(*w);
    return cuts;
}

std::vector<RCaptionCut> CutCaptionsOnEveryPage(QWidget& AWindow) {
    Settle();
    std::vector<RCaptionCut> cuts;
    // Shared by the whole recursion, so that a caption is reported once however many pages it was
    // seen from.
    std::set<std::pair<QString, QString>> seen;
    Walk(AWindow, AWindow, cuts, seen);
    return cuts;
}

// A line reads: Form/edNome (campo): "Ana" has 20 px, needs 31 px. Without cuts the text is empty.
std::string Describe(const std::vector<RCaptionCut>& ACuts) {
    std::ostringstream out;
    for (const auto& cut : ACuts)
        out << cut.Where.toStdString() << ": \"" << cut.Text.toStdString() << "\" has " << cut.Room
            << " px, needs " << cut.Needed << " px\n";
    return out.str();
}

} // namespace Zuv::Ui::Testing
