import QtQuick 2.3

// A paragraph of a tour card; bold and italics through the styled-text tags.
Text {
    font.pointSize: fontSizeStd * 1.1
    wrapMode: Text.WordWrap
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.2
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.StyledText
}
