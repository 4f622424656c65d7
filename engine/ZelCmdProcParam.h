#pragma once

#include "ESTImage.h"
#include "ZelCmd.h"

#include <QVariantMap>

// Processing request: copies of the effect's inputs and parameters.
class ZelCmdProcParam : public ZelCmd
{
public:
    ZelCmdProcParam(Zeleffect *effect, const QString &tag, const ESTImage &fullInput,
                    const ESTImage &input, const ESTImage &input1, const QVariantMap &params);

    bool supersedes(const ZelCmd *queued) const override;
    void exec() override;

    ESTImage fullInput() const { return m_fullInput; }
    ESTImage input() const { return m_input; }
    ESTImage input1() const { return m_input1; }
    QVariantMap params() const { return m_params; }

private:
    Zeleffect *m_target;
    ESTImage m_fullInput;
    ESTImage m_input;
    ESTImage m_input1;
    QVariantMap m_params;
};
