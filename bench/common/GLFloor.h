#pragma once

// The floor of a full-size GL apply: upload of the RGBA input, one copy pass, read-back, timed on
// the engine thread. Full-size GL applies compare against it ("gl-roundtrip-floor").
#include "BenchCompare.h"
#include "ESFbo.h"
#include "EngineTask.h"
#include "GLProg.h"
#include "TImprocServer.h"

#include <QElapsedTimer>
#include <QOpenGLFunctions>

namespace kvbench {

inline void glRoundtripFloor(benchmark::State &state, const cv::Mat &rgba)
{
    for (auto _ : state) {
        double seconds = 0;
        const bool ok = runOnEngine([&] {
            QElapsedTimer t;
            t.start();
            static GLProg *copy = new GLProg(nullptr);
            ESFbo in(rgba.cols, rgba.rows, 1), out(rgba.cols, rgba.rows, 1);
            in.upload(rgba);
            TImprocServer::glFunctions()->glViewport(0, 0, rgba.cols, rgba.rows);
            copy->proc(in, out);
            cv::Mat back(rgba.rows, rgba.cols, CV_8UC4);
            out.download(back);
            benchmark::DoNotOptimize(back.data);
            seconds = t.nsecsElapsed() * 1e-9;
        });
        if (!ok) {
            state.SkipWithError("engine did not answer");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace kvbench
