// The reader and writer as QML uses them: openImage, imageReady and saved(bool) from a document.
#include "ImageFixtures.h"
#include "TImageSave.h"
#include "TImageSrc.h"
#include "ZelImage.h"

#include <QDir>
#include <QTest>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Calls the QML functions open and save from C++ and reads the outcome back from the root item's
// two properties, so the signals are checked as a document receives them.
TEST(QmlImageIo, OpenAnnouncesTheImageAndSaveReportsTheResult)
{
    // The registrations must come before setData, which resolves the imports and the type names in
    // the document.
    qRegisterMetaType<ESTImage>("ESTImage");
    qmlRegisterType<TImageSrc>("TImageSrc", 1, 0, "TImageSrc");
    qmlRegisterType<TImageSave>("TImageSave", 1, 0, "TImageSave");
    qmlRegisterType<ZelImage>("ZelImage", 1, 0, "ZelImage");

    QTemporaryDir dir;
    const QString src = QDir(dir.path()).filePath("in.png"), out = QDir(dir.path()).filePath("out.png");
    // cv::Mat takes rows before columns: 4 rows of 6 pixels are reported below as "6x4".
    ASSERT_TRUE(fixtures::write(src.toStdString(), cv::Mat(4, 6, CV_8UC3, cv::Scalar(10, 20, 30))));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick 2.3
import TImageSrc 1.0
import TImageSave 1.0
import ZelImage 1.0
Item {
    id: root
    property string shown: ""
    property var results: []
    ZelImage { id: orig }
    TImageSrc { id: tImageReader; outputTo: orig; camera: false
        onImageReady: root.shown = orig.size.width + "x" + orig.size.height }
    TImageSave { id: tTmageSave; onSaved: root.results = root.results.concat([result]) }
    function open(path) { return tImageReader.openImage(path) }
    function save(path) {
        tTmageSave.save(orig.output, { "FILE_URL": path, "IMAGE_FORMAT": "PNG", "PNG_COMPRESSION": "Best Speed",
                                       "PNG_BITDEPTH": "8 bits", "PNG_INTERLACE": "NONE" })
    }
}
)",
                      QUrl());
    // Declared after the engine and the component, so the items are destroyed before them.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    QVariant opened;
    // QML functions take and return QVariant, so the argument and result types must be spelled
    // that way or the call is not found.
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "open", Q_RETURN_ARG(QVariant, opened),
                                          Q_ARG(QVariant, QString("file://") + src)));
    EXPECT_TRUE(opened.toBool());
    // No event loop has run since the call, so imageReady must have been emitted before openImage
    // returned.
    EXPECT_EQ(root->property("shown").toString(), "6x4");

    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "open", Q_RETURN_ARG(QVariant, opened),
                                          Q_ARG(QVariant, QDir(dir.path()).filePath("missing.png"))));
    EXPECT_FALSE(opened.toBool());

    // Each save writes on a thread of its own and ends with saved(); one at a time.
    const auto savedCount = [&] { return root->property("results").toList().size(); };
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "save", Q_ARG(QVariant, out)));
    // Waiting runs the event loop, which lets saved() arrive from the writing thread. The second
    // save starts only afterwards, so results[0] belongs to the first.
    QTRY_COMPARE_WITH_TIMEOUT(savedCount(), 1, 600000);
    // The folder x does not exist, so nothing can be written; saved() must still come, with false.
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "save", Q_ARG(QVariant, QDir(dir.path()).filePath("x/y.png"))));
    QTRY_COMPARE_WITH_TIMEOUT(savedCount(), 2, 600000);
    const QVariantList results = root->property("results").toList();
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].toBool());
    EXPECT_FALSE(results[1].toBool());
    // The source had three channels; the saved file is read back with four.
    EXPECT_EQ(fixtures::read(out.toStdString()).type(), CV_8UC4);
}
