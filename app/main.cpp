/*
 * Starts the application through kvMain with the QML document from the built-in resources.
 */
#include "KvMain.h"

int main(int argc, char **argv)
{
    return kvMain(argc, argv, QStringLiteral("qrc:/main.qml"));
}
