/*
 * Holds the parameters of the painterly effect and manages its brush and canvas files. setPath
 * copies the built-in textures into the user's data folder and publishes that folder through a
 * mutex-guarded object, which createProc shares with the processor. Stored parameters carry bare
 * file names; resolveFile turns them into paths when a picture is rendered, with fallbacks for
 * names that no longer exist.
 */
#include "Expressive.h"
#include "KvLog.h"
#include "ExpressiveProc.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Stays outside the unnamed namespace below, because Q_INIT_RESOURCE cannot be used inside one.
static void initExpressiveTextures()
{
    Q_INIT_RESOURCE(expressivetextures);
}

namespace {

const char *const kBuiltIn = ":/resources/texture/";

QStringList filtersOf(const QString &subFolder)
{
    if (subFolder == QLatin1String("brushes"))
        return {QStringLiteral("*.json")};
    return {QStringLiteral("*.jpg"), QStringLiteral("*.png")};
}

void putD(QVariantMap &m, const char *key, double v)
{
    m.insert(QLatin1String(key), QVariant(v));
}

} // namespace

QVariantMap Expressive::defaultTable()
{
    QVariantMap m;
    m.insert(QStringLiteral("stroke.sets"), QStringLiteral("bristle_flat.json"));
    putD(m, "stroke.size", 0.5);
    putD(m, "stroke.norm", 0.3);
    putD(m, "stroke.transparent", 0.85);
    putD(m, "stroke.rotation", 0.0);
    putD(m, "stroke.rotation.jitter", 0.2);
    putD(m, "stroke.color.jitter", 0.15);
    putD(m, "stroke.widthscale", 0.0);
    putD(m, "stroke.lengthscale", 0.0);
    putD(m, "stroke.abstraction", 0.2);
    putD(m, "stroke.smugesize", 0.0);
    putD(m, "reveal.size", 0.0);
    putD(m, "reveal.spread", 0.5);
    putD(m, "reveal.center.x", 0.0);
    putD(m, "reveal.center.y", 0.0);
    // Makes 27 keys, from hsl.hue.all to hsl.lum.magenta.
    for (const char *comp : {"hue", "sat", "lum"})
        for (const char *band : {"all", "red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"})
            m.insert(QStringLiteral("hsl.%1.%2").arg(QLatin1String(comp), QLatin1String(band)), QVariant(0.0));
    putD(m, "stroke.lightness", 0.0);
    putD(m, "adjust.contrast", 0.0);
    putD(m, "vignette.size", 0.0);
    putD(m, "vignette.spread", 0.5);
    putD(m, "vignette.center.x", 0.0);
    putD(m, "vignette.center.y", 0.0);
    putD(m, "bg.canvas.texture.xdir", -0.5);
    putD(m, "bg.canvas.texture.ydir", 0.5);
    putD(m, "bg.canvas.texture.strength", 0.3);
    putD(m, "bg.canvas.texture.scale", 0.0);
    m.insert(QStringLiteral("bg.canvas.texture"), QStringLiteral("canvas_fine.jpg"));
    m.insert(QStringLiteral("backgroundTypeTB"), QVariant(0));
    m.insert(QStringLiteral("bg.canvas.texture.color"), QVariant(QColor(QStringLiteral("#f2ead8"))));
    m.insert(QStringLiteral("runningMode"), QVariant(false));
    return m;
}

// The folder is held by shared_ptr so that a processor still at work keeps it alive after the
// effect has gone.
Expressive::Expressive(QObject *parent) : Zeleffect(0, parent), m_folder(std::make_shared<Folder>())
{
    initExpressiveTextures();
    setDefaultParams(defaultTable());
    setParams(defaultParams());
}

Expressive::~Expressive()
{
    // Runs while the object is still an Expressive; after this body a virtual call would reach the
    // base class.
    retire();
}

TImProc *Expressive::createProc()
{
    return new ExpressiveProc(this, m_folder);
}

void Expressive::setPath(const QString &path)
{
    // The files are put in place before the path is published, so a reader that sees the new path
    // finds them there. This also restores missing files when the path is unchanged.
    installTextures(path);
    {
        QMutexLocker lock(&m_folder->mutex);
        if (m_folder->path == path)
            return;
        m_folder->path = path;
    }
    // Emitted after the lock is released, because a directly connected slot may call path(), which
    // takes the same non-recursive mutex.
    emit pathChanged();
}

void Expressive::setRunningMode(bool flag)
{
    m_runningMode = flag;
    // The processor reads the mode from the parameters, so the member alone would not reach it.
    setValue(QStringLiteral("runningMode"), flag);
}

int Expressive::installTextures(const QString &path)
{
    initExpressiveTextures();
    if (path.isEmpty())
        return 0;
    int copied = 0;
    QDirIterator it(QString::fromLatin1(kBuiltIn), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // Cuts off the built-in prefix and keeps the subfolder: ":/resources/texture/canvas/a.jpg"
        // becomes "canvas/a.jpg" and lands in "texture/canvas/a.jpg" below path.
        const QString rel = src.mid(int(qstrlen(kBuiltIn)));
        const QString dst = QDir(path).filePath(QStringLiteral("texture/") + rel);
        // A file already there is kept, so the user's own version of a texture is not overwritten.
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (QFile::copy(src, dst)) {
            // Files copied out of Qt resources are read-only; this lets the owner change or delete
            // them.
            QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            ++copied;
        } else {
            qCWarning(lcEffects) << "Expressive: cannot copy" << src << "to" << dst;
        }
    }
    return copied;
}

QStringList Expressive::filesOf(const QString &folder, const QString &subFolder)
{
    QDir dir(folder);
    // Sorted by name, so the first entry, which serves as the fallback, does not depend on the
    // file system. A folder that does not exist gives an empty list.
    return dir.entryList(filtersOf(subFolder), QDir::Files, QDir::Name);
}

QString Expressive::resolveFile(const QString &dataPath, const QString &subFolder, const QString &name)
{
    // A static method may be called before an Expressive exists, so the resources are registered
    // here too.
    initExpressiveTextures();
    // Only the file name counts: a stored value never leaves its folder.
    const QString file = QFileInfo(name).fileName();
    const QString folder = dataPath.isEmpty() ? QString()
                                              : QDir(dataPath).filePath(QStringLiteral("texture/") + subFolder);
    if (!folder.isEmpty() && !file.isEmpty() && QFileInfo::exists(QDir(folder).filePath(file)))
        return QDir(folder).filePath(file);
    const QString builtIn = QString::fromLatin1(kBuiltIn) + subFolder;
    // The built-in copy is matched by name only without a data folder. With one, a missing name
    // goes on to that folder's first file, and to the built-in list when the folder has none.
    if (folder.isEmpty() && !file.isEmpty() && QFileInfo::exists(builtIn + QLatin1Char('/') + file))
        return builtIn + QLatin1Char('/') + file;
    QStringList files = folder.isEmpty() ? QStringList() : filesOf(folder, subFolder);
    QString base = folder;
    if (files.isEmpty()) {
        files = filesOf(builtIn, subFolder);
        base = builtIn;
    }
    if (files.isEmpty())
        return QString();
    const QString fallback = QDir(base).filePath(files.first());
    qCWarning(lcEffects) << "Expressive:" << subFolder << "file" << name << "is missing; using" << fallback;
    return fallback;
}
