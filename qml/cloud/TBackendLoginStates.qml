import QtQuick 2.3
import KvLog 1.0

// Login states of the cloud client; entering a state runs its action once.
Item {
    id: _sm

    onStateChanged: console.log(KvLog.cloud, "SMMMMMM: state changed", state)

    states: [
        State {
            name: "noUser"
            StateChangeScript {
                script: {
                    _top.isBusy = false
                    tCloudLogin.loginDlg(true)
                }
            }
        },
        State {
            name: "hasUser"
            StateChangeScript {
                script: {
                    _top.isBusy = true
                    _top.getUserInfoFromStore()
                }
            }
        },
        State {
            name: "hasId"
            StateChangeScript {
                script: {
                    _top.isBusy = true
                    _top.loginEnginio()
                }
            }
        },
        State {
            name: "online"
            StateChangeScript {
                script: {
                    _top.isBusy = false
                    tCloudLogin.loginDlg(false)
                }
            }
        },
        State {
            name: "offline"
            StateChangeScript {
                script: {
                    _top.isBusy = false
                    tCloudLogin.loginDlg(false)
                }
            }
        }
    ]
}
