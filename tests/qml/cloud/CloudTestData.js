.pragma library
// Accounts and ids of the fake cloud used by the cloud tests.
var makerId = "5a1b2c3d4e5f60718293a4b5"
var annId = "6b2c3d4e5f60718293a4b5c6"
var groupId = "7c3d4e5f60718293a4b5c6d7"
var token = "tok4Test567890"
var annEmail = "ann@example.org"
var annPassword = "s3cr%t&pw=Ann"
var annCloudName = "cloud-ann"
var makerPassword = "makerPw9"

function settings(base) {
    return {
        "enabled": true,
        "accountServiceUrl": base,
        "accountServiceToken": token,
        "storeUrl": base,
        "backendId": "0123456789abcdef01234567",
        "makerAccountId": makerId,
        "makerSiteUrl": base + "/account",
        "exchangeSiteUrl": base + "/exchange",
        "requestTimeoutMs": 30000,
        "syncQueryLimit": 1000
    }
}

function seed(fake, extra) {
    fake.reset()
    var s = {
        "groups": [{ "name": "rodaridovudi", "id": groupId }],
        "users": [{ "username": annCloudName, "password": annPassword, "id": annId },
                  { "username": makerId, "password": makerPassword, "id": makerId, "groups": ["rodaridovudi"] }],
        "accounts": [{ "user": annEmail, "password": annPassword, "username": annCloudName, "pretty": "Ann" }],
        "accountToken": token
    }
    for (var k in extra || {})
        s[k] = extra[k]
    fake.post("/control/seed", s)
}

// True when no log line carries the password, plain or percent-encoded.
function clean(lines, password) {
    var enc = encodeURIComponent(password)
    for (var i = 0; i < lines.length; ++i) {
        if (lines[i].indexOf(password) >= 0 || lines[i].indexOf(enc) >= 0)
            return false
    }
    return true
}

// Cloud addresses and whether a request may go there: https anywhere, http only to 127.0.0.1
// and ::1, never with user info.
var addressTable = [
    ["https://accounts.example.org", true],
    ["HTTPS://Accounts.Example.ORG:8443/x", true],
    ["http://127.0.0.1", true],
    ["HTTP://127.0.0.1:18766", true],
    ["http://[::1]:8080", true],
    ["http://[0:0:0:0:0:0:0:1]", true],
    ["http://127.0.0.%31:80", true],
    ["http://127.0.0.1:1@192.0.2.2:18766", false],
    ["http://user:pw@127.0.0.1", false],
    ["https://user@accounts.example.org", false],
    ["http://127.0.0.1%2F@192.0.2.2", false],
    ["http://127.0.0.1.example.org", false],
    ["http://localhost", false],
    ["http://localhost.", false],
    ["http://127.0.0.1.", false],
    ["http://[::ffff:127.0.0.1]", false],
    ["http://192.0.2.2", false],
    ["http://127.0.0.1:65536", false],
    ["ftp://127.0.0.1", false],
    ["http:127.0.0.1", false],
    ["", false]
]
