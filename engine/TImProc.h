#pragma once

#include "ESTImage.h"

#include <QMutex>
#include <QObject>
#include <QVariantMap>

// Worker-side processor of one effect: re-prepares and recomputes only what changed.
class TImProc : public QObject
{
    Q_OBJECT
public:
    explicit TImProc(QObject *effect);
    ~TImProc() override;

    virtual QString checkOpenGL() const;
    virtual bool procFullInput(ESTImage full);
    virtual bool procInputs(ESTImage in, ESTImage in1);
    virtual ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) = 0;
    virtual bool isSameParams(const QVariantMap &a, const QVariantMap &b) const;

    // Runs one request; true when the result is there (new or unchanged). With emitTag the
    // tag's completion is announced as well.
    bool procImp(const QString &tag, const ESTImage &full, const ESTImage &in, const ESTImage &in1,
                 const QVariantMap &params, bool emitTag = true);

    int glState() const { return m_glState; }

signals:
    void needSetOutput(ESTImage arg);
    void needEmitProced(QString arg);
    void updateStart();

protected:
    static bool isCancelled();
    // Whether what the running request computes may serve a later request: true for previews
    // (and for direct calls of updateOutput); a full-size apply or a thumbnail runs once.
    bool keepsForReuse() const { return m_keepsForReuse; }

private:
    bool m_keepsForReuse = true;
    int m_lastInputUid = -1;
    int m_lastInput1Uid = -1;
    int m_lastFullInputUid = -1;
    QVariantMap m_lastParams;
    QRecursiveMutex m_mutex;
    int m_glState = -1;
};
