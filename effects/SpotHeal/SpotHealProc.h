#pragma once

#include "SpotHealFill.h"
#include "SpotHealOp.h"
#include "TImProc.h"

#include <QHash>
#include <QPointF>
#include <vector>

// Worker side of the spot-heal effect: replays the edits on the request's image, keeping the
// result of the last replays so that a new edit is applied on top of them.
class SpotHealProc : public TImProc
{
    Q_OBJECT
public:
    explicit SpotHealProc(QObject *effect);

    ESTImage updateOutput(ESTImage full, ESTImage in, ESTImage in1, QVariantMap params) override;
    // Renders the scene on in (on full when in is empty); false on failure.
    bool render(const ESTImage &full, const ESTImage &in, const SpotHealScene &scene);

    // Planes of one image (luma, half-resolution RGBA or empty for grey) and their pixel space.
    struct Planes
    {
        cv::Mat y, half;
        int dec = 1;
        QPointF origin;
    };
    // A heal reuses the source that an earlier render of the same stroke on the same photo found.
    void heal(Planes &p, const SpotHealOp &op);
    static void clone(Planes &p, const SpotHealOp &op);
    void apply(Planes &p, const SpotHealOp &op);
    // Source shift (full-image pixels) whose ring around the destination matches best.
    static QPointF findSource(const Planes &p, const SpotHealOp &op);
    static void drawContours(Planes &p, const SpotHealOp &op);
    // Edits applied by every render so far (tests and benchmarks count the replay with it).
    static long appliedOps();

signals:
    void cloneSourceFound(quint64 serial, QPointF srcShift);

private:
    struct Cache
    {
        int uid = 0;
        std::vector<quint64> ids;
        cv::Mat y, half;
    };
    // The image of a request with the folded edits applied, kept per image until they change.
    Cache &baked(const ESTImage &im, const SpotHealScene &scene, const std::vector<quint64> &ids);

    // Where a heal's fill came from, per edit: the shift in full-image pixels, found on an image
    // of decimation dec of the photo photoUid.
    struct Found
    {
        bool patch = false;
        QPointF shift;
        int dec = 1;
        int photoUid = 0;
    };
    void forgetFoundExcept(const SpotHealScene &scene);

    std::vector<Cache> m_cache;
    QHash<quint64, Found> m_found;
    int m_photoUid = 0;
    std::vector<Cache> m_baked;
    quint64 m_resolvedSerial = 0;
    QPointF m_resolvedShift;
};
