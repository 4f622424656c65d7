/*
 * Holds one image and reads size, dec and offset straight from it, so they cannot disagree with
 * output. The properties have no setter; changes come through the slots, and setOutput sends the
 * change signals.
 */
#pragma once

#include "ESTImage.h"

#include <QObject>
#include <QPoint>
#include <QSize>

// QML-visible holder of one image with change signals.
class ZelImage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ESTImage output READ output NOTIFY outputChanged)
    Q_PROPERTY(QSize size READ size NOTIFY sizeChanged)
    Q_PROPERTY(int dec READ dec NOTIFY decChanged)
    Q_PROPERTY(QPoint offset READ offset NOTIFY offsetChanged)

public:
    explicit ZelImage(QObject *parent = nullptr);
    ~ZelImage() override;

    ESTImage output() const { return m_output; }
    QSize size() const { return m_output.size(); }
    int dec() const { return m_output.dec(); }
    QPoint offset() const { return m_output.offset(); }

signals:
    void outputChanged(ESTImage arg);
    void sizeChanged(QSize arg);
    void decChanged(int arg);
    void offsetChanged(QPoint arg);
    void cleaned();

public slots:
    // Hook that clean calls before it empties the output, for subclasses with state of their own;
    // calling it alone leaves the image in place and does not emit cleaned.
    virtual void _clean();
    virtual void copy(ESTImage im);
    void clean();
    void setOutput(ESTImage im);
    void emitOutputChanged();

private:
    ESTImage m_output;
};
