#include "TImprocServer.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// GoogleTest entry with a GUI application (OpenGL on xcb); the engine, if it was started,
// is stopped and its thread joined before the process ends.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (TImprocServer *server = TImprocServer::instanceIfExists()) {
        server->requestExit();
        server->cleanup();
    }
    return result;
}
