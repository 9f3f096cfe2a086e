// Screenshots of windows for the build's screenshots folder.
#include "UiScreenshot.h"
#include <cstdlib>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace Zuv::Ui::Testing {

// Both overloads pick the picture's source by platform: under xcb window 0 stands for the whole
// screen, so the grab takes the frame's area with the title bar and whatever lies over it,
// elsewhere the widget paints itself.
std::filesystem::path SaveScreenshot(QWidget& AForm, const std::string& AName) {
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    // A variable set to an empty text counts as unset.
    const std::filesystem::path folder = dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR;
    // This throws when the folder cannot be made, so that failure does not come back as an empty
    // path.
    std::filesystem::create_directories(folder);
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    const QRect frame = AForm.frameGeometry();
    const QPixmap shot = x11 && AForm.screen() ? AForm.screen()->grabWindow(0, frame.x(), frame.y(),
                                                                            frame.width(), frame.height())
                                               : AForm.grab();
    const auto file = folder / (AName + (x11 ? "-xvfb.png" : "-offscreen.png"));
    if (shot.isNull() || !shot.save(QString::fromStdString(file.string()), "PNG"))
        return {};
    return file;
}

std::filesystem::path SaveScreenshot(QWidget& AForm, const std::string& AName,
                                     const std::vector<QWidget*>& AOver) {
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    const std::filesystem::path folder = dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR;
    std::filesystem::create_directories(folder);
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    // The area grows to hold every visible window: a form at 100,100 of 400x300 and a list at
    // 450,350 of 200x100 give 100,100 of 550x350, and the list is then painted at 350,250. AOver
    // must hold top-level windows, since a child's frameGeometry is relative to its parent. Null
    // and hidden entries are skipped.
    QRect area = AForm.frameGeometry();
    for (QWidget* w : AOver)
        if (w && w->isVisible())
            area = area.united(w->frameGeometry());
    QPixmap shot;
    if (x11 && AForm.screen()) {
        shot = AForm.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
        shot = QPixmap(area.size());
        // A new pixmap's content is undefined, and the windows need not cover all of the area.
        shot.fill(Qt::white);
        QPainter painter(&shot);
        painter.drawPixmap(AForm.frameGeometry().topLeft() - area.topLeft(), AForm.grab());
        // Later entries are painted over earlier ones, so the order of AOver is the stacking order
        // here.
        for (QWidget* w : AOver)
            if (w && w->isVisible())
                painter.drawPixmap(w->frameGeometry().topLeft() - area.topLeft(), w->grab());
    }
    const auto file = folder / (AName + (x11 ? "-xvfb.png" : "-offscreen.png"));
    if (shot.isNull() || !shot.save(QString::fromStdString(file.string()), "PNG"))
        return {};
    return file;
}

} // namespace Zuv::Ui::Testing
