#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest entry with a widget application: Qt's own file dialogs (no platform theme) and
// settings in a temporary home.
int main(int argc, char **argv)
{
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
