.pragma library

// A random identifier in the 8-4-4-4-12 form.
function guid() {
    function group(dashed) {
        var p = (Math.random().toString(16) + "000000000").substr(2, 8)
        return dashed ? "-" + p.substr(0, 4) + "-" + p.substr(4, 4) : p
    }
    return group() + group(true) + group(true) + group()
}
