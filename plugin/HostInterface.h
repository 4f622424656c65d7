/*
 * Fixes the binary contract between host and plug-in: the integer widths, the record layouts and
 * the tables of function pointers that both sides read. Control enters through PluginMain, where a
 * selector names the step and an untyped pointer carries the record; results go back through an
 * int16. From the record the plug-in reaches the image buffers and the host's services, which are
 * plain C function pointers grouped by topic. Field order and types are part of the contract, so a
 * change here shifts offsets that the host also relies on.
 */
#pragma once

// Minimal declarations of the photo-editor host's filter plug-in interface: the records,
// fields, procedures, selectors and result codes this plug-in uses.

#include <cstdint>

// C linkage keeps the symbol name unmangled so it can be looked up by name, and default visibility
// exports it even in a build that hides symbols.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

typedef int16_t OSErr;
typedef int16_t int16;
typedef int32_t int32;
typedef uint32_t OSType;
typedef uint32_t DescType;
typedef uint32_t DescriptorKeyID;
// 16.16 fixed point: 0x00010000 is 1.0 and 0x00008000 is 0.5.
typedef int32_t Fixed;
typedef uint8_t Boolean;
typedef char *Ptr;
// Length byte first, then up to 255 characters, with no terminating zero needed: "abc" is 3, 'a',
// 'b', 'c'. C string functions can't be used on it directly.
typedef uint8_t Str255[256];
typedef const uint8_t *ConstStr255Param;

// The struct stays incomplete, so the compiler rejects dereferencing a handle; its bytes are
// reached through lockProc.
typedef struct PIHandleRecord *Handle;
typedef Handle PIDescriptorHandle;
typedef struct PIOpaqueReadDescriptor *PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor *PIWriteDescriptor;
typedef int32_t SPErr;

// Vertical comes first, so Point{10, 20} is row 10, column 20. Sixteen bits end at 32767.
struct Point { int16 v, h; };
// Bottom and right lie just outside the area: height is bottom - top, width is right - left.
struct Rect { int16 top, left, bottom, right; };
struct VPoint { int32 v, h; };
struct VRect { int32 top, left, bottom, right; };

// A filter run goes through Prepare, Start, Continue and Finish in this order; About stands apart
// from it.
enum : int16 {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// Zero is success. The values are stored in 16 bits, so a new code has to stay within -32768 to
// 32767.
enum : OSErr {
    noErr = 0,
    userCanceledErr = -128,
    memFullErr = -108,
    errMissingParameter = -1715,
    filterBadParameters = -30100,
    filterBadMode = -30101,
};

// The numbers have gaps and depth is part of the mode: RGB is 3 with 8-bit samples but 11 with
// 16-bit ones. Compare them by name, don't index a table with them.
enum : int16 {
    plugInModeBitmap = 0,
    plugInModeGrayScale = 1,
    plugInModeRGBColor = 3,
    plugInModeGray16 = 10,
    plugInModeRGB48 = 11,
};

// Play-back and record options of the descriptor parameters.
enum : int16 { plugInDialogDontDisplay = 0, plugInDialogDisplay = 1, plugInDialogSilent = 2 };
// These share the numbers 0 to 2 with the play-back options but mean something else, and the
// compiler accepts either set for playInfo and recordInfo.
enum : int16 { plugInDialogOptional = 0, plugInDialogRequired = 1, plugInDialogNone = 2 };

constexpr int16 plugInWantsErrorOnBoundsException = -3;

// Four characters packed with the first in the highest byte: 'T' is 0x54, giving 0x54......; the
// number is the same on any machine, though its bytes in memory are not.
constexpr DescType typeChar = 0x54455854;    // 'TEXT'
constexpr DescType typeInteger = 0x6C6F6E67; // 'long'
constexpr OSType kPhotoshopSignature = 0x3842494D; // '8BIM'
constexpr OSType propPlayingAction = 0x706C6970;  // 'plip'

typedef OSErr (*AdvanceStateProc)(void);

// The pointer from lockProc is good until the matching unlockProc; resizing or disposing comes
// after unlocking. The count at the front tells how many entries the table has.
struct HandleProcs
{
    int16 handleProcsVersion;
    int16 numHandleProcs;
    Handle (*newProc)(int32 size);
    void (*disposeProc)(Handle h);
    int32 (*getSizeProc)(Handle h);
    OSErr (*setSizeProc)(Handle h, int32 newSize);
    Ptr (*lockProc)(Handle h, Boolean moveHigh);
    void (*unlockProc)(Handle h);
};

struct ReadDescriptorProcs
{
    int16 readDescriptorProcsVersion;
    int16 numReadDescriptorProcs;
    PIReadDescriptor (*openReadDescriptorProc)(PIDescriptorHandle desc, const DescriptorKeyID *keyArray);
    OSErr (*closeReadDescriptorProc)(PIReadDescriptor token);
    // Steps to the next key and returns zero when there are none left. The get procedures take no
    // key, so they read the value of the key delivered last.
    Boolean (*getKeyProc)(PIReadDescriptor token, DescriptorKeyID *key, DescType *type, int32 *flags);
    OSErr (*getIntegerProc)(PIReadDescriptor token, int32 *value);
    OSErr (*getStringProc)(PIReadDescriptor token, Str255 *value);
};

struct WriteDescriptorProcs
{
    int16 writeDescriptorProcsVersion;
    int16 numWriteDescriptorProcs;
    PIWriteDescriptor (*openWriteDescriptorProc)(void);
    // Ends the writing and hands out the finished descriptor through newDescriptor; until then
    // there is no handle to store.
    OSErr (*closeWriteDescriptorProc)(PIWriteDescriptor token, PIDescriptorHandle *newDescriptor);
    OSErr (*putIntegerProc)(PIWriteDescriptor token, DescriptorKeyID key, int32 value);
    OSErr (*putStringProc)(PIWriteDescriptor token, DescriptorKeyID key, ConstStr255Param value);
};

struct PIDescriptorParameters
{
    int16 descriptorParametersVersion;
    int16 playInfo;
    int16 recordInfo;
    PIDescriptorHandle descriptor;
    WriteDescriptorProcs *writeDescriptorProcs;
    ReadDescriptorProcs *readDescriptorProcs;
};

struct PropertyProcs
{
    int16 propertyProcsVersion;
    int16 numPropertyProcs;
    // A number comes back through simpleProperty, larger data as a handle through complexProperty.
    OSErr (*getPropertyProc)(OSType signature, OSType key, int32 index, intptr_t *simpleProperty,
                             Handle *complexProperty);
};

// Carries the sizes and rectangles in 32 bits, since a width of 40000 does not fit the int16
// fields of FilterRecord.
struct BigDocumentStruct
{
    int32 PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
};

// The first procedures of the host's basic suite: suites are acquired and released by name.
struct SPBasicSuite
{
    // Delivers an untyped table that the caller casts to the suite's own type; balance a
    // successful call with ReleaseSuite, using the same name and version.
    SPErr (*AcquireSuite)(const char *name, int32 version, const void **suite);
    SPErr (*ReleaseSuite)(const char *name, int32 version);
};

struct PlatformData
{
    intptr_t hwnd; // the host's window
};

struct FilterRecord
{
    int32 serialNumber;
    void *abortProc;
    void *progressProc;
    Handle parameters;
    Point imageSize;
    int16 planes;
    Rect filterRect;
    int32 maxSpace;
    int32 bufferSpace;
    Rect inRect;
    // Both plane bounds are inclusive: 0 to 2 requests three planes.
    int16 inLoPlane;
    int16 inHiPlane;
    Rect outRect;
    int16 outLoPlane;
    int16 outHiPlane;
    void *inData;
    // Distance in bytes from one row to the next, which may exceed the pixels' own size; step rows
    // by this, not by width times planes.
    int32 inRowBytes;
    void *outData;
    int32 outRowBytes;
    Rect maskRect;
    void *maskData;
    int32 maskRowBytes;
    int16 imageMode;
    int16 depth;
    Point wholeSize;
    AdvanceStateProc advanceState;
    HandleProcs *handleProcs;
    PlatformData *platformData;
    PIDescriptorParameters *descriptorParameters;
    PropertyProcs *propertyProcs;
    SPBasicSuite *sSPBasic;
    BigDocumentStruct *bigDocumentData;
    Boolean canUseICCProfiles;
    int32 iCCprofileSize;
    Handle iCCprofileData;
    Boolean supportsPadding;
    int16 inputPadding;
    int16 outputPadding;
    int16 samplingSupport;
    Fixed inputRate;
};

// Its first field is a pointer where FilterRecord starts with a serial number, so the two records
// can't be read through each other's type.
struct AboutRecord
{
    PlatformData *platformData;
    SPBasicSuite *sSPBasic;
};

// Wait-dialog messages and command ids seen by DissolveProc.
enum : uint32_t { WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_TIMER = 0x0113 };
enum : int { IDOK = 1, IDCANCEL = 2 };

// Entry points of the plug-in.
KV_EXPORT void PluginMain(int16 selector, void *filterRecord, intptr_t *data, int16 *result);
KV_EXPORT intptr_t DissolveProc(void *window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Hooks through which the host stands in for the desktop: key presses in the wait dialog
// (return 0 for none, IDOK for Enter, IDCANCEL for Esc) and message boxes (default: stderr).
typedef int (*KvDialogKeyHook)(void *ctx);
typedef void (*KvMessageBoxHook)(const char *text, const char *caption, void *ctx);
KV_EXPORT void KvSetDialogKeyHook(KvDialogKeyHook hook, void *ctx);
KV_EXPORT void KvSetMessageBoxHook(KvMessageBoxHook hook, void *ctx);

// Property list and terminology of the filter, as a constant table.
struct KvPluginProperty
{
    const char *key;   // four-character property key
    const char *value; // value as text
};
struct KvPluginResources
{
    // Walk this with propertyCount, as the type itself carries no end mark.
    const KvPluginProperty *properties;
    int propertyCount;
    const char *terminologySuite; // suite name
    OSType terminologyCode;       // suite, class and event code
    const char *terminologyEvent; // event name
    const char *terminologyDescription;
    const char *uniqueString;
    const char *aboutText;
    const char *waitDialogTitle;
    const char *waitDialogLines[2];
};
KV_EXPORT const KvPluginResources *KvGetPluginResources(void);
