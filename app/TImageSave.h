#pragma once

#include "ESTImage.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <QQuickItem>
#include <QVariantMap>
#include <map>
#include <opencv2/core.hpp>
#include <string>

class ColorManager;

// Writes an 8-bit RGBA matrix in the working profile to path, starting from the source description
// and the save options (keys FILE_URL, IMAGE_FORMAT, COLOR_SPACE, JPEG_*, TIFF_*, PNG_*, SAVE_ALPHA).
// The file is written beside the target and renamed over it only once complete; a chain of links
// to the target is followed to the file at its end.
// sourceAlpha: the source file's alpha plane as stored (8- or 16-bit); a file written with alpha
// carries it, unchanged, when the image has the source's size.
bool writeImageFile(const std::string &path, const cv::Mat &rgba, const OIIO::ImageSpec &spec,
                    ColorManager &colorManager, const std::map<std::string, std::string> &options,
                    const cv::Mat &sourceAlpha = cv::Mat());

class QThread;

// QML image writer. A save writes on a thread of its own and ends with saved(); one at a time.
class TImageSave : public QQuickItem
{
    Q_OBJECT
    // A file is being written.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    explicit TImageSave(QQuickItem *parent = nullptr);
    ~TImageSave() override;

    // True when saving to path (a local path or file URL) would replace a file that another
    // program has changed or replaced since the picture was read from it or last saved there.
    Q_INVOKABLE bool replacesChangedFile(QString path) const;

    bool saving() const;

signals:
    void saved(bool result);
    void savingChanged();

public slots:
    void save(ESTImage esIm, QVariantMap paramsMa);
    void share(QObject *);

private:
    QThread *m_writer = nullptr;
};
