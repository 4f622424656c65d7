import QtQuick 2.3

// Processed preview over the unedited one; zoom, pan, wheel zoom and navigator.
TImagePane {
    id: root
    overlap: true
}
