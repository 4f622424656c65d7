#pragma once

#include "TImProc.h"

#include <opencv2/core.hpp>

class ESFbo;
class GLSimple;

// Uploads the full image once per new full input; each update is one GPU pass and a read-back.
class SimpleProc : public TImProc
{
    Q_OBJECT
public:
    explicit SimpleProc(QObject *effect);
    ~SimpleProc() override;

    bool procFullInput(ESTImage full) override;
    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
    virtual bool releaseGLResources();

private:
    ESFbo *inputFbo = nullptr;
    ESFbo *outputFbo = nullptr;
    cv::Mat fullRGBA;
    GLSimple *program = nullptr;
};
