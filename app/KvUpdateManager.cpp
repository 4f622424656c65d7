/*
 * Fetches a small XML notice, compares its version with the running one and, when the notice is
 * newer, asks the user whether to open the download page. start sends the request and returns. The
 * reply comes back through the event loop to chkUpd_Parse, which has handleReply do the work and
 * then emits checkFinished. start sets the expected root tag and clears the size flag, and
 * handleReply relies on both. isUpdateCheckDue stands apart and only decides whether the day's
 * check is still open.
 */
#include "KvUpdateManager.h"
#include "KvLog.h"

#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QDomDocument>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>

namespace {

const char *const kLastCheckKey = "LAST_AUTOUPD";
const char *const kDateFormat = "yyyyMMdd";
const char *const kUpdateUrlKey = "deployment/updateUrl";
const char *const kDefaultUpdateUrl = "http://updates.korvanelabs.com/updates/korvaneauralo_win.txt";

// QSettings cannot be copied, so this return relies on the object being built directly in the
// caller.
QSettings appSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Korvane Labs", "Korvane Auralo");
}

// Runs of digits and runs of other characters.
QStringList versionTokens(const QString &v)
{
    // "1.0.10" gives "1", ".", "0", ".", "10". A token is never empty, which lets compareVersions
    // look at its first character unchecked.
    QStringList out;
    static const QRegularExpression re("\\d+|\\D+");
    auto it = re.globalMatch(v);
    while (it.hasNext())
        out << it.next().captured(0);
    return out;
}

// Works on the digits as text, so a number of any length cannot overflow. Without leading zeros
// the longer number is the larger, and at equal length text order is number order: "010" against
// "9" becomes two digits against one and returns 1. The last digit stays, so "000" becomes "0".
int compareNumbers(QString a, QString b)
{
    while (a.size() > 1 && a.startsWith('0'))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith('0'))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

} // namespace

bool isUpdateCheckDue()
{
    QSettings settings = appSettings();
    // The default date makes a first run due, and a stored text that is no date counts as due as
    // well.
    const QDate last = QDate::fromString(settings.value(kLastCheckKey, "20100101").toString(), kDateFormat);
    const QDate today = QDate::currentDate();
    if (last.isValid() && last >= today)
        return false;
    // Stored before any request is made, so a check that fails is not repeated until the next day.
    settings.setValue(kLastCheckKey, today.toString(kDateFormat));
    settings.sync();
    return true;
}

KvUpdateManager::KvUpdateManager(QObject *parent) : QObject(parent), m_currentVersion("1.0.1") {}

// The setting is read anew at each call, both for the request and for the host check on the link.
QUrl KvUpdateManager::updateUrl()
{
    return QUrl(appSettings().value(kUpdateUrlKey, kDefaultUpdateUrl).toString());
}

int KvUpdateManager::compareVersions(const QString &a, const QString &b)
{
    const QStringList ta = versionTokens(a);
    const QStringList tb = versionTokens(b);
    for (int i = 0; i < ta.size() && i < tb.size(); ++i) {
        const bool na = ta[i].at(0).isDigit();
        const bool nb = tb[i].at(0).isDigit();
        // "1.0.1" against "1.0.10" differs first in the last token, 1 against 10, and gives -1;
        // plain text order would also have put "1.0.9" after "1.0.10".
        const int c = (na && nb) ? compareNumbers(ta[i], tb[i]) : QString::compare(ta[i], tb[i]);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (ta.size() != tb.size())
        return ta.size() < tb.size() ? -1 : 1;
    return 0;
}

void KvUpdateManager::start(const QString &appName)
{
    m_rootTag = appName;
    // An XML element name cannot hold spaces: "Korvane Auralo" is expected as the root tag
    // "KorvaneAuralo".
    m_rootTag.remove(' ');
    m_currentVersion = "1.0.1";
    m_tooLarge = false;
    // Made and connected once; connecting at each start would handle one reply several times.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        connect(m_network, &QNetworkAccessManager::finished, this, &KvUpdateManager::chkUpd_Parse);
    }
    QNetworkReply *reply = m_network->get(QNetworkRequest(updateUrl()));
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, and then the bytes received decide. The
        // flag is set before abort, because abort itself leads to the finished signal and so to
        // handleReply.
        if (received > kMaxNoticeBytes || total > kMaxNoticeBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
}

void KvUpdateManager::chkUpd_Parse(QNetworkReply *updXml)
{
    // The deletion waits for the event loop, so the reply can still be read below.
    updXml->deleteLater();
    handleReply(updXml);
    emit checkFinished();
}

void KvUpdateManager::handleReply(QNetworkReply *reply)
{
    if (m_tooLarge || reply->error() != QNetworkReply::NoError) {
        qCDebug(lcApp) << "KvUpdateManager::chkUpd_Parse() - no notice:" << reply->errorString();
        return;
    }
    // One byte above the limit is asked for, to tell a body of exactly 65536 bytes, which passes,
    // from a longer one.
    const QByteArray body = reply->read(kMaxNoticeBytes + 1);
    if (body.size() > kMaxNoticeBytes)
        return;

    QDomDocument doc;
    if (!doc.setContent(body))
        return;
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != m_rootTag)
        return;
    const QDomNodeList children = root.childNodes();
    // Children count by position among the element children.
    QList<QDomElement> elements;
    // Comments and text between the elements shift no position: version, notes and link must be
    // elements 0, 1 and 2, in that order.
    for (int i = 0; i < children.size(); ++i)
        if (children.at(i).isElement())
            elements << children.at(i).toElement();
    if (elements.isEmpty() || elements[0].tagName() != "version")
        return;
    m_latestVersion = elements[0].text();

    if (compareVersions(m_currentVersion, m_latestVersion) >= 0)
        return;
    const QString notes = elements.size() > 1 && elements[1].tagName() == "notes" ? elements[1].text() : QString();
    const QString link = elements.size() > 2 && elements[2].tagName() == "link" ? elements[2].text() : QString();
    // Tested here and not in start, because a plug-in run calls setSilent only after the request
    // has been sent.
    if (m_silent)
        return;

    QMessageBox box;
    box.setIconPixmap(QIcon(":/resources/icon/kmapp_icon.png").pixmap(64, 64));
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("Updates Available"));
    box.setInformativeText(tr("Do you want to download version V%1 from our download site?").arg(m_latestVersion));
    // The informative text has a label of its own, which the box's text format does not reach. It
    // exists only once setInformativeText has been called, so this must follow it.
    if (QLabel *info = box.findChild<QLabel *>("qt_msgbox_informativelabel"))
        info->setTextFormat(Qt::PlainText);
    box.setDetailedText(notes);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() != QMessageBox::Yes)
        return;

    // Only a web page on the update host is opened.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An empty link is not a valid URL and opens nothing. The test for an empty host keeps a link
    // without a host from matching an update address that has none either.
    if (url.isValid() && (scheme == "http" || scheme == "https") &&
        url.host().compare(updateUrl().host(), Qt::CaseInsensitive) == 0 && !url.host().isEmpty())
        QDesktopServices::openUrl(url);
}
