/*
 * Lets QML tests act on the program and check it from outside: key and touch events, files and
 * databases, picture comparisons, a local HTTP server and a hold on the image worker. Messages
 * pass through one handler into lists at file level, guarded by a mutex, and the take calls drain
 * them. Pixel checks of effect results work on OpenCV matrices and return numbers for the test to
 * judge. Two calls depend on order: answerFileDialog() comes before the step that opens the
 * dialog, and holdWorker() before releaseWorker().
 */
#include "QmlTestSupport.h"

#include "ModalDialogGuard.h"

#include "ESTImage.h"
#include "TImprocServer.h"
#include "ZelCmd.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>
#include <QApplication>
#include <QCompleter>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <cstdlib>

namespace {

// Guards the three lists below, since messages can come from any thread. g_log and g_logCategories
// grow and are cleared together, so that index i means the same message in both.
QMutex g_logMutex;
QStringList g_log;
QStringList g_logCategories; // the category of each line of g_log
QStringList g_warnings;
// The handler that was in place before ours; captureMessage passes each message on to it.
QtMessageHandler g_previous = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // Held for the lists alone: the chained handler runs after this block, so a slow one does
        // not keep other threads from logging.
        QMutexLocker lock(&g_logMutex);
        g_log << message;
        g_logCategories << QString::fromLatin1(context.category ? context.category : "");
        // X errors of focus changes between the tests' windows on the shared X server say
        // nothing about the code under test.
        const bool xcb = context.category && std::strcmp(context.category, "qt.qpa.xcb") == 0;
        if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !xcb)
            g_warnings << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

QmlTestSupport::QmlTestSupport(QObject *parent)
    : QObject(parent)
{
}

QmlTestSupport::~QmlTestSupport() = default;

void QmlTestSupport::installMessageHandler()
{
    // The tests read the program's debug lines.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.*.debug=true"));
    // May run again at any time: the take calls use it to get back in front when another handler
    // was installed meanwhile. If captureMessage is already in place, g_previous keeps its value,
    // because storing captureMessage there would make it call itself without end.
    QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    if (previous != captureMessage)
        g_previous = previous;
}

QString QmlTestSupport::env(const QString &name) const
{
    return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
}

QString QmlTestSupport::dataHome() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString QmlTestSupport::presetDbPath() const
{
    // Independent of the QML engine: the data folder, then QML/OfflineStorage/Databases/<md5>.sqlite.
    const QByteArray md5 = QCryptographicHash::hash("Korvanelabs", QCryptographicHash::Md5).toHex();
    // With XDG_DATA_HOME unset the variable reads as empty, and the path would start at the root
    // directory.
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Korvane Labs/Korvane Auralo/QML/OfflineStorage/Databases/"
           + QString::fromLatin1(md5) + ".sqlite";
}

bool QmlTestSupport::fileExists(const QString &path) const
{
    return QFile::exists(path);
}

bool QmlTestSupport::fileContains(const QString &path, const QString &text) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().contains(text.toUtf8());
}

bool QmlTestSupport::removeFile(const QString &path) const
{
    return QFile::remove(path);
}

bool QmlTestSupport::copyFile(const QString &from, const QString &to) const
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(to);
    // The copy takes over the permissions of its source, so a read-only original would give a file
    // the program cannot write to; hence the owner's write permission is set.
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

QString QmlTestSupport::sourcePath(const QString &relative) const
{
    return QStringLiteral(KV_SOURCE_DIR "/") + relative;
}

QVariantList QmlTestSupport::sql(const QString &path, const QString &statement, const QVariantList &values)
{
    QVariantList rows;
    // A fresh name for each call keeps this connection apart from those the program has open, even
    // on the same file.
    const QString connection = QUuid::createUuid().toString();
    {
        // The block ends the life of both the handle and the query before removeDatabase(), which
        // complains about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            m_sqlError = db.lastError().text();
            return rows;
        }
        QSqlQuery q(db);
        q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            m_sqlError = q.lastError().text();
        } else {
            // Cleared on success, so that lastSqlError() tells a statement that returned no rows
            // from one that failed.
            m_sqlError.clear();
            while (q.next()) {
                QVariantMap row;
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    row.insert(r.fieldName(i), q.value(i));
                rows << row;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// Drains g_log only. A warning stands in g_warnings as well, so it still comes out of
// takeWarnings() afterwards, and the other way round.
QStringList QmlTestSupport::takeLog(bool withCategories)
{
    installMessageHandler();
    QMutexLocker lock(&g_logMutex);
    QStringList out = g_log;
    if (withCategories)
        for (int i = 0; i < out.size(); ++i)
            out[i] = g_logCategories.value(i) + ": " + out[i];
    g_log.clear();
    g_logCategories.clear();
    return out;
}

QStringList QmlTestSupport::takeWarnings()
{
    installMessageHandler();
    QMutexLocker lock(&g_logMutex);
    QStringList out = g_warnings;
    g_warnings.clear();
    return out;
}

int QmlTestSupport::startHttpServer(const QString &mode)
{
    m_httpMode = mode;
    // The server is made once; later calls change the mode and return the same port.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &QmlTestSupport::onConnection);
        // Port 0 lets the system choose a free one, so runs side by side do not collide.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return -1;
    }
    return m_server->serverPort();
}

void QmlTestSupport::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void QmlTestSupport::onReadyRead(QTcpSocket *socket)
{
    // A request may arrive in pieces. They are collected in a property of the socket itself, so
    // that parallel connections do not mix, until the blank line that ends the headers.
    const QByteArray data = socket->property("data").toByteArray() + socket->readAll();
    socket->setProperty("data", data);
    if (!data.contains("\r\n\r\n"))
        return;
    // "GET /check?id=5 HTTP/1.1" splits into three parts, and the middle one, "/check?id=5", is
    // recorded.
    const QList<QByteArray> requestLine = data.left(data.indexOf("\r\n")).split(' ');
    if (requestLine.size() >= 2)
        m_requests << QString::fromLatin1(requestLine.at(1));
    socket->setProperty("data", QByteArray());
    // The request has been recorded by now; the socket stays open without an answer, which lets a
    // test see how the program deals with a silent server.
    if (m_httpMode == "none")
        return;
    QByteArray status = "200 OK";
    QByteArray body;
    // The modes "1" and "0" are themselves the body. A mode named nowhere here, such as "empty",
    // falls through to status 200 with Content-Length 0.
    if (m_httpMode == "1" || m_httpMode == "0")
        body = m_httpMode.toLatin1();
    else if (m_httpMode == "500")
        status = "500 Internal Server Error";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the pending answer has been written out.
    socket->disconnectFromHost();
}

QString QmlTestSupport::base64Decode(const QString &text) const
{
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

bool QmlTestSupport::pinch(QObject *item, qreal cx, qreal cy, qreal d0, qreal d1, int steps)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    if (!quickItem || !quickItem->window() || steps < 1)
        return false;
    // Registered once for the whole process and shared by later pinches.
    static QTouchDevice *device = QTest::createTouchDevice();
    QWindow *w = quickItem->window();
    // Puts a finger half the distance to the left (side -1) or right (side 1) of the centre: with
    // cx = 100 and d = 40 they are at x = 80 and x = 120, then mapped from the item to its window.
    const auto at = [&](qreal d, int side) { return quickItem->mapToScene(QPointF(cx + side * d / 2, cy)).toPoint(); };
    QTest::touchEvent(w, device).press(0, at(d0, -1), w).press(1, at(d0, 1), w);
    // Turns the event loop so that the item handles the press before the first move; the waits
    // below do the same for each step.
    QTest::qWait(20);
    for (int i = 1; i <= steps; ++i) {
        // From 40 to 120 in 8 steps the distances are 50, 60 and so on up to 120. The last move
        // thus ends exactly at d1, where the fingers are lifted.
        const qreal d = d0 + (d1 - d0) * i / steps;
        QTest::touchEvent(w, device).move(0, at(d, -1), w).move(1, at(d, 1), w);
        QTest::qWait(20);
    }
    QTest::touchEvent(w, device).release(0, at(d1, -1), w).release(1, at(d1, 1), w);
    QTest::qWait(20);
    return true;
}

void QmlTestSupport::keyClick(QObject *item, int key, int modifiers)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    if (quickItem && quickItem->window())
        QTest::keyClick(quickItem->window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

void QmlTestSupport::typeText(QObject *item, const QString &text)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    if (!quickItem || !quickItem->window())
        return;
    for (const QChar c : text)
        QTest::keyClick(quickItem->window(), c.toLatin1());
}

bool QmlTestSupport::grabItem(QObject *item, const QString &path) const
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    if (!quickItem || !quickItem->window())
        return false;
    const QImage window = quickItem->window()->grabWindow();
    // An item partly outside the window is saved with its visible part only; copying past the edge
    // would add blank pixels that no one saw.
    const QRect r = quickItem->mapRectToScene(quickItem->boundingRect()).toAlignedRect().intersected(window.rect());
    return window.copy(r).save(path, "PNG");
}

double QmlTestSupport::pictureDifference(const QString &a, const QString &b, int tolerance) const
{
    const QImage x = QImage(a).convertToFormat(QImage::Format_ARGB32);
    const QImage y = QImage(b).convertToFormat(QImage::Format_ARGB32);
    // The worst share stands for a failure too, so a test that sets an upper limit fails on a
    // missing picture.
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return 1.0;
    qint64 differing = 0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            // Alpha is not compared. The limit itself still counts as equal: with a tolerance of
            // 10, 100 against 110 passes and 100 against 111 differs.
            if (std::abs(qRed(p[c]) - qRed(q[c])) > tolerance || std::abs(qGreen(p[c]) - qGreen(q[c])) > tolerance
                || std::abs(qBlue(p[c]) - qBlue(q[c])) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

double QmlTestSupport::centredDifference(const QString &a, const QString &b, int tolerance, int cutBottom) const
{
    const QImage x = QImage(a);
    const QImage y = QImage(b);
    if (x.isNull() || y.isNull())
        return 1.0;
    // Pictures of 400 x 300 and 320 x 310 share 320 x 300: the first is cut from (40, 0) and the
    // second from (0, 5).
    const int w = std::min(x.width(), y.width()), h = std::min(x.height(), y.height());
    if (cutBottom < 0 || cutBottom >= h)
        return 1.0;
    // pictureDifference() takes paths, so the reduced pictures are written beside the inputs,
    // where they stay for a look after a failure.
    const QString ca = a + ".centre.png", cb = b + ".centre.png";
    // Compared in cells of 3 x 3 pixels: the two scalings may place an edge a pixel apart.
    auto cells = [](const QImage &im) {
        const QImage rgb = im.convertToFormat(QImage::Format_RGB888);
        // The matrix uses the picture's own memory. The row length has to be passed along because
        // QImage pads each row to a multiple of four bytes.
        const cv::Mat m(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()), rgb.bytesPerLine());
        cv::Mat small;
        cv::resize(m, small, cv::Size(std::max(1, m.cols / 3), std::max(1, m.rows / 3)), 0, 0, cv::INTER_AREA);
        // The QImage built here only points into `small`, which ends with the lambda; copy() gives
        // the result its own pixels.
        return QImage(small.data, small.cols, small.rows, int(small.step), QImage::Format_RGB888).copy();
    };
    if (!cells(x.copy((x.width() - w) / 2, (x.height() - h) / 2, w, h - cutBottom)).save(ca, "PNG")
        || !cells(y.copy((y.width() - w) / 2, (y.height() - h) / 2, w, h - cutBottom)).save(cb, "PNG"))
        return 1.0;
    return pictureDifference(ca, cb, tolerance);
}

namespace {

// An empty image gives an empty matrix, which the callers provide for: ringMean() then counts no
// pixels, and maxDiffOutside() and inpaintDiff() return -1.
cv::Mat rgbOf(const QVariant &v)
{
    const ESTImage im = v.value<ESTImage>();
    if (im.isEmpty())
        return cv::Mat();
    cv::Mat rgb;
    cv::cvtColor(im.toRGBA(), rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

} // namespace

QVariantList QmlTestSupport::imageSize(const QVariant &image) const
{
    const ESTImage im = image.value<ESTImage>();
    return {im.size().width(), im.size().height()};
}

bool QmlTestSupport::saveImage(const QVariant &image, const QString &path) const
{
    const ESTImage im = image.value<ESTImage>();
    return !im.isEmpty() && im.toQImage().save(path, "PNG");
}

// Returns at once and leaves the work to a timer, because the dialog's modal loop blocks the
// test's own code once it is open. Call it before the click or key that opens the dialog.
void QmlTestSupport::answerFileDialog(const QString &path)
{
    // Without this the guard would cancel the dialog as soon as it shows.
    ModalDialogGuard::expectFileDialog();
    // Polled from the dialog's own modal loop. The name is typed again, and Return pressed, while
    // the dialog stays (a completion list that shows late takes the Return); after 120 s the
    // dialog is cancelled with a warning rather than left holding the test.
    struct State
    {
        QElapsedTimer total, sinceAnswer;
        bool answered = false;
    };
    // Shared, because the timer's lambda needs it long after this function has returned; it goes
    // when the timer does.
    auto state = std::make_shared<State>();
    state->total.start();
    auto *timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [timer, path, state] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        const bool shown = dlg && dlg->isVisible() && dlg->windowHandle() && dlg->windowHandle()->isExposed();
        // This runs inside the timer's own signal, so the timer is deleted later rather than under
        // the running lambda.
        auto stop = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        if (state->total.elapsed() > 120000) {
            qWarning("file dialog: %s after 120 s; cancelled",
                     state->answered ? "did not take the name" : "none came to answer");
            if (dlg)
                dlg->reject();
            stop();
            return;
        }
        // No dialog means one of two things: before an answer it has yet to open and polling goes
        // on, after an answer it has closed and the work is done.
        if (!shown) {
            if (state->answered)
                stop(); // it has gone with the name
            return;
        }
        // The dialog gets two seconds to close before the name is typed again.
        if (state->answered && state->sinceAnswer.elapsed() < 2000)
            return;
        auto *edit = dlg->findChild<QLineEdit *>("fileNameEdit");
        if (!edit) {
            qWarning("file dialog: no name field; cancelled");
            dlg->reject();
            stop();
            return;
        }
        // Selects what is in the field, so that the path replaces a suggested name or an earlier
        // attempt instead of being added to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, path);
        // The completion list would take the Return.
        if (edit->completer() && edit->completer()->popup())
            edit->completer()->popup()->hide();
        // Noted before the Return, since that key can close the dialog at once and a later tick
        // knows success only by this flag.
        state->answered = true;
        state->sinceAnswer.start();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
}

bool QmlTestSupport::popupKeyClick(int key)
{
    // Widget menus are looked for first; pop-ups made by Qt Quick are windows of their own and are
    // found by class below.
    if (QWidget *menu = QApplication::activePopupWidget()) {
        QTest::keyClick(menu, Qt::Key(key));
        return true;
    }
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        const QByteArray type = w->metaObject()->className();
        if (w->isVisible() && (w->inherits("QQuickPopupWindow") || type.startsWith("QQuickMenuPopupWindow"))) {
            // A press that chooses an entry deletes the pop-up before its release.
            QPointer<QWindow> popup(w);
            QTest::keyPress(w, Qt::Key(key));
            if (popup)
                QTest::keyRelease(popup, Qt::Key(key));
            return true;
        }
    }
    return false;
}

QObject *QmlTestSupport::windowContent(const QString &title) const
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *qw = qobject_cast<QQuickWindow *>(w);
        if (qw && qw->isVisible() && qw->title() == title) {
            // The QML engine may count an object handed to it by an invokable method as its own
            // and collect it; this leaves it with the window.
            QQmlEngine::setObjectOwnership(qw->contentItem(), QQmlEngine::CppOwnership);
            return qw->contentItem();
        }
    }
    return nullptr;
}

QVariantList QmlTestSupport::ringMean(const QVariant &image, qreal cx, qreal cy, qreal r0, qreal r1) const
{
    const cv::Mat rgb = rgbOf(image);
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        for (int x = 0; x < rgb.cols; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            // The outer edge is left out so that adjoining rings share no pixel: one at offset (3,
            // 4) has distance 5 and belongs to the ring 5 to 10, not to 0 to 5.
            if (d < r0 || d >= r1)
                continue;
            const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++n;
        }
    }
    // A ring without pixels looks like black in the first three values; the count of 0 tells them
    // apart.
    if (n == 0)
        return {0, 0, 0, 0};
    return {sum[0] / n, sum[1] / n, sum[2] / n, n};
}

int QmlTestSupport::maxDiffOutside(const QVariant &a, const QVariant &b, int x, int y, int w, int h) const
{
    const cv::Mat ra = rgbOf(a), rb = rgbOf(b);
    if (ra.empty() || ra.size() != rb.size())
        return -1;
    cv::Mat diff;
    cv::absdiff(ra, rb, diff);
    // Seen as one channel with three columns per pixel, since minMaxLoc() takes a mask only for a
    // single channel.
    diff = diff.reshape(1, diff.rows);
    cv::Mat keep(ra.rows, ra.cols * 3, CV_8U, cv::Scalar(255));
    // In those columns a box with x = 10 and w = 4 covers 30 to 41. Clipping it to the picture
    // allows a box that reaches over the edge.
    const cv::Rect box = cv::Rect(x * 3, y, w * 3, h) & cv::Rect(0, 0, keep.cols, keep.rows);
    keep(box).setTo(0);
    double mx = 0;
    cv::minMaxLoc(diff, nullptr, &mx, nullptr, nullptr, keep);
    return int(mx);
}

double QmlTestSupport::inpaintDiff(const QVariant &result, const QVariant &input, qreal x0, qreal y0, qreal x1,
                                   qreal y1, qreal diameter) const
{
    const cv::Mat res = rgbOf(result), in = rgbOf(input);
    if (res.empty() || res.size() != in.size())
        return -1;
    // The stroke is rebuilt as a line with a filled disc at each end, so a stroke whose two ends
    // coincide still gives a round dot.
    cv::Mat mask(in.size(), CV_8U, cv::Scalar(0));
    cv::line(mask, cv::Point(int(std::lround(x0)), int(std::lround(y0))),
             cv::Point(int(std::lround(x1)), int(std::lround(y1))), cv::Scalar(255),
             std::max(1, int(std::lround(diameter))), cv::LINE_8);
    cv::circle(mask, cv::Point(int(std::lround(x0)), int(std::lround(y0))), int(std::lround(diameter / 2)), cv::Scalar(255), -1);
    cv::circle(mask, cv::Point(int(std::lround(x1)), int(std::lround(y1))), int(std::lround(diameter / 2)), cv::Scalar(255), -1);
    cv::Mat ref;
    cv::inpaint(in, mask, ref, 5, cv::INPAINT_TELEA);
    cv::Mat diff;
    cv::absdiff(res, ref, diff);
    // Averages under the stroke only, in levels from 0 to 255. Changes elsewhere do not show here;
    // maxDiffOutside() can look for those.
    const cv::Scalar m = cv::mean(diff, mask);
    return (m[0] + m[1] + m[2]) / 3.0;
}

namespace {

// The two halves of a handshake: the worker signals through the first that it is inside the
// command, the test lets it go through the second. Pair each hold with one release, as a spare
// release stays counted and would end the next hold at once.
QSemaphore g_workerHeld;
QSemaphore g_workerRelease;

// Runs on the worker thread: says it is there and waits to be let go.
class HoldCmd : public ZelCmd
{
public:
    HoldCmd() : ZelCmd(nullptr, QStringLiteral("==testHold=="), 0) {}
    bool supersedes(const ZelCmd *) const override { return false; }
    void exec() override
    {
        g_workerHeld.release();
        // The limit lets the worker go on if a test fails before it reaches releaseWorker().
        g_workerRelease.tryAcquire(1, 60000);
    }
};

} // namespace

bool QmlTestSupport::holdWorker()
{
    TImprocServer::instance()->addCmd(new HoldCmd);
    // Blocks the caller until the worker reaches the command, so whatever is queued after a true
    // result waits behind it.
    return g_workerHeld.tryAcquire(1, 60000);
}

void QmlTestSupport::releaseWorker()
{
    g_workerRelease.release();
}

QVariantMap QmlTestSupport::compareFrameCut(const QVariant &result, const QVariant &full, const QPointF &topLeft,
                                            const QPointF &topRight, const QPointF &bottomLeft, int w, int h) const
{
    const ESTImage r = result.value<ESTImage>();
    const ESTImage f = full.value<ESTImage>();
    // The worst values are filled in first and stay on each early return, so a check against an
    // upper limit fails instead of passing on nothing.
    QVariantMap out{{"width", r.width()}, {"height", r.height()}, {"mean", 255.0}, {"p99", 255}};
    if (r.isEmpty() || f.isEmpty() || w <= 0 || h <= 0)
        return out;
    // Destination pixel (x, y) covers [x, x + 1); its centre maps along the frame's edges.
    const double ax = (topRight.x() - topLeft.x()) / w, ay = (topRight.y() - topLeft.y()) / w;
    const double bx = (bottomLeft.x() - topLeft.x()) / h, by = (bottomLeft.y() - topLeft.y()) / h;
    // Maps a destination index to a source index; the halves convert between pixel edges and
    // centres. For an upright frame from x = 10, 200 wide and cut to w = 100, ax is 2 and column 0
    // reads at 10 + 1 - 0.5 = 10.5, midway between source pixels 10 and 11, which it covers.
    cv::Mat M = (cv::Mat_<double>(2, 3) << ax, bx, topLeft.x() + 0.5 * (ax + bx) - 0.5,
                                           ay, by, topLeft.y() + 0.5 * (ay + by) - 0.5);
    cv::Mat ref;
    cv::warpAffine(f.fullY(), ref, M, cv::Size(w, h), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    // The smaller size serves both, so a result one pixel off can still be compared; width and
    // height are reported for a check of their own.
    const int cw = std::min(w, r.width()) - 6, ch = std::min(h, r.height()) - 6;
    if (cw <= 0 || ch <= 0)
        return out;
    cv::Mat a, b, d;
    r.fullY()(cv::Rect(3, 3, cw, ch)).convertTo(a, CV_32F);
    ref(cv::Rect(3, 3, cw, ch)).convertTo(b, CV_32F);
    cv::absdiff(a, b, d);
    out["mean"] = cv::mean(d)[0];
    std::vector<float> v(d.begin<float>(), d.end<float>());
    // Partial sorting is enough to place one value: of 1000 differences, the one at index 990 has
    // 990 that are no larger before it.
    std::nth_element(v.begin(), v.begin() + v.size() * 99 / 100, v.end());
    out["p99"] = double(v[v.size() * 99 / 100]);
    // Where the result lies best against the reference, for the failure message.
    double best = 1e9;
    // Tries 49 shifts. A best dx of 1 means that the result's pixel 10 resembles the reference's
    // pixel 11. The window is inset by 3 so that no shift leaves the picture; if too little
    // remains, the best keys are absent.
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const int w2 = cw - 6, h2 = ch - 6;
            if (w2 <= 0 || h2 <= 0)
                continue;
            cv::Mat e;
            cv::absdiff(a(cv::Rect(3, 3, w2, h2)), b(cv::Rect(3 + dx, 3 + dy, w2, h2)), e);
            const double m = cv::mean(e)[0];
            if (m < best) {
                best = m;
                out["bestDx"] = dx;
                out["bestDy"] = dy;
                out["bestMean"] = m;
            }
        }
    }
    return out;
}

bool QmlTestSupport::writeScaledImage(const QString &from, const QString &to, double factor) const
{
    const QImage im(from);
    if (im.isNull())
        return false;
    // Each side is rounded by itself: 101 x 50 at 0.5 becomes 51 x 25.
    return im.scaled(qRound(im.width() * factor), qRound(im.height() * factor), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation).save(to, nullptr, 95);
}
