import QtQuick 2.3

// Unedited preview in the upper pane, processed preview in the lower one; both move together.
TImagePane {
    id: root
    overlap: false
    orientation: Qt.Vertical
}
