/*
 * Plays the host's side in memory: call() fills the filter record, runs the plug-in's entry for
 * one selector and stores output that is still waiting. Meanwhile the plug-in calls back through
 * the procedure tables, and the static functions that need the host's state reach it through
 * current, as they get no host argument. advanceState() copies a requested rectangle of one plane
 * into a padded input buffer and lends an output buffer, whose contents reach the image on the
 * next advanceState() or when the selector returns. Memory handles, descriptors and descriptor
 * tokens are all FakeHandle objects in one registry shared by the hosts.
 */
#include "FakeHost.h"

#include <cstring>
#include <set>

FakeHost *FakeHost::current = nullptr;

namespace {

// One struct serves as memory block, descriptor, read token and write token, so the opaque
// pointers can be cast back to it whichever role they play.
struct FakeHandle
{
    std::vector<char> bytes;
    int locks = 0;
    std::vector<FakeHost::DescItem> items; // when used as a descriptor
    size_t readPos = 0;
    const FakeHost *owner = nullptr;       // the host that made it frees it
};

std::set<FakeHandle *> g_handles;

FakeHandle *fh(Handle h)
{
    return reinterpret_cast<FakeHandle *>(h);
}

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

bool isEmpty(const VRect &r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

FakeHost::FakeHost(PluginMainFn entry, int width, int height, bool sixteenBit)
    : m_entry(entry), m_width(width), m_height(height), m_sixteen(sixteenBit),
      m_image(static_cast<size_t>(3) * width * height, 0)
{
    current = this;
    filterRect = VRect{0, 0, height, width};
    m_handleProcs = {2, 6, newHandle, disposeHandle, handleSize, setHandleSize, lockHandle, unlockHandle};
    m_readProcs = {0, 5, openRead, closeRead, getKey, getInteger, getString};
    m_writeProcs = {0, 4, openWrite, closeWrite, putInteger, putString};
    m_propertyProcs = {0, 1, getProperty};
    m_platform.hwnd = 0x1234;
}

FakeHost::~FakeHost()
{
    // erase() returns the next iterator, which keeps the walk valid while this host's handles are
    // removed and those of other hosts stay.
    for (auto it = g_handles.begin(); it != g_handles.end();) {
        if ((*it)->owner == this) {
            delete *it;
            it = g_handles.erase(it);
        } else {
            ++it;
        }
    }
    if (current == this)
        current = nullptr;
}

// Counts the handles of all hosts, including the profile and descriptor handles a host still
// holds.
int FakeHost::liveHandles() const
{
    return static_cast<int>(g_handles.size());
}

std::string FakeHost::parameterStrings(int *count) const
{
    std::string out;
    if (!m_record.parameters)
        return out;
    // The block holds 100 slots of 100 bytes, then the count at offset 10000; slot 3, for example,
    // starts at byte 300. strnlen stops at the slot's end when a text fills it without a
    // terminator.
    const char *p = fh(m_record.parameters)->bytes.data();
    int32 n;
    std::memcpy(&n, p + 10000, 4);
    if (count)
        *count = n;
    for (int i = 0; i < n && i < 100; ++i) {
        out += std::string(p + 100 * i, strnlen(p + 100 * i, 100));
        out += '\n';
    }
    return out;
}

void FakeHost::setDescriptor(const std::vector<DescItem> &items)
{
    Handle d = newHandle(0);
    fh(d)->items = items;
    m_descParams.descriptor = d;
}

int16 FakeHost::call(int16 selector)
{
    // Refilled before every selector, so options changed between two calls take effect.
    fillRecord();
    if (selector == filterSelectorStart && !replay.empty())
        setDescriptor(replay);
    int16 result = 0;
    if (selector == filterSelectorAbout) {
        AboutRecord about{&m_platform, basic};
        m_entry(selector, &about, &m_data, &result);
    } else {
        m_entry(selector, &m_record, &m_data, &result);
    }
    // The last output rectangle may have no advanceState() after it, so it is stored here.
    commitOutput();
    if ((selector == filterSelectorFinish || selector == filterSelectorStart) && m_descParams.descriptor) {
        recorded = fh(m_descParams.descriptor)->items;
    }
    return result;
}

void FakeHost::fillRecord()
{
    // Another host may have been built since the last call, so the callbacks are pointed back at
    // this one.
    current = this;
    FilterRecord &r = m_record;
    r.imageSize = Point{static_cast<int16>(m_height), static_cast<int16>(m_width)};
    r.planes = 3;
    r.filterRect = Rect{static_cast<int16>(filterRect.top), static_cast<int16>(filterRect.left),
                        static_cast<int16>(filterRect.bottom), static_cast<int16>(filterRect.right)};
    r.wholeSize = Point{static_cast<int16>(m_height), static_cast<int16>(m_width)};
    r.imageMode = imageMode >= 0 ? imageMode : static_cast<int16>(m_sixteen ? plugInModeRGB48 : plugInModeRGBColor);
    r.depth = m_sixteen ? 16 : 8;
    r.maxSpace = maxSpace;
    r.advanceState = advanceState;
    r.handleProcs = &m_handleProcs;
    m_platform.hwnd = window;
    r.platformData = &m_platform;
    r.sSPBasic = basic;
    r.descriptorParameters = &m_descParams;
    r.propertyProcs = &m_propertyProcs;
    r.supportsPadding = 1;
    r.samplingSupport = 1;
    if (bigDocument) {
        m_big.filterRect32 = filterRect;
        m_big.imageSize32 = VPoint{m_height, m_width};
        m_big.wholeSize32 = VPoint{m_height, m_width};
        r.bigDocumentData = &m_big;
    } else {
        r.bigDocumentData = nullptr;
    }
    // The profile is copied into a handle on the first call that has one, and later calls reuse
    // that handle.
    if (!iccProfile.empty() && !m_iccHandle) {
        m_iccHandle = newHandle(static_cast<int32>(iccProfile.size()));
        std::memcpy(fh(m_iccHandle)->bytes.data(), iccProfile.data(), iccProfile.size());
    }
    r.canUseICCProfiles = m_iccHandle ? 1 : 0;
    r.iCCprofileData = m_iccHandle;
    r.iCCprofileSize = static_cast<int32>(iccProfile.size());
    m_descParams.playInfo = playInfo;
    m_descParams.readDescriptorProcs = &m_readProcs;
    m_descParams.writeDescriptorProcs = &m_writeProcs;
}

int16 FakeHost::runFilter(bool withFinish)
{
    int16 r = 0;
    if (replay.empty() && (r = call(filterSelectorParameters)) != 0)
        return r;
    if ((r = call(filterSelectorPrepare)) != 0)
        return r;
    if ((r = call(filterSelectorStart)) != 0)
        return r;
    return withFinish ? call(filterSelectorFinish) : r;
}

// A size of 0 gives a valid, empty handle, which descriptors use; the bytes start as zeros. The
// handle belongs to the host that is current now.
Handle FakeHost::newHandle(int32 size)
{
    if (size < 0)
        return nullptr;
    auto *h = new FakeHandle;
    h->owner = current;
    h->bytes.assign(static_cast<size_t>(size), 0);
    g_handles.insert(h);
    return reinterpret_cast<Handle>(h);
}

void FakeHost::disposeHandle(Handle h)
{
    // Null or a handle no longer registered erases nothing, so it is ignored rather than deleted.
    if (g_handles.erase(fh(h)))
        delete fh(h);
}

int32 FakeHost::handleSize(Handle h)
{
    return static_cast<int32>(fh(h)->bytes.size());
}

OSErr FakeHost::setHandleSize(Handle h, int32 size)
{
    // Growing can move the bytes, so a pointer from an earlier lockHandle() must be fetched again.
    fh(h)->bytes.resize(static_cast<size_t>(size));
    return noErr;
}

Ptr FakeHost::lockHandle(Handle h, Boolean)
{
    fh(h)->locks++;
    return fh(h)->bytes.data();
}

void FakeHost::unlockHandle(Handle h)
{
    if (fh(h)->locks > 0)
        fh(h)->locks--;
}

VRect FakeHost::currentRect(const Rect &r16, const VRect &r32) const
{
    // Follows the record as the plug-in sees it: with the big-document block present the 32-bit
    // rectangles count, otherwise the 16-bit ones are widened.
    if (m_record.bigDocumentData)
        return r32;
    return VRect{r16.top, r16.left, r16.bottom, r16.right};
}

void FakeHost::commitOutput()
{
    if (m_pendingPlane < 0)
        return;
    const VRect r = m_pendingOut;
    const int w = r.right - r.left, sb = m_sixteen ? 2 : 1;
    for (int y = r.top; y < r.bottom; ++y) {
        // The row stride must match the outRowBytes given out by advanceState(): 10 pixels of 16
        // bits take 10 * 2 + 8 = 28 bytes.
        const uint8_t *row = m_outBuffer.data() + static_cast<size_t>(y - r.top) * (w * sb + 8);
        uint16_t *dst = &at(m_pendingPlane, y, r.left);
        if (sb == 2 && kLittleEndian) {
            std::memcpy(dst, row, static_cast<size_t>(w) * 2);
            continue;
        }
        // 8-bit samples are widened to the image's 16-bit storage; 16-bit ones are joined low byte
        // first.
        for (int x = 0; x < w; ++x, row += sb)
            dst[x] = sb == 2 ? static_cast<uint16_t>(row[0] | (row[1] << 8)) : row[0];
    }
    // Marks the buffer as stored, so a second commit does nothing until a new output request.
    m_pendingPlane = -1;
}

OSErr FakeHost::advanceState()
{
    FakeHost *h = current;
    FilterRecord &r = h->m_record;
    // Must come first: the output buffer is reused below, and an input request may cover pixels
    // just written.
    h->commitOutput();
    const VRect in = h->currentRect(r.inRect, h->m_big.inRect32);
    const VRect out = h->currentRect(r.outRect, h->m_big.outRect32);
    const int sb = h->m_sixteen ? 2 : 1;
    // Cleared up front, so a refused or empty request leaves no pointer to an earlier buffer.
    r.inData = nullptr;
    r.outData = nullptr;
    if (isEmpty(in) && isEmpty(out)) {
        h->finalEmptyRequests++;
        return noErr;
    }
    auto inside = [h](const VRect &v) {
        return v.left >= 0 && v.top >= 0 && v.right <= h->m_width && v.bottom <= h->m_height;
    };
    if (!isEmpty(in)) {
        // One request serves a single plane, 0 to 2, and its rectangle must lie wholly within the
        // image.
        if (!inside(in) || r.inLoPlane != r.inHiPlane || r.inLoPlane < 0 || r.inLoPlane > 2)
            return -1;
        h->readRequests++;
        // The counter is already raised, so 1 fails the first read and 0 never matches. Returning
        // here also leaves no output pending.
        if (h->readRequests == h->failReadAt)
            return -108; // the host runs out of memory
        const int w = in.right - in.left;
        r.inRowBytes = w * sb + 8; // padded rows, as hosts do
        h->m_inBuffer.resize(static_cast<size_t>(r.inRowBytes) * (in.bottom - in.top));
        for (int y = in.top; y < in.bottom; ++y) {
            uint8_t *dst = h->m_inBuffer.data() + static_cast<size_t>(y - in.top) * r.inRowBytes;
            const uint16_t *src = &h->at(r.inLoPlane, y, in.left);
            std::memset(dst + w * sb, 0xAB, 8); // the padding
            if (sb == 2 && kLittleEndian) {
                std::memcpy(dst, src, static_cast<size_t>(w) * 2);
                continue;
            }
            for (int x = 0; x < w; ++x, dst += sb) {
                dst[0] = static_cast<uint8_t>(src[x] & 0xFF);
                if (sb == 2)
                    dst[1] = static_cast<uint8_t>(src[x] >> 8);
            }
        }
        r.inData = h->m_inBuffer.data();
    }
    if (!isEmpty(out)) {
        if (!inside(out) || r.outLoPlane != r.outHiPlane || r.outLoPlane < 0 || r.outLoPlane > 2)
            return -1;
        h->writeRequests++;
        const int w = out.right - out.left;
        r.outRowBytes = w * sb + 8;
        // Zeroed each time, and the whole rectangle is stored later, so pixels the plug-in leaves
        // untouched become 0.
        h->m_outBuffer.assign(static_cast<size_t>(r.outRowBytes) * (out.bottom - out.top), 0);
        r.outData = h->m_outBuffer.data();
        // Kept apart from the record, because the plug-in sets the next rectangle and plane there
        // before this output is stored.
        h->m_pendingOut = out;
        h->m_pendingPlane = r.outLoPlane;
    }
    return noErr;
}

PIReadDescriptor FakeHost::openRead(PIDescriptorHandle desc, const DescriptorKeyID *)
{
    if (!desc)
        return nullptr;
    // Rewinds, so a descriptor can be read again from its first item; the key list is not used to
    // filter.
    fh(desc)->readPos = 0;
    return reinterpret_cast<PIReadDescriptor>(desc);
}

OSErr FakeHost::closeRead(PIReadDescriptor)
{
    return noErr;
}

Boolean FakeHost::getKey(PIReadDescriptor token, DescriptorKeyID *key, DescType *type, int32 *flags)
{
    FakeHandle *d = reinterpret_cast<FakeHandle *>(token);
    if (d->readPos >= d->items.size())
        return 0;
    *key = d->items[d->readPos].key;
    *type = d->items[d->readPos].type;
    *flags = 0;
    // Moves past the item just reported, so the value getters look at readPos - 1 and need a
    // successful getKey() before them.
    d->readPos++;
    return 1;
}

OSErr FakeHost::getInteger(PIReadDescriptor token, int32 *value)
{
    FakeHandle *d = reinterpret_cast<FakeHandle *>(token);
    const DescItem &it = d->items[d->readPos - 1];
    if (it.type != typeInteger)
        return -1;
    *value = it.number;
    return noErr;
}

OSErr FakeHost::getString(PIReadDescriptor token, Str255 *value)
{
    FakeHandle *d = reinterpret_cast<FakeHandle *>(token);
    const DescItem &it = d->items[d->readPos - 1];
    if (it.type != typeChar)
        return -1;
    // The first byte holds the length, so a text of 300 bytes is cut to 255.
    const size_t n = it.text.size() > 255 ? 255 : it.text.size();
    (*value)[0] = static_cast<uint8_t>(n);
    std::memcpy(*value + 1, it.text.data(), n);
    return noErr;
}

PIWriteDescriptor FakeHost::openWrite()
{
    // The token is the new descriptor itself; closeWrite() hands the same handle over without
    // copying.
    return reinterpret_cast<PIWriteDescriptor>(newHandle(0));
}

OSErr FakeHost::closeWrite(PIWriteDescriptor token, PIDescriptorHandle *desc)
{
    *desc = reinterpret_cast<PIDescriptorHandle>(token);
    return noErr;
}

OSErr FakeHost::putInteger(PIWriteDescriptor token, DescriptorKeyID key, int32 value)
{
    reinterpret_cast<FakeHandle *>(token)->items.push_back(DescItem{key, typeInteger, value, std::string()});
    return noErr;
}

OSErr FakeHost::putString(PIWriteDescriptor token, DescriptorKeyID key, ConstStr255Param value)
{
    // The length comes from the first byte, so zero bytes inside the text are kept.
    reinterpret_cast<FakeHandle *>(token)->items.push_back(
        DescItem{key, typeChar, 0, std::string(reinterpret_cast<const char *>(value + 1), value[0])});
    return noErr;
}

OSErr FakeHost::getProperty(OSType sig, OSType key, int32, intptr_t *simple, Handle *)
{
    if (sig == kPhotoshopSignature && key == propPlayingAction) {
        *simple = current->playingAction ? 1 : 0;
        return noErr;
    }
    return -1;
}
