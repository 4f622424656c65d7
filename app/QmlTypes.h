#pragma once

class KvAppDelegate;
class PSImageData;
class QQmlEngine;

// The program's QML types, each under the URI of its own name, version 1.0, in a fixed order;
// "ESTImage" as a meta-type before them. Used by kvMain and by the QML test mains.
void kvRegisterQmlTypes();

// Root-context properties of the main document: "fontScale", "userDataPath",
// "userPicturePath", "tAppDelegate" and "tPSImageData" (null outside plug-in mode).
void kvSetupRootContext(QQmlEngine &engine, KvAppDelegate *delegate, PSImageData *psImageData = nullptr);

// 25 / (maximum character width + 2), kept within [0.5, 1.0].
float kvFontScale(int maxCharWidth);
