#pragma once

#include <QString>
#include <opencv2/core.hpp>

// The seven images of one border texture set, as R, G, B, A matrices (empty when unreadable).
class BorderTextureSet
{
public:
    enum Slot { Grunge02 = 0, Cloudy, Stripe, Corner, Grunge35, ColourTile, Edge, SlotCount };

    static const char *fileName(int slot);
    // Reads every image of the set from a folder (a resource folder such as ":/resources/borderTex" too).
    static BorderTextureSet fromFolder(const QString &folder);

    // Root of the per-type folders: the setting "borderTextureRoot", by default the folder
    // "AppData/borderTextures" beside the program.
    static QString textureRoot();
    // Folder of the set of one border type below the root.
    static QString typeFolder(int type);

    cv::Mat images[SlotCount];
};
