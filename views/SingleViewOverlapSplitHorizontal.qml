import QtQuick 2.3

// Overlapped views with a vertical line: unedited left of it, processed right.
TImagePane {
    id: root
    hasSplitLine: true
    orientation: Qt.Horizontal
}
