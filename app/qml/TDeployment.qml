import QtQuick 2.3
import Qt.labs.settings 1.0

// The maker's web addresses (settings "deployment/..."; defaults of the shipped build).
Settings {
    category: "deployment"
    property string publisherName: "Korvane Labs"
    property string webSite: "http://www.korvanelabs.com"
    property string gallerySite: "http://gallery.korvanelabs.com"
    property string forumSite: "http://forum.korvanelabs.com"
    property string supportSite: "http://support.korvanelabs.com"
    property string storeSite: "http://exchange.korvanelabs.com"
}
