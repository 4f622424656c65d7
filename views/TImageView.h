#pragma once

#include "ESTImage.h"

#include <QQuickPaintedItem>

class QMutex;
class QScreen;

// Shows one ESTImage at 1:1 through the display profile; the item takes the image's size.
class TImageView : public QQuickPaintedItem
{
    Q_OBJECT
    // The image to show; writing it draws it.
    Q_PROPERTY(ESTImage input READ input WRITE setInput NOTIFY inputChanged)
public:
    explicit TImageView(QQuickItem *parent = nullptr);
    ~TImageView() override;

    void paint(QPainter *painter) override;

    ESTImage input() const;
    void setInput(const ESTImage &im);

signals:
    void inputChanged();

public slots:
    void draw(ESTImage arg);
    void screenChange(QScreen *screen);
    void initialize();

private:
    QMutex *mutex;
    ESTImage image;
};
