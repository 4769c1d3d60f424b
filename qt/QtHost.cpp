#include "qt/QtHost.h"

#include "core/ZvModel.h"
#include "qt/QtBinder.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

namespace {
QSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

bool RunDialog(platform::FileDialog& d, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(Q(d.Description) + QStringLiteral(" (") + Q(d.Pattern) +
                         QStringLiteral(")"));
    dialog.setDefaultSuffix(Q(d.DefaultExt));
    // The main window asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!d.InitialDir.empty()) dialog.setDirectory(Q(d.InitialDir));
    // A pattern in the name field only filters; it is no file to preselect.
    if (!d.FileName.empty() && d.FileName.find('*') == std::string::npos)
        dialog.selectFile(Q(d.FileName));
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

bool QtHost::RunOpenDialog(platform::FileDialog& dialog) {
    return RunDialog(dialog, QFileDialog::AcceptOpen);
}

bool QtHost::RunSaveDialog(platform::FileDialog& dialog) {
    return RunDialog(dialog, QFileDialog::AcceptSave);
}

void QtHost::ShowModal(platform::Form& form) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QString::fromUtf8(ZvApplicationTitle), &dialog);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // The form is visible while the box runs, or the binding would hide the box at once.
    dialog.setWindowModality(Qt::ApplicationModal);
    (new QtBinder(&dialog))->Bind(form);
    form.Show();
    dialog.exec();
    form.Hide();
}
