#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Names of one filter run's segments: "__korvaneEffects_" + run id + "_" + part, where the run
// id is "<user id>_<creator pid>_<16 random hex digits>". The plug-in
// makes a new run id for every run and hands it to the program in the environment variable
// KV_EXCHANGE_RUN; nobody else can guess the names of a run.
class IpcRunNames
{
public:
    static constexpr const char *kPrefix = "__korvaneEffects_";
    static constexpr const char *kEnvVar = "KV_EXCHANGE_RUN";

    IpcRunNames() = default;
    // A new run of this process and user.
    static IpcRunNames newRun();
    // The run of a run id; invalid unless it is well formed and of this user.
    static IpcRunNames fromRunId(const std::string &runId);
    // The run named by KV_EXCHANGE_RUN.
    static IpcRunNames fromEnvironment();

    bool valid() const { return !m_runId.empty(); }
    const std::string &runId() const { return m_runId; }
    // "KV_EXCHANGE_RUN=<run id>".
    std::string environmentEntry() const;

    std::string param() const { return name("param"); }
    std::string icc() const { return name("srcIcc"); }
    std::string plane(int i) const { return name("plane" + std::to_string(i)); }

    // A name of a run of this user in the shared-memory folder.
    struct Existing
    {
        std::string name;
        long creator;     // pid of the process that made the run
        bool ownedByUser; // the object belongs to this user
    };
    static std::vector<Existing> existingNames();
    // Removes the names of this user's runs whose creating process has ended, where the objects
    // belong to this user. Returns how many.
    static int removeDeadRuns();

private:
    explicit IpcRunNames(const std::string &runId) : m_runId(runId) {}
    std::string name(const std::string &part) const { return kPrefix + m_runId + "_" + part; }

    std::string m_runId;
};
