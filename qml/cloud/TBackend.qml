import QtQuick 2.3
import Qt.labs.settings 1.0
import Enginio 1.0
import FormPost 1.0
import KvLog 1.0

// The cloud preset client: account check, store login, group membership and the preset
// synchronisations. Everything is behind the switch "cloud/enabled" (off by default).
Item {
    id: _top

    enabled: _cfg.enabled
    property bool bEnabled: _cfg.enabled
    property string storeUserName: ""
    property string password: ""
    property string userNameInEnginio: ""
    property string userIdInEnginio: ""
    property bool isLoggedIn: enginioClient.authenticationState === Enginio.Authenticated
    property bool isBusy: false
    property string loginStatus: "Create"
    property int needSync: 2
    property alias _enginioClient: enginioClient
    property alias settings: _cfg

    signal syncDone(bool bSuccess)
    signal guidUpdated(var guid, var newId)
    signal newPresetsAdded(var presetIds, var presetParams, var presetNames, var presetFrom)
    signal presetsDeleted(var dPresetIds)

    // Deployment settings; no address, token or id is built in.
    Settings {
        id: _cfg
        category: "cloud"
        property bool enabled: false
        property string accountServiceUrl: ""
        property string accountServiceToken: ""
        property string storeUrl: ""
        property string backendId: ""
        property string makerAccountId: ""
        property string makerSiteUrl: ""
        property string exchangeSiteUrl: ""
        property int requestTimeoutMs: 30000
        property int syncQueryLimit: 1000
        property int syncIntervalMs: 45000
    }

    readonly property string _localPrefix: "korvane"
    property int _accountCheckSerial: 0

    EnginioClient {
        id: enginioClient
        backendId: _cfg.backendId
        serviceUrl: _cfg.storeUrl
        timeoutMs: _cfg.requestTimeoutMs
        onError: console.debug(KvLog.cloud, "Unknown error 1")
    }

    EnginioOAuth2Authentication {
        id: auth
    }

    TBackendSync {
        id: tBackendSync
    }

    // The background passes after a login: ticks while logged in, until none is due.
    Timer {
        id: syncTimer
        objectName: "syncTimer"
        property bool _isWorking: false
        interval: _cfg.syncIntervalMs
        repeat: true
        running: _top.enabled && isLoggedIn && needSync > 0
        onTriggered: {
            if (isLoggedIn && !_isWorking && needSync > 0) {
                _isWorking = true
                syncLocalDB()
                _isWorking = false
                needSync -= 1
            }
        }
    }

    TBackendLoginStates {
        id: loginSM
        objectName: "loginSM"
    }

    Component.onCompleted: {
        console.log(KvLog.cloud, "TBackEnd Component.onCompleted")
        if (!enabled)
            return
        // The store's tables may not exist yet when this completes before the store.
        tLS.initializeDB()
        var row = tLS.getUserInfo()
        if (row) {
            storeUserName = row.storeusername || ""
            password = row.password || ""
            userNameInEnginio = row.usernameinenginio || ""
            userIdInEnginio = row.useridinenginio || ""
        }
        enginioClient.sessionAuthenticationError.connect(_onLoginRefused)
        enginioClient.sessionAuthenticated.connect(_onLoginSucceeded)
    }

    Component.onDestruction: {
        console.log(KvLog.cloud, "TBackEnd Component.onDestruction")
        _dropAccountCheck()
    }

    function _dropAccountCheck() {
        _accountCheckSerial += 1
        _accountPost.abort()
    }

    // The account check's request: no redirect is followed, so the form goes to no other address.
    FormPost {
        id: _accountPost
        timeoutMs: Math.max(1, _cfg.requestTimeoutMs)
        onFinished: _top._onAccountCheckAnswer(status, text, timedOut)
    }

    // The store client's address check, shared by every cloud request.
    function _acceptedUrl(u) {
        return enginioClient.acceptsUrl(u || "")
    }

    function korvaneUserId() {
        return _cfg.makerAccountId
    }

    function login() {
        if (isLoggedIn || !enabled)
            return
        console.log(KvLog.cloud, "TBackend - lonin: ", storeUserName, userNameInEnginio)
        loginSM.state = ""
        loginSM.state = "noUser"
    }

    function loginAuto() {
        if (isLoggedIn || !enabled)
            return
        console.log(KvLog.cloud, "TBackend - loginAuto: ", storeUserName, userNameInEnginio)
        loginSM.state = ""
        if (userNameInEnginio !== "" && password !== "")
            loginSM.state = "hasId"
        else if (storeUserName !== "" && password !== "")
            loginSM.state = "hasUser"
        else
            loginSM.state = "noUser"
    }

    function logout() {
        console.log(KvLog.cloud, "Tbackend.logout()")
        // An account check still running is dropped too.
        _dropAccountCheck()
        enginioClient.identity = null
        loginSM.state = "offline"
    }

    function syncDB() {
        if (enabled && isLoggedIn)
            tBackendSync.startSync()
    }

    function syncLocalDB() {
        console.log(KvLog.cloud, "syncLocalDB")
        if (!enabled || !isLoggedIn) {
            syncDone(false)
            return
        }
        if (userNameInEnginio === korvaneUserId())
            syncLocalDBForKorvanePresetsID()
        else
            syncLocalDBForRegisteredID()
    }

    // The account check: one form POST per call, aborted after the request timeout. A redirect
    // answer is a failed check, like any refused address.
    function getUserInfoFromStore() {
        _dropAccountCheck()
        var serial = _accountCheckSerial
        var base = _cfg.accountServiceUrl.replace(/\/+$/, "")
        if (!_acceptedUrl(base + "/users/auth")) {
            console.log(KvLog.cloud, "getUserInfoFromStore - the account service address is not usable")
            // Not from inside the entering state's own action.
            Qt.callLater(function() {
                if (serial === _accountCheckSerial)
                    loginSM.state = "offline"
            })
            return
        }
        var body = "username=" + encodeURIComponent(storeUserName)
                + "&password=" + encodeURIComponent(password)
                + "&auth_token=" + encodeURIComponent(_cfg.accountServiceToken)
        _accountPost.post(base + "/users/auth", body)
    }

    function _onAccountCheckAnswer(status, text, timedOut) {
        if (timedOut)
            console.log(KvLog.cloud, "getUserInfoFromStore - no answer in time")
        else if (status >= 300 && status < 400)
            console.log(KvLog.cloud, "getUserInfoFromStore - redirected, not followed:", status)
        loginSM.state = _accountCheckOutcome(status, text)
    }

    // The state that an account check's answer leads to; shows its message in the dialog.
    function _accountCheckOutcome(status, text) {
        if (status !== 200)
            return "offline"
        var reply = null
        try {
            reply = JSON.parse(text)
        } catch (e) {
            reply = null
        }
        if (reply === null || typeof reply !== "object" || Array.isArray(reply)) {
            console.log(KvLog.cloud, "Unknown xhr response message")
            return "offline"
        }
        if (reply.success !== undefined) {
            var s = reply.success
            if (s === null || typeof s !== "object" || typeof s.username !== "string" || s.username === "") {
                console.log(KvLog.cloud, "Internal error: unexpected account validation request response")
                return "offline"
            }
            console.log(KvLog.cloud, "getUserInfoFromStore - success", storeUserName, s.username, s.pretty_username, text)
            userNameInEnginio = s.username
            return "hasId"
        }
        if (reply.errors !== undefined) {
            var e0 = Array.isArray(reply.errors) && reply.errors.length > 0 ? reply.errors[0] : null
            var reason = e0 !== null && typeof e0 === "object" ? e0.reason : undefined
            if (reason === "ValidationFailed") {
                tCloudLogin.setLoginUser("")
                tCloudLogin.setLoginPassword("")
                tCloudLogin.setLoginMsg("This name is already in use.")
                return "noUser"
            }
            if (reason === "NotFound") {
                loginStatus = "Create"
                console.log(KvLog.cloud, e0.link_uri)
                tCloudLogin.setLoginUser("")
                tCloudLogin.setLoginPassword("")
                tCloudLogin.setLoginMsg("Account not found. Please Click \"Register\" to create one")
                return "noUser"
            }
            if (reason === "PasswordWrong") {
                loginStatus = "LostPassword"
                console.log(KvLog.cloud, e0.link_uri)
                tCloudLogin.setLoginPassword("")
                tCloudLogin.setLoginMsg("Failed login. Did you lose your password?")
                return "noUser"
            }
            if (reason === "ParamsMissing") {
                console.log(KvLog.cloud, "Internal error: malformed account validation request")
                return "offline"
            }
            console.log(KvLog.cloud, "Internal error: unexpected account validation request response")
            return "offline"
        }
        console.log(KvLog.cloud, "Unknown xhr response message")
        return "offline"
    }

    function loginEnginio() {
        tCloudLogin.setLoginMsg(qsTr("Logging in..."))
        console.log(KvLog.cloud, " loginEnginio - ", userNameInEnginio)
        enginioClient.identity = null
        auth.user = userNameInEnginio
        auth.password = password
        enginioClient.identity = auth
    }

    function _onLoginRefused(reply) {
        if (reply.errorType === Enginio.NetworkError) {
            console.log(KvLog.cloud, "Cloud network failure - working offiline")
            loginSM.state = "offline"
        } else {
            console.log(KvLog.cloud, "Failed cloud login")
            loginSM.state = "noUser"
        }
    }

    function _onLoginSucceeded(reply) {
        var ed = reply.data.enginio_data
        console.log(KvLog.cloud, "enginioClient.sessionAuthenticated", ed.user.id)
        var groups = ed.usergroups || []
        if (groups.length === 0 || !groups[0] || groups[0].name !== "rodaridovudi")
            addUserToRodaridOvudiGroup(ed.user.id)
        userIdInEnginio = ed.user.id
        tLS.setUserInfo(storeUserName, userNameInEnginio, password, userIdInEnginio)
        syncLocalDB()
        loginSM.state = "online"
    }

    function addUserToRodaridOvudiGroup(userId) {
        console.log(KvLog.cloud, "will add user ", userId, " to RodaridOvudi group")
        var groupQuery = enginioClient.query({ "query": { "name": "rodaridovudi" } }, Enginio.UsergroupOperation)
        groupQuery.finished.connect(function() {
            if (groupQuery.errorType !== Enginio.NoError) {
                tCloudLogin.setLoginMsg(groupQuery.errorString)
                return
            }
            var results = groupQuery.data.results || []
            if (results.length === 0) {
                tCloudLogin.setLoginMsg("Usergroup 'korvaneusers' not found.")
                return
            }
            console.log(KvLog.cloud, "addUserToRodaridOvudiGroup userId - ", userId, JSON.stringify(groupQuery.data),
                        JSON.stringify(results), JSON.stringify(results[0]))
            var member = enginioClient.create({ "id": results[0].id, "member": { "id": userId, "objectType": "users" } },
                                              Enginio.UsergroupMembersOperation)
            member.finished.connect(function() {
                if (member.errorType === Enginio.NoError)
                    console.log(KvLog.cloud, "Add User into KorvaneUser group Successfully ")
                else if (member.errorType === Enginio.BackendError && member.backendStatus === 400)
                    console.log(KvLog.cloud, "login Enginio! User Already Exists: ", storeUserName)
                else
                    tCloudLogin.setLoginMsg("User add to group failed: ")
            })
        })
    }

    // The local tags text 'A''B' as a list of names; only logs, nothing is sent.
    function updateCloudTags(presetId, localTags) {
        if (presetId === "" || presetId === null || presetId === undefined)
            return
        console.log(KvLog.cloud, "updateCloudTags()")
        console.log(KvLog.cloud, new Error().stack)
        if (localTags) {
            console.log(KvLog.cloud, "local tags -- ***" + localTags + "***")
            var trimmed = String(localTags).replace(/^'+/, "").replace(/'+$/, "")
            var list = trimmed.split("''")
            console.log(KvLog.cloud, "local tags -- ***" + trimmed + "***")
            console.log(KvLog.cloud, JSON.stringify(list))
        }
    }

    // --- shared pieces of the synchronisations ---

    function _time(text) {
        if (text === undefined || text === null || text === "")
            return NaN
        return Date.parse(String(text))
    }

    function _str(v) {
        return v === undefined || v === null ? "" : v
    }

    function _isLocalId(guid) {
        return String(guid).indexOf(_localPrefix) === 0
    }

    function _cloudTagsText(tagsArray) {
        var text = ""
        if (!Array.isArray(tagsArray))
            return text
        for (var i = 0; i < tagsArray.length; ++i)
            text += "'" + _str(tagsArray[i] && tagsArray[i].name) + "'"
        return text
    }

    // A refresh keeps a row's tags when the cloud gives none.
    function _keptTags(cloudTags, rowTags) {
        return (cloudTags === undefined || cloudTags === null || cloudTags === "") ? _str(rowTags) : cloudTags
    }

    // A query reply that is usable: no error, and every match delivered.
    function _queryComplete(reply) {
        if (reply.errorType !== Enginio.NoError) {
            console.log(KvLog.cloud, "preset Query error - ", reply.errorString)
            return false
        }
        var results = reply.data.results
        if (!Array.isArray(results)) {
            console.log(KvLog.cloud, "preset Query error - ", "the answer holds no results")
            return false
        }
        var total = reply.data.total
        if (typeof total === "number" && results.length < total) {
            console.log(KvLog.cloud, "preset Query error - ", "incomplete answer:", results.length, "of", total)
            return false
        }
        return true
    }

    function _presetWrite(l, withTags) {
        var o = {
            "objectType": "objects.presets",
            "name": l.name, "desc": l.desc, "module": l.module, "params": l.params, "version": l.version,
            "share": Number(l.share) > 0,
            "lastUpdateAt": l.createdat
        }
        if (withTags)
            o.tags = _str(l.tags)
        return o
    }

    function _sendUpdate(l, cloudId, withTags) {
        var o = _presetWrite(l, withTags)
        o.id = cloudId
        enginioClient.update(o, Enginio.ObjectOperation)
    }

    function _sendCreate(l, withTags) {
        var o = _presetWrite(l, withTags)
        o.guid = l.guid
        enginioClient.create(o, Enginio.ObjectOperation)
    }

    function _sendRemove(id) {
        enginioClient.remove({ "id": id, "objectType": "objects.presets" }, Enginio.ObjectOperation)
    }

    function _rowsOf(rs) {
        var out = []
        for (var i = 0; i < rs.rows.length; ++i) {
            var r = rs.rows.item(i)
            var copy = {}
            for (var k in r)
                copy[k] = r[k]
            out.push(copy)
        }
        return out
    }

    function _read(statement) {
        var out = []
        tLS.getDatabase().transaction(function(tx) { out = _rowsOf(tx.executeSql(statement)) })
        return out
    }

    function _fullRefreshValues(r, tags, guid) {
        return [r.id, _str(r.params), "resources", _str(r.module), _str(r.version), _str(r.name), _str(r.desc),
                "preview", 0, _str(r.share), _str(r.lastUpdateAt), userNameInEnginio, tags, 0, guid]
    }

    readonly property string _sqlFullRefresh: "UPDATE presets SET guid=(?),params=(?),resources=(?),module=(?),version=(?),name=(?),desc=(?),preview=(?),iomode=(?),share=(?),createdat=(?),createdby=(?),tags=(?),inpack=(?) WHERE guid=(?);"
    readonly property string _sqlGuidSwitch: "UPDATE presets SET guid=(?) WHERE guid=(?);"

    // --- maker-preset synchronisation ---

    function syncLocalDBForKorvanePresetsID() {
        console.log(KvLog.cloud, "--- syncLocalDBForKorvanePresetsID: ready to sync ??? - ", isLoggedIn)
        if (!isLoggedIn) {
            syncDone(false)
            return
        }
        var makerId = korvaneUserId()
        console.log(KvLog.cloud, "TBD --- syncLocalDB: korvane userId ", userNameInEnginio, makerId)
        var cloudDeleteList = []
        var presetQuery = enginioClient.query({
            "objectType": "objects.presets",
            "query": { "creator.id": makerId },
            "include": { "likeCounts": { "objectType": "objects.likes",
                                         "query": { "$creator.id": makerId, "preset.id": "$.id" },
                                         "result": "count" } },
            "limit": _cfg.syncQueryLimit
        }, Enginio.ObjectOperation)
        presetQuery.finished.connect(function() {
            try {
                onKorvanePresetsQueried(presetQuery, cloudDeleteList)
            } catch (err) {
                console.log(KvLog.cloud, "sync stopped -", err)
                syncDone(false)
            }
        })
    }

    function onKorvanePresetsQueried(presetQuery, cloudDeleteList) {
        if (!_queryComplete(presetQuery)) {
            console.log(KvLog.cloud, "Sync process finished *********************")
            syncDone(false)
            return
        }
        var records = presetQuery.data.results
        var makerId = korvaneUserId()
        console.log(KvLog.cloud, "preset Query result - found matching presets count,", records.length)
        var localPresets = _read("SELECT * FROM presets")
        var bLocalSynced = localPresets.map(function() { return false })
        var newPresetIDs = [], newPresetParams = [], newPresetNames = [], newPresetFrom = []
        var deletedPresetIDs = []
        var db = tLS.getDatabase()
        var i, j, r, l

        function guarded(work) {
            try {
                db.transaction(work)
            } catch (err) {
                console.log(KvLog.cloud, "ERROR! = addPreset catch", err)
            }
        }

        var dRows = _read("SELECT * FROM dpresets;")
        for (i = 0; i < dRows.length; ++i) {
            var d = dRows[i].guid
            var found = null
            for (j = 0; j < records.length; ++j) {
                if (records[j].guid === d || records[j].id === d) {
                    found = records[j]
                    break
                }
            }
            if (found) {
                cloudDeleteList.push(found.id)
                console.log(KvLog.cloud, "put cloud preset id ", found.id, "into cloudDeleteList")
            } else {
                tLS.deletePresetFromDeleteTable(d)
            }
        }

        for (i = 0; i < records.length; ++i) {
            r = records[i]
            console.log(KvLog.cloud, "preset guid found in cloud", r.guid, r.id, r.likeCounts)
            if (cloudDeleteList.indexOf(r.id) >= 0)
                continue
            var matched = false
            for (j = 0; j < localPresets.length && !matched; ++j) {
                l = localPresets[j]
                var localId = l.guid
                if (localId === r.guid) {
                    matched = true
                    console.log(KvLog.cloud, "Found matching local preset - local preset need to be synced with cloud id")
                    if (_time(r.lastUpdateAt) > _time(l.createdat)) {
                        console.log(KvLog.cloud, "Found matching local preset - local preset uploaded before - Will sync whole local preset")
                        guarded(function(tx) {
                            tx.executeSql(_sqlFullRefresh, _fullRefreshValues(r, _keptTags(r.tags, l.tags), localId))
                            console.log(KvLog.cloud, "update preset guid from - ", localId, " to ", r.id)
                            guidUpdated(localId, r.id)
                            l.guid = r.id
                        })
                    } else {
                        console.log(KvLog.cloud, "Found matching local preset - local preset uploaded before - Will sync local preset guid")
                        guarded(function(tx) {
                            tx.executeSql(_sqlGuidSwitch, [r.id, localId])
                            console.log(KvLog.cloud, "update preset guid from - ", localId, " to ", r.id)
                            guidUpdated(localId, r.id)
                            l.guid = r.id
                        })
                        updateCloudTags(r.id, l.tags)
                    }
                } else if (localId === r.id) {
                    matched = true
                    console.log(KvLog.cloud, "Found matching local preset - local preset synced before. need to check timestamp to decide if local preset to be updated")
                    if (_time(r.lastUpdateAt) > _time(l.createdat)) {
                        console.log(KvLog.cloud, "Found matching local preset - local preset synced before - Will update local preset")
                        guarded(function(tx) {
                            tx.executeSql(_sqlFullRefresh, _fullRefreshValues(r, _keptTags(r.tags, l.tags), localId))
                            console.log(KvLog.cloud, "update preset guid from - ", localId, " to ", r.id)
                        })
                    } else {
                        console.log(KvLog.cloud, "Found matching local preset - local preset synced before - No need to update local preset")
                    }
                }
                if (matched) {
                    if (bLocalSynced[j])
                        console.log(KvLog.cloud, "ERROR - Local preset synced more than one time")
                    bLocalSynced[j] = true
                }
            }
            if (!matched) {
                console.log(KvLog.cloud, "No matching local copy. need download preset from cloud to local db")
                guarded(function(tx) {
                    var creator = r.creator ? r.creator.id : ""
                    tx.executeSql("INSERT OR REPLACE INTO presets VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                                  [r.id, _str(r.params), "resources", _str(r.module), _str(r.version), _str(r.name),
                                   _str(r.desc), "preview", 0, _str(r.share), _str(r.lastUpdateAt), _str(creator),
                                   _str(r.tags), 0, creator === makerId ? 0 : 999])
                    newPresetIDs.push(r.id)
                    newPresetParams.push(r.params)
                    newPresetNames.push(r.name)
                    newPresetFrom.push(1)
                    console.log(KvLog.cloud, "copy cloud preset to local - ", r.id)
                })
            }
            console.log(KvLog.cloud, "ALL local preset guid are updated")
        }
        if (newPresetIDs.length > 0)
            newPresetsAdded(newPresetIDs, newPresetParams, newPresetNames, newPresetFrom)

        for (j = 0; j < localPresets.length; ++j) {
            l = localPresets[j]
            if (bLocalSynced[j] || _isLocalId(l.guid))
                continue
            console.log(KvLog.cloud, "Cloud copy not found, Will delete local preset with cloud id ", l.guid)
            guarded(function(tx) {
                tx.executeSql("DELETE FROM presets WHERE guid=(?)", [l.guid])
                console.log(KvLog.cloud, "delete local preset - Successfully delete local preset with cloud id ", l.guid)
                deletedPresetIDs.push(l.guid)
            })
        }
        if (deletedPresetIDs.length > 0)
            presetsDeleted(deletedPresetIDs)
        console.log(KvLog.cloud, "sync local preset finished - - -")

        localPresets = _read("SELECT * FROM presets")
        for (j = 0; j < localPresets.length; ++j) {
            l = localPresets[j]
            var lt = _time(l.createdat)
            var done = false
            for (i = 0; i < records.length && !done; ++i) {
                var c = records[i]
                var ct = _time(c.lastUpdateAt)
                if (l.guid === c.id) {
                    done = true
                    if (lt > ct) {
                        console.log(KvLog.cloud, "Found matching cloud copy - Upload Local Preset Now!!!")
                        _sendUpdate(l, c.id, true)
                    } else if (lt < ct) {
                        console.log(KvLog.cloud, "!!!ERROR - local copy is older than cloud copy")
                        db.transaction(function(tx) {
                            tx.executeSql(_sqlFullRefresh, _fullRefreshValues(c, _keptTags(c.tags, l.tags), l.guid))
                        })
                    } else {
                        console.log(KvLog.cloud, "No Need to upload Local Preset", l.name)
                    }
                } else if (l.guid === c.guid) {
                    done = true
                    var oldGuid = l.guid
                    console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. Should not happen")
                    console.log(KvLog.cloud, "localTime vs cloudTime: - ", l.createdat, " - ", c.lastUpdateAt)
                    if (ct > lt) {
                        console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. - Will sync whole local preset")
                        guarded(function(tx) {
                            tx.executeSql(_sqlFullRefresh, _fullRefreshValues(c, _keptTags(c.tags, l.tags), oldGuid))
                            console.log(KvLog.cloud, "update preset guid from - ", oldGuid, " to ", c.id)
                            guidUpdated(oldGuid, c.id)
                            l.guid = c.id
                        })
                    } else {
                        if (!(ct === lt))
                            _sendUpdate(l, c.id, true)
                        console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. - Will sync local preset guid")
                        guarded(function(tx) {
                            tx.executeSql(_sqlGuidSwitch, [c.id, oldGuid])
                            guidUpdated(oldGuid, c.id)
                        })
                        updateCloudTags(c.id, l.tags)
                    }
                }
            }
            if (!done) {
                if (!_isLocalId(l.guid)) {
                    console.log(KvLog.cloud, "ERROR - Should not happen - Found local preset that has been deleted by Cloud. Do nothing here!!!")
                } else {
                    console.log(KvLog.cloud, "Found local preset need to be uploaded to Cloud", l.name)
                    _sendCreate(l, true)
                }
            }
        }

        for (i = 0; i < cloudDeleteList.length; ++i) {
            console.log(KvLog.cloud, " To delete preset", cloudDeleteList[i], "from cloud")
            _sendRemove(cloudDeleteList[i])
            updateCloudTags(cloudDeleteList[i], "")
        }
        console.log(KvLog.cloud, "Sync process finished *********************")
        syncDone(true)
    }

    // --- user-preset synchronisation ---

    function syncLocalDBForRegisteredID() {
        console.log(KvLog.cloud, "--- syncLocalDBForRegisteredID: ready to sync ??? - ", isLoggedIn)
        if (!isLoggedIn) {
            console.log(KvLog.cloud, "Second sync")
            syncDone(false)
            return
        }
        var makerId = korvaneUserId()
        console.log(KvLog.cloud, "TBD --- syncLocalDB: both korvane and personal, userId ", userIdInEnginio, makerId)
        var cloudDeleteList = []
        var presetQuery = enginioClient.query({
            "objectType": "objects.presets",
            "query": { "creator.id": { "$in": [makerId, userIdInEnginio] } },
            "include": {
                "likeCounts": { "objectType": "objects.likes",
                                "query": { "$creator.id": makerId, "preset.id": "$.id" }, "result": "count" },
                "tags": { "objectType": "objects.tags", "query": { "preset.id": "$.id" } }
            },
            "limit": _cfg.syncQueryLimit
        }, Enginio.ObjectOperation)
        presetQuery.finished.connect(function() {
            try {
                onRegisteredPresetsQueried(presetQuery, cloudDeleteList)
            } catch (err) {
                console.log(KvLog.cloud, "sync stopped -", err)
                syncDone(false)
            }
        })
        console.log(KvLog.cloud, "Goodbye sync")
    }

    function onRegisteredPresetsQueried(presetQuery, cloudDeleteList) {
        console.log(KvLog.cloud, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX before")
        console.log(KvLog.cloud, "presetQuery finished - - -")
        if (!_queryComplete(presetQuery)) {
            console.log(KvLog.cloud, "First sync")
            syncDone(false)
            console.log(KvLog.cloud, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX after")
            return
        }
        var results = presetQuery.data.results
        var makerId = korvaneUserId()
        var db = tLS.getDatabase()
        var i, r, l
        console.log(KvLog.cloud, "preset Query result - found matching presets count,", results.length)
        var cloudIdToRow = {}, cloudGuidToRow = {}
        for (i = 0; i < results.length; ++i) {
            cloudIdToRow[results[i].id] = i
            if (results[i].guid !== undefined && results[i].guid !== null)
                cloudGuidToRow[results[i].guid] = i
        }
        var newPresetIDs = [], newPresetParams = [], newPresetNames = [], newPresetFrom = []
        var deletedPresetIDs = []
        var localPresets = _read("SELECT *, 0 AS presetFrom FROM korvanepresets\n    UNION ALL\n    SELECT *, 1 FROM presets")
        var localGuidToRow = {}, bLocalSynced = {}
        for (i = 0; i < localPresets.length; ++i) {
            localGuidToRow[localPresets[i].guid] = i
            bLocalSynced[localPresets[i].guid] = false
        }
        var dRows = _read("SELECT * FROM dpresets;")

        function guarded(n, work) {
            try {
                db.transaction(work)
            } catch (err) {
                if (n > 0)
                    console.log(KvLog.cloud, n + " ERROR! = addPreset catch", err)
            }
        }
        function has(map, key) {
            return key !== undefined && key !== null && Object.prototype.hasOwnProperty.call(map, key)
        }

        for (i = 0; i < dRows.length; ++i) {
            var did = dRows[i].guid
            var at = has(cloudIdToRow, did) ? cloudIdToRow[did] : (has(cloudGuidToRow, did) ? cloudGuidToRow[did] : -1)
            var rec = at >= 0 ? results[at] : null
            if (rec && !(rec.creator && rec.creator.id === makerId)) {
                cloudDeleteList.push(rec.id)
                console.log(KvLog.cloud, "put cloud preset id ", rec.id, "into cloudDeleteList")
            } else {
                tLS.deletePresetFromDeleteTable(did)
            }
        }

        for (i = 0; i < results.length; ++i) {
            r = results[i]
            var cloudTags = _cloudTagsText(r.tags)
            var creator = r.creator ? r.creator.id : ""
            console.log(KvLog.cloud, "preset guid found in cloud", r.guid, r.id, r.likeCounts)
            if (cloudDeleteList.indexOf(r.id) >= 0)
                continue
            var matched = false
            if (has(localGuidToRow, r.id)) {
                var li = localGuidToRow[r.id]
                l = localPresets[li]
                var oldGuid = l.guid
                console.log(KvLog.cloud, "localIndex -- ", li, "Found matching local preset - local preset need to be synced with cloud id")
                if (_time(r.lastUpdateAt) > _time(l.createdat)) {
                    console.log(KvLog.cloud, "Found matching local preset - local preset uploaded before - Will sync whole local preset")
                    guarded(1, function(tx) {
                        tx.executeSql(_sqlFullRefresh, _fullRefreshValues(r, _keptTags(cloudTags, l.tags), oldGuid))
                        console.log(KvLog.cloud, "update preset guid from - ", oldGuid, " to ", r.id)
                        guidUpdated(oldGuid, r.id)
                        l.guid = r.id
                    })
                } else {
                    console.log(KvLog.cloud, "Found matching local preset - local preset uploaded before - Will sync local preset guid")
                    guarded(2, function(tx) {
                        console.log(KvLog.cloud, "update preset guid from - ", oldGuid, " to ", r.id)
                        tx.executeSql(_sqlGuidSwitch, [r.id, oldGuid])
                        guidUpdated(oldGuid, r.id)
                        l.guid = r.id
                    })
                    if (l.tags)
                        updateCloudTags(r.id, l.tags)
                }
                if (bLocalSynced[l.guid] === true || bLocalSynced[oldGuid] === true)
                    console.log(KvLog.cloud, "ERROR - Local preset synced more than one time 1")
                bLocalSynced[l.guid] = true
                bLocalSynced[oldGuid] = true
                matched = true
            } else if (has(localGuidToRow, r.guid)) {
                l = localPresets[localGuidToRow[r.guid]]
                if (l.presetFrom === 1 && l.createdby === makerId)
                    continue
                console.log(KvLog.cloud, "Found matching local preset - local preset synced before. need to check timestamp to decide if local preset to be updated")
                if (_time(r.lastUpdateAt) > _time(l.createdat)) {
                    console.log(KvLog.cloud, "Found matching local preset - local preset synced before - Will update local preset")
                    guarded(3, function(tx) {
                        var values = [_str(r.params), "resources", _str(r.module), _str(r.version), _str(r.name),
                                      _str(r.desc), "preview", 0, _str(r.share), _str(r.lastUpdateAt), "",
                                      _keptTags(cloudTags, l.tags), 0, l.guid]
                        if (creator === makerId) {
                            console.log(KvLog.cloud, " - Will update local korvanepreset")
                            values[10] = "KorvanePresets"
                            tx.executeSql("UPDATE korvanepresets SET params=(?),resources=(?),module=(?),version=(?),name=(?),desc=(?),preview=(?),iomode=(?),share=(?),createdat=(?),createdby=(?),tags=(?),inpack=(?) WHERE guid=(?);", values)
                        } else {
                            console.log(KvLog.cloud, " - Will update local user presets")
                            values[10] = userNameInEnginio
                            tx.executeSql("UPDATE presets SET params=(?),resources=(?),module=(?),version=(?),name=(?),desc=(?),preview=(?),iomode=(?),share=(?),createdat=(?),createdby=(?),tags=(?),inpack=(?) WHERE guid=(?);", values)
                        }
                    })
                } else {
                    console.log(KvLog.cloud, "Found matching local preset - local preset synced before - No need to update local preset")
                }
                if (bLocalSynced[l.guid] === true)
                    console.log(KvLog.cloud, "ERROR - Local preset synced more than one time 2")
                bLocalSynced[l.guid] = true
                matched = true
            }
            if (!matched) {
                console.log(KvLog.cloud, "No matching local copy. need download preset from cloud to local db")
                guarded(5, function(tx) {
                    var maker = creator === makerId
                    tx.executeSql("INSERT OR REPLACE INTO " + (maker ? "korvanepresets" : "presets")
                                  + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                                  [r.id, _str(r.params), "resources", _str(r.module), _str(r.version), _str(r.name),
                                   _str(r.desc), "preview", 0, _str(r.share), _str(r.lastUpdateAt), _str(creator),
                                   cloudTags, 0, maker ? 0 : 999])
                    newPresetFrom.push(maker ? 0 : 1)
                    newPresetIDs.push(r.id)
                    newPresetParams.push(r.params)
                    newPresetNames.push(r.name)
                    console.log(KvLog.cloud, "copy cloud preset to local - ", r.id)
                })
            }
            console.log(KvLog.cloud, "ALL local preset guid are updated")
        }
        if (newPresetIDs.length > 0)
            newPresetsAdded(newPresetIDs, newPresetParams, newPresetNames, newPresetFrom)

        for (i = 0; i < localPresets.length; ++i) {
            l = localPresets[i]
            if (bLocalSynced[l.guid] === true || _isLocalId(l.guid))
                continue
            console.log(KvLog.cloud, "Cloud copy not found, Will delete local preset with cloud id ", l.guid)
            guarded(6, function(tx) {
                if (l.presetFrom === 0) {
                    tx.executeSql("DELETE FROM korvanepresets WHERE guid=(?)", [l.guid])
                    console.log(KvLog.cloud, "delete local korvanepreset - Successfully delete local korvanepreset with cloud id ", l.guid)
                } else {
                    tx.executeSql("DELETE FROM presets WHERE guid=(?)", [l.guid])
                    console.log(KvLog.cloud, "delete local preset - Successfully delete local preset with cloud id ", l.guid)
                }
                deletedPresetIDs.push(l.guid)
            })
        }
        if (deletedPresetIDs.length > 0)
            presetsDeleted(deletedPresetIDs)
        console.log(KvLog.cloud, "update local preset finished - - -")

        var userRows = _read("SELECT * FROM presets")
        var olderUpdate = "UPDATE presets SET guid=(?),params=(?),resources=(?),module=(?),version=(?),name=(?),desc=(?),preview=(?),iomode=(?),share=(?),createdat=(?),createdby=(?),inpack=(?) WHERE guid=(?);"
        function olderValues(c, guid) {
            return [c.id, _str(c.params), "resources", _str(c.module), _str(c.version), _str(c.name), _str(c.desc),
                    "preview", 0, _str(c.share), _str(c.lastUpdateAt), userNameInEnginio, 0, guid]
        }
        for (i = 0; i < userRows.length; ++i) {
            l = userRows[i]
            if (l.createdby === makerId)
                continue
            var lt = _time(l.createdat)
            var c, ct
            if (has(cloudIdToRow, l.guid)) {
                c = results[cloudIdToRow[l.guid]]
                ct = _time(c.lastUpdateAt)
                console.log(KvLog.cloud, "Found matching cloud copy - need to compare timestamp and decide upload or not")
                if (lt > ct) {
                    console.log(KvLog.cloud, "Found matching cloud copy - Upload Local Preset Now!!!")
                    _sendUpdate(l, c.id, true)
                    updateCloudTags(c.id, l.tags)
                } else if (lt < ct) {
                    console.log(KvLog.cloud, "!!!ERROR - local copy is older than cloud copy")
                    db.transaction(function(tx) { tx.executeSql(olderUpdate, olderValues(c, l.guid)) })
                } else {
                    console.log(KvLog.cloud, "No Need to upload Local Preset", l.name)
                }
            } else if (has(cloudGuidToRow, l.guid)) {
                c = results[cloudGuidToRow[l.guid]]
                ct = _time(c.lastUpdateAt)
                console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. Should not happen")
                console.log(KvLog.cloud, "localTime vs cloudTime: - ", l.createdat, " - ", c.lastUpdateAt)
                if (ct > lt) {
                    console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. - Will sync whole local preset")
                    guarded(7, function(tx) {
                        tx.executeSql(olderUpdate, olderValues(c, l.guid))
                        console.log(KvLog.cloud, "update preset guid from - ", l.guid, " to ", c.id)
                        guidUpdated(l.guid, c.id)
                    })
                } else if (ct === lt) {
                    console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. - Will sync local preset guid")
                    guarded(0, function(tx) {
                        tx.executeSql(_sqlGuidSwitch, [c.id, l.guid])
                        guidUpdated(l.guid, c.id)
                    })
                    updateCloudTags(c.id, l.tags)
                } else {
                    _sendUpdate(l, c.id, false)
                    console.log(KvLog.cloud, "ERROR - Found local preset with unsynced GUID. - Will sync local preset guid")
                    guarded(8, function(tx) {
                        tx.executeSql(_sqlGuidSwitch, [c.id, l.guid])
                        guidUpdated(l.guid, c.id)
                    })
                    updateCloudTags(c.id, l.tags)
                }
            } else if (!_isLocalId(l.guid)) {
                console.log(KvLog.cloud, "ERROR - Should not happen - Found local preset that has been deleted by Cloud. Do nothing here!!!")
            } else {
                console.log(KvLog.cloud, "Found local preset need to be uploaded to Cloud", l.name)
                _sendCreate(l, false)
            }
        }

        for (i = 0; i < cloudDeleteList.length; ++i) {
            console.log(KvLog.cloud, " To delete preset", cloudDeleteList[i], "from cloud")
            _sendRemove(cloudDeleteList[i])
            updateCloudTags(cloudDeleteList[i], "")
        }
        console.log(KvLog.cloud, "Sync process finished *********************")
        console.log(KvLog.cloud, "First sync")
        syncDone(true)
        console.log(KvLog.cloud, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX after")
    }
}
