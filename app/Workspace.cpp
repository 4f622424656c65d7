#include "Workspace.h"
#include "FileIdentity.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QCoreApplication>

namespace {

const char *const kRawPatterns =
    "*.bay *.bmq *.cr2 *.crw *.cs1 *.dc2 *.dcr *.dng *.erf *.fff *.hdr *.k25 *.kdc *.mdc *.mos *.mrw "
    "*.nef *.orf *.pef *.pxn *.raf *.raw *.rdc *.sr2 *.srf *.x3f *.arw *.3fr *.cine *.ia *.kc2 *.mef "
    "*.nrw *.qtk *.rw2 *.sti *.rwl *.srw *.drf *.dsc *.ptx *.cap *.iiq *.rwz";

const char *const kJpegFilter = "JPEG (*.jpg)";
const char *const kTiffFilter = "TIFF (*.tif)";
const char *const kPngFilter = "PNG (*.png)";

// Text after the last dot of the file name; empty when there is none.
QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix();
}

bool isKnownSaveSuffix(const QString &s)
{
    const QString l = s.toLower();
    return l == "jpg" || l == "jpeg" || l == "tif" || l == "tiff" || l == "png";
}

// The path with the extension of the chosen filter when it has none of the save formats.
QString withSaveSuffix(QString path, const QString &filter)
{
    const QString t = suffixOf(path);
    if (isKnownSaveSuffix(t))
        return path;
    QString ext;
    if (filter == Workspace::tr(kJpegFilter))
        ext = "jpg";
    else if (filter == Workspace::tr(kTiffFilter))
        ext = "tiff";
    else if (filter == Workspace::tr(kPngFilter))
        ext = "png";
    if (ext.isEmpty())
        return path;
    if (t.isEmpty())
        return path + "." + ext;
    return path.left(path.size() - t.size()) + ext;
}

// The file dialog's own question before an existing file is replaced.
bool confirmReplace(const QString &title, const QString &path)
{
    const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                             .arg(QFileInfo(path).fileName());
    return QMessageBox::warning(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace

Workspace::Workspace(QObject *parent) : QObject(parent) {}

void Workspace::setFilePath(QString filePath)
{
    if (m_filePath == filePath)
        return;
    m_filePath = filePath;
    emit filePathChanged(m_filePath);
}

QString Workspace::getFileExtension() const
{
    return suffixOf(m_filePath).toUpper();
}

QString Workspace::getSaveFileExtension() const
{
    return suffixOf(m_filePath).toUpper();
}

QString Workspace::openFilters()
{
    return tr("Images (*.jpg *jpeg *tif *.tiff *.png)") + ";; " + tr("JPEG (*.jpg *jpeg)") + ";; " +
           tr("TIFF (*.tif *.tiff)") + ";; " + tr("PNG (*.png)") + ";; " + tr("RAW-Experimental") + " (" +
           QString::fromLatin1(kRawPatterns) + ")";
}

QString Workspace::saveFilters()
{
    return tr("JPEG (*.jpg);; TIFF (*.tif);; PNG (*.png)");
}

QString Workspace::getOpenFileNameUsingDlg()
{
    const QString dir = m_filePath.isEmpty() ? QDir::currentPath() : QFileInfo(m_filePath).absolutePath();
    QString selected = tr("Images (*.jpg *jpeg *tif *.tiff *.png)");
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Open Image File"), dir, openFilters(), &selected);
    if (file.isEmpty())
        return QString();
    setFilePath(file);
    return m_filePath;
}

QString Workspace::getSaveFileNameUsingDlg()
{
    const QString s = suffixOf(m_filePath);
    const QString sl = s.toLower();
    QString filter = tr(kJpegFilter);
    if (sl == "tif" || sl == "tiff")
        filter = tr(kTiffFilter);
    else if (sl == "png")
        filter = tr(kPngFilter);

    // A foreign extension (a raw file) is not proposed for the saved file.
    if (!s.isEmpty() && !isKnownSaveSuffix(s))
        m_filePath.chop(s.size() + 1);

    // The filter is chosen before the proposal, so the dialog keeps the proposed extension.
    QString proposal = m_filePath;
    for (;;) {
        QFileDialog dialog(nullptr, tr("Save Image to File"), QFileInfo(proposal).absolutePath(), saveFilters());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectNameFilter(filter);
        if (!proposal.isEmpty())
            dialog.selectFile(proposal);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString chosen = dialog.selectedFiles().first();
        filter = dialog.selectedNameFilter();
        if (chosen.isEmpty())
            return QString();
        const QString path = withSaveSuffix(chosen, filter);
        // The dialog asked about the name it was given; a name completed here gets the same question.
        if (path != chosen && QFileInfo::exists(path) && !confirmReplace(dialog.windowTitle(), path)) {
            proposal = path;
            continue;
        }
        // The file as the user agreed to replace it (or its absence): a change after this asks again.
        FileIdentity::expect(path);
        setFilePath(path);
        return m_filePath;
    }
}
