/*
 * Reads the folder anew at each fileList call, using the directory and patterns held at that
 * moment.
 */
#include "FolderFileList.h"

#include <QDir>

FolderFileList::FolderFileList(QObject *parent) : QObject(parent) {}

QStringList FolderFileList::fileList() const
{
    // QDir takes an empty path as the current directory.
    QDir d(m_dir);
    d.setNameFilters(m_nameFilters);
    return d.entryList();
}

void FolderFileList::setDir(QString dir)
{
    if (m_dir == dir)
        return;
    m_dir = dir;
    emit dirChanged(m_dir);
}

void FolderFileList::setNameFilters(QStringList nameFilters)
{
    if (m_nameFilters == nameFilters)
        return;
    m_nameFilters = nameFilters;
    emit nameFiltersChanged(m_nameFilters);
}
