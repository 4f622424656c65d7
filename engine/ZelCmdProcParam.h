#pragma once

#include "ESTImage.h"
#include "ZelCmd.h"

#include <QVariantMap>

// Processing request: copies of the effect's inputs and parameters. A request with a command
// id (cmdUid > 0) is never superseded and reports its completion exactly once: after its run,
// or as a failure when it is dropped unrun.
class ZelCmdProcParam : public ZelCmd
{
public:
    ZelCmdProcParam(Zeleffect *effect, const QString &tag, const ESTImage &fullInput,
                    const ESTImage &input, const ESTImage &input1, const QVariantMap &params,
                    int cmdUid = 0);
    ~ZelCmdProcParam() override;

    bool supersedes(const ZelCmd *queued) const override;
    void exec() override;
    // Only previews: a full-size apply, a thumbnail or an id request always runs to its end.
    bool stoppable() const override;

    // The view tags of previews (the QML side's tagProcPreview and tagOrigPreview).
    static bool isPreviewTag(const QString &tag);

    int cmdUid() const { return m_cmdUid; }

    ESTImage fullInput() const { return m_fullInput; }
    ESTImage input() const { return m_input; }
    ESTImage input1() const { return m_input1; }
    QVariantMap params() const { return m_params; }

protected:
    // Runs the request on the worker; true when it produced its result.
    virtual bool run();
    // Hands the outcome of an id request to its effect (any thread; once).
    void report(bool ok);

private:
    Zeleffect *m_target;
    ESTImage m_fullInput;
    ESTImage m_input;
    ESTImage m_input1;
    QVariantMap m_params;
    int m_cmdUid;
    bool m_reported = false;
};
