#pragma once

#include <QPointer>
#include <QString>

class Zeleffect;

// Engine command: queued by the GUI thread, executed on the worker thread.
class ZelCmd
{
public:
    enum Kind { ProcParam = 2000, Destroy = 2002, Cancel = 2003, ProcCmd = 2004 };

    ZelCmd(const Zeleffect *effect, const QString &tag, int kind);
    virtual ~ZelCmd();

    ZelCmd(const ZelCmd &) = delete;
    ZelCmd &operator=(const ZelCmd &) = delete;

    // True when the queued command is made redundant by this one.
    virtual bool supersedes(const ZelCmd *queued) const = 0;
    virtual void exec() = 0;
    // True when a newer command that supersedes this one may stop it while it executes.
    virtual bool stoppable() const { return false; }

    const Zeleffect *effect() const { return m_effect; }
    // Identity of the effect; unlike its address it is never reused.
    quint64 effectId() const { return m_effectId; }
    QString tag() const { return m_tag; }
    int kind() const { return m_kind; }

protected:
    bool sameEffect(const ZelCmd *other) const { return other && other->m_effectId == m_effectId; }

private:
    const Zeleffect *m_effect;
    quint64 m_effectId;
    QString m_tag;
    int m_kind;
};
