// Feeds arbitrary text to the typed JSON readers of an effect.
#include "TImProc.h"
#include "Zeleffect.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

namespace {

// Turns a fuzz input into UTF-8 text, loads it into an effect either as a preset or as a list of
// lines, then writes that effect out in both forms and loads them into a second one. The defaults
// cover seven value types, so the readers for numbers, flags, text, points, sizes and colours can
// be reached.
class FuzzEffect : public Zeleffect
{
public:
    FuzzEffect()
    {
        setDefaultValue("amount", 0.5);
        setDefaultValue("count", 3);
        setDefaultValue("on", true);
        setDefaultValue("name", QString("x"));
        setDefaultValue("offset", QPoint(1, 2));
        setDefaultValue("size", QSize(3, 4));
        setDefaultValue("color", QColor(1, 2, 3));
        setParams(defaultParams());
    }
    TImProc *createProc() override { return nullptr; }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool init = (qInstallMessageHandler(quiet), true);
    (void)init;
    if (size == 0)
        return 0;
    // The first byte only picks the reader, so a one-byte input tests empty text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    FuzzEffect e;
    if (data[0] & 1) {
        e.setPreset(text);
    } else {
        e.setParamArray(text.split(QLatin1Char('\n')));
    }
    // Whatever was read must write out again and read back without harm.
    const QString preset = e.preset();
    const QStringList array = e.paramArray();
    FuzzEffect f;
    f.setPreset(preset);
    f.setParamArray(array);
    return 0;
}
