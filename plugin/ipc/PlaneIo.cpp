/*
 * Moves byte ranges of a plane through its file or, without one, its mapping. Readers call view();
 * writers call staging(), fill the returned bytes and then call commit() with the same range. The
 * scratch buffer is the caller's and must stay unchanged while the returned pointer is in use.
 */
#include "PlaneIo.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Repeats call until n bytes have moved: if 1000 of 4096 are done, the next call starts at 1000.
// An interrupted call is retried, while a result of 0, such as the end of the file, fails instead
// of looping forever.
template <typename Call>
bool wholeTransfer(Call call, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = call(done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

} // namespace

bool PlaneIo::read(uint64_t offset, void *dst, size_t n) const
{
    uint8_t *out = static_cast<uint8_t *>(dst);
    // With a file, its size is the truth: bytes it no longer has are not read through the
    // mapping either, where they would fault.
    if (m_fd >= 0)
        return wholeTransfer([&](size_t done) {
            return ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
        }, n);
    if (!m_data)
        return false;
    // The mapping's size is unknown here, so the caller must keep the range inside the plane.
    std::memcpy(out, m_data + offset, n);
    return true;
}

bool PlaneIo::write(uint64_t offset, const void *src, size_t n) const
{
    const uint8_t *in = static_cast<const uint8_t *>(src);
    if (m_fd >= 0)
        return wholeTransfer([&](size_t done) {
            return ::pwrite(m_fd, in + done, n - done, static_cast<off_t>(offset + done));
        }, n);
    if (!m_data)
        return false;
    std::memcpy(m_data + offset, in, n);
    return true;
}

const uint8_t *PlaneIo::view(uint64_t offset, size_t n, std::vector<uint8_t> &scratch) const
{
    if (m_fd < 0)
        return m_data ? m_data + offset : nullptr;
    if (scratch.size() < n)
        scratch.resize(n);
    return read(offset, scratch.data(), n) ? scratch.data() : nullptr;
}

uint8_t *PlaneIo::staging(uint64_t offset, size_t n, std::vector<uint8_t> &scratch) const
{
    if (m_fd < 0)
        return m_data ? m_data + offset : nullptr;
    if (scratch.size() < n)
        scratch.resize(n);
    // Scratch is not filled from the file, so the caller must set all n bytes or commit() writes
    // stale ones.
    return scratch.data();
}

bool PlaneIo::commit(uint64_t offset, const uint8_t *staged, size_t n) const
{
    if (m_fd < 0)
        return true;
    return write(offset, staged, n);
}
