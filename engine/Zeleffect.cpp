/*
 * Holds an effect's inputs and parameters, turns processing requests into commands for the engine
 * server, and brings their outcomes back as signals. Effects are registered by id in a table
 * guarded by a mutex; the outcome of an id request is looked up there and queued as a finishCmd
 * call, so one that arrives after destruction finds nothing. Parameters also travel as JSON, where
 * each value is wrapped in an object whose keys tell its type, and paramsChanged follows only when
 * the stored map really changes.
 */
#include "Zeleffect.h"
#include "KvLog.h"
#include "TImprocServer.h"
#include "ZelCmdCancel.h"
#include "ZelCmdProcParam.h"

#include <QColor>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QJsonDocument>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <atomic>
#include <cmath>

namespace {

// A rectangle edge rounded to the nearest whole pixel; values past the int range (a damaged
// preset) are held at its ends.
qint64 roundedEdge(double v)
{
    // Clamping happens on the double, so the conversion cannot overflow. The 64-bit result lets a
    // caller subtract two edges, which may lie 4294967294 apart.
    return qRound64(qBound(-2147483647.0, v, 2147483647.0));
}

double numberOrZero(double v)
{
    return std::isnan(v) ? 0.0 : v;
}

bool isIntegerType(const QVariant &v)
{
    // The cast allows comparison with QMetaType ids, which belong to a different enum than
    // QVariant::Type.
    switch (int(v.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::atomic<quint64> g_nextEffectId{1};
// Starts at 0 so that the first id handed out is 1; command id 0 marks a tagged request.
std::atomic<int> g_nextCmdUid{0};

// Live effects by id, so completions from the worker never reach a destroyed effect.
QMutex g_liveMutex;
QHash<quint64, Zeleffect *> &liveEffects()
{
    // Built on first use, which the language makes thread-safe; access to the table itself needs
    // g_liveMutex held.
    static QHash<quint64, Zeleffect *> live;
    return live;
}

bool changedImage(const ESTImage &cur, const ESTImage &next)
{
    // Identity is judged by uid, not by pixels. The first test also reports a change when an empty
    // image gives way to a filled one with the same uid.
    return (cur.isEmpty() && !next.isEmpty()) || cur.uid() != next.uid();
}

int colorComponent(const QJsonValue &v)
{
    const double d = v.toDouble(0.0);
    // Written as a negation so that NaN ends up at 0 together with negative values; a missing key
    // reads as 0.0 and lands here too.
    if (!(d > 0.0))
        return 0;
    // The upper bound is tested before rounding, so lround only sees values between 0 and 255:
    // 127.5 becomes 128, 300 becomes 255.
    return d >= 255.0 ? 255 : int(std::lround(d));
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Parses UTF-8 JSON; false when the text is not a JSON object.
bool parseObject(const QString &text, QJsonObject &out)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    // A JSON array parses without error, hence the second test. On failure out is left untouched.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

} // namespace

Zeleffect::Zeleffect(int needFullInput, QObject *parent)
    : ZelImage(parent), m_needFullInput(needFullInput), m_effectId(g_nextEffectId.fetch_add(1))
{
    QMutexLocker lock(&g_liveMutex);
    liveEffects().insert(m_effectId, this);
}

Zeleffect::~Zeleffect()
{
    // Does nothing when a derived destructor has already retired the effect.
    retire();
}

void Zeleffect::retire()
{
    if (m_retired)
        return;
    m_retired = true;
    {
        // The inner scope releases the lock before the server is told, so effectDying never runs
        // with g_liveMutex held.
        QMutexLocker lock(&g_liveMutex);
        liveEffects().remove(m_effectId);
    }
    if (TImprocServer *server = TImprocServer::instanceIfExists())
        server->effectDying(this);
}

bool Zeleffect::isSameParams(const QVariantMap &a, const QVariantMap &b) const
{
    // Exact comparison. The setters that replace the whole map use this to decide whether anything
    // changed, so an override also changes when paramsChanged is emitted.
    return a == b;
}

QString Zeleffect::moduleName(const QString &className)
{
    const int pos = className.indexOf(QLatin1String("_QML_"));
    // "Blur_QML_12" gives "Blur". A name that begins with the marker is kept whole, since the cut
    // would leave nothing.
    return pos >= 1 ? className.left(pos) : className;
}

QString Zeleffect::module() const
{
    return moduleName(QString::fromLatin1(metaObject()->className()));
}

QVariantMap Zeleffect::defaultParams()
{
    // The base class returns what setDefaultParams and setDefaultValue stored; an override such as
    // ZelRoiImage's builds its own map and ignores these.
    return m_defaults;
}

void Zeleffect::emitProced(QString tag)
{
    emit proced(tag, output());
}

void Zeleffect::setInput(ESTImage im)
{
    if (!changedImage(m_input, im))
        return;
    qCDebug(lcEngine) << "Zeleffect::setInput -" << im.uid() << im.size();
    // Stored before the signal, so a slot that calls input() already sees the new image.
    m_input = im;
    emit inputChanged(m_input);
}

void Zeleffect::setInput1(ESTImage im)
{
    if (!changedImage(m_input1, im))
        return;
    m_input1 = im;
    emit input1Changed(m_input1);
}

void Zeleffect::setFullInput(ESTImage im)
{
    if (!changedImage(m_fullInput, im))
        return;
    m_fullInput = im;
    emit fullInputChanged(m_fullInput);
}

bool Zeleffect::setParams(QVariantMap params)
{
    if (isSameParams(params, m_params))
        return false;
    // The whole map is replaced: keys absent from params are gone afterwards, not merged or reset
    // to defaults.
    m_params = params;
    emit paramsChanged(m_params);
    return true;
}

bool Zeleffect::setValue(QString key, QVariant value)
{
    auto it = m_params.find(key);
    if (it == m_params.end()) {
        qCWarning(lcEngine) << "WARNING!!- key does not exist: " << key;
        m_params.insert(key, value);
        return false;
    }
    // The type already stored decides the comparison, so a real parameter gets a tolerance and
    // other types are compared exactly.
    if (int(it->type()) == QMetaType::Double) {
        const double d = std::fabs(it->toDouble() - value.toDouble());
        // Differences below 0.0095 count as no change, and the negated test also refuses NaN. The
        // comparison is with the stored value, so small steps add up: from 1.0, a move to 1.005 is
        // refused but one to 1.01 is taken.
        if (!(d >= 0.0095)) {
            qCDebug(lcEngine) << "setValue return false" << key << *it << value << "Diff:" << d;
            return false;
        }
        qCDebug(lcEngine) << "setValue return true" << key << *it << value;
        // QML hands whole numbers over as integers; a real entry stays real.
        if (isIntegerType(value))
            value = QVariant(value.toDouble());
    } else if (*it == value) {
        return false;
    }
    *it = value;
    emit paramsChanged(m_params);
    return true;
}

void Zeleffect::setDefaultParams(QVariantMap params)
{
    m_defaults = params;
}

void Zeleffect::setDefaultValue(QString key, QVariant value)
{
    m_defaults.insert(key, value);
}

int Zeleffect::nextCmdUid()
{
    int cur = g_nextCmdUid.load();
    int next;
    do {
        // After 2147483647 comes 1, never 0 or a negative number, because 0 means a tagged request
        // and -1 is what proc(tag) returns. When another thread wins the exchange, cur is reloaded
        // and next is worked out again.
        next = cur >= 2147483647 || cur < 0 ? 1 : cur + 1;
    } while (!g_nextCmdUid.compare_exchange_weak(cur, next));
    return next;
}

void Zeleffect::postCmdFinished(quint64 effectId, int cmdUid, bool ok)
{
    // Held through the posting below, so the effect cannot finish retire() between lookup and use
    // of the pointer.
    QMutexLocker lock(&g_liveMutex);
    Zeleffect *effect = liveEffects().value(effectId, nullptr);
    if (!effect)
        return;
    // Queued, so finishCmd runs later in the effect's own thread; Qt drops the call if the object
    // is destroyed first. The method is found by name, so finishCmd must stay a slot or invokable
    // with these argument types.
    QMetaObject::invokeMethod(effect, "finishCmd", Qt::QueuedConnection, Q_ARG(int, cmdUid), Q_ARG(bool, ok));
}

ZelCmdProcParam *Zeleffect::createProcCmd(const QString &tag, int cmdUid)
{
    return new ZelCmdProcParam(this, tag, m_fullInput, m_input, m_input1, m_params, cmdUid);
}

void Zeleffect::queueProc(const QString &tag, int cmdUid)
{
    if (!m_enable) {
        // The failure goes through the event queue, so a caller in the effect's thread gets its id
        // from proc() before procedCmd arrives. A tagged request has no id and is dropped without
        // a signal.
        if (cmdUid > 0)
            postCmdFinished(m_effectId, cmdUid, false);
        return;
    }
    TImprocServer::instance()->addCmd(createProcCmd(tag, cmdUid));
}

int Zeleffect::proc()
{
    const int uid = nextCmdUid();
    queueProc(QString(), uid);
    return uid;
}

int Zeleffect::proc(QString tag)
{
    if (tag.startsWith(QLatin1Char('{'))) {
        // Must come before proc(), because the command is built from the parameters held at that
        // moment. Text that does not parse leaves them as they were, and the run still goes ahead.
        setPreset(tag);
        return proc();
    }
    queueProc(tag, 0);
    return -1;
}

void Zeleffect::setDefault()
{
    setParams(defaultParams());
}

void Zeleffect::finishCmd(int cmdUid, bool ok)
{
    cmdFinished(cmdUid, ok);
}

void Zeleffect::cmdFinished(int cmdUid, bool ok)
{
    // A failed request carries an empty image rather than the last output, so a stale result
    // cannot be taken for a new one.
    emit procedCmd(cmdUid, ok ? output() : ESTImage(), ok);
}

void Zeleffect::toCancel()
{
    if (!m_enable)
        return;
    TImprocServer::instance()->cancelQueued(new ZelCmdCancel(this));
}

void Zeleffect::setEnable(bool value)
{
    if (value == m_enable)
        return;
    m_enable = value;
    emit enableChanged(value);
}

void Zeleffect::emitUpdateStarted()
{
    emit updateStarted();
}

// ---- typed JSON form ----

QJsonObject Zeleffect::toJsonObject(const QVariant &value)
{
    QJsonObject o;
    switch (int(value.type())) {
    case QMetaType::Bool:
        o.insert(QStringLiteral("bool"), value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // All integer widths share one key and come back from toQVariant as int.
        o.insert(QStringLiteral("int"), int(value.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        o.insert(QStringLiteral("double"), value.toDouble());
        break;
    case QMetaType::QString:
        o.insert(QStringLiteral("string"), value.toString());
        break;
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        // Edges rounded as QRectF::toRect() rounds them.
        const QRectF r = value.toRectF();
        const double rx = numberOrZero(r.x()), ry = numberOrZero(r.y());
        const qint64 x = roundedEdge(rx), y = roundedEdge(ry);
        o.insert(QStringLiteral("rec_x"), x);
        o.insert(QStringLiteral("rec_y"), y);
        // The width is the distance between rounded edges, not the rounded width: x 0.4 with width
        // 1.2 has edges 0.4 and 1.6, rounded to 0 and 2, which gives 2.
        o.insert(QStringLiteral("rec_width"), roundedEdge(rx + numberOrZero(r.width())) - x);
        o.insert(QStringLiteral("rec_height"), roundedEdge(ry + numberOrZero(r.height())) - y);
        break;
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
        // Integer and real sizes are written alike, so a QSize comes back as QSizeF; points behave
        // the same way.
        const QSizeF s = value.toSizeF();
        o.insert(QStringLiteral("width"), s.width());
        o.insert(QStringLiteral("height"), s.height());
        break;
    }
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        o.insert(QStringLiteral("x"), p.x());
        o.insert(QStringLiteral("y"), p.y());
        break;
    }
    case QMetaType::QColor: {
        const QColor c = value.value<QColor>();
        o.insert(QStringLiteral("colorR"), c.red());
        o.insert(QStringLiteral("colorG"), c.green());
        o.insert(QStringLiteral("colorB"), c.blue());
        o.insert(QStringLiteral("colorA"), c.alpha());
        break;
    }
    default:
        // The result stays an empty object, which toQVariant turns into an invalid QVariant.
        qCWarning(lcEngine) << "!!!!!!!ERROR: Zeleffect::toJsonObject - QVariant type not support: " << value;
        break;
    }
    return o;
}

QVariant Zeleffect::toQVariant(const QJsonObject &o)
{
    // The first known key found decides the type. Rectangles use their own "rec_" names, so they
    // are not mistaken for a size or a point.
    if (o.contains(QLatin1String("bool")))
        return o.value(QLatin1String("bool")).toBool(false);
    // A fractional number under this key, such as 2.5, is not converted and gives the fallback 0.
    if (o.contains(QLatin1String("int")))
        return o.value(QLatin1String("int")).toInt(0);
    if (o.contains(QLatin1String("double")))
        return o.value(QLatin1String("double")).toDouble(0.0);
    if (o.contains(QLatin1String("string")))
        return o.value(QLatin1String("string")).toString(QString());
    if (o.contains(QLatin1String("width")))
        return QSizeF(o.value(QLatin1String("width")).toDouble(0.0),
                      o.value(QLatin1String("height")).toDouble(0.0));
    if (o.contains(QLatin1String("x")))
        return QPointF(o.value(QLatin1String("x")).toDouble(0.0), o.value(QLatin1String("y")).toDouble(0.0));
    if (o.contains(QLatin1String("rec_x")))
        return QRectF(o.value(QLatin1String("rec_x")).toDouble(0.0), o.value(QLatin1String("rec_y")).toDouble(0.0),
                      o.value(QLatin1String("rec_width")).toDouble(0.0),
                      o.value(QLatin1String("rec_height")).toDouble(0.0));
    if (o.contains(QLatin1String("colorR")))
        return QColor(colorComponent(o.value(QLatin1String("colorR"))), colorComponent(o.value(QLatin1String("colorG"))),
                      colorComponent(o.value(QLatin1String("colorB"))), colorComponent(o.value(QLatin1String("colorA"))));
    qCWarning(lcEngine) << "!!!!!!!ERROR: Zeleffect::toQVariant - QJsonObject type not support: " << o;
    return QVariant();
}

QString Zeleffect::preset() const
{
    const QVariantMap p = m_params;
    QJsonObject o;
    // QVariantMap iterates in key order, so equal parameters give equal text. An integer dec of 1
    // is written as {"dec":{"int":1}}.
    for (auto it = p.cbegin(); it != p.cend(); ++it) {
        if (it->isValid())
            o.insert(it.key(), toJsonObject(*it));
    }
    return compact(o);
}

QStringList Zeleffect::paramArray() const
{
    QStringList list;
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
        if (!it->isValid())
            continue;
        // One single-key object per parameter, the form setParamArray reads back.
        QJsonObject one;
        one.insert(it.key(), toJsonObject(*it));
        list.append(compact(one));
    }
    return list;
}

void Zeleffect::setPreset(QString text)
{
    QJsonObject o;
    const bool parsed = parseObject(text, o);
    // Blank text is let through: it leaves o empty, so the code below resets every parameter to
    // its default.
    if (!parsed && !text.trimmed().isEmpty()) {
        // A damaged preset must not reset the user's parameters.
        qCWarning(lcEngine) << "Zeleffect::setPreset - not a JSON object, preset skipped:" << text.left(200);
        emit presetChanged(text);
        return;
    }
    // Starting from the defaults means that a key the preset does not mention returns to its
    // default instead of keeping its current value.
    QVariantMap map = defaultParams();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (!it->isObject()) {
            qCWarning(lcEngine) << "Zeleffect::setPreset - value of" << it.key() << "is not a typed object, skipped";
            continue;
        }
        map.insert(it.key(), toQVariant(it->toObject()));
    }
    if (!isSameParams(map, m_params)) {
        m_params = map;
        emit paramsChanged(m_params);
    }
    emit presetChanged(text);
}

void Zeleffect::setParamArray(QStringList list)
{
    // Unlike setPreset this starts empty, so parameters missing from the list disappear. Only the
    // first entry of each text is used, and a later text with the same key wins.
    QVariantMap map;
    for (const QString &text : list) {
        QJsonObject o;
        if (!parseObject(text, o) || o.isEmpty() || !o.constBegin()->isObject()) {
            qCWarning(lcEngine) << "Zeleffect::setParamArray - malformed parameter text skipped:" << text.left(200);
            continue;
        }
        map.insert(o.constBegin().key(), toQVariant(o.constBegin()->toObject()));
    }
    if (map.isEmpty()) {
        qCWarning(lcEngine) << "Zeleffect::setParamArray - no usable parameter, parameters kept";
        return;
    }
    if (!isSameParams(map, m_params)) {
        m_params = map;
        emit paramsChanged(m_params);
    }
}
