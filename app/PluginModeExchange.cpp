#include "PluginModeExchange.h"

#include <QDebug>

#include <cstring>
#include <exception>

PluginModeExchange::PluginModeExchange()
{
    m_strings.reset();
}

PluginModeExchange::~PluginModeExchange()
{
    close();
}

void PluginModeExchange::close()
{
    m_icc.reset();
    for (int p = 2; p >= 0; --p)
        m_planes[p].reset();
    m_params.reset();
}

bool PluginModeExchange::blockFitsSegments() const
{
    const IpcParamBlock *b = m_params->data();
    if (b->width <= 0 || b->height <= 0 || b->rowBytes <= 0 || b->rowBytes / 2 < b->width)
        return false;
    if (b->bytesPerSample != 1 && b->bytesPerSample != 2)
        return false;
    const uint64_t needed = static_cast<uint64_t>(b->rowBytes) * static_cast<uint64_t>(b->height);
    for (const auto &p : m_planes)
        if (p->count() < needed)
            return false;
    return true;
}

void PluginModeExchange::failOpen(const char *text)
{
    if (m_params) {
        m_params->data()->setErrorText(text);
        m_params->data()->setStatus(KvIpc::kStatusError);
    }
    qWarning() << "PluginModeExchange::open() -" << text;
    close();
}

PluginModeExchange::OpenResult PluginModeExchange::open()
{
    try {
        m_params.reset(new ShMemSegment<IpcParamBlock>(KvIpc::kParamName, 0));
        m_params->lockWait();
        for (int p = 0; p < 3; ++p)
            m_planes[p].reset(new ByteSegment(KvIpc::kPlaneNames[p], 0));
        for (auto &p : m_planes)
            p->lockWait();
    } catch (int code) {
        qWarning() << "PluginModeExchange::open() - segment error" << code;
        failOpen("IPC memory open fail");
        return OpenFailed;
    } catch (const std::exception &e) {
        qWarning() << "PluginModeExchange::open() - " << e.what();
        failOpen("IPC memory open fail");
        return OpenFailed;
    }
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
        m_icc.reset(new ByteSegment(KvIpc::kIccName, 0));
    } catch (...) {
        failOpen("IPC memory open fail");
        return OpenFailed;
    }
    IpcParamBlock *b = m_params->data();
    if (b->profileLength < 0 || static_cast<uint64_t>(b->profileLength) > m_icc->count()) {
        failOpen("IPC memory verify fail");
        return VerifyFailed;
    }
    std::memcpy(&m_strings, &b->strings, sizeof(ParamStrings));
    m_strings.sanitize();
    return Opened;
}

void PluginModeExchange::finish(int errorCode)
{
    if (!m_params)
        return;
    for (auto &p : m_planes)
        if (p)
            p->unlock();
    IpcParamBlock *b = m_params->data();
    if (errorCode == ERR_NONE) {
        b->setStatus(KvIpc::kStatusApplied);
        m_strings.sanitize();
        std::memcpy(&b->strings, &m_strings, sizeof(ParamStrings));
    } else if (errorCode == ERR_USERCANCELLED) {
        b->setStatus(KvIpc::kStatusCancelled);
    } else {
        b->setErrorText("unknown error from GUI");
        b->setStatus(KvIpc::kStatusError);
    }
    m_params->unlock();
}
