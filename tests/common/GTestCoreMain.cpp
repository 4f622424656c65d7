#include <QCoreApplication>
#include <gtest/gtest.h>

// GoogleTest entry with a Qt core application, for signals and queued calls.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
