/*
 * Removes small bright regions from an 8-bit plane. build floods the image from its darkest pixel
 * and records each connected component at each grey level as a tree node with its area and parent;
 * restitute then gives nodes that are too small their parent's output and maps the nodes back to
 * pixels. apply runs the two in this order and frees the tree afterwards, also when an allocation
 * fails.
 */
#include "AreaOpening.h"

#include "RowBands.h"

#include <new>

namespace {

// Highest set bit below h in a 256-bit set, or -1.
inline int highestBelow(const uint64_t bits[4], int h)
{
    int word = h >> 6;
    // The mask keeps the bits below h within its word: for h 64 it is 0, so the search goes on in
    // word 0.
    uint64_t w = bits[word] & ((uint64_t(1) << (h & 63)) - 1);
    for (;;) {
        if (w)
            return (word << 6) + 63 - __builtin_clzll(w);
        if (--word < 0)
            return -1;
        w = bits[word];
    }
}

inline void setBit(uint64_t bits[4], int h) { bits[h >> 6] |= uint64_t(1) << (h & 63); }
inline void clearBit(uint64_t bits[4], int h) { bits[h >> 6] &= ~(uint64_t(1) << (h & 63)); }

} // namespace

AreaOpening::AreaOpening(int area_) : area(area_) {}

AreaOpening::~AreaOpening()
{
    delete tree;
}

bool AreaOpening::apply(const cv::Mat &in, cv::Mat &out)
{
    CV_Assert(in.type() == CV_8UC1);
    // flood reaches the rows above and below by p - cols and p + cols, which needs rows without
    // gaps.
    const cv::Mat src = in.isContinuous() ? in : in.clone();
    out = src.clone();
    if (src.empty())
        return true;
    const bool ok = build(src);
    if (ok)
        restitute(src, out);
    delete tree;
    tree = nullptr;
    return ok;
}

bool AreaOpening::build(const cv::Mat &in)
{
    pix = in.ptr<uchar>();
    rows = in.rows;
    cols = in.cols;
    const size_t n = size_t(rows) * size_t(cols);

    tree = new (std::nothrow) MaxTree;
    if (!tree || !tree->allocate(n))
        return false;
    for (size_t i = 0; i < n; ++i)
        tree->status[i] = MaxTree::kNotReached;

    uint32_t histogram[256] = {};
    for (size_t i = 0; i < n; ++i)
        ++histogram[pix[i]];
    // A level cannot have more nodes than pixels, so these running sums give each level its own
    // range of slots in nodes.
    tree->levelStart[0] = 0;
    for (int h = 1; h < 256; ++h)
        tree->levelStart[h] = tree->levelStart[h - 1] + histogram[h - 1];

    if (!queue.allocate(histogram))
        return false;
    for (uint64_t &b : openBits)
        b = 0;

    size_t start = 0;
    for (size_t i = 1; i < n; ++i) {
        if (pix[i] < pix[start])
            start = i;
    }
    const int h0 = pix[start];
    setBit(openBits, h0);
    queue.push(h0, int(start));
    tree->status[start] = MaxTree::kQueued;

    invCols = 1.0 / double(cols);
    uint32_t acc = 0;
    flood(h0, acc);
    queue.release();
    return true;
}

// Floods one component at level h, adds its area to accumulator and returns the next lower open
// level, or -1 at the root.
int AreaOpening::flood(int h, uint32_t &accumulator)
{
    MaxTree &t = *tree;
    uint32_t a = accumulator;
    while (!queue.empty(h)) {
        const int p = queue.pop(h);
        ++a;
        t.status[p] = t.nodeCount[h];
        const int y = int((double(p) + 0.5) * invCols);
        const int x = p - y * cols;
        int nb[4];
        int k = 0;
        if (x < cols - 1)
            nb[k++] = p + 1;
        if (y > 0)
            nb[k++] = p - cols;
        if (x > 0)
            nb[k++] = p - 1;
        if (y < rows - 1)
            nb[k++] = p + cols;
        for (int i = 0; i < k; ++i) {
            const int q = nb[i];
            if (t.status[q] != MaxTree::kNotReached)
                continue;
            const int v = pix[q];
            queue.push(v, q);
            t.status[q] = MaxTree::kQueued;
            setBit(openBits, v);
            if (v > h) {
                uint32_t child = 0;
                int m = v;
                // A higher neighbour's component is finished first. From h 10, flood(30) can
                // return 20 if such a pixel was queued on the way; child carries the area into
                // flood(20), which then returns 10 and ends the loop.
                do {
                    m = flood(m, child);
                } while (m > h);
                a += child;
            }
        }
    }
    ++t.nodeCount[h];
    const uint32_t idx = t.levelStart[h] + t.nodeCount[h] - 1;
    const int m = highestBelow(openBits, h);
    MaxTreeNode &node = t.nodes[idx];
    // The parent is still open, so this is the slot it will take when it closes. The root points
    // to itself.
    node.parent = m >= 0 ? t.levelStart[m] + t.nodeCount[m] : t.levelStart[h];
    node.level = uint8_t(h);
    node.area = a;
    clearBit(openBits, h);
    accumulator = a;
    return m;
}

void AreaOpening::restitute(const cv::Mat &in, cv::Mat &out)
{
    MaxTree &t = *tree;
    const uint32_t threshold = uint32_t(area);
    // Rising levels make a parent's output ready before its children read it.
    for (int h = 0; h < 256; ++h) {
        const uint32_t first = t.levelStart[h], last = first + t.nodeCount[h];
        for (uint32_t i = first; i < last; ++i) {
            MaxTreeNode &node = t.nodes[i];
            if (node.parent == i)
                node.output = node.level;  // the root keeps its own level
            else
                node.output = node.area < threshold ? t.nodes[node.parent].output : node.level;
        }
    }
    forRowBands(in.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar *s = in.ptr<uchar>(y);
            uchar *o = out.ptr<uchar>(y);
            const uint32_t *st = t.status + size_t(y) * size_t(in.cols);
            for (int x = 0; x < in.cols; ++x)
                o[x] = t.nodes[t.levelStart[s[x]] + st[x]].output;
        }
    });
}
