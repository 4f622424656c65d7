/*
 * Defines the default parameters of the flow effect and connects the effect to its processor,
 * FlowProcDev. The constructor stores the table as the defaults and then makes those defaults the
 * current parameters. The put helpers fix the variant type of each entry as int, double or float.
 */
#include "RoraVuv.h"
#include "FlowProcDev.h"

namespace {

void put(QVariantMap &m, const char *key, int v)
{
    m.insert(QLatin1String(key), QVariant(v));
}

void putD(QVariantMap &m, const char *key, double v)
{
    m.insert(QLatin1String(key), QVariant(v));
}

void putF(QVariantMap &m, const char *key, float v)
{
    m.insert(QLatin1String(key), QVariant(v));
}

} // namespace

QVariantMap RoraVuv::defaultTable()
{
    QVariantMap m;
    // Stage 1.
    put(m, "sharpness", 0);
    put(m, "linewidth", 0);
    put(m, "threshold", 0);
    put(m, "colorization", 0);
    put(m, "saturation", 0);
    put(m, "brightness", 0);
    put(m, "contrast", 0);
    // There is no "hue" entry here, nor "hue1" in stage 2, though stepOf knows both; while unset,
    // rawParam reads them as 0.
    putD(m, "basesharpness", 0.0);
    putD(m, "baseradius", 0.2);
    put(m, "radius", 0);
    put(m, "diffusion", 0);
    put(m, "scarify", 0);
    put(m, "inverse", 0);
    // Stage 2.
    put(m, "sharpness1", 0);
    put(m, "linewidth1", 0);
    put(m, "threshold1", 0);
    // Colorization and saturation start at 1 here and in the finishing stage, but at 0 in stage 1.
    put(m, "colorization1", 1);
    put(m, "saturation1", 1);
    put(m, "brightness1", 0);
    put(m, "contrast1", 0);
    putD(m, "basesharpness1", 0.0);
    putD(m, "baseradius1", 0.2);
    put(m, "radius1", 0);
    putD(m, "radius1.min", 0.0);
    putD(m, "radius1.max", 1.0);
    put(m, "diffusion1", 0);
    put(m, "scarify1", 0);
    put(m, "inverse1", 0);
    // Finishing.
    put(m, "postsharpness", 0);
    put(m, "postlinewidth", 0);
    put(m, "postthreshold", 0);
    put(m, "postcolorization", 1);
    put(m, "postsaturation", 1);
    put(m, "postbrightness", 0);
    put(m, "posthue", 0);
    put(m, "postcontrast", 0);
    // These two keys belong to Sharpen1 in stepOf, so changing them redoes stage 1; the dotted
    // vignette keys below count as finishing keys.
    putF(m, "vignetteSize", 0.0f);
    putF(m, "vignetteSpread", 0.5f);
    putD(m, "vignette.size", 0.0);
    putD(m, "vignette.spread", 0.5);
    putD(m, "vignette.strength", 0.0);
    putD(m, "vignette.center.x", 0.0);
    putD(m, "vignette.center.y", 0.0);
    put(m, "smudgesize", 0);
    // These eight count as Finish in stepOf; only "smudgesize" belongs to the Smudge step.
    for (const char *k : {"smudgesharpness", "smudgesharpensize", "smudgethreshold", "smudgecolorization",
                          "smudgesaturation", "smudgebrightness", "smudgehue", "smudgecontrast"})
        put(m, k, 0);
    // Selective colour of the finishing stage.
    for (const char *comp : {"hue", "sat", "lum"})
        for (const char *band : {"all", "red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"})
            m.insert(QStringLiteral("hsl.%1.%2").arg(QLatin1String(comp), QLatin1String(band)), QVariant(0.0));
    return m;
}

RoraVuv::RoraVuv(QObject *parent) : Zeleffect(0, parent)
{
    setDefaultParams(defaultTable());
    // Has to follow setDefaultParams, because it copies what that call stored.
    setParams(defaultParams());
}

RoraVuv::~RoraVuv()
{
    // Runs while the object is still a RoraVuv: once the base destructor starts, virtual calls no
    // longer reach the overrides of this class.
    retire();
}

TImProc *RoraVuv::createProc()
{
    return new FlowProcDev(this);
}
