// The Qt grid view of the screens until the server-mode grid replaces it: a read-only table over
// TQueryGridData's rows. Enter and a double click call OnDblClick; a click on a cell calls OnCellClick.
#pragma once
#include <functional>
#include <QTableView>
#include "Vantrel.UI.Grid.Basic.h"

class QStandardItemModel;

namespace Zuv::Ui {

class TBasicGridView : public QTableView, public TQueryGridData {
    Q_OBJECT
public:
    TBasicGridView(const QString& AName, std::string ADesignSQL, TConnectionProvider AConnection = nullptr,
                   QWidget* AParent = nullptr);

    std::function<void()> OnDblClick;
    std::function<void()> OnCellClick;
    // Column captions by field name (upper case); columns without one show the field name.
    void SetCaption(const std::string& AFieldName, const QString& ACaption);
    void SetColumnHidden(const std::string& AFieldName, bool AHidden);

    void SetEnabled(bool AEnabled) override;
    bool Enabled() const override { return isEnabled(); }
    void SetFocus() override;
    bool Focused() const override { return hasFocus(); }
    void SetFocusedColumn(const std::string& AFieldName) override;

protected:
    void RowsChanged() override;
    void CurrentChanged() override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    QStandardItemModel* FModel;
    std::map<std::string, QString> FCaptions;
    std::map<std::string, bool> FHidden;
    bool FSyncing = false;
};

} // namespace Zuv::Ui
