#include "TUtils.h"
#include "KvLog.h"

#include <QDir>
#include <QtGlobal>

TUtils::TUtils(QObject *parent) : QObject(parent) {}

void TUtils::debug(QString) const {}

void TUtils::warning(QString) const {}

void TUtils::critical(QString arg) const
{
    qCCritical(lcApp, "%s", arg.toLocal8Bit().constData());
}

void TUtils::fatal(QString arg) const
{
    qFatal("%s", arg.toLocal8Bit().constData());
}

QString TUtils::fromNativeSeparators(QString pathName) const
{
    return QDir::fromNativeSeparators(pathName);
}
