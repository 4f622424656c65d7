#include "Workspace.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
    QFileDialog dialog(nullptr, tr("Save Image to File"), QFileInfo(m_filePath).absolutePath(), saveFilters());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(filter);
    if (!m_filePath.isEmpty())
        dialog.selectFile(m_filePath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString path = dialog.selectedFiles().first();
    filter = dialog.selectedNameFilter();
    if (path.isEmpty())
        return QString();

    const QString t = suffixOf(path);
    if (!isKnownSaveSuffix(t)) {
        QString ext;
        if (filter == tr(kJpegFilter))
            ext = "jpg";
        else if (filter == tr(kTiffFilter))
            ext = "tiff";
        else if (filter == tr(kPngFilter))
            ext = "png";
        if (!ext.isEmpty()) {
            if (t.isEmpty())
                path += "." + ext;
            else
                path = path.left(path.size() - t.size()) + ext;
        }
    }
    setFilePath(path);
    return m_filePath;
}
