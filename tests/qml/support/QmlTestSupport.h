#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QTcpServer;
class QTcpSocket;

// Helpers that QML tests reach as "testSupport": files, SQL through Qt's own driver, captured
// log lines, and a small HTTP server on 127.0.0.1.
class QmlTestSupport : public QObject
{
    Q_OBJECT

public:
    explicit QmlTestSupport(QObject *parent = nullptr);
    ~QmlTestSupport() override;

    static void installMessageHandler();

    Q_INVOKABLE QString env(const QString &name) const;
    Q_INVOKABLE QString dataHome() const;
    Q_INVOKABLE QString presetDbPath() const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE bool fileContains(const QString &path, const QString &text) const;
    Q_INVOKABLE bool removeFile(const QString &path) const;
    Q_INVOKABLE bool copyFile(const QString &from, const QString &to) const;
    Q_INVOKABLE QString sourcePath(const QString &relative) const;
    // Runs one statement on an SQLite file with bound values; rows as maps.
    Q_INVOKABLE QVariantList sql(const QString &path, const QString &statement,
                                 const QVariantList &values = QVariantList());
    Q_INVOKABLE QString lastSqlError() const { return m_sqlError; }

    // Log lines since the last call (all kinds; with withCategories each as "category: text"),
    // and warnings/criticals since the last call.
    Q_INVOKABLE QStringList takeLog(bool withCategories = false);
    Q_INVOKABLE QStringList takeWarnings();

    // HTTP: mode "1", "0", "empty", "500" or "none" (never answers). Returns the port.
    Q_INVOKABLE int startHttpServer(const QString &mode);
    Q_INVOKABLE void setHttpMode(const QString &mode) { m_httpMode = mode; }
    Q_INVOKABLE QStringList httpRequests() const { return m_requests; }
    Q_INVOKABLE void clearHttpRequests() { m_requests.clear(); }
    // A real key press and release delivered to the window of `item`.
    Q_INVOKABLE void keyClick(QObject *item, int key, int modifiers = 0);
    // Real key presses and releases, one per character of `text` (Latin-1), to the window of `item`.
    Q_INVOKABLE void typeText(QObject *item, const QString &text);
    // Two fingers of a touch screen on `item`, level about (cx, cy), moved from d0 apart to d1
    // apart in `steps` moves, then lifted; false when the item has no window.
    Q_INVOKABLE bool pinch(QObject *item, qreal cx, qreal cy, qreal d0, qreal d1, int steps = 8);
    // Share of pixels of two pictures whose colour differs by more than `tolerance` in a
    // channel; 1 when either cannot be read or their sizes differ.
    // Saves what the window shows of `item` (its scene rectangle) as a PNG.
    Q_INVOKABLE bool grabItem(QObject *item, const QString &path) const;
    Q_INVOKABLE double pictureDifference(const QString &a, const QString &b, int tolerance) const;
    // The same over the centred part both pictures share (their smaller width and height), less
    // `cutBottom` rows at its bottom, in cells of 3 x 3 pixels.
    Q_INVOKABLE double centredDifference(const QString &a, const QString &b, int tolerance, int cutBottom = 0) const;
    Q_INVOKABLE QString base64Decode(const QString &text) const;
    // Holds the engine's worker inside one command until releaseWorker(), so that commands
    // queued meanwhile wait; true once the worker is held. Released at the latest after 60 s.
    Q_INVOKABLE bool holdWorker();
    Q_INVOKABLE void releaseWorker();

    // Pixels of images (ESTImage values) for effect results seen from QML.
    Q_INVOKABLE QVariantList imageSize(const QVariant &image) const;
    // Writes an image (an ESTImage value) as a PNG file.
    Q_INVOKABLE bool saveImage(const QVariant &image, const QString &path) const;
    // Answers the next modal file dialog with `path` (typed into its name field, then Return).
    Q_INVOKABLE void answerFileDialog(const QString &path);
    // A real key press and release delivered to the open pop-up menu; false without one.
    Q_INVOKABLE bool popupKeyClick(int key);
    // The content item of a visible window titled `title` (a dialog's own window); null without one.
    Q_INVOKABLE QObject *windowContent(const QString &title) const;
    // Mean R, G, B (and count) of the pixels whose distance d from (cx, cy) has r0 <= d < r1.
    Q_INVOKABLE QVariantList ringMean(const QVariant &image, qreal cx, qreal cy, qreal r0, qreal r1) const;
    // Largest channel difference between two images of one size over the pixels outside the
    // box (x, y, w, h); -1 when the sizes differ.
    Q_INVOKABLE int maxDiffOutside(const QVariant &a, const QVariant &b, int x, int y, int w, int h) const;
    // Mean absolute channel difference between result and OpenCV's Telea inpainting of input
    // (radius 5) under a round-capped stroke from (x0, y0) to (x1, y1) of the given diameter,
    // over the stroke's pixels.
    Q_INVOKABLE double inpaintDiff(const QVariant &result, const QVariant &input, qreal x0, qreal y0,
                                   qreal x1, qreal y1, qreal diameter) const;
    // The luma of `result` against the luma of `full` cut along a frame given by three corners in
    // full-image pixels (top-left, top-right, bottom-left, edges of pixels), resampled with OpenCV
    // to w x h: {width, height, mean, p99} of the absolute differences, 3 pixels of border left out.
    // A copy of the picture at `from` scaled by `factor`, written to `to` (format from the suffix).
    Q_INVOKABLE bool writeScaledImage(const QString &from, const QString &to, double factor) const;
    Q_INVOKABLE QVariantMap compareFrameCut(const QVariant &result, const QVariant &full, const QPointF &topLeft,
                                            const QPointF &topRight, const QPointF &bottomLeft, int w, int h) const;

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);

    QString m_sqlError;
    QTcpServer *m_server = nullptr;
    QString m_httpMode = "1";
    QStringList m_requests;
};
