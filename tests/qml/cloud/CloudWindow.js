.pragma library
// Helpers of the window tests: the program's main window with its cloud objects.

function cloudMenu(win) {
    var menus = win.menuBar.menus
    for (var i = 0; i < menus.length; ++i)
        if (menus[i].title === "K.Cloud")
            return menus[i]
    return null
}

// Engine and view start-up lines are not faults; neither is a missing keyring, maker store or
// usage-analytics token.
function unexpected(lines) {
    return lines.filter(function(l) {
        return !/^("?OpenGL GL_|Created GL Context|QQuickOpenGLShaderEffect|qt\.qpa\.xcb|DatabaseManager: maker presets not installed|CredentialStore::|js:|Not allowed to load local resource|ERROR: Mixpanel token or user id is missing)/.test(l)
    })
}

// The preset panel of the screen the window shows.
function presetPan(tc, screen) {
    var p = tc.findChild(screen, "thmbList")
    while (p && p.presetsTag === undefined)
        p = p.parent
    return p
}

// Saves the screen's parameters as a preset through the parameter bar's button and the save
// dialog; returns the new preset's id.
function savePresetByButton(tc, screen, name) {
    screen.showParamsPan()
    // The button shows for changed parameters.
    screen.presetParamsModified = true
    var add = tc.findChild(screen, "addEffectButton")
    tc.tryCompare(add, "visible", true)
    tc.waitForRendering(add)
    tc.mouseClick(add)
    var dlg = tc.findChild(screen, "presetdlg")
    tc.tryCompare(dlg, "visible", true)
    dlg.presetName = name
    dlg.click(0x00000800) // StandardButton.Save
    tc.tryCompare(dlg, "visible", false)
    screen.showPresetsPan()
    tc.tryCompare(screen, "state", "preset")
    var pan = presetPan(tc, screen)
    tc.compare(pan.presetsTag, "'My Presets'")
    return pan.addPresetID
}
