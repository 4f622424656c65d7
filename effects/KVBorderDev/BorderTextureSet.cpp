/*
 * Builds the file paths of a texture set and loads its images into matrices. fromFolder goes
 * through the slots in order and asks fileName for each name. typeFolder appends the numbered
 * folder to the root, which a setting can override.
 */
#include "BorderTextureSet.h"
#include "KvLog.h"
#include "CvUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QSettings>

const char *BorderTextureSet::fileName(int slot)
{
    // The names follow the order of the Slot enum, so both must change together: index 4 is
    // Grunge35.
    static const char *const names[SlotCount] = {"grunge_texture_0_2.png", "cloudy_texture.png",
                                                 "stripe_texture.png",     "corner_texture.png",
                                                 "grunge_texture_3_5.png", "border_texture.png",
                                                 "edge_texture.png"};
    return slot >= 0 && slot < SlotCount ? names[slot] : "";
}

BorderTextureSet BorderTextureSet::fromFolder(const QString &folder)
{
    BorderTextureSet set;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(fileName(slot));
        const QImage image(path);
        if (slot == Grunge02 || slot == Grunge35)
            qCDebug(lcEffects) << "grungeName:" << path;
        else if (slot == Stripe)
            qCDebug(lcEffects) << "stripName:" << path;
        else
            qCDebug(lcEffects) << path;
        qCDebug(lcEffects) << image.format() << image.width() << image.height();
        // An unreadable file is only logged and the loop goes on, so one missing image doesn't
        // stop the others from loading.
        if (image.isNull())
            qCWarning(lcEffects) << "Border texture not readable:" << path;
        set.images[slot] = CvUtils::qImageToMat(image);
    }
    return set;
}

QString BorderTextureSet::textureRoot()
{
    const QString fallback = QCoreApplication::applicationDirPath() + QStringLiteral("/AppData/borderTextures");
    return QSettings().value(QStringLiteral("borderTextureRoot"), fallback).toString();
}

QString BorderTextureSet::typeFolder(int type)
{
    return textureRoot() + QStringLiteral("/borderTex") + QString::number(type);
}
