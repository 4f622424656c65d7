/*
 * Prepares the process for the QML tests: process-wide state first, then the root context of the
 * engine it is handed. The message handler prints what is logged to stderr and counts warnings and
 * script errors in one shared counter, which unexpectedMessages() reads. Settings and scratch
 * files go to two temporary folders that live as long as this object.
 */
#include "KvQmlTestSetup.h"

#include "KvAppDelegate.h"
#include "QmlTypes.h"
#include "EngineStop.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>

#include <atomic>
#include <cstdio>

namespace {

// Atomic because Qt runs the message handler on whichever thread logs.
std::atomic<int> g_unexpected{0};

bool isScriptError(const QString &text)
{
    return text.contains(QLatin1String("TypeError")) || text.contains(QLatin1String("ReferenceError"))
           || text.contains(QLatin1String("SyntaxError")) || text.contains(QLatin1String("RangeError"));
}

void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Debug and info lines count only if their text names a script error; a warning counts
    // whatever it says.
    const bool bad = type != QtDebugMsg && type != QtInfoMsg ? true : isScriptError(text);
    const QByteArray local = text.toLocal8Bit();
    if (bad) {
        ++g_unexpected;
        std::fprintf(stderr, "KVQMLTEST UNEXPECTED: %s\n", local.constData());
    } else {
        std::fprintf(stderr, "%s\n", local.constData());
    }
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int KvQmlTestSetup::unexpectedMessages()
{
    return g_unexpected.load();
}

void KvQmlTestSetup::applicationAvailable()
{
    qInstallMessageHandler(handler);
    // The program's debug lines stay on in the tests: a script error they report fails the test.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.*.debug=true"));
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane Labs"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Auralo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    // The tests never touch the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    // Qt keeps one path per format, so redirecting the native format alone would leave INI
    // settings in the user's folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    kvRegisterQmlTypes();
}

void KvQmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    auto *delegate = new KvAppDelegate(engine);
    kvSetupRootContext(*engine, delegate);
    // a scratch folder for files the tests write
    engine->rootContext()->setContextProperty(QStringLiteral("kvTestTempDir"), m_tempDir.path());
}

void KvQmlTestSetup::cleanupTestCase()
{
    EngineStop::now();
}
