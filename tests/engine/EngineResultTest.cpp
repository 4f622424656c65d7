// A program that never registers ESTImage itself still gets its results back: the engine
// registers the type its processors send across threads. (No QSignalSpy here: it would register it.)
#include "TImprocServer.h"
#include "TestEffect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(EngineResult, ArrivesWithoutRegistrationByTheProgram)
{
    ASSERT_EQ(QMetaType::type("ESTImage"), QMetaType::UnknownType);
    TImprocServer *server = TImprocServer::instance();
    QElapsedTimer timer;
    timer.start();
    while (!server->isRunning() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(server->isRunning());

    TestEffect effect;
    const ESTImage in(cv::Mat(8, 8, CV_8UC4, cv::Scalar(10, 20, 30, 255)), 1, QPoint());
    effect.setInput(in);
    bool proced = false;
    QObject::connect(&effect, &Zeleffect::proced, [&] { proced = true; });
    effect.proc("t");
    while (!proced && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(proced);
    EXPECT_EQ(effect.output().uid(), in.uid());
}
