// Page controls, button bars and the tabbed MDI host of the main window.
#pragma once
#include <functional>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;

namespace Platform::Widgets {

// A page control whose change of page can be refused: OnChanging runs before a page change asked by the user
// (clicking a tab) or by SetActivePage; a false answer keeps the current page.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* AParent = nullptr);
    // The handler answers whether the page may change to ANewIndex.
    void SetOnChanging(std::function<bool(int ANewIndex)> AHandler) { FOnChanging = std::move(AHandler); }
    // Changes the page through the veto; true when it changed.
    bool SetActivePage(int AIndex);
    // Changes the page without asking.
    void ForceActivePage(int AIndex);
    int PageCount() const { return count(); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::function<bool(int)> FOnChanging;
};

// A bar of buttons, right-aligned in the order added, with widgets (key hints) at its left end. Where the bar
// is narrower than the hints and the buttons together, the hints go on a row of their own above the buttons,
// so that none of them is cut.
class TButtonBar : public QWidget {
    Q_OBJECT
public:
    explicit TButtonBar(QWidget* AParent = nullptr);
    // A new button with the object name and caption; the bar owns it.
    QPushButton* AddButton(const QString& AName, const QString& ACaption);
    // A widget placed at the bar's left end (a status line, key hints).
    void AddLeft(QWidget* AWidget);
    // Whether the hints have a row of their own.
    bool TwoRows() const;

protected:
    bool event(QEvent* AEvent) override;

private:
    void Reflow();
    QBoxLayout* FLayout;
    QHBoxLayout* FLeft;
    QHBoxLayout* FRight;
    int FLeftCount = 0;
    bool FReflowing = false;
};

class TOpenScreensBar;

// The main window's host of child screens: MDI children shown as tabs. The tabs never shrink below a width at
// which their titles still read; when they do not all fit, the bar shows the run around the current one and a
// button at its end lists every open screen.
class TMdiHost : public QMdiArea {
    Q_OBJECT
public:
    explicit TMdiHost(QWidget* AParent = nullptr);
    // Shows the widget as a child tab; closing the tab closes the widget (which is deleted when it asks so).
    QMdiSubWindow* AddChild(QWidget* AChild);
    // The width below which no tab with a longer title is drawn (from the bar's font, icon and close button).
    int LeastTabWidth() const;

private:
    TOpenScreensBar* FScreens = nullptr;
};

} // namespace Platform::Widgets
