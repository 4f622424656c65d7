import QtQuick 2.3
import "qrc:/"

// A screen whose objects cannot be created.
TModuleBase {
    NoSuchType { }
}
