/*
 * Runs the open and save dialogs of Workspace for real, then checks a few rules of Workspace and
 * FolderFileList that need no dialog. A dialog call blocks until the dialog closes, so
 * withFileDialog starts a polling timer first; its handler runs inside the dialog's event loop,
 * copies what the dialog shows into a DialogSeen and sends the keys that close it. The tests then
 * compare that snapshot, the returned name, the path held by the Workspace and the number of
 * change signals.
 */
#include "FolderFileList.h"
#include "Workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Filled while the dialog is open, because the tests read it only after the call has returned.
// shown stays false when no visible file dialog turned up, and fileName stays null when the name
// field was not found.
struct DialogSeen
{
    bool shown = false;
    QString title;
    QString filter;
    QString fileName;
    QString directory;
};

// Runs call() while a timer waits for the modal file dialog, records its state and drives it.
QString withFileDialog(const std::function<QString()> &call, const std::function<void(QFileDialog *)> &drive,
                       DialogSeen &seen)
{
    QTimer poll;
    poll.setInterval(20);
    // Captures by reference are enough: the timer is a local of this function, so its handler
    // cannot outlive what it uses.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        // Stopped before drive runs: sending keys can process events, and a further timeout would
        // drive the same dialog twice.
        poll.stop();
        seen.shown = true;
        seen.title = dlg->windowTitle();
        seen.filter = dlg->selectedNameFilter();
        if (auto *edit = dlg->findChild<QLineEdit *>("fileNameEdit"))
            seen.fileName = edit->text();
        seen.directory = dlg->directory().absolutePath();
        drive(dlg);
    });
    poll.start();
    return call();
}

// Chooses a filter with the arrow keys, types a name over the proposal and presses Return.
void typeAndAccept(QFileDialog *dlg, const QString &filter, const QString &name)
{
    if (!filter.isEmpty()) {
        auto *combo = dlg->findChild<QComboBox *>("fileTypeCombo");
        ASSERT_NE(combo, nullptr);
        const int target = combo->findText(filter);
        ASSERT_GE(target, 0) << filter.toStdString();
        combo->setFocus();
        // Each key moves the selection by one entry, so the loop ends at target from either side.
        // Keys count as a user's choice and make the combo box emit activated, which
        // setCurrentIndex does not.
        while (combo->currentIndex() != target)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    auto *edit = dlg->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // A null name keeps the proposal. Otherwise Ctrl+A selects the proposal first, so that the
    // first typed character replaces it instead of being added to it.
    if (!name.isNull()) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, name);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

struct SaveCase
{
    const char *what;
    const char *current;   // relative to the case folder; "" = empty path
    const char *filter;    // filter chosen with the keys; "" = keep
    const char *typed;     // name typed; nullptr = keep the proposal; "<cancel>" = Esc
    const char *initialFilter;
    const char *proposed;  // name in the file name field
    const char *result;    // relative; "" = cancelled
    const char *pathAfter; // filePath afterwards, relative
    const char *ext;       // getSaveFileExtension afterwards
};

// Three extension rules meet here. A known extension wins over the filter: out.PNG under the JPEG
// filter stays out.PNG. A foreign or missing one follows the filter: out.bmp becomes out.png, and
// out under TIFF becomes out.tiff, although the filter's pattern is *.tif. A raw extension is
// already dropped from the proposal, so a.nef is offered as a, and after a cancel the path stays
// p/a.
const SaveCase kSaveCases[] = {
    {"upper-case JPG kept", "p/a.JPG", "", nullptr, "JPEG (*.jpg)", "a.JPG", "p/a.JPG", "p/a.JPG", "JPG"},
    {"tiff starts with the TIFF filter", "p/a.tiff", "", nullptr, "TIFF (*.tif)", "a.tiff", "p/a.tiff", "p/a.tiff", "TIFF"},
    {"png starts with the PNG filter", "p/a.png", "", nullptr, "PNG (*.png)", "a.png", "p/a.png", "p/a.png", "PNG"},
    {"raw proposed without extension, cancelled", "p/a.nef", "", "<cancel>", "JPEG (*.jpg)", "a", "", "p/a", ""},
    {"typed name gets the TIFF extension", "p/a.jpg", "TIFF (*.tif)", "out", "JPEG (*.jpg)", "a.jpg", "p/out.tiff", "p/out.tiff", "TIFF"},
    {"foreign extension replaced by PNG", "p/a.jpg", "PNG (*.png)", "out.bmp", "JPEG (*.jpg)", "a.jpg", "p/out.png", "p/out.png", "PNG"},
    {"known extension kept whatever the filter", "p/a.jpg", "JPEG (*.jpg)", "out.PNG", "JPEG (*.jpg)", "a.jpg", "p/out.PNG", "p/out.PNG", "PNG"},
    {"folder named like the extension kept", "raw/x.raw", "", "x.raw", "JPEG (*.jpg)", "x", "raw/x.jpg", "raw/x.jpg", "JPG"},
    {"jpeg extension", "p/a.tif", "JPEG (*.jpg)", "x.jpeg", "TIFF (*.tif)", "a.tif", "p/x.jpeg", "p/x.jpeg", "JPEG"},
    {"no extension: JPEG filter", "p/noext", "", nullptr, "JPEG (*.jpg)", "noext", "p/noext.jpg", "p/noext.jpg", "JPG"},
};

class WorkspaceSaveTest : public ::testing::TestWithParam<SaveCase>
{
};

TEST_P(WorkspaceSaveTest, SaveDialog)
{
    const SaveCase &c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath("p"));
    // Only the folders are made. The images named in the cases do not exist on disk, so accepting
    // a proposal meets no existing file.
    ASSERT_TRUE(QDir(tmp.path()).mkpath("raw"));
    const QString root = tmp.path() + "/";

    Workspace ws;
    ws.setFilePath(root + c.current);
    // Attached after setFilePath, so that setting up the case is not counted.
    QSignalSpy changed(&ws, &Workspace::filePathChanged);
    DialogSeen seen;
    const QString result = withFileDialog(
        [&] { return ws.getSaveFileNameUsingDlg(); },
        [&](QFileDialog *dlg) {
            if (c.typed && QString(c.typed) == "<cancel>")
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                typeAndAccept(dlg, c.filter, c.typed ? QString(c.typed) : QString());
        },
        seen);

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "Save Image to File");
    EXPECT_EQ(seen.filter, c.initialFilter);
    EXPECT_EQ(seen.fileName, c.proposed);
    EXPECT_EQ(seen.directory, QFileInfo(root + c.current).absolutePath());
    // A cancelled case expects an empty name; root + "" would be the folder instead.
    EXPECT_EQ(result, QString(c.result).isEmpty() ? QString() : root + c.result);
    EXPECT_EQ(ws.filePath(), root + c.pathAfter);
    EXPECT_EQ(ws.getSaveFileExtension(), c.ext);
    // The proposal's change of a foreign extension is not announced.
    EXPECT_EQ(changed.count(), QString(c.result).isEmpty() || QString(c.result) == c.current ? 0 : 1);
}

// GoogleTest allows only letters, digits and underscores in these names, so the index is used
// rather than the text in what. SaveDialog/3 is the cancelled raw case; a row inserted above it
// shifts the number.
INSTANTIATE_TEST_SUITE_P(Cases, WorkspaceSaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase> &info) { return std::to_string(info.index); });

TEST(WorkspaceTest, OpenDialogStartsInTheFolderOfTheFileAndKeepsThePathWhenCancelled)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("photos");
    const QString current = tmp.path() + "/photos/old.jpg";
    Workspace ws;
    ws.setFilePath(current);
    QSignalSpy changed(&ws, &Workspace::filePathChanged);

    DialogSeen seen;
    const QString result =
        withFileDialog([&] { return ws.getOpenFileNameUsingDlg(); },
                       [](QFileDialog *dlg) { QTest::keyClick(dlg, Qt::Key_Escape); }, seen);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "Open Image File");
    EXPECT_EQ(seen.filter, "Images (*.jpg *jpeg *tif *.tiff *.png)");
    EXPECT_EQ(seen.directory, tmp.path() + "/photos");
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(ws.filePath(), current);
    EXPECT_EQ(changed.count(), 0);
}

TEST(WorkspaceTest, OpenDialogReturnsTheChosenFileAndOffersTheRawGroup)
{
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/IMG_1.CR2");
    // Creates the file on disk, so that the name typed below refers to an existing one.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Workspace ws;
    ws.setFilePath(tmp.path() + "/x.png");
    QStringList filters;
    DialogSeen seen;
    const QString result = withFileDialog(
        [&] { return ws.getOpenFileNameUsingDlg(); },
        [&](QFileDialog *dlg) {
            // Copied here because the dialog is out of reach once the call has returned.
            filters = dlg->nameFilters();
            typeAndAccept(dlg, QString(), "IMG_1.CR2");
        },
        seen);
    EXPECT_EQ(result, tmp.path() + "/IMG_1.CR2");
    EXPECT_EQ(ws.filePath(), result);
    EXPECT_EQ(ws.getFileExtension(), "CR2");
    // Fatal, since the lines below index up to entry 4.
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[1], "JPEG (*.jpg *jpeg)");
    EXPECT_TRUE(filters[4].startsWith("RAW-Experimental (*.bay *.bmq *.cr2"));
    EXPECT_TRUE(filters[4].endsWith("*.iiq *.rwz)"));
}

TEST(WorkspaceTest, EmptyPathOpensInTheCurrentFolder)
{
    Workspace ws;
    DialogSeen seen;
    withFileDialog([&] { return ws.getOpenFileNameUsingDlg(); },
                   [](QFileDialog *dlg) { QTest::keyClick(dlg, Qt::Key_Escape); }, seen);
    EXPECT_EQ(seen.directory, QDir::currentPath());
    EXPECT_EQ(ws.getFileExtension(), "");
}

TEST(WorkspaceTest, FilePathSignalsOnlyChanges)
{
    Workspace ws;
    QSignalSpy changed(&ws, &Workspace::filePathChanged);
    ws.setFilePath("/a/b.jpg");
    ws.setFilePath("/a/b.jpg");
    ws.setFilePath("/a/c.Jpeg");
    // The first path and the third each signal once; the repeated one is silent. changed[1][0] is
    // then the argument of the second signal.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toString(), "/a/c.Jpeg");
    EXPECT_EQ(ws.getFileExtension(), "JPEG");
}

TEST(FolderFileListTest, ListsMatchingEntriesByName)
{
    QTemporaryDir tmp;
    for (const char *n : {"b.png", "A.png", "c.jpg", "d.PNG"}) {
        QFile f(tmp.path() + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FolderFileList list;
    QSignalSpy dirChanged(&list, &FolderFileList::dirChanged);
    QSignalSpy filtersChanged(&list, &FolderFileList::nameFiltersChanged);
    // Each setter is called twice with the same value, and the second call must not signal again.
    list.setDir(tmp.path());
    list.setDir(tmp.path());
    list.setNameFilters({"*.png"});
    list.setNameFilters({"*.png"});
    EXPECT_EQ(dirChanged.count(), 1);
    EXPECT_EQ(filtersChanged.count(), 1);
    // Patterns match regardless of letter case, as the folder listing does.
    EXPECT_EQ(list.fileList(), QStringList({"A.png", "b.png", "d.PNG"}));
}

} // namespace
