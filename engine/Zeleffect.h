#pragma once

#include "ZelImage.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

class TImProc;
class ZelCmdProcParam;

// Base of every effect module: parameters, inputs, and requests to the engine.
class Zeleffect : public ZelImage
{
    Q_OBJECT
    Q_PROPERTY(QString module READ module CONSTANT)
    Q_PROPERTY(int majorVersion READ majorVersion CONSTANT)
    Q_PROPERTY(int minorVersion READ minorVersion CONSTANT)
    Q_PROPERTY(bool enable READ enable WRITE setEnable NOTIFY enableChanged)
    Q_PROPERTY(QStringList paramArray READ paramArray WRITE setParamArray)
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(QString preset READ preset WRITE setPreset NOTIFY presetChanged)
    Q_PROPERTY(ESTImage input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(ESTImage input1 READ input1 WRITE setInput1 NOTIFY input1Changed)
    Q_PROPERTY(ESTImage fullInput READ fullInput WRITE setFullInput NOTIFY fullInputChanged)
    Q_PROPERTY(bool needFullInput READ needFullInput CONSTANT)

public:
    explicit Zeleffect(int needFullInput = 0, QObject *parent = nullptr);
    ~Zeleffect() override;

    virtual TImProc *createProc() = 0;
    virtual int majorVersion() const { return 1; }
    virtual int minorVersion() const { return 0; }
    virtual bool isSameParams(const QVariantMap &a, const QVariantMap &b) const;

    QString module() const;
    bool enable() const { return m_enable; }
    QVariantMap params() const { return m_params; }
    ESTImage input() const { return m_input; }
    ESTImage input1() const { return m_input1; }
    ESTImage fullInput() const { return m_fullInput; }
    bool needFullInput() const { return m_needFullInput != 0; }

    QString preset() const;
    QStringList paramArray() const;

    // Process-unique identity of this effect object; never reused.
    quint64 effectId() const { return m_effectId; }

    // Class name cut before "_QML_" (the suffix of QML-derived classes).
    static QString moduleName(const QString &className);

    static QJsonObject toJsonObject(const QVariant &value);
    static QVariant toQVariant(const QJsonObject &object);

    // Next command id of the process-wide counter (> 0; wraps to 1).
    static int nextCmdUid();
    // Any thread: delivers the outcome of the id request to its effect, if the effect still lives.
    static void postCmdFinished(quint64 effectId, int cmdUid, bool ok);

    // Runs on the current inputs and parameters; the id completes once through procedCmd.
    Q_INVOKABLE virtual int proc();
    // A processing tag (completes through proced, returns -1), or a preset text starting with
    // "{" that is written to preset before an id request is made (returns its id).
    Q_INVOKABLE virtual int proc(QString tag);
    // Every parameter back to its default.
    Q_INVOKABLE void setDefault();

signals:
    void inputChanged(ESTImage arg);
    void input1Changed(ESTImage arg);
    void fullInputChanged(ESTImage arg);
    void presetChanged(QString arg);
    void paramsChanged(QVariantMap arg);
    void enableChanged(bool arg);
    void proced(QString tag, ESTImage esIm);
    void procedCmd(int cmdUid, ESTImage esIm, bool bSuccess);
    void auxOut(QVariantMap arg);
    void updateStarted();

public slots:
    void setPreset(QString text);
    void setParamArray(QStringList list);
    virtual QVariantMap defaultParams();
    void emitProced(QString tag);
    void setInput(ESTImage im);
    void setInput1(ESTImage im);
    void setFullInput(ESTImage im);
    bool setParams(QVariantMap params);
    bool setValue(QString key, QVariant value);
    void setDefaultParams(QVariantMap params);
    void setDefaultValue(QString key, QVariant value);
    void toCancel();
    void setEnable(bool value);
    void emitUpdateStarted();
    // GUI thread: the id request cmdUid has finished.
    void finishCmd(int cmdUid, bool ok);

protected:
    // The request sent to the engine (cmdUid 0: a tagged request).
    virtual ZelCmdProcParam *createProcCmd(const QString &tag, int cmdUid);
    // Queues a request; an id request of a disabled effect fails at once (reported later).
    void queueProc(const QString &tag, int cmdUid);
    // Outcome of an id request; emits procedCmd.
    virtual void cmdFinished(int cmdUid, bool ok);

    // Detaches the effect from the engine: its queued commands go and no processor is made for it
    // any more. Concrete effects call it first in their destructors, while the object is whole.
    void retire();

private:
    QVariantMap m_params;
    QVariantMap m_defaults;
    int m_needFullInput;
    ESTImage m_input;
    ESTImage m_input1;
    ESTImage m_fullInput;
    bool m_enable = true;
    quint64 m_effectId;
    bool m_retired = false;
};
