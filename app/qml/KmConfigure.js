.pragma library

// Shared constants of the user interface and the module registry (imported as KC).

// Each entry: id, title line 1, title line 2, list icon, tint, screen document, description.
function availableModules() {
    return [
        ["develop", qsTr("Develop"), qsTr(""), "resources/adjust-s.png", "#a01b1464", "KmDevelopGUI.qml", qsTr("Develop module")],
        ["lucidel", qsTr("Lucidel"), qsTr(""), "resources/lucidel-s.png", "#a0440e62", "KmLucidelGUI.qml", qsTr("Advanced contrast adjustment")],
        ["hsl", qsTr("HSL"), qsTr(""), "resources/hsl-s.png", "#a0630460", "KmHslGUI.qml", qsTr("Hue Saturation Luminance")],
        ["roravuv", qsTr("RoraVuv"), qsTr(""), "resources/corner3.png", "#a0ffcc00", "KmRoraVuvGUI.qml", qsTr("Ombrelia")],
        ["flow", qsTr("Flow"), qsTr(""), "resources/corner3.png", "#a0ffcc00", "KmFlowGUI.qml", qsTr("Ombrelia")],
        ["crop", qsTr("Crop"), qsTr("Rotate"), "resources/crop-s.png", "#a0802321", "KmCropRotateGUI.qml", qsTr("Crop and Straighten")],
        ["spotheal", qsTr("Spot"), qsTr("Healing"), "resources/crop-s.png", "#a09e005d", "KmSpotHeal.qml", qsTr("Remove dust and small object")],
        ["borderdev", qsTr("Border"), qsTr("Dev"), "resources/corner3.png", "#a0888888", "KmBorderDevGUI.qml", qsTr("For Internal Borders Module")],
        ["border", qsTr("Border"), qsTr(""), "resources/corner3.png", "#a0888888", "KmBorderGUI.qml", qsTr("Add Borders")],
        ["simple", qsTr("Simple"), qsTr(""), "resources/adjust-s.png", "#a01b1464", "KmSimpleGUI.qml", qsTr("Simple Example")],
        ["plainar", qsTr("Plainar"), qsTr(""), "resources/corner3.png", "#a0328c2a", "KmPlainarGUI.qml", qsTr("Plainar Dev")],
        ["hsl", qsTr("HSL"), qsTr(""), "resources/hsl-s.png", "#a0630460", "KmHslGUI.qml", qsTr("Hue Saturation Luminance")]
    ];
}

var appName = qsTr("Korvane Auralo");
var moduleDefault = -1;
var presetTags = ["Neon", "Graphic", "Liquid Designs", "Fur and Feathers", "Fantasy", "Afterauralo"];
var presetSearchTags = ["Featured", "My Presets", "All Effects"];
presetSearchTags = presetSearchTags.concat(presetTags);

var colorPanel = "#202020";
var colorText = "#e0e0e0";
var colorTextEditBg = "#181818";
var colorTextBg = "#1a1a1a";
var colorTextHighlight = "#a0a0ff";
var colorTextAction = "blue";
var colorImagePanel = "#ff1a1a1a";
var colorImageBorder = "#808080";
var colorToolbarPanel = "#343636";
var colorEdge = "#e2e2e2";
var colorEdgeHightlight = "#ffffff";
var colorSlider = "#535454";
var colorSliderAccent = "#0F9AF8";
var colorSliderHandle = "#e2e2e2";
var colorButtonBorder = "#888";
var colorCropRectGrid = "white";
var colorProgressBar = "#0F9AF8";
var colorDialogBg = "#88000000";

var heightTopBar = 40;
var heightBottomBar = 100;
var heightSlider = 70;
var heightParamBtn = 48;
var heightProgressBar = 2;
var heightModuleItem = 100;
var widthRightPan = 300;
var toolBtnSpacing = 0;
var toolBtnSize = 36;
var heightCropPresetBar = 45;
var widthCropPresetItem = 60;
var heightCropPresetItem = 45;
var widthCropPresetIcon = 40;
var heightCropPresetIcon = 30;
var widthAspectButton = 160;
var heightAspectButton = 25;
var widthCropCornerWedge = 4;
var heightCropCornerWedge = 20;
var widthCropBorderSpace = 30;
var scaleCropImageView = 0.8;

var tagOrigPreview = "==origPreviewTag==";
var tagProcPreview = "==procPreviewTag==";
var tagProcFull = "==fullPreviewTag==";
var origViewTimeMs = 2000;
