#include <QGuiApplication>
#include <gtest/gtest.h>

// GoogleTest entry with a Qt GUI application (windows, screens, the platform's display).
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
