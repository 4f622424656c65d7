#pragma once

// Bitmap 103 of the wait dialog: the product's mark, drawn at build time, RGB rows top down.
constexpr int kvPluginPictureSize = 48;
extern const unsigned char kvPluginPicture[kvPluginPictureSize * kvPluginPictureSize * 3];
