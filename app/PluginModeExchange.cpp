/*
 * Runs one exchange with the host over shared memory. open() locks the segments, copies the
 * parameter block and the profile, and checks sizes against what is really mapped; pixel data
 * stays in the shared planes. Later finish() or refuse() passes through answer(), which writes the
 * outcome and releases the locks. m_params also marks the state: it is null before open(), after a
 * failed open() and after close(), and answer() then does nothing.
 */
#include "PluginModeExchange.h"
#include "KvLog.h"

#include <QDebug>

#include <cstring>
#include <exception>

namespace {
// A lock the peer did not release within the bound of lockWait().
constexpr int kLockNotTaken = 1;
}

PluginModeExchange::PluginModeExchange(const IpcRunNames &names) : m_names(names)
{
    std::memset(&m_verified, 0, sizeof m_verified);
    m_strings.reset();
}

PluginModeExchange::~PluginModeExchange()
{
    close();
}

void PluginModeExchange::close()
{
    m_icc.reset();
    m_profile.clear();
    for (int p = 2; p >= 0; --p)
        m_planes[p].reset();
    m_params.reset();
}

// Reads the copy in m_verified, so it must run after the block is copied and with all three planes
// open, since their counts are read without a null check.
bool PluginModeExchange::blockFitsSegments() const
{
    // Halving rowBytes instead of doubling width avoids overflow: width 101 passes with 202 bytes,
    // not with 200.
    const IpcParamBlock *b = &m_verified;
    // Plane samples are 16-bit: an odd row length would misalign every other row.
    if (b->width <= 0 || b->height <= 0 || b->rowBytes <= 0 || b->rowBytes % 2 != 0 || b->rowBytes / 2 < b->width)
        return false;
    if (b->bytesPerSample != 1 && b->bytesPerSample != 2)
        return false;
    // The product is taken in 64 bits: 60000 bytes x 40000 rows is 2.4 billion, past a signed
    // 32-bit int.
    const uint64_t needed = static_cast<uint64_t>(b->rowBytes) * static_cast<uint64_t>(b->height);
    for (const auto &p : m_planes)
        if (p->count() < needed)
            return false;
    return true;
}

void PluginModeExchange::failOpen(const char *text)
{
    // Without a parameter segment there is nowhere to answer, and only the log tells of the
    // failure.
    if (m_params) {
        m_params->data()->setErrorText(text);
        m_params->data()->setStatus(KvIpc::kStatusError);
    }
    qCWarning(lcPlugin) << "PluginModeExchange::open() -" << text;
    close();
}

PluginModeExchange::OpenResult PluginModeExchange::open()
{
    try {
        if (!m_names.valid())
            throw ShMemError::OpenFailed;
        m_params.reset(new ShMemSegment<IpcParamBlock>(m_names.param(), 0));
        if (m_params->count() < 1) {
            m_params.reset(); // no block to answer into
            throw ShMemError::OpenFailed;
        }
        if (m_params->lockWait() != 0)
            throw kLockNotTaken;
        for (int p = 0; p < 3; ++p)
            m_planes[p].reset(new ByteSegment(m_names.plane(p), 0));
        // Locking starts once all three planes are open, so a missing plane fails before any wait
        // on a plane lock.
        for (auto &p : m_planes)
            if (p->lockWait() != 0)
                throw kLockNotTaken;
    } catch (int code) {
        if (code == kLockNotTaken)
            qCWarning(lcPlugin) << "PluginModeExchange::open() - a segment lock stayed taken";
        else
            qCWarning(lcPlugin) << "PluginModeExchange::open() - segment error" << code;
        failOpen("IPC memory open fail");
        return OpenFailed;
    } catch (const std::exception &e) {
        qCWarning(lcPlugin) << "PluginModeExchange::open() - " << e.what();
        failOpen("IPC memory open fail");
        return OpenFailed;
    }
    // One read of the block; every check and everything after it uses this copy.
    std::memcpy(&m_verified, m_params->data(), sizeof m_verified);
    for (const auto &p : m_planes) {
        if (!p->guardIntact()) {
            failOpen("IPC memory verify fail");
            return VerifyFailed;
        }
    }
    if (!blockFitsSegments()) {
        failOpen("IPC memory verify fail");
        return VerifyFailed;
    }
    try {
        m_icc.reset(new ByteSegment(m_names.icc(), 0));
    } catch (...) {
        failOpen("IPC memory open fail");
        return OpenFailed;
    }
    // Length 0 passes here and leaves m_profile as one zero byte; planesToRgba8() takes that
    // length as sRGB.
    if (m_verified.profileLength < 0 || static_cast<uint64_t>(m_verified.profileLength) > m_icc->count()) {
        failOpen("IPC memory verify fail");
        return VerifyFailed;
    }
    // A copy of the profile: the host's segment is not read again.
    m_profile.assign(static_cast<size_t>(m_verified.profileLength) + 1, 0);
    if (!PlaneIo(m_icc->data(), m_icc->fd()).read(0, m_profile.data(), m_profile.size() - 1)) {
        failOpen("IPC memory verify fail");
        return VerifyFailed;
    }
    m_verified.strings.sanitize();
    std::memcpy(&m_strings, &m_verified.strings, sizeof(ParamStrings));
    return Opened;
}

void PluginModeExchange::finish(int errorCode)
{
    if (errorCode == ERR_NONE)
        answer(KvIpc::kStatusApplied, nullptr);
    else if (errorCode == ERR_USERCANCELLED)
        answer(KvIpc::kStatusCancelled, nullptr);
    else
        answer(KvIpc::kStatusError, "unknown error from GUI");
}

void PluginModeExchange::refuse(const char *text)
{
    answer(KvIpc::kStatusError, text);
}

void PluginModeExchange::answer(uint8_t status, const char *text)
{
    if (!m_params)
        return;
    // The parameter lock is held until the end, so a peer that waits for it finds the answer
    // complete.
    for (auto &p : m_planes)
        if (p)
            p->unlock();
    IpcParamBlock *b = m_params->data();
    if (text)
        b->setErrorText(text);
    b->setStatus(status);
    // strings() hands out a writable pointer, hence the second sanitize. Cancelled and failed runs
    // leave the host's strings untouched.
    if (status == KvIpc::kStatusApplied) {
        m_strings.sanitize();
        std::memcpy(&b->strings, &m_strings, sizeof(ParamStrings));
    }
    m_params->unlock();
}
