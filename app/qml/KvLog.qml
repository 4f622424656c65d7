pragma Singleton
import QtQml 2.12

// The QML logging categories: console.log(KvLog.qml, ...). Debug lines are off unless
// QT_LOGGING_RULES turns them on (e.g. "kv.*.debug=true"); warnings and errors are on.
QtObject {
    readonly property LoggingCategory qml: LoggingCategory { name: "kv.qml"; defaultLogLevel: LoggingCategory.Info }
    readonly property LoggingCategory views: LoggingCategory { name: "kv.views"; defaultLogLevel: LoggingCategory.Info }
    readonly property LoggingCategory cloud: LoggingCategory { name: "kv.cloud"; defaultLogLevel: LoggingCategory.Info }
}
