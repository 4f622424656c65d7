#pragma once

#include "ESTImage.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

// QML helpers (id tUtils): queries on image values, logging, paths.
class TUtils : public QObject
{
    Q_OBJECT
public:
    explicit TUtils(QObject *parent = nullptr);

    Q_INVOKABLE int type(ESTImage esIm) const { return esIm.type(); }
    Q_INVOKABLE QSize size(ESTImage esIm) const { return esIm.size(); }
    Q_INVOKABLE QPoint offset(ESTImage esIm) const { return esIm.offset(); }
    Q_INVOKABLE int dec(ESTImage esIm) const { return esIm.dec(); }
    Q_INVOKABLE int uid(ESTImage esIm) const { return esIm.uid(); }

    Q_INVOKABLE void debug(QString arg) const;
    Q_INVOKABLE void warning(QString arg) const;
    // The text is written as it is, never used as a format.
    Q_INVOKABLE void critical(QString arg) const;
    Q_INVOKABLE void fatal(QString arg) const;

    Q_INVOKABLE QString fromNativeSeparators(QString pathName) const;
    Q_INVOKABLE bool isDesktop() const { return true; }
    // The shown message box whose text is text answers button (a standard button) on Return and
    // on Esc; false when no such box or button is shown.
    Q_INVOKABLE bool setMessageBoxDefault(const QString &text, int button) const;
};
