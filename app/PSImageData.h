#pragma once

#include "ESTImage.h"
#include "PlaneIo.h"

#include <QObject>
#include <QStringList>
#include <opencv2/core.hpp>

#include <cstdint>

struct IpcParamBlock;
struct ParamStrings;

// Host planes (15-bit samples, rowBytes apart) to an 8-bit RGBA image in the working
// profile; bytesPerSample is the host's sample size (1 or 2). False on failure.
bool planesToRgba8(int width, int height, const PlaneIo &plane0, const PlaneIo &plane1, const PlaneIo &plane2,
                   int rowBytes, int bytesPerSample, const uint8_t *profile, int profileLength, cv::Mat &out);
// An 8-bit RGBA image of width x height in the working profile back into the planes. Bytes after
// each row's samples stay as they are in a mapping; through a plane's file they are written as
// zeros, as a new segment holds them.
bool rgba8ToPlanes(int width, int height, const PlaneIo &plane0, const PlaneIo &plane1, const PlaneIo &plane2,
                   int rowBytes, int bytesPerSample, const uint8_t *profile, int profileLength, const cv::Mat &rgba);

// Bridge between the host's image and parameter strings (shared memory) and the QML shell.
class PSImageData : public QObject
{
    Q_OBJECT
public:
    // block: the parameter block as checked at start-up (PluginModeExchange::verifiedBlock()),
    // whose sizes the bridge copies; the planes hold at least rowBytes x height bytes each.
    PSImageData(IpcParamBlock *block, const PlaneIo &plane0, const PlaneIo &plane1, const PlaneIo &plane2,
                const uint8_t *profile, ParamStrings *strings, QObject *parent = nullptr);
    ~PSImageData() override;

    Q_INVOKABLE ESTImage getPSImage();
    Q_INVOKABLE bool savePSImage(ESTImage outIm);
    Q_INVOKABLE QStringList getParamsFromPS();
    Q_INVOKABLE void saveParamsToPS(QStringList paramsList);

signals:
    void psImageSaved(bool bSaved);

private:
    ESTImage m_image;
    IpcParamBlock *m_block;
    PlaneIo m_planes[3];
    const uint8_t *m_profile;
    ParamStrings *m_strings;
    int32_t m_width;
    int32_t m_height;
    int32_t m_rowBytes;
    int32_t m_bytesPerSample;
    int32_t m_profileLength;
    int32_t m_count = 0;
};
