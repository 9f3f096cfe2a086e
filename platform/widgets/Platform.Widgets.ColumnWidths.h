// Column widths from what a table shows: a column is never narrower than its caption as the header draws it
// nor than its first rows as the model writes them; a wider width, given by the design or the user, stays.
#pragma once

class QAbstractItemView;
class QTableView;
class QTreeView;

namespace Platform::Widgets {

// The widest a column grows by itself to its rows' texts (a longer text is cut with "...").
constexpr int LarguraMaximaAutomatica = 400;
// The rows whose texts a column widens to.
constexpr int LinhasMedidas = 50;

// Widens each shown column (not a stretched one) that is narrower than its caption or its first rows.
// Returns whether a column changed.
bool AlargarColunas(QTableView& AView);
bool AlargarColunas(QTreeView& AView);

// Keeps the view's columns wide enough while its model changes (captions, rows, cells, a reset): once per
// round of the event loop after a change.
void ManterLargurasMinimas(QTableView& AView);
void ManterLargurasMinimas(QTreeView& AView);

} // namespace Platform::Widgets
