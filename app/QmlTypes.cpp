/*
 * Makes the C++ classes usable from QML and hands the main document its start values.
 * kvRegisterQmlTypes fills Qt's process-wide type registry and needs no engine, while
 * kvSetupRootContext works on one engine and takes its font scale from kvFontScale. Both belong
 * before a document is loaded: importing an unregistered module fails, and a name missing from the
 * root context is unresolved when bindings first run.
 */
#include "QmlTypes.h"

#include "CredentialStore.h"
#include "DatabaseManager.h"
#include "ESTImage.h"
#include "FolderFileList.h"
#include "FormPost.h"
#include "EnginioClient.h"
#include "KvAppDelegate.h"
#include "PSImageData.h"
#include "PaintedItem.h"
#include "QImageViewer.h"
#include "TImageSave.h"
#include "TGLImageView.h"
#include "TImageSrc.h"
#include "TImageView.h"
#include "TImpServer.h"
#include "TUtils.h"
#include "Workspace.h"
#include "ZelImage.h"
#include "ZelImageWithHistory.h"
#include "ZelRoiImage.h"

#include "Blend.h"
#include "Calmix.h"
#include "CropRotateResize.h"
#include "Develop.h"
#include "Expressive.h"
#include "HSLadjust.h"
#include "KVBorder.h"
#include "KVBorderDev.h"
#include "Lucidel.h"
#include "MaskBlend.h"
#include "Quickadjust.h"
#include "RoraVuv.h"
#include "Simple.h"
#include "SpotHeal.h"
#include "TPlainar.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQml>

// The class name is also the import URI and the element name: KV_REGISTER(Blend) gives "import
// Blend 1.0" and "Blend {}", so renaming a class breaks the QML that imports it.
#define KV_REGISTER(Type) qmlRegisterType<Type>(#Type, 1, 0, #Type)

// Has to stay outside any namespace, because Q_INIT_RESOURCE declares a function that must be
// global.
void kvRegisterQmlTypes()
{
    qRegisterMetaType<ESTImage>("ESTImage");
    // The QML logging categories, module "KvLog" 1.0 (the resource lives in this static library).
    Q_INIT_RESOURCE(kvlog);
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/kvlog/KvLog.qml")), "KvLog", 1, 0, "KvLog");
    KV_REGISTER(TImpServer);
    KV_REGISTER(TUtils);
    KV_REGISTER(TImageSave);
    KV_REGISTER(TImageView);
    KV_REGISTER(TGLImageView);
    KV_REGISTER(ZelImage);
    KV_REGISTER(ZelRoiImage);
    KV_REGISTER(ZelImageWithHistory);
    KV_REGISTER(TImageSrc);
    KV_REGISTER(Workspace);
    KV_REGISTER(FolderFileList);
    KV_REGISTER(FormPost);
    KV_REGISTER(Blend);
    KV_REGISTER(Lucidel);
    KV_REGISTER(HSLadjust);
    KV_REGISTER(RoraVuv);
    KV_REGISTER(TPlainar);
    KV_REGISTER(Calmix);
    KV_REGISTER(KVBorderDev);
    KV_REGISTER(KVBorder);
    KV_REGISTER(Simple);
    KV_REGISTER(Develop);
    KV_REGISTER(SpotHeal);
    KV_REGISTER(MaskBlend);
    KV_REGISTER(Quickadjust);
    KV_REGISTER(Expressive);
    KV_REGISTER(PaintedItem);
    KV_REGISTER(QImageViewer);
    KV_REGISTER(CropRotateResize);
    KV_REGISTER(CredentialStore);
    KV_REGISTER(DatabaseManager);
    // The cloud store client's module "Enginio" 1.0.
    EnginioClient::registerQmlTypes();
}

float kvFontScale(int maxCharWidth)
{
    // A width of 23 gives 25 / 25 = 1.0, 30 gives 25 / 32 = 0.78, and from 48 on the result stays
    // at 0.5.
    float scale = 25.0f / (static_cast<float>(maxCharWidth) + 2.0f);
    if (scale > 1.0f)
        scale = 1.0f;
    if (scale < 0.5f)
        scale = 0.5f;
    return scale;
}

// Needs the application object to exist, since its font and folder are asked for here. The context
// does not take ownership of delegate or psImageData, so the caller keeps them alive while QML
// uses them.
void kvSetupRootContext(QQmlEngine &engine, KvAppDelegate *delegate, PSImageData *psImageData)
{
    const float fontScale = kvFontScale(QFontMetrics(QGuiApplication::font()).maxWidth());
    // Ends in a separator, so a file name can be appended directly.
    const QString userDataPath = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QDir::separator()
                                                          + QStringLiteral("AppData") + QDir::separator());
    // value(0) gives an empty string for an empty list, which leads to the home folder below.
    QString userPicturePath = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
    if (userPicturePath.isEmpty())
        userPicturePath = QDir::homePath();

    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("fontScale"), fontScale);
    context->setContextProperty(QStringLiteral("userDataPath"), userDataPath);
    context->setContextProperty(QStringLiteral("userPicturePath"), userPicturePath);
    context->setContextProperty(QStringLiteral("tAppDelegate"), delegate);
    context->setContextProperty(QStringLiteral("tPSImageData"), psImageData);
}
