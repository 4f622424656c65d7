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
