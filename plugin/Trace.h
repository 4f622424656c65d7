#pragma once

// Plain-text trace of the plug-in's steps, written only when "KVTRACE" is set:
// "kvtrace.txt" in the user's Documents folder, one open-write-close per line.
void TraceSession(const char *entryTag);
void TraceText(const char *tag, const char *text);
void TraceInt(const char *tag, long long value);
void TraceReal(const char *tag, double value);
void TracePtr(const char *tag, const void *address);
