/*
 * Gives QML logging, path conversion and control of a message box already on screen, which is
 * found by its text among the application's top-level widgets.
 */
#include "TUtils.h"
#include "KvLog.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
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
    // Ends the program after logging, so the caller does not get control back.
    qFatal("%s", arg.toLocal8Bit().constData());
}

QString TUtils::fromNativeSeparators(QString pathName) const
{
    return QDir::fromNativeSeparators(pathName);
}

bool TUtils::setMessageBoxDefault(const QString &text, int button) const
{
    // Without a QApplication there can be no widgets to search.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible() || box->text() != text)
            continue;
        auto *b = qobject_cast<QPushButton *>(box->button(QMessageBox::StandardButton(button)));
        // A box lacking this button is passed over, as a later one with the same text may have it.
        if (!b)
            continue;
        box->setDefaultButton(b);
        box->setEscapeButton(b);
        return true;
    }
    return false;
}
