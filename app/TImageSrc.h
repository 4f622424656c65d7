#pragma once

#include "ESTImage.h"
#include "ZelImage.h"

#include <OpenImageIO/imageio.h>
#include <QQuickItem>
#include <QString>
#include <opencv2/core.hpp>
#include <atomic>
#include <string>

class ColorManager;

// Description of the image being edited (the last file read successfully); the writer starts from it.
OIIO::ImageSpec &sourceImageSpec();

// The alpha plane of that file as stored (its layout and 8- or 16-bit samples); empty when the file
// has no alpha. The writer puts it back beside the edited colour.
cv::Mat &sourceAlphaPlane();

// Peak bytes a pixel of the program with an image open and applied at full size (measured).
constexpr qint64 kApplyBytesPerPixel = 36;

// Largest image accepted by default, in pixels: the memory the process may use (UsableMemory)
// divided by twice kApplyBytesPerPixel, so a full-size apply at the limit takes about half of it.
// Larger images are refused before any pixel is read.
qint64 defaultMaxImagePixels();

// The pixel limit: the setting "maxImagePixels" of the program's settings store, else the default.
qint64 maxImagePixels();

// Reads a file into an 8-bit RGBA matrix in the working profile, oriented for display.
// spec receives the file's description. Only regular files are opened. Throws the error texts of
// unsupported layouts.
// A read stops early, returning false, once cancel (when given) becomes true.
// alpha (when given) receives the file's alpha plane as stored, or is emptied when it has none.
bool readImageFile(const std::string &path, cv::Mat &out, OIIO::ImageSpec &spec, ColorManager &colorManager,
                   const std::atomic<bool> *cancel = nullptr, cv::Mat *alpha = nullptr);

// QML image source: opens files into the image object it feeds.
class TImageSrc : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(ZelImage *outputTo READ outputTo WRITE setOutputTo NOTIFY outputToChanged)
    Q_PROPERTY(bool camera READ camera WRITE setCamera NOTIFY cameraChanged)
    // The last openImage was given up by the user (Esc while reading).
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY cancelledChanged)

public:
    explicit TImageSrc(QQuickItem *parent = nullptr);
    ~TImageSrc() override;

    ZelImage *outputTo() const { return m_outputTo; }
    bool camera() const { return m_camera; }
    bool cancelled() const { return m_cancelled; }

    // Once the event loop runs: reads on a worker thread while the window keeps painting; the
    // window's input is held back, and Esc gives the read up.
    Q_INVOKABLE bool openImage(QString filePath);
    Q_INVOKABLE bool openPSImage(ESTImage psImage);
    // The file named at the start has been read in full already: openImage of it takes no time.
    Q_INVOKABLE bool isStartFileRead(QString filePath) const;
    // The image being edited was turned, flipped or cut: the file's alpha plane no longer lines up
    // with it, and saves write the image's own alpha.
    Q_INVOKABLE void forgetStoredAlpha();

signals:
    void outputToChanged(ZelImage *arg);
    void imageReady(ESTImage image);
    void cameraChanged(bool arg);
    void cancelledChanged();

public slots:
    void open();
    void setOutputTo(ZelImage *arg);
    void setCamera(bool arg);

private:
    ZelImage *m_outputTo = nullptr;
    bool m_camera = false;
    bool m_cancelled = false;
    bool m_reading = false;
};
