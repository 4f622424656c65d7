#pragma once

#include <QString>
#include <QtGlobal>

// The memory this process may really use: the least of the machine's physical memory, the memory
// limit of its control group (v2 "memory.max", v1 "memory.limit_in_bytes", at its own level and
// every level above) and its address-space limit.
class UsableMemory
{
public:
    // Where the figures come from; a test gives its own.
    struct Sources
    {
        qint64 physicalBytes = 0;      // 0: unknown
        QString selfCgroup;            // the process's /proc/<pid>/cgroup
        QString cgroupRoot;            // where the hierarchies are mounted (v2 there or in "unified", v1 in "memory")
        qint64 addressSpaceBytes = -1; // -1: unlimited
    };

    // This process's own sources.
    static Sources ofThisProcess();

    explicit UsableMemory(const Sources &sources = ofThisProcess());

    // Bytes; 0 when no figure is known.
    qint64 bytes() const;

private:
    qint64 cgroupLimit() const; // -1: none
    Sources m_sources;
};
