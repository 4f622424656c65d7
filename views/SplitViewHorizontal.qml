import QtQuick 2.3

// Unedited preview in the left pane, processed preview in the right one; both move together.
TImagePane {
    id: root
    overlap: false
    orientation: Qt.Horizontal
}
