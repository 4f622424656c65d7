/*
 * Offers QML a folder path and name patterns as writable properties, and the matching entry names
 * as a read-only one computed from them.
 */
#pragma once

#include <QObject>
#include <QStringList>

// Lists the entries of a folder that match wildcard patterns.
class FolderFileList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList fileList READ fileList NOTIFY fileListChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(QString dir READ dir WRITE setDir NOTIFY dirChanged)

public:
    explicit FolderFileList(QObject *parent = nullptr);

    // Touches the disk on each read, so a caller that needs the list repeatedly should keep the
    // result.
    QStringList fileList() const;
    QStringList nameFilters() const { return m_nameFilters; }
    QString dir() const { return m_dir; }

signals:
    void fileListChanged(QStringList fileList);
    void dirChanged(QString dir);
    void nameFiltersChanged(QStringList nameFilters);

public slots:
    // Setting an equal value emits nothing, which keeps two-way bindings from looping.
    void setDir(QString dir);
    void setNameFilters(QStringList nameFilters);

private:
    QStringList m_nameFilters;
    QString m_dir;
};
