/*
 * Answers questions about the program, the machine and its graphics adapter. The version strings
 * are fixed text, and the rest is asked of Qt. getGPUInfo creates a short-lived OpenGL context on
 * its first call, keeps what it read for the life of the process, and has gpuEntries put the
 * vendor word in front.
 */
#include "KvAppDelegate.h"

#include <QNetworkInterface>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSysInfo>

namespace {

// Renderer and version of one OpenGL context, read once per process.
struct GLAdapter
{
    bool valid = false;
    QString name;
    QString driver;
};

// Needs a running QGuiApplication. If the context cannot be made or made current, or the renderer
// name is empty, valid stays false.
GLAdapter readGLAdapter()
{
    GLAdapter adapter;
    QOpenGLContext context;
    if (!context.create())
        return adapter;
    // makeCurrent needs a surface, and this one needs no window. It takes the format the context
    // really got, so that the two match.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return adapter;
    QOpenGLFunctions *gl = context.functions();
    const auto text = [gl](GLenum what) {
        const GLubyte *s = gl->glGetString(what);
        return s ? QString::fromLatin1(reinterpret_cast<const char *>(s)) : QString();
    };
    adapter.name = text(GL_RENDERER);
    adapter.driver = text(GL_VERSION);
    adapter.valid = !adapter.name.isEmpty();
    context.doneCurrent();
    return adapter;
}

} // namespace

KvAppDelegate::KvAppDelegate(QObject *parent) : QObject(parent) {}

QString KvAppDelegate::getUserID() const
{
    return getHardwareAddress();
}

QString KvAppDelegate::getHardwareAddress() const
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // The first interface that is not loopback, in Qt's order, ends the search.
    for (const QNetworkInterface &i : interfaces)
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return i.hardwareAddress();
    return QString();
}

QString KvAppDelegate::getVersion() const
{
    return QStringLiteral("1.0.1");
}

QString KvAppDelegate::getVersionBuild() const
{
    return QStringLiteral("Fri Dec  5 11:33:56 2014");
}

QString KvAppDelegate::gpuVendor(const QString &adapterName)
{
    if (adapterName.contains(QLatin1String("NVIDIA")))
        return QStringLiteral("NVIDIA");
    if (adapterName.contains(QLatin1String("AMD")) || adapterName.contains(QLatin1String("ATI")))
        return QStringLiteral("AMD/ATI");
    if (adapterName.contains(QLatin1String("Intel")))
        return QStringLiteral("Intel");
    return QString();
}

QStringList KvAppDelegate::gpuEntries(const QString &adapterName, const QString &driverVersion)
{
    return {gpuVendor(adapterName), adapterName, driverVersion};
}

QStringList KvAppDelegate::getGPUInfo() const
{
    // A failed read is kept too: later calls return the empty list without trying again.
    static const GLAdapter adapter = readGLAdapter();
    if (!adapter.valid)
        return {};
    return gpuEntries(adapter.name, adapter.driver);
}

QString KvAppDelegate::getSysInfo() const
{
    return QStringLiteral("Linux ") + QSysInfo::prettyProductName();
}

bool KvAppDelegate::eventFilter(QObject *, QEvent *)
{
    // False lets the event through. KvMain.cpp installs this filter on the whole application, so
    // true would swallow events for every window.
    return false;
}
