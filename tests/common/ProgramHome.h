#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

// Fresh per-user data, config and settings folders for a process that runs the program's own
// window: build it before the application object, call useForSettings() after.
class ProgramHome
{
public:
    ProgramHome()
    {
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    }

    // The program's names and the settings store, both as the program sets them.
    void useForSettings() const
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Korvane Labs"));
        QCoreApplication::setApplicationName(QStringLiteral("Korvane Auralo"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + "/settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + "/settings");
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
