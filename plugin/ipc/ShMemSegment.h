#pragma once

#include "SegmentInfo.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <limits>
#include <memory>
#include <string>

// Error codes raised (create, open) or returned (lock, unlock) by ShMemSegment.
namespace ShMemError {
constexpr int OutOfMemory = -1000;
constexpr int NotMapped = -1001;
constexpr int UnlockFailed = -1002;
constexpr int OpenFailed = -1004;
constexpr int CreateFailed = -1006;
}

// Named shared memory of count elements of T plus 16 guard bytes, with a companion
// object NAME + "Info" holding a SegmentInfo. Count not 0 creates both objects, owner-only and
// only when neither name exists; count 0 opens, only objects of the effective user that no one else
// may use. The destructor unmaps, closes and removes both
// names while they still name this segment's objects.
template <typename T>
class ShMemSegment
{
public:
    static constexpr int kGuardBytes = 16;
    static constexpr uint8_t kGuardValue = 0x08;

    ShMemSegment(const std::string &name, uint64_t count)
        : m_name(name), m_infoName(std::string(name) + "Info"), m_count(count)
    {
        if (count)
            create();
        else
            open();
    }

    ~ShMemSegment()
    {
        // A name that meanwhile belongs to a newer segment of the same name is left alone.
        const bool ownsName = stillNamed(m_name, m_shm.get());
        const bool ownsInfoName = stillNamed(m_infoName, m_infoShm.get());
        m_infoRegion.reset();
        m_region.reset();
        m_infoShm.reset();
        m_shm.reset();
        if (ownsName)
            boost::interprocess::shared_memory_object::remove(m_name.c_str());
        if (ownsInfoName)
            boost::interprocess::shared_memory_object::remove(m_infoName.c_str());
    }

    ShMemSegment(const ShMemSegment &) = delete;
    ShMemSegment &operator=(const ShMemSegment &) = delete;

    T *data() const { return m_data; }
    // The shared-memory file behind data(), for bulk copies by pread/pwrite (PlaneIo); the
    // mapping itself is only faulted in where it is touched.
    int fd() const { return m_shm ? m_shm->get_mapping_handle().handle : -1; }
    uint64_t count() const { return m_count; }
    SegmentInfo *info() const { return m_info; }
    const std::string &name() const { return m_name; }
    uint64_t payloadBytes() const { return m_count * sizeof(T); }
    uint8_t *guard() const { return reinterpret_cast<uint8_t *>(m_data) + payloadBytes(); }

    // Read through the file: a payload object shrunk by the peer reads as not intact.
    bool guardIntact() const
    {
        uint8_t g[kGuardBytes];
        if (fd() >= 0) {
            if (::pread(fd(), g, kGuardBytes, static_cast<off_t>(payloadBytes())) != kGuardBytes)
                return false;
        } else {
            std::memcpy(g, guard(), kGuardBytes);
        }
        for (int i = 0; i < kGuardBytes; ++i)
            if (g[i] != kGuardValue)
                return false;
        return true;
    }

    int lock()
    {
        if (!m_info)
            return ShMemError::NotMapped;
        return m_info->lock();
    }

    int unlock()
    {
        if (!m_info)
            return ShMemError::NotMapped;
        try {
            return m_info->unlock();
        } catch (...) {
            return ShMemError::UnlockFailed;
        }
    }

    // Longest wait for a lock held by the peer.
    static constexpr unsigned kLockWaitMs = 3000;

    // Retries lock() until the caller holds the lock or timeoutMs have passed: 0 when held,
    // 1 when the peer still holds it, negative for the errors of lock().
    int lockWait(unsigned timeoutMs = kLockWaitMs)
    {
        const int64_t deadline = nowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
        for (unsigned spins = 0;; ++spins) {
            const int r = lock();
            if (r != 1)
                return r;
            if (nowNs() >= deadline)
                return 1;
            if (spins >= 100) {
                const timespec ts{0, 1000000L};
                nanosleep(&ts, nullptr);
            }
        }
    }

private:
    using shm_t = boost::interprocess::shared_memory_object;
    using region_t = boost::interprocess::mapped_region;

    static int64_t nowNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    // True when name still refers to the object this segment has open.
    static bool stillNamed(const std::string &name, const shm_t *obj)
    {
        if (!obj)
            return false;
        struct stat mine, named;
        if (fstat(obj->get_mapping_handle().handle, &mine) != 0)
            return false;
        const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
        if (fd < 0)
            return false;
        const bool same = fstat(fd, &named) == 0 && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
        ::close(fd);
        return same;
    }

    // The peer makes its objects owner-only: one of another user, or open to others, is not the peer's.
    static bool ownedAndPrivate(const shm_t &obj)
    {
        struct stat st;
        return fstat(obj.get_mapping_handle().handle, &st) == 0 && st.st_uid == geteuid() &&
               (st.st_mode & 077) == 0;
    }

    static boost::interprocess::permissions ownerOnly()
    {
        boost::interprocess::permissions p;
        p.set_permissions(0600);
        return p;
    }

    // Sizes the object and reserves its pages, so a full shared-memory file system is an
    // error here rather than a fault on first write.
    static void sizeObject(shm_t &shm, uint64_t bytes)
    {
        if (bytes > static_cast<uint64_t>(std::numeric_limits<std::size_t>::max()) ||
            bytes > static_cast<uint64_t>(std::numeric_limits<boost::interprocess::offset_t>::max()))
            throw ShMemError::OutOfMemory;
        try {
            shm.truncate(static_cast<boost::interprocess::offset_t>(bytes));
        } catch (const boost::interprocess::bad_alloc &) {
            throw ShMemError::OutOfMemory;
        }
        const int fd = shm.get_mapping_handle().handle;
        const int err = posix_fallocate(fd, 0, static_cast<off_t>(bytes));
        if (err == ENOSPC || err == ENOMEM || err == EFBIG)
            throw ShMemError::OutOfMemory;
    }

    void create()
    {
        using namespace boost::interprocess;
        const uint64_t elem = sizeof(T);
        if (m_count > (std::numeric_limits<uint64_t>::max() - kGuardBytes) / elem)
            throw ShMemError::OutOfMemory;
        // Create-only: a name that exists belongs to someone else and stays as it is.
        try {
            m_infoShm.reset(new shm_t(create_only, m_infoName.c_str(), read_write, ownerOnly()));
            m_shm.reset(new shm_t(create_only, m_name.c_str(), read_write, ownerOnly()));
        } catch (const interprocess_exception &) {
            if (m_infoShm) {
                m_infoShm.reset();
                shm_t::remove(m_infoName.c_str());
            }
            throw ShMemError::CreateFailed;
        }
        try {
            sizeObject(*m_infoShm, sizeof(SegmentInfo));
            sizeObject(*m_shm, m_count * elem + kGuardBytes);
            m_infoRegion.reset(new region_t(*m_infoShm, read_write));
            m_region.reset(new region_t(*m_shm, read_write));
        } catch (...) {
            // a half-made segment leaves no names behind
            m_infoRegion.reset();
            m_region.reset();
            shm_t::remove(m_name.c_str());
            shm_t::remove(m_infoName.c_str());
            throw;
        }
        m_data = static_cast<T *>(m_region->get_address());
        m_info = static_cast<SegmentInfo *>(m_infoRegion->get_address());
        std::memset(guard(), kGuardValue, kGuardBytes);
        m_info->init(m_count);
    }

    void open()
    {
        using namespace boost::interprocess;
        try {
            m_infoShm.reset(new shm_t(open_only, m_infoName.c_str(), read_write));
            m_shm.reset(new shm_t(open_only, m_name.c_str(), read_write));
        } catch (const interprocess_exception &) {
            throw ShMemError::OpenFailed;
        }
        if (!ownedAndPrivate(*m_infoShm) || !ownedAndPrivate(*m_shm))
            throw ShMemError::OpenFailed;
        m_infoRegion.reset(new region_t(*m_infoShm, read_write));
        m_region.reset(new region_t(*m_shm, read_write));
        // The count comes from the peer: it must fit the objects as they are.
        if (m_infoRegion->get_size() < sizeof(SegmentInfo))
            throw ShMemError::OpenFailed;
        m_info = static_cast<SegmentInfo *>(m_infoRegion->get_address());
        const uint64_t count = m_info->count;
        const uint64_t size = m_region->get_size();
        if (size < kGuardBytes || count > (size - kGuardBytes) / sizeof(T)) {
            m_info = nullptr;
            throw ShMemError::OpenFailed;
        }
        m_count = count;
        m_data = static_cast<T *>(m_region->get_address());
    }

    std::string m_name;
    std::string m_infoName;
    uint64_t m_count = 0;
    T *m_data = nullptr;
    SegmentInfo *m_info = nullptr;
    std::unique_ptr<shm_t> m_infoShm;
    std::unique_ptr<shm_t> m_shm;
    std::unique_ptr<region_t> m_infoRegion;
    std::unique_ptr<region_t> m_region;
};

using ByteSegment = ShMemSegment<uint8_t>;
