/*
 * Applies the brightness on the GPU and reads the result back. procFullInput has to succeed first:
 * it makes both targets at the full image size, uploads the picture and creates the program, which
 * later updateOutput calls reuse. A result that differs in size from the requested input is
 * resized to it.
 */
#include "SimpleProc.h"
#include "KvLog.h"
#include "CvUtils.h"
#include "ESFbo.h"
#include "GLSimple.h"

#include <QDebug>
#include <opencv2/imgproc.hpp>

SimpleProc::SimpleProc(QObject *effect) : TImProc(effect) {}

SimpleProc::~SimpleProc()
{
    releaseGLResources();
    fullRGBA.release();
}

bool SimpleProc::procFullInput(ESTImage full)
{
    qCDebug(lcEffects) << "Quickadjust::procInputs - entered";
    // An empty image returns before anything is deleted, so the targets of the previous input stay
    // in place.
    if (full.isEmpty())
        return false;
    fullRGBA = full.toRGBA();
    delete inputFbo;
    delete outputFbo;
    inputFbo = new ESFbo(fullRGBA.cols, fullRGBA.rows, 1);
    outputFbo = new ESFbo(fullRGBA.cols, fullRGBA.rows, 1);
    inputFbo->upload(fullRGBA);
    fullRGBA.release(); // the texture holds it now
    if (!program)
        program = new GLSimple();
    return true;
}

ESTImage SimpleProc::updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap params)
{
    // The program is created after both targets, so testing it also covers the target pointers
    // used below.
    if (in.isEmpty() || !program)
        return ESTImage();
    program->brightness = params.value(QStringLiteral("brightness")).toFloat();
    program->proc(*inputFbo, *outputFbo);
    cv::Mat result = CvUtils::largeMat(outputFbo->height(), outputFbo->width(), CV_8UC4);
    outputFbo->download(result);
    const cv::Mat y = in.fullY();
    if (result.cols == y.cols && result.rows == y.rows)
        return ESTImage(result, in.dec(), in.offset());
    cv::Mat resized;
    cv::resize(result, resized, cv::Size(y.cols, y.rows), 0, 0, cv::INTER_LINEAR);
    return ESTImage(resized, in.dec(), in.offset());
}

bool SimpleProc::releaseGLResources()
{
    delete inputFbo;
    delete outputFbo;
    delete program;
    // Cleared so that a second call, such as the one from the destructor, deletes only null
    // pointers.
    inputFbo = nullptr;
    outputFbo = nullptr;
    program = nullptr;
    return true;
}
