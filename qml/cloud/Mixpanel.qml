import QtQuick 2.3
import KvLog 1.0

// Usage events: one GET "/track?data=<Base64 JSON>" per event, sent only with the user's consent.
// Nothing is queued or retried; a request never holds up its sender.
QtObject {
    id: _mp

    property string mixpanelToken: ""
    // The window binds it to the hardware address only while consent is given.
    property string userId: ""
    property var commonProperties: null
    property bool test: false
    property bool sendIp: false
    property string _apiEndpoint: "https://api.mixpanel.com"
    // Consent to send usage data; follows the setting "permission_collect_usage".
    property bool consent: (typeof tSettings !== "undefined" && tSettings) ? tSettings.permission_collect_usage : true

    function _extend(a, b) {
        if (b === null || b === undefined)
            return a
        for (var k in b) {
            if (Object.prototype.hasOwnProperty.call(b, k))
                a[k] = b[k]
        }
        return a
    }

    function _objForTrack(eventName, properties) {
        var props = (properties === null || properties === undefined) ? {} : properties
        var common = commonProperties ? commonProperties : {}
        _extend(props, { "distinct_id": Qt.md5(userId), "token": mixpanelToken })
        _extend(props, common)
        if (test)
            _extend(props, { "test": "1" })
        if (sendIp)
            _extend(props, { "ip": "1" })
        return { "event": eventName, "properties": props }
    }

    function track(eventName, properties) {
        try {
            if (!consent)
                return
            if (mixpanelToken === "" || (userId === "" && !sendIp)) {
                console.log(KvLog.cloud, "ERROR: Mixpanel token or user id is missing")
                return
            }
            var text = JSON.stringify(_objForTrack(eventName, properties))
            var url = _apiEndpoint + "/track?data=" + Qt.btoa(text)
            var xhr = new XMLHttpRequest()
            xhr.onreadystatechange = function() {
                if (xhr.readyState !== XMLHttpRequest.DONE)
                    return
                if (parseInt(String(xhr.responseText).charAt(0), 10) !== 1)
                    console.error(KvLog.cloud, "ERROR: Failed to send to mixpanel object " + text)
            }
            xhr.open("GET", url)
            xhr.send()
        } catch (err) {
            console.error(KvLog.cloud, "ERROR: Mixpanel track -", err)
        }
    }
}
