#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One plane of the exchange: its mapped bytes and the shared-memory file behind them (-1 when
// there is none). With a file, rows move through pread/pwrite: on virtual machines with shadow
// page tables the first touch of every freshly mapped page costs microseconds, while the
// kernel's copy through its own mapping does not. Without one, the mapping is used directly.
class PlaneIo
{
public:
    PlaneIo(uint8_t *data = nullptr, int fd = -1) : m_data(data), m_fd(fd) {}

    uint8_t *data() const { return m_data; }
    int fd() const { return m_fd; }
    bool valid() const { return m_data || m_fd >= 0; }

    // Bytes [offset, offset + n) of the plane into dst, or from src: through the file when
    // there is one, else through the mapping. False when the file refuses them (a file
    // shrunk below them among others) or there is neither.
    bool read(uint64_t offset, void *dst, size_t n) const;
    bool write(uint64_t offset, const void *src, size_t n) const;

    // Bytes [offset, offset + n) to read: the mapping itself, or scratch filled from the file.
    // nullptr on failure.
    const uint8_t *view(uint64_t offset, size_t n, std::vector<uint8_t> &scratch) const;
    // Where to put bytes [offset, offset + n) before commit(): the mapping itself, or scratch.
    uint8_t *staging(uint64_t offset, size_t n, std::vector<uint8_t> &scratch) const;
    // Writes what staging() returned; nothing to do when that was the mapping.
    bool commit(uint64_t offset, const uint8_t *staged, size_t n) const;

private:
    uint8_t *m_data;
    int m_fd;
};
