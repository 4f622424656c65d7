#pragma once

#include "Zeleffect.h"

#include <QMutex>
#include <QString>
#include <memory>

// Painterly strokes along the photograph's flow field, over a canvas.
class Expressive : public Zeleffect
{
    Q_OBJECT
    // Set on creation by the screen, so the brush and canvas choosers list the copied files.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
public:
    // The user data folder, shared with the processor on the engine thread.
    struct Folder
    {
        QMutex mutex;
        QString path;
        QString get()
        {
            QMutexLocker lock(&mutex);
            return path;
        }
    };

    explicit Expressive(QObject *parent = nullptr);
    ~Expressive() override;

    TImProc *createProc() override;

    // Data folder (with or without a trailing separator); the drawn brushes and canvases missing
    // from its "texture/brushes" and "texture/canvas" are copied there.
    Q_INVOKABLE void setPath(const QString &path);
    Q_INVOKABLE void setRunningMode(bool flag);
    QString path() const { return m_folder->get(); }
    bool runningMode() const { return m_runningMode; }

    static QVariantMap defaultTable();
    // Copies the drawn textures that are missing below path; the number copied.
    static int installTextures(const QString &path);
    // File of a folder for a stored name: the name when it exists, else the folder's first entry
    // (with a warning), else the drawn copy built into the program.
    static QString resolveFile(const QString &dataPath, const QString &subFolder, const QString &name);
    static QStringList filesOf(const QString &folder, const QString &subFolder);

signals:
    void pathChanged();

private:
    std::shared_ptr<Folder> m_folder;
    bool m_runningMode = false;
};
