.pragma library
// Helpers of the window tests: the program's main window with its cloud objects.

function cloudMenu(win) {
    var menus = win.menuBar.menus
    for (var i = 0; i < menus.length; ++i)
        if (menus[i].title === "K.Cloud")
            return menus[i]
    return null
}

// Engine and view start-up lines are not faults; neither is a missing keyring or maker store.
function unexpected(lines) {
    return lines.filter(function(l) {
        return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb|DatabaseManager: maker presets not installed|CredentialStore::|js:|Not allowed to load local resource)/.test(l)
    })
}
