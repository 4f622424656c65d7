/*
 * Stores, looks up and removes one password per user name through libsecret's blocking calls. Each
 * call that reaches the service ends in setError, with the failure text or with an empty one that
 * clears the last error.
 */
#include "CredentialStore.h"
#include "KvLog.h"

#include <QDebug>

// libsecret's headers use "signals" as an identifier.
#undef signals
#include <libsecret/secret.h>
#define signals Q_SIGNALS

namespace {

// SECRET_SCHEMA_NONE makes the schema name part of the match, so items of other schemas with the
// same attribute are not found. The null entry ends the attribute list.
const SecretSchema *accountSchema()
{
    static const SecretSchema schema = {
        "com.korvanelabs.Auralo.CloudAccount",
        SECRET_SCHEMA_NONE,
        {
            { "storeusername", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };
    return &schema;
}

// Copies the message before freeing the error, which must not be used afterwards. Null gives an
// empty text.
QString takeError(GError *error)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

CredentialStore::CredentialStore(QObject *parent)
    : QObject(parent)
{
}

void CredentialStore::setError(const QString &where, const QString &message)
{
    if (!message.isEmpty())
        qCWarning(lcApp).noquote() << "CredentialStore::" + where + " -" << message;
    // A repeated failure is logged again, but the signal comes only when the text changes.
    if (m_lastError != message) {
        m_lastError = message;
        emit lastErrorChanged();
    }
}

bool CredentialStore::store(const QString &user, const QString &password)
{
    if (user.isEmpty()) {
        setError("store()", "empty user name");
        return false;
    }
    // Named locals, because the pointers passed below must stay valid throughout the call.
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    const QByteArray label = "Korvane Auralo cloud account " + u;
    GError *error = nullptr;
    // The attributes are name and value pairs ended by a null. An item already stored with the
    // same attributes is updated, not duplicated.
    const gboolean ok = secret_password_store_sync(accountSchema(), SECRET_COLLECTION_DEFAULT,
                                                   label.constData(), p.constData(), nullptr, &error,
                                                   "storeusername", u.constData(), nullptr);
    if (!ok) {
        const QString message = takeError(error);
        setError("store()", message.isEmpty() ? QStringLiteral("not stored") : message);
        return false;
    }
    setError("store()", QString());
    return true;
}

QString CredentialStore::lookup(const QString &user)
{
    if (user.isEmpty())
        return QString();
    const QByteArray u = user.toUtf8();
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(accountSchema(), nullptr, &error,
                                                "storeusername", u.constData(), nullptr);
    // A missing password is not an error: it arrives as a null secret with no GError and clears
    // lastError.
    if (error) {
        setError("lookup()", takeError(error));
        return QString();
    }
    setError("lookup()", QString());
    if (!secret)
        return QString();
    // The text is copied first, as secret_password_free wipes the memory it releases.
    const QString result = QString::fromUtf8(secret);
    secret_password_free(secret);
    return result;
}

bool CredentialStore::remove(const QString &user)
{
    if (user.isEmpty())
        return false;
    const QByteArray u = user.toUtf8();
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(accountSchema(), nullptr, &error,
                                                        "storeusername", u.constData(), nullptr);
    if (error) {
        setError("remove()", takeError(error));
        return false;
    }
    setError("remove()", QString());
    // False with an empty lastError means that nothing matched; false with a text means that the
    // service failed.
    return removed;
}
