#pragma once

#include "HostInterface.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A stand-in for the photo-editor host: keeps a planar RGB image (8- or 16-bit samples),
// answers advanceState requests, owns handles, descriptors and properties, and drives
// PluginMain through the selectors as the host would.
class FakeHost
{
public:
    typedef void (*PluginMainFn)(int16, void *, intptr_t *, int16 *);

    struct DescItem
    {
        DescriptorKeyID key;
        DescType type;
        int32 number;
        std::string text;
    };

    FakeHost(PluginMainFn entry, int width, int height, bool sixteenBit);
    ~FakeHost();

    // Image, planar: plane p, row y, column x (host values: 0..255 or 0..32768).
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool sixteenBit() const { return m_sixteen; }
    uint16_t &at(int p, int y, int x) { return m_image[(static_cast<size_t>(p) * m_height + y) * m_width + x]; }
    std::vector<uint16_t> &image() { return m_image; }

    // Options of the run.
    VRect filterRect;
    bool bigDocument = true;
    bool playingAction = false;
    int16 playInfo = plugInDialogDisplay;
    std::vector<uint8_t> iccProfile;
    std::vector<DescItem> replay; // a recorded descriptor handed to Start, when not empty
    int32 maxSpace = 1 << 30;
    int16 imageMode = -1; // -1: RGB or RGB48 by the sample size
    int failReadAt = 0;   // when > 0, the read request with this number (from 1) fails
    intptr_t window = 0x1234;      // the host's window handed in the platform data
    SPBasicSuite *basic = nullptr; // the basic suite handed to the plug-in

    // Selectors; each returns the plug-in's result code.
    int16 call(int16 selector);
    // Fills the filter record for the next call, as call() does.
    void fillRecord();
    // Hands a recorded descriptor to the plug-in.
    void setDescriptor(const std::vector<DescItem> &items);
    // Parameters (unless replaying), Prepare, Start and Finish, stopping at the first error.
    int16 runFilter(bool withFinish = true);

    // What the plug-in did.
    std::vector<DescItem> recorded;   // descriptor written at Finish
    int readRequests = 0;             // advanceState calls that asked for input
    int writeRequests = 0;
    int finalEmptyRequests = 0;       // advanceState calls with all rectangles empty
    int liveHandles() const;
    std::string parameterStrings(int *count) const; // the parameters handle's texts, joined by '\n'
    FilterRecord &record() { return m_record; }

    static FakeHost *current;

private:
    static Handle newHandle(int32 size);
    static void disposeHandle(Handle h);
    static int32 handleSize(Handle h);
    static OSErr setHandleSize(Handle h, int32 size);
    static Ptr lockHandle(Handle h, Boolean);
    static void unlockHandle(Handle h);
    static OSErr advanceState();
    static PIReadDescriptor openRead(PIDescriptorHandle desc, const DescriptorKeyID *keys);
    static OSErr closeRead(PIReadDescriptor token);
    static Boolean getKey(PIReadDescriptor token, DescriptorKeyID *key, DescType *type, int32 *flags);
    static OSErr getInteger(PIReadDescriptor token, int32 *value);
    static OSErr getString(PIReadDescriptor token, Str255 *value);
    static PIWriteDescriptor openWrite();
    static OSErr closeWrite(PIWriteDescriptor token, PIDescriptorHandle *desc);
    static OSErr putInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value);
    static OSErr putString(PIWriteDescriptor token, DescriptorKeyID key, ConstStr255Param value);
    static OSErr getProperty(OSType sig, OSType key, int32 index, intptr_t *simple, Handle *complex);

    void commitOutput();
    VRect currentRect(const Rect &r16, const VRect &r32) const;

    PluginMainFn m_entry;
    int m_width, m_height;
    bool m_sixteen;
    std::vector<uint16_t> m_image;
    FilterRecord m_record{};
    BigDocumentStruct m_big{};
    HandleProcs m_handleProcs{};
    ReadDescriptorProcs m_readProcs{};
    WriteDescriptorProcs m_writeProcs{};
    PIDescriptorParameters m_descParams{};
    PropertyProcs m_propertyProcs{};
    PlatformData m_platform{};
    intptr_t m_data = 0;
    std::vector<uint8_t> m_inBuffer, m_outBuffer;
    VRect m_pendingOut{};
    int m_pendingPlane = -1;
    Handle m_iccHandle = nullptr;
};
