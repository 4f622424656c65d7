import QtQuick 2.3

Item {
    property var model: null
}
