import QtQuick 2.3
import QtQuick.LocalStorage 2.0
import CredentialStore 1.0
import KvLog 1.0

// The local preset store: presets of every module, the delete list and the cloud account, in the
// local-storage database "Korvanelabs". Every statement binds its values; passwords live only in
// the credential store.
Item {
    id: _ls

    // Written into the account row; not used otherwise.
    property string accountEmail: "cloud-user@korvanelabs.invalid"
    property string makerHost: "www.korvanelabs.invalid"

    CredentialStore { id: _cred }

    readonly property var _presetColumns: "guid TEXT UNIQUE NOT NULL, params TEXT NOT NULL, resources TEXT, module TEXT, version INTEGER, name TEXT, desc TEXT, preview TEXT, iomode INTEGER, share INTEGER, createdat TEXT, createdby TEXT, tags TEXT, inpack TEXT, priority INTERGER, PRIMARY KEY(guid)"

    Component.onCompleted: {
        console.log(KvLog.cloud, "TLocalStorage - Component.onCompleted")
        initializeDB()
    }

    property bool _storeWarned: false

    // The first failure to open the store is shown to the user, with the store's file.
    function _storeFailed(err) {
        console.log(KvLog.cloud, "preset store error:", err)
        if (_storeWarned || typeof tMessageDialog === "undefined" || !tMessageDialog)
            return
        _storeWarned = true
        tMessageDialog.presetStoreFailed(typeof tDB !== "undefined" && tDB ? tDB.storePath() : "")
    }

    function getDatabase() {
        console.log(KvLog.cloud, "open db")
        try {
            return LocalStorage.openDatabaseSync("Korvanelabs", "1.0", "text", 100000)
        } catch (err) {
            _storeFailed(err)
        }
        return undefined
    }

    function initializeDB() {
        var db = getDatabase()
        if (!db)
            return
        try {
            db.transaction(function(tx) {
                tx.executeSql("CREATE TABLE IF NOT EXISTS presets(" + _presetColumns + ")")
                tx.executeSql("CREATE TABLE IF NOT EXISTS users(storeusername TEXT UNIQUE NOT NULL, usernameinenginio TEXT, password TEXT, useridinenginio TEXT, lastname TEXT, firstname TEXT, email TEXT, homepage TEXT, facebook TEXT, intagram TEXT, flickr TEXT, PRIMARY KEY(storeusername))")
                tx.executeSql("CREATE TABLE IF NOT EXISTS dpresets(guid TEXT UNIQUE NOT NULL, PRIMARY KEY(guid))")
                tx.executeSql("CREATE TABLE IF NOT EXISTS korvanepresets(" + _presetColumns + ")")
            })
        } catch (err) {
            console.log(KvLog.cloud, "initializeDB error:", err)
            _storeFailed(err)
        }
    }

    function destroyDB() {
        var db = getDatabase()
        try {
            db.transaction(function(tx) {
                tx.executeSql("DROP TABLE presets")
                tx.executeSql("DROP TABLE users")
                tx.executeSql("DROP TABLE dpresets")
                tx.executeSql("DROP TABLE korvanepresets")
            })
        } catch (err) {
            console.log(KvLog.cloud, "destroyDB error:", err)
        }
    }

    function guid() {
        function _p8() {
            var p = (Math.random().toString(16) + "000000000").substr(2, 8)
            return p
        }
        return "korvane" + _p8() + _p8() + _p8()
    }

    function _isMakerAccount() {
        if (typeof tBackend === "undefined" || !tBackend)
            return false
        if (!tBackend.enabled || typeof tBackend.korvaneUserId !== "function")
            return false
        return tBackend.userNameInEnginio === tBackend.korvaneUserId()
    }

    function addPreset(params, resources, module, version, name, desc, preview, iomode, share, tags, inpack) {
        var id = guid()
        console.log(KvLog.cloud, "addPreset - enter: ", id)
        var createdby = "this"
        var createdat = new Date().toString()
        var db = getDatabase()
        var priority = 999
        var tagText = tags
        if (_isMakerAccount())
            priority = 0
        else
            tagText = tagText + "'My Presets'"
        try {
            db.transaction(function(tx) {
                var rs = tx.executeSql("INSERT OR REPLACE INTO presets VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                                       [id, params, resources, module, version, name, desc, preview,
                                        iomode, share, createdat, createdby, tagText, inpack, priority])
                console.log(KvLog.cloud, "addPreset - ", id, module, rs.rowsAffected, rs.rows.length, createdat)
            })
        } catch (err) {
            console.log(KvLog.cloud, "ERROR! = addPreset catch", err)
        }
        return id
    }

    function _deleteFrom(statement, logText, id) {
        var db = getDatabase()
        try {
            db.transaction(function(tx) {
                var rs = tx.executeSql(statement, [id])
                console.log(KvLog.cloud, logText, id, rs.rowsAffected, rs.rows.length)
            })
        } catch (err) {
            console.log(KvLog.cloud, "ERROR: ", err)
        }
    }

    function deletePreset(id) {
        _deleteFrom("DELETE FROM presets WHERE guid=?;", "deletePreset - ", id)
    }

    function deleteKorvanePreset(id) {
        _deleteFrom("DELETE FROM korvanepresets WHERE guid=?;", "deletePreset - ", id)
    }

    function addPresetToDeleteTable(id) {
        _deleteFrom("INSERT OR REPLACE INTO dpresets VALUES (?);", "addPresetToDeleteTable - ", id)
    }

    function deletePresetFromDeleteTable(id) {
        _deleteFrom("DELETE FROM dpresets WHERE guid=?;", "deletePresetFromDeleteTable - ", id)
    }

    function getUserInfo() {
        var db = getDatabase()
        var result = null
        try {
            db.transaction(function(tx) {
                var rs = tx.executeSql("SELECT storeusername, usernameinenginio, password, useridinenginio, lastname, firstname FROM users ORDER BY rowid DESC LIMIT 1;")
                if (rs.rows.length > 0) {
                    var row = rs.rows.item(0)
                    result = {
                        storeusername: row.storeusername,
                        usernameinenginio: row.usernameinenginio,
                        password: row.password,
                        useridinenginio: row.useridinenginio,
                        lastname: row.lastname,
                        firstname: row.firstname
                    }
                }
            })
        } catch (err) {
            console.log(KvLog.cloud, "ERROR: getUserInfo - catch", err)
            result = null
        }
        if (result !== null) {
            var kept = _cred.lookup(result.storeusername)
            if (kept !== "") {
                result.password = kept
            } else if (result.password) {
                // A row of an earlier version keeps its password in the file: move it.
                if (_cred.store(result.storeusername, result.password))
                    _clearPasswordColumn(db, result.storeusername)
            } else {
                result.password = ""
            }
        }
        var shown = null
        if (result !== null) {
            shown = {}
            for (var k in result) {
                if (k !== "password")
                    shown[k] = result[k]
            }
        }
        console.log(KvLog.cloud, "getUserInfo - ", JSON.stringify(shown))
        return result
    }

    function _clearPasswordColumn(db, user) {
        try {
            db.transaction(function(tx) {
                tx.executeSql("UPDATE users SET password=? WHERE storeusername=?;", ["", user])
            })
        } catch (err) {
            console.log(KvLog.cloud, "ERROR: getUserInfo - clearing the stored password", err)
        }
    }

    function setUserInfo(user, enginioUser, pwd, cloudId) {
        if (!_cred.store(user, pwd))
            console.log(KvLog.cloud, "setUserInfo - the password is not kept:", _cred.lastError)
        var db = getDatabase()
        try {
            db.transaction(function(tx) {
                tx.executeSql("INSERT OR REPLACE INTO users VALUES (?,?,?,?,?,?,?,?,?,?,?);",
                              [user, enginioUser, "", cloudId, "KorvaneUser", "KorvaneUser",
                               accountEmail, makerHost, "facebook", "instagram", "flickr"])
            })
        } catch (err) {
            console.log(KvLog.cloud, "setUserInfo - ERROR:", err)
        }
    }
}
