import QtQuick 2.3

// Overlapped views with a horizontal line: unedited above it, processed below.
TImagePane {
    id: root
    hasSplitLine: true
    orientation: Qt.Vertical
}
