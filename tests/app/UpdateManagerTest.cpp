/*
 * Runs the update check against an HTTP server on the local machine and looks at what would reach
 * the user: the message box and the links opened. runCheck() stores the server's address in the
 * settings, starts a manager and answers the box from a timer while it waits for checkFinished.
 * The server and the timer work only while an event loop runs, so tests must wait through Qt and
 * not sleep. The fixture catches http, https and file links, so no browser starts. The settings
 * are shared between tests, so a test that starts a manager stores its server's address first.
 */
#include "KvUpdateManager.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers every request with one fixed response; counts requests.
class NoticeServer : public QObject
{
public:
    NoticeServer()
    {
        // Port 0 lets the system choose a free port, so url() is only meaningful once the server
        // listens.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request += s->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    path = request.split(' ').value(1);
                    QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
                    // Without a length the end of the body is marked by closing the connection,
                    // which lets a test send a large body whose size is not announced.
                    if (withLength)
                        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
                    s->write(head + "\r\n" + body);
                    // Closes only after the pending bytes have been written, so the response is
                    // not cut off.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1/updates/korvaneauralo_win.txt").arg(server.serverPort()); }

    QTcpServer server;
    QByteArray status = "200 OK";
    QByteArray body;
    bool withLength = true;
    QByteArray request;
    QByteArray path;
    int requests = 0;
};

class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices finds this slot by its name, "open", so it must stay a slot of a Q_OBJECT
    // class; the moc file included at the end belongs to that.
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

struct BoxSeen
{
    bool shown = false;
    QString text, informative, details;
    // Starts with a value other than PlainText, so PlainText can only have been read from a real
    // label.
    Qt::TextFormat informativeFormat = Qt::AutoText;
    bool yesDefault = false;
};

// Returned by value without a copy, as QSettings cannot be copied. Objects for the same file in
// one process see each other's changes at once.
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Korvane Labs", "Korvane Auralo");
}

// Runs one check against the server and answers a box with Yes or No.
BoxSeen runCheck(NoticeServer &server, bool answerYes)
{
    settings().setValue("deployment/updateUrl", server.url());
    KvUpdateManager manager;
    // Connected before the start, so the signal cannot be missed.
    QSignalSpy done(&manager, &KvUpdateManager::checkFinished);
    BoxSeen seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so no later tick can handle the same box again.
        poll.stop();
        seen.shown = true;
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.details = box->detailedText();
        // QMessageBox has no accessor for the format of its informative text, so the label is
        // found by the object name Qt gives it.
        if (auto *label = box->findChild<QLabel *>("qt_msgbox_informativelabel"))
            seen.informativeFormat = label->textFormat();
        seen.yesDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        box->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    poll.start();
    manager.start("Korvane Auralo");
    // If the signal does not come within a minute, the test fails but runCheck still returns what
    // was seen.
    EXPECT_TRUE(done.wait(60000));
    return seen;
}

// The closing tag uses the root text only up to the first blank: "Korvane Auralo" opens with the
// full text and closes as Korvane, so the blank itself does not unbalance the tags.
QByteArray notice(const QByteArray &version, const QByteArray &rest = QByteArray(), const QByteArray &root = "KorvaneAuralo")
{
    return "<?xml version=\"1.0\"?>\n<" + root + ">\n  <version>" + version + "</version>\n" + rest + "</" +
           root.split(' ').first() + ">\n";
}

class UpdateNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override
    {
        // The handlers point at the recorder, which is destroyed with the fixture, so they must be
        // removed first.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    NoticeServer server;
    UrlRecorder recorder;
};

struct VersionCase
{
    const char *version;
    bool box;
};

TEST_F(UpdateNoticeTest, BoxOnlyForNewerVersions)
{
    // The program's version is 1.0.1. Components count as numbers: 10 and 09 are above 1, and 01
    // equals 1. A letter after the number, as in 1b, makes it newer.
    const VersionCase cases[] = {{"1.0.2", true},  {"1.0.10", true}, {"1.0.1b", true}, {"1.1", true},
                                 {"2.0.0", true},  {"1.0.1", false}, {"1.0.0", false}, {"1.0.09", true},
                                 {"1.0.01", false}, {"0.9.9", false}};
    for (const VersionCase &c : cases) {
        server.body = notice(c.version, "  <notes>Faster</notes>\n");
        const BoxSeen seen = runCheck(server, false);
        EXPECT_EQ(seen.shown, c.box) << c.version;
        if (seen.shown) {
            EXPECT_EQ(seen.text, "Updates Available");
            EXPECT_EQ(seen.informative,
                      QString("Do you want to download version V%1 from our download site?").arg(c.version));
            EXPECT_EQ(seen.details, "Faster");
            EXPECT_TRUE(seen.yesDefault);
        }
    }
    EXPECT_EQ(server.path, "/updates/korvaneauralo_win.txt");
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(UpdateNoticeTest, ForeignOrBrokenNoticesAreIgnored)
{
    struct Case
    {
        const char *what;
        QByteArray status, body;
        bool withLength;
    };
    // The notes alone fill 1 MiB, so the complete body is larger than that. It is sent both with
    // and without a length.
    const QByteArray big = notice("9.9.9", "<notes>" + QByteArray(1024 * 1024, 'x') + "</notes>\n");
    const Case cases[] = {
        {"root with blank", "200 OK", notice("9.9.9", "", "Korvane Auralo"), true},
        {"root in lower case", "200 OK", notice("9.9.9", "", "korvaneauralo"), true},
        {"HTTP error", "404 Not Found", notice("9.9.9"), true},
        {"server error", "500 Internal Server Error", notice("9.9.9"), true},
        {"bad XML", "200 OK", "<KorvaneAuralo><version>9.9.9</version>", true},
        {"empty body", "200 OK", "", true},
        {"first child not version", "200 OK", notice("x").replace("<version>x</version>", "<notes>n</notes><version>9.9.9</version>"), true},
        {"root without children", "200 OK", "<KorvaneAuralo/>", true},
        {"1 MB body", "200 OK", big, true},
        {"1 MB body without length", "200 OK", big, false},
    };
    for (const Case &c : cases) {
        server.status = c.status;
        server.body = c.body;
        server.withLength = c.withLength;
        EXPECT_FALSE(runCheck(server, true).shown) << c.what;
    }
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(UpdateNoticeTest, YesOpensOnlyAWebLinkOnTheUpdateHost)
{
    const QString host = QString("http://127.0.0.1:%1").arg(server.server.serverPort());
    struct Case
    {
        QByteArray rest;
        QString opened;
    };
    // The first two cases differ in scheme and port but share the update host, and both links
    // open. A file or ftp link, or another host, opens nothing, although the box has appeared.
    const Case cases[] = {
        {"<notes>n</notes><link>" + host.toUtf8() + "/download/auralo.exe</link>", host + "/download/auralo.exe"},
        {"<notes>n</notes><link>https://127.0.0.1/get</link>", "https://127.0.0.1/get"},
        // Without notes the link stands in the second place and is not found.
        {"<link>" + host.toUtf8() + "/download</link>", ""},
        {"<notes>n</notes><link>file:///etc/passwd</link>", ""},
        {"<notes>n</notes><link>http://downloads.example.org/auralo.exe</link>", ""},
        {"<notes>n</notes><link>ftp://127.0.0.1/auralo.exe</link>", ""},
        {"<notes>n</notes>", ""},
    };
    for (const Case &c : cases) {
        // The recorder lives through all the cases, so links of the previous case must be dropped.
        recorder.urls.clear();
        server.body = notice("1.0.2", c.rest);
        ASSERT_TRUE(runCheck(server, true).shown);
        if (c.opened.isEmpty())
            EXPECT_TRUE(recorder.urls.isEmpty()) << c.rest.constData();
        else
            EXPECT_EQ(recorder.urls, QList<QUrl>({QUrl(c.opened)})) << c.rest.constData();
    }
    // No: nothing opened.
    recorder.urls.clear();
    server.body = notice("1.0.2", "<notes>n</notes><link>" + host.toUtf8() + "/download</link>");
    ASSERT_TRUE(runCheck(server, false).shown);
    EXPECT_TRUE(recorder.urls.isEmpty());
}

TEST_F(UpdateNoticeTest, VersionAndNotesShowAsPlainText)
{
    // The XML parser turns the escaped signs back into real tags, so the box receives markup and
    // has to show it as text.
    server.body = notice("1.0.2 &lt;a href=\"http://x\"&gt;here&lt;/a&gt;", "<notes>&lt;b&gt;bold&lt;/b&gt;</notes>");
    const BoxSeen seen = runCheck(server, false);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
    EXPECT_TRUE(seen.informative.contains("V1.0.2 <a href=\"http://x\">here</a> from"));
    EXPECT_EQ(seen.details, "<b>bold</b>");
}

TEST_F(UpdateNoticeTest, SilentRunShowsNoBox)
{
    server.body = notice("1.0.2");
    settings().setValue("deployment/updateUrl", server.url());
    KvUpdateManager manager;
    manager.setSilent(true);
    QSignalSpy done(&manager, &KvUpdateManager::checkFinished);
    bool boxShown = false;
    QTimer poll;
    // Closes a box if one appears, so a failure is recorded and the test does not hang in a modal
    // loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxShown = true;
            box->reject();
        }
    });
    poll.start(20);
    manager.start("Korvane Auralo");
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(boxShown);
    // One request shows that the check really ran and only the box was left out.
    EXPECT_EQ(server.requests, 1);
}

TEST_F(UpdateNoticeTest, DailyGate)
{
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    struct Case
    {
        QVariant stored;
        bool due;
    };
    const Case cases[] = {{QVariant(), true},           {"20100101", true}, {"garbage", true},
                          {today, false},               {QDate::currentDate().addDays(-1).toString("yyyyMMdd"), true}};
    for (const Case &c : cases) {
        QSettings s = settings();
        // An invalid variant stands for a missing key, as on a first start.
        if (c.stored.isValid())
            s.setValue("LAST_AUTOUPD", c.stored);
        else
            s.remove("LAST_AUTOUPD");
        s.sync();
        // The call also writes: when a check is due, it stores today's date. It must therefore be
        // called once per case, and the next line checks that a refused call left the stored value
        // alone.
        EXPECT_EQ(isUpdateCheckDue(), c.due) << c.stored.toString().toStdString();
        EXPECT_EQ(settings().value("LAST_AUTOUPD").toString(), c.due ? today : c.stored.toString());
    }
    // Today: the start-up sends no request.
    server.body = notice("1.0.2");
    settings().setValue("deployment/updateUrl", server.url());
    KvUpdateManager manager;
    // The last case, yesterday's date, was due and has stored today's, so the call now returns
    // false and the manager is not started.
    if (isUpdateCheckDue())
        manager.start("Korvane Auralo");
    // Gives a request sent by mistake the time to reach the server before the count is read.
    QTest::qWait(200);
    EXPECT_EQ(server.requests, 0);
}

// The order is by number, not by text, so 1.0.9 comes before 1.0.10. With equal beginnings the
// longer version is newer: 1.0.1 is below 1.0.1.0. The last case has a component too large for a
// 64-bit integer, which must still rank above 1.
TEST(UpdateVersionOrder, ComparesComponents)
{
    EXPECT_LT(KvUpdateManager::compareVersions("1.0.9", "1.0.10"), 0);
    EXPECT_GT(KvUpdateManager::compareVersions("1.0.10", "1.0.9"), 0);
    EXPECT_EQ(KvUpdateManager::compareVersions("1.0.1", "1.0.1"), 0);
    EXPECT_LT(KvUpdateManager::compareVersions("1.0.1", "1.0.1b"), 0);
    EXPECT_LT(KvUpdateManager::compareVersions("1.0.1", "1.0.1.0"), 0);
    EXPECT_LT(KvUpdateManager::compareVersions("1.0.1", "1.0.100000000000000000000000"), 0);
}

} // namespace

#include "UpdateManagerTest.moc"
