#pragma once

#include "IpcParamBlock.h"
#include "IpcRunNames.h"
#include "ParamStrings.h"
#include "PlaneIo.h"
#include "ShMemSegment.h"

#include <memory>
#include <vector>

// The program's side of the host exchange in plug-in mode: opens, locks and verifies the
// segments at start-up, writes the outcome after the event loop, closes them at exit.
class PluginModeExchange
{
public:
    enum ErrorCode { ERR_NONE = 0, ERR_USERCANCELLED = 1, ERR_UNKNOWN = 2 };
    enum OpenResult { Opened, OpenFailed, VerifyFailed };

    // The segments of the run named by names (the plug-in's run id in the environment).
    explicit PluginModeExchange(const IpcRunNames &names = IpcRunNames::fromEnvironment());
    // Closes the segments: profile, plane 2, plane 1, plane 0, parameters.
    ~PluginModeExchange();

    // Opens the parameter segment and the planes, takes their locks (parameters, plane 0,
    // 1, 2; each wait bounded), reads the block once into a copy, checks the guard bytes and
    // the copy's sizes against the segments, opens the profile and copies the strings. On
    // failure the block (when open) gets status 2 with its text and every segment is closed
    // without releasing its lock.
    OpenResult open();

    // Releases the plane locks, writes the status (and for ERR_NONE the strings), then
    // releases the parameter lock.
    void finish(int errorCode);
    // Answers with status 2 and text instead, the same way.
    void refuse(const char *text);

    // Closes every segment in the shut-down order.
    void close();

    bool silentMode() const { return m_params && m_verified.mode == 0; }
    // The live block in shared memory; only the status, the error text and the strings are
    // written there.
    IpcParamBlock *block() const { return m_params ? m_params->data() : nullptr; }
    // The block as it was read and checked at open(): sizes and mode come from here, since
    // the peer can change the live block at any time.
    IpcParamBlock *verifiedBlock() { return &m_verified; }
    uint8_t *plane(int i) const { return m_planes[i] ? m_planes[i]->data() : nullptr; }
    // The plane with its file, for bulk copies.
    PlaneIo planeIo(int i) const { return m_planes[i] ? PlaneIo(m_planes[i]->data(), m_planes[i]->fd()) : PlaneIo(); }
    // The host's profile as copied at open().
    const uint8_t *profile() const { return m_icc ? m_profile.data() : nullptr; }
    ParamStrings *strings() { return &m_strings; }

private:
    bool blockFitsSegments() const;
    void failOpen(const char *text);
    void answer(uint8_t status, const char *text);

    IpcRunNames m_names;
    std::unique_ptr<ShMemSegment<IpcParamBlock>> m_params;
    std::unique_ptr<ByteSegment> m_planes[3];
    std::unique_ptr<ByteSegment> m_icc;
    std::vector<uint8_t> m_profile;
    IpcParamBlock m_verified;
    ParamStrings m_strings;
};
