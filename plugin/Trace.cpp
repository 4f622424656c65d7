/*
 * Writes diagnostic lines through openTrace(), which decides on every call whether there is a file
 * to write to. TraceSession() starts the file afresh with a block of system data, and the other
 * functions each append one line. Closing the file after each call hands its lines to the system
 * at once, so they survive a later crash of the host.
 */
#include "Trace.h"

#include "KvPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Opens the trace file, or returns null when tracing is off or the file is not writable.
FILE *openTrace(const char *mode)
{
    // Only the presence of the variable counts: a value of "0" also turns tracing on.
    if (!std::getenv("KVTRACE"))
        return nullptr;
    const std::string folder = KvPlatform::documentsFolder();
    if (folder.empty())
        return nullptr;
    return std::fopen((folder + "/kvtrace.txt").c_str(), mode);
}

} // namespace

void TraceSession(const char *entryTag)
{
    // Mode "w" discards earlier content, so this call must come before the lines of the session it
    // opens.
    FILE *f = openTrace("w");
    if (!f)
        return;
    const KvPlatform::SystemInfo s = KvPlatform::systemInfo();
    std::fprintf(f, "%s new session\n", entryTag);
    std::fprintf(f, "System Information:\n");
    std::fprintf(f, "===================\n");
    std::fprintf(f, "OEM ID: %u\n", s.oemId);
    std::fprintf(f, "Processor Architecture: %u\n", s.architecture);
    std::fprintf(f, "CPU Level: %u\n", s.level);
    std::fprintf(f, "CPU Revision: %u\n", s.revision);
    std::fprintf(f, "Number of CPUs: %u\n", s.cpuCount);
    std::fprintf(f, "Min Address: %lx\n", s.minAddress);
    std::fprintf(f, "Max Address: %lx\n", s.maxAddress);
    std::fprintf(f, "Page size: %u\n", s.pageSize);
    std::fprintf(f, "Windows Version: %d.%d\n", s.majorVersion, s.minorVersion);
    std::fprintf(f, "===================\n");
    std::fclose(f);
}

void TraceText(const char *tag, const char *text)
{
    if (FILE *f = openTrace("a")) {
        // A null text is written as an empty one; tag must not be null.
        std::fprintf(f, "%s - %s\n", tag, text ? text : "");
        std::fclose(f);
    }
}

void TraceInt(const char *tag, long long value)
{
    if (FILE *f = openTrace("a")) {
        std::fprintf(f, "%s - %lld\n", tag, value);
        std::fclose(f);
    }
}

void TraceReal(const char *tag, double value)
{
    if (FILE *f = openTrace("a")) {
        // Six digits follow the point: 0.5 is written as 5.000000e-01.
        std::fprintf(f, "%s - %e\n", tag, value);
        std::fclose(f);
    }
}

void TracePtr(const char *tag, const void *address)
{
    if (FILE *f = openTrace("a")) {
        std::fprintf(f, "%s - %p\n", tag, address);
        std::fclose(f);
    }
}
