#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Launch facts for the QML shell (mode, file, silent flag), the outcome of a plug-in run,
// and questions about the program and the machine. One instance, "tAppDelegate".
class KvAppDelegate : public QObject
{
    Q_OBJECT
    // The change signals exist for QML bindings; writes never emit them.
    Q_PROPERTY(EditorMode editorMode READ editorMode WRITE setEditorMode NOTIFY editorModeChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(ErrorCode errorCode READ errorCode WRITE setErrorCode NOTIFY errorCodeChanged)
    Q_PROPERTY(bool silentMode READ silentMode WRITE setSilentMode NOTIFY silentModeChanged)

public:
    enum EditorMode { Standalone = 0, PhotoshopPlugin = 1, ExternalEditor = 2 };
    Q_ENUM(EditorMode)
    enum ErrorCode { ERR_NONE = 0, ERR_USERCANCELLED = 1, ERR_UNKNOWN = 2 };
    Q_ENUM(ErrorCode)

    explicit KvAppDelegate(QObject *parent = nullptr);

    EditorMode editorMode() const { return m_editorMode; }
    void setEditorMode(EditorMode mode) { m_editorMode = mode; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    ErrorCode errorCode() const { return m_errorCode; }
    void setErrorCode(ErrorCode code) { m_errorCode = code; }
    bool silentMode() const { return m_silentMode; }
    void setSilentMode(bool silent) { m_silentMode = silent; }

    Q_INVOKABLE QString getUserID() const;
    Q_INVOKABLE QString getHardwareAddress() const;
    Q_INVOKABLE QString getVersion() const;
    Q_INVOKABLE QString getVersionBuild() const;
    Q_INVOKABLE QStringList getGPUInfo() const;
    Q_INVOKABLE QString getSysInfo() const;

    // Vendor word of an adapter name: "NVIDIA", "AMD/ATI", "Intel", or "" when unrecognised.
    static QString gpuVendor(const QString &adapterName);
    // One adapter's three entries: vendor (maybe ""), name, driver version.
    static QStringList gpuEntries(const QString &adapterName, const QString &driverVersion);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void fileNameChanged(QString fileName);
    void editorModeChanged(EditorMode mode);
    void errorCodeChanged();
    void silentModeChanged();

private:
    EditorMode m_editorMode = Standalone;
    QString m_fileName;
    ErrorCode m_errorCode = ERR_NONE;
    bool m_silentMode = false;
};
