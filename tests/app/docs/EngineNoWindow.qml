import QtQuick 2.3
import TImpServer 1.0

Item {
    TImpServer {
        Component.onCompleted: start()
    }
}
