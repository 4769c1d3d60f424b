#include "qt/QtHost.h"

#include "qt/QtPicture.h"
#include "qt/QtText.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QTime>

#include <algorithm>

namespace {
QSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

bool RunDialog(platform::FileDialog& d, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(ToQString(d.Description) + QStringLiteral(" (") + ToQString(d.Pattern) +
                         QStringLiteral(")"));
    dialog.setDefaultSuffix(ToQString(d.DefaultExt));
    // The main window asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!d.InitialDir.empty()) dialog.setDirectory(ToQString(d.InitialDir));
    // A pattern in the name field only filters; it is no file to preselect.
    if (!d.FileName.empty() && d.FileName.find('*') == std::string::npos)
        dialog.selectFile(ToQString(d.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    d.FileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}
} // namespace

int QtHost::ScreenWidth() const {
    return PrimaryScreenSize().width();
}

int QtHost::ScreenHeight() const {
    return PrimaryScreenSize().height();
}

std::vector<platform::ScreenRect> QtHost::ShownWindows(const platform::Form* except) const {
    const QWidget* own = except ? WindowOf(*except) : nullptr;
    std::vector<platform::ScreenRect> shown;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == own || !w->isVisible() || w->isMinimized()) continue;
        // Pop-up menus and tool tips come and go with the pointer.
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
            w->property(TransientWindowProperty).toBool())
            continue;
        const QRect frame = w->frameGeometry();
        shown.push_back({frame.x(), frame.y(), frame.width(), frame.height()});
    }
    return shown;
}

std::string QtHost::ShortDate() const {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

std::string QtHost::ShortTime() const {
    return QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat).toStdString();
}

std::string QtHost::ExecutableFolder() const {
    if (!QCoreApplication::instance()) return Host::ExecutableFolder();
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
}

std::string QtHost::ReadSetting(const std::string& key) const {
    return QSettings().value(ToQString(key)).toString().toStdString();
}

void QtHost::WriteSetting(const std::string& key, const std::string& value) {
    QSettings().setValue(ToQString(key), ToQString(value));
}

bool QtHost::RunOpenDialog(platform::FileDialog& dialog) {
    return RunDialog(dialog, QFileDialog::AcceptOpen);
}

bool QtHost::RunSaveDialog(platform::FileDialog& dialog) {
    return RunDialog(dialog, QFileDialog::AcceptSave);
}

std::string QtHost::PicturePng(const platform::Picture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!PictureImage(picture).save(&buffer, "PNG")) return {};
    return bytes.toStdString();
}

void QtHost::CopyPicture(const platform::Picture& picture) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(PictureImage(picture));
}

QtHost::QtHost() {
    RegisterWorkbenchWindows(*this);
}

QtHost::~QtHost() {
    for (auto& [form, window] : windows)
        delete window.data();
    // Dropped after the event loop ended, they would wait for a turn that never comes.
    for (const QPointer<QWidget>& window : dropped)
        delete window.data();
}

void QtHost::FormCreated(platform::Form& form, const std::type_info& kind, void* owner) {
    const auto builder = builders.find(std::type_index(kind));
    if (builder == builders.end() || windows.count(&form)) return;
    windows[&form] = builder->second(owner, mainWindow);
}

void QtHost::FormDestroyed(platform::Form& form) {
    const auto found = windows.find(&form);
    if (found == windows.end()) return;
    QPointer<QWidget> window = found->second;
    windows.erase(found);
    if (!window) return;
    // The engine may be destroying the form from inside one of this window's own events.
    window->hide();
    window->deleteLater();
    std::erase_if(dropped, [](const QPointer<QWidget>& w) { return w.isNull(); });
    dropped.push_back(window);
}

QWidget* QtHost::WindowOf(const platform::Form& form) const {
    const auto found = windows.find(&form);
    return found == windows.end() ? nullptr : found->second.data();
}

namespace {
// Ends a local event loop when the watched window hides, however it was hidden (the engine's
// OK or Cancel, Esc, the close box).
class HideWatch : public QObject {
public:
    HideWatch(QWidget* window, QEventLoop& loop) : loop(loop) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) loop.quit();
        return false;
    }

private:
    QEventLoop& loop;
};
} // namespace

void QtHost::ShowModal(platform::Form& form) {
    QPointer<QWidget> window = WindowOf(form);
    if (!window) return;
    if (form.Left == 0 && form.Top == 0) {
        // Not placed by the engine: over the window it was opened from, else mid-screen (the
        // main window is a strip along the top).
        const QWidget* over = QApplication::activeWindow();
        if (over == mainWindow) over = nullptr;
        // A window never shown has no size of its own yet; its layout knows what it needs.
        QSize size = form.Width > 0 && form.Height > 0 ? QSize(form.Width, form.Height)
                     : window->isVisible()             ? window->frameGeometry().size()
                                                       : window->sizeHint();
        // Its layout may need more than the engine's size: the window grows to that on show.
        if (!window->isVisible()) size = size.expandedTo(window->sizeHint());
        const QRect around =
            over ? over->frameGeometry() : QRect(QPoint(0, 0), PrimaryScreenSize());
        const QSize screen = PrimaryScreenSize();
        const int left = std::clamp(around.center().x() - size.width() / 2, 0,
                                    std::max(0, screen.width() - size.width()));
        const int top = std::clamp(around.center().y() - size.height() / 2, 0,
                                   std::max(0, screen.height() - size.height()));
        form.Move(left, top);
    }
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatch watch(window, loop);
    form.Show();
    if (window && window->isVisible()) loop.exec(QEventLoop::DialogExec);
    // The form may have gone with its owner while the loop ran.
    if (WindowOf(form) == window && window && form.Visible) form.Hide();
}
