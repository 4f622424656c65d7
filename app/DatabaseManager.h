#pragma once

#include <QObject>
#include <QString>

// Copies the maker's presets shipped beside the program into the user's local preset store
// (table korvanepresets), once per shipped preset version.
class DatabaseManager : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseManager(QObject *parent = nullptr);
    ~DatabaseManager() override;

    // Version of the presets this build ships; stored as "DB_VERSION" after a copy.
    static QString presetVersion();
    // The store's file name: MD5 of the store's database name, then ".sqlite".
    static QString databaseFileName();
    // Numeric comparison of dotted versions ("1.0.9" < "1.0.10"); a longer text with equal shared
    // parts is the newer one.
    static bool versionLess(const QString &a, const QString &b);

    // Folders; by default "AppData/Databases" beside the program and the QML engine's offline
    // storage ("Databases" below it). Tests point them elsewhere.
    void setInstallFolder(const QString &folder);
    void setUserFolder(const QString &folder);
    QString installPath() const { return m_installPath; }
    QString userPath() const;
    // The user's preset store file.
    Q_INVOKABLE QString storePath() const;
    bool copyNeeded() const { return m_copyNeeded; }

signals:
    void syncDone();

public slots:
    // True when the copy was made by this call; syncDone comes on every path.
    bool sync();

private:
    bool findUserDatabase();
    bool copy(QString *why);

    QString m_installPath;
    QString m_userFolder;
    QString m_userPath;
    bool m_copyNeeded = false;
    bool m_userDbFound = false;
};
