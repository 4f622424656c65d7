#pragma once

#include "ESTImage.h"
#include "ZelImage.h"

#include <OpenImageIO/imageio.h>
#include <QQuickItem>
#include <QString>
#include <opencv2/core.hpp>
#include <string>

class ColorManager;

// Description of the image being edited (the last file read successfully); the writer starts from it.
OIIO::ImageSpec &sourceImageSpec();

// Largest image accepted by default, in pixels; larger images are refused before any pixel is read.
constexpr qint64 kDefaultMaxImagePixels = 1000LL * 1000 * 1000;

// The pixel limit: the setting "maxImagePixels" of the program's settings store, else the default.
qint64 maxImagePixels();

// Reads a file into an 8-bit RGBA matrix in the working profile, oriented for display.
// spec receives the file's description. Only regular files are opened. Throws the error texts of
// unsupported layouts.
bool readImageFile(const std::string &path, cv::Mat &out, OIIO::ImageSpec &spec, ColorManager &colorManager);

// QML image source: opens files into the image object it feeds.
class TImageSrc : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(ZelImage *outputTo READ outputTo WRITE setOutputTo NOTIFY outputToChanged)
    Q_PROPERTY(bool camera READ camera WRITE setCamera NOTIFY cameraChanged)

public:
    explicit TImageSrc(QQuickItem *parent = nullptr);
    ~TImageSrc() override;

    ZelImage *outputTo() const { return m_outputTo; }
    bool camera() const { return m_camera; }

    Q_INVOKABLE bool openImage(QString filePath);
    Q_INVOKABLE bool openPSImage(ESTImage psImage);

signals:
    void outputToChanged(ZelImage *arg);
    void imageReady(ESTImage image);
    void cameraChanged(bool arg);

public slots:
    void open();
    void setOutputTo(ZelImage *arg);
    void setCamera(bool arg);

private:
    ZelImage *m_outputTo = nullptr;
    bool m_camera = false;
};
