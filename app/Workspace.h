/*
 * Holds one image path that both dialogs start from and replace through setFilePath once a choice
 * is accepted.
 */
#pragma once

#include <QObject>
#include <QString>

// QML service: the current image path and the open and save file dialogs.
class Workspace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)

public:
    explicit Workspace(QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    Q_INVOKABLE QString getFileExtension() const;
    Q_INVOKABLE QString getSaveFileExtension() const;
    // Returns the accepted path, completed with the chosen filter's extension if needed, or an
    // empty string when cancelled.
    Q_INVOKABLE QString getSaveFileNameUsingDlg();
    Q_INVOKABLE QString getOpenFileNameUsingDlg();

    static QString openFilters();
    static QString saveFilters();

signals:
    void filePathChanged(QString filePath);

public slots:
    // Does nothing for an equal path, so a QML binding that writes back does not loop.
    void setFilePath(QString filePath);

private:
    QString m_filePath;
};
