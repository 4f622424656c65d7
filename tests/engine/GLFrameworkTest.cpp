// ESFbo, GLProg, GLProgram and GLProgramManager on the engine thread. The same binary runs
// again under Mesa's version override (2.0: INTENSITY8 textures and glReadPixels read-back).
#include "ESFbo.h"
#include "EngineTask.h"
#include "GLProg.h"
#include "GLProgram.h"
#include "GLProgramManager.h"
#include "GLTurns.h"
#include "TImprocServer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_2_Core>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#ifndef GL_TEXTURE_INTERNAL_FORMAT
// Fallback values for GL headers made for OpenGL ES, which lack these desktop names.
#define GL_TEXTURE_INTERNAL_FORMAT 0x1003
#endif
#ifndef GL_INTENSITY8
#define GL_INTENSITY8 0x804B
#endif
#ifndef GL_TEXTURE_3D
#define GL_TEXTURE_3D 0x806F
#endif
#ifndef GL_TEXTURE_BINDING_3D
#define GL_TEXTURE_BINDING_3D 0x806A
#endif

namespace {

cv::Mat pattern(int rows, int cols, int type)
{
    cv::Mat m(rows, cols, type);
    // The seed comes from the size and type, so equal arguments give an equal matrix and a failure
    // can be repeated: 5 rows, 7 columns and CV_8UC1 (0) give 162.
    cv::RNG rng(rows * 31 + cols + type);
    if (CV_MAT_DEPTH(type) == CV_8U) {
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    } else if (CV_MAT_CN(type) == 1) {
        // Type 2 textures are stored as normalised red: levels k/255 survive.
        cv::Mat n(rows, cols, CV_8UC1);
        rng.fill(n, cv::RNG::UNIFORM, 0, 256);
        n.convertTo(m, type, 1.0 / 255.0);
    } else {
        // Multiples of 1/8 below 64 are exact in half floats.
        cv::Mat n(rows, cols, CV_MAKETYPE(CV_32S, CV_MAT_CN(type)));
        // The upper bound is left out, so the values run from -256 / 8 = -32 to 511 / 8 = 63.875.
        rng.fill(n, cv::RNG::UNIFORM, -256, 512);
        n.convertTo(m, type, 1.0 / 8.0);
    }
    return m;
}

bool same(const cv::Mat &a, const cv::Mat &b, double tolerance = 0)
{
    // Size and type are compared first because cv::norm throws when they differ. NORM_INF takes
    // the largest difference over the channels too, so one wrong byte is enough to fail.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) <= tolerance;
}

GLint internalFormatOf(GLuint tex)
{
    using Fn = void (*)(GLenum, GLint, GLenum, GLint *);
    // Looked up by hand because QOpenGLFunctions covers the ES 2.0 calls and this one is not among
    // them. It needs a current context, so call this function on the engine thread.
    auto fn = reinterpret_cast<Fn>(QOpenGLContext::currentContext()->getProcAddress("glGetTexLevelParameteriv"));
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    GLint v = 0;
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    fn(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &v);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// Reads the colour of every texel through a complete round trip of the default program.
cv::Mat copyThroughDefault(const cv::Mat &rgba)
{
    // ESFbo takes the width before the height, the reverse of cv::Mat. Type 1 goes with CV_8UC4
    // matrices.
    ESFbo in(rgba.cols, rgba.rows, 1), out(rgba.cols, rgba.rows, 1);
    in.upload(rgba);
    GLProg prog;
    EXPECT_TRUE(prog.proc(in, out));
    cv::Mat back;
    out.download(back);
    return back;
}

// Puts the red of the first input into red and the red of the second into green, so exchanged
// texture units show up as exchanged channels.
class TwoInputProg : public GLProg
{
public:
    QString fragmentShaderSource() override
    {
        return "uniform sampler2D inputTexture0;\n"
               "uniform sampler2D inputTexture1;\n"
               "varying highp vec2 vUV;\n"
               "void main() { gl_FragColor = vec4(texture2D(inputTexture0, vUV).r, texture2D(inputTexture1, vUV).r, 0.0, 1.0); }\n";
    }
};

// Fails in build(), before anything can be drawn.
class BrokenProg : public GLProg
{
public:
    QString fragmentShaderSource() override { return "void main() { this is not glsl }"; }
};

// Has working shaders and fails later, when its uniforms are to be set. Together with BrokenProg
// it covers an early and a late failure.
class RefusingProg : public GLProg
{
public:
    bool setUniforms() override { return false; }
};

class CopyProgram : public GLProgram
{
public:
    explicit CopyProgram(const QString &tag = "copy") : m_tag(tag)
    {
        // The shaders are loaded before the locations are cached, since a uniform has no location
        // until its program is linked.
        init(":/shaders/es2/shader.vert", ":/shaders/es2/shader.frag");
        m_uniformNames << "textureMap" << "volume";
        // Two 2D names and one 3D name match the two textures and the volume that the texture unit
        // test binds.
        m_sampler2DNames << "textureMap" << "second";
        m_sampler3DNames << "volume";
        cacheUniformLocations(m_uniformNames);
    }
    QString name() const override { return "CopyProgram"; }
    // Tells apart two programs that return the same name().
    QString m_tag;
};

} // namespace

TEST(ESFbo, RoundTripsEveryTypeAndReusesTheBuffer)
{
    ASSERT_TRUE(runOnEngine([] {
        const int expectedVersion = TImprocServer::instance()->glVersion();
        for (int type = 0; type <= 3; ++type) {
            SCOPED_TRACE(type);
            const int matType[] = {CV_8UC1, CV_8UC4, CV_32FC1, CV_32FC4};
            // A row of 7 single bytes is not a multiple of 4, OpenGL's default row alignment, so a
            // transfer that kept the default would shift the rows against each other.
            const cv::Mat src = pattern(5, 7, matType[type]); // odd sizes: no row padding allowed
            ESFbo fbo(7, 5, type);
            EXPECT_EQ(fbo.size(), QSize(7, 5));
            EXPECT_NE(fbo.texture(), 0u);
            if (type == 0) {
                // Up to version 2.0 the one-channel texture is GL_INTENSITY8, above that GL_RED.
                // The second run of this binary takes the first branch.
                EXPECT_EQ(internalFormatOf(fbo.texture()), expectedVersion <= 200 ? GL_INTENSITY8 : GL_RED);
            }
            EXPECT_TRUE(fbo.upload(src));
            cv::Mat back;
            EXPECT_TRUE(fbo.download(back));
            EXPECT_EQ(back.type(), matType[type]);
            // Type 2 passes through normalised red, so k / 255 may come back with a tiny rounding
            // error. The other types have to match exactly.
            EXPECT_TRUE(same(back, src, type == 2 ? 1e-6 : 0));
            const uchar *buffer = back.data;
            EXPECT_TRUE(fbo.download(back));
            // A matrix that already fits is filled in place: the same address means that the
            // second download allocated nothing.
            EXPECT_EQ(back.data, buffer);
            // A matrix of another shape is refused instead of read past its end.
            EXPECT_FALSE(fbo.upload(pattern(4, 7, matType[type])));
        }
    }));
}

TEST(ESFbo, SharingAndEmptyHandles)
{
    ASSERT_TRUE(runOnEngine([] {
        ESFbo empty;
        EXPECT_EQ(empty.size(), QSize(0, 0));
        EXPECT_EQ(empty.texture(), 0u);
        EXPECT_EQ(empty.framebuffer(), 0u);
        QOpenGLFunctions *gl = TImprocServer::glFunctions();
        GLuint tex;
        {
            ESFbo a(4, 4, 1);
            tex = a.texture();
            ESFbo b(a);
            ESFbo c;
            // Three handles now share one texture. Assigning c to itself must not release it, and
            // emptying a leaves b and c as owners.
            c = a;
            c = c;
            EXPECT_EQ(c.texture(), tex);
            a = ESFbo();
            EXPECT_TRUE(gl->glIsTexture(tex));
            // b gives up its share and takes the same one back from c, so the texture must outlive
            // a step in which a count could briefly reach zero.
            b = c;
            EXPECT_TRUE(gl->glIsTexture(tex));
        }
        // The last handles died with the block, on the thread where the context is current, and
        // the texture is deleted right then, not at some later cleanup.
        EXPECT_FALSE(gl->glIsTexture(tex));
        // An empty handle reports success here, unlike the handle made off the context below.
        EXPECT_TRUE(empty.bind());
        EXPECT_TRUE(empty.release());
    }));
    // Off the engine's context nothing is made or bound.
    ESFbo offThread(4, 4, 1);
    EXPECT_EQ(offThread.texture(), 0u);
    EXPECT_FALSE(offThread.bind());
    EXPECT_FALSE(offThread.release());
    cv::Mat m;
    offThread.download(m);
    EXPECT_TRUE(m.empty());
}

TEST(GLProg, DefaultProgramCopiesRgbWithOpaqueAlphaKeepingOrientation)
{
    ASSERT_TRUE(runOnEngine([] {
        cv::Mat src = pattern(6, 9, CV_8UC4);
        // Alpha goes in as 7 and is expected as 255, so a plain copy of the texels would fail. The
        // random rows would also show an image turned upside down.
        src.forEach<cv::Vec4b>([](cv::Vec4b &p, const int *) { p[3] = 7; });
        const cv::Mat back = copyThroughDefault(src);
        cv::Mat expected = src.clone();
        expected.forEach<cv::Vec4b>([](cv::Vec4b &p, const int *) { p[3] = 255; });
        EXPECT_TRUE(same(back, expected));
    }));
}

TEST(GLProg, TwoInputsOnUnitsZeroAndOne)
{
    ASSERT_TRUE(runOnEngine([] {
        const cv::Mat a(3, 3, CV_8UC4, cv::Scalar(40, 0, 0, 255)), b(3, 3, CV_8UC4, cv::Scalar(200, 0, 0, 255));
        ESFbo ia(3, 3, 1), ib(3, 3, 1), out(3, 3, 1);
        ia.upload(a);
        ib.upload(b);
        TwoInputProg prog;
        ASSERT_TRUE(prog.proc(QList<ESFbo>() << ia << ib, out));
        cv::Mat back;
        out.download(back);
        // 40 comes from the first list entry and 200 from the second. Exchanged units would give
        // (200, 40, 0, 255).
        EXPECT_EQ(back.at<cv::Vec4b>(1, 1), cv::Vec4b(40, 200, 0, 255));
    }));
}

TEST(GLProg, FailuresLeaveTheOutputUntouched)
{
    ASSERT_TRUE(runOnEngine([] {
        const cv::Mat src(2, 2, CV_8UC4, cv::Scalar(1, 2, 3, 255)), marker(2, 2, CV_8UC4, cv::Scalar(9, 9, 9, 9));
        ESFbo in(2, 2, 1), out(2, 2, 1);
        in.upload(src);
        for (int which = 0; which < 2; ++which) {
            // Uploaded again in both rounds, so the second failure is not judged by what the first
            // left behind. Its value of 9 differs from the source, so a draw that went through
            // would be noticed.
            out.upload(marker);
            BrokenProg broken;
            RefusingProg refusing;
            // The cast gives both branches the common type GLProg; two unrelated derived classes
            // could not meet in one conditional expression.
            GLProg &prog = which == 0 ? static_cast<GLProg &>(broken) : refusing;
            if (which == 0) {
                EXPECT_FALSE(prog.build());
            }
            EXPECT_FALSE(prog.proc(in, out));
            cv::Mat back;
            out.download(back);
            EXPECT_TRUE(same(back, marker)) << which;
        }
    }));
}

TEST(ESFbo, BlitResamplesTheSourceIntoTheTarget)
{
    ASSERT_TRUE(runOnEngine([] {
        // Null targets and sources have to be tolerated.
        ESFbo::blitFramebuffer(nullptr, nullptr);
        ESFbo src(4, 4, 1), dst(8, 8, 1);
        src.upload(cv::Mat(4, 4, CV_8UC4, cv::Scalar(10, 20, 30, 0)));
        // The target comes first, then the source. One flat colour keeps the expected result
        // independent of the filter, and the alpha of 0 turning into 255 shows that alpha is not
        // carried over.
        ESFbo::blitFramebuffer(&dst, &src);
        cv::Mat back;
        dst.download(back);
        EXPECT_TRUE(same(back, cv::Mat(8, 8, CV_8UC4, cv::Scalar(10, 20, 30, 255))));
    }));
}

TEST(GLProgram, TextureUnitsGrowAndAreReleased)
{
    ASSERT_TRUE(runOnEngine([] {
        QOpenGLFunctions *gl = TImprocServer::glFunctions();
        // Leaves the unit it asked about active, so later GL calls must not count on unit 0.
        auto bound = [gl](int unit, GLenum binding) {
            GLint v = 0;
            gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            gl->glGetIntegerv(binding, &v);
            return GLuint(v);
        };
        ESFbo t0(2, 2, 1), t1(2, 2, 1);
        GLuint vol = 0;
        gl->glGenTextures(1, &vol);
        // glGenTextures just reserves a name; the first bind turns it into a 3D texture. It is
        // unbound again so that the checks below see what bindTextures did.
        gl->glBindTexture(GL_TEXTURE_3D, vol);
        gl->glBindTexture(GL_TEXTURE_3D, 0);
        CopyProgram prog;
        ASSERT_TRUE(prog.bind());
        prog.bindTextures({t0.texture(), t1.texture()}, GL_TEXTURE_2D);
        // The second call goes on where the first stopped: the 2D textures hold units 0 and 1, so
        // the volume gets unit 2.
        prog.bindTextures({vol}, GL_TEXTURE_3D);
        EXPECT_EQ(prog.unitsInUse(), 3);
        EXPECT_EQ(bound(0, GL_TEXTURE_BINDING_2D), t0.texture());
        EXPECT_EQ(bound(1, GL_TEXTURE_BINDING_2D), t1.texture());
        EXPECT_EQ(bound(2, GL_TEXTURE_BINDING_3D), vol);
        prog.releaseTextureUnits();
        EXPECT_EQ(prog.unitsInUse(), 0);
        EXPECT_EQ(bound(0, GL_TEXTURE_BINDING_2D), 0u);
        EXPECT_EQ(bound(1, GL_TEXTURE_BINDING_2D), 0u);
        EXPECT_EQ(bound(2, GL_TEXTURE_BINDING_3D), 0u);
        // After the release the numbering starts at unit 0 again.
        prog.bindTextures({t1.texture()}, GL_TEXTURE_2D);
        EXPECT_EQ(bound(0, GL_TEXTURE_BINDING_2D), t1.texture());
        prog.releaseTextureUnits();
        gl->glDeleteTextures(1, &vol);
    }));
}

TEST(GLProgram, DrawsItsOwnQuadAfterAGLProgPass)
{
    ASSERT_TRUE(runOnEngine([] {
        const cv::Mat src = pattern(5, 6, CV_8UC4);
        copyThroughDefault(src); // leaves a GLProg vertex buffer bound
        ESFbo in(6, 5, 1), out(6, 5, 1);
        in.upload(src);
        CopyProgram prog;
        // The test sets the viewport itself, to the 6 by 5 size of the target.
        TImprocServer::glFunctions()->glViewport(0, 0, 6, 5);
        out.bind();
        ASSERT_TRUE(prog.bind());
        prog.bindTextures({in.texture()}, GL_TEXTURE_2D);
        prog.draw();
        prog.releaseTextureUnits();
        out.release();
        cv::Mat back, expected = src.clone();
        out.download(back);
        expected.forEach<cv::Vec4b>([](cv::Vec4b &p, const int *) { p[3] = 255; });
        EXPECT_TRUE(same(back, expected));
    }));
}

TEST(GLProgramManager, FilesByNameWithoutOwning)
{
    ASSERT_TRUE(runOnEngine([] {
        CopyProgram first("first"), second("second");
        GLProgramManager manager;
        manager.add(&first);
        EXPECT_EQ(manager.get("CopyProgram"), &first);
        // A second program of the same name takes the place of the first.
        manager.add(&second);
        EXPECT_EQ(static_cast<CopyProgram *>(manager.get("CopyProgram"))->m_tag, "second");
        EXPECT_EQ(manager.get("none"), nullptr);
    }));
}

TEST(TImprocServer, GLFactsOfTheContext)
{
    ASSERT_TRUE(engineRunning());
    TImprocServer *server = TImprocServer::instance();
    const QByteArray override = qgetenv("MESA_GL_VERSION_OVERRIDE");
    if (!override.isEmpty()) {
        const QList<QByteArray> parts = override.split('.');
        // "3.2" gives 3 * 100 + 2 * 10 = 320. left(1) cuts off a suffix, so "3.3FC" gives 330.
        EXPECT_EQ(server->glVersion(), parts.at(0).toInt() * 100 + parts.at(1).left(1).toInt() * 10);
    }
    EXPECT_EQ(TImprocServer::glFunctions32() != nullptr, server->glVersion() >= 320);
    EXPECT_TRUE(server->openGLInfo().startsWith("OpenGL Info: GL_VENDOR: "));
    EXPECT_TRUE(server->openGLInfo().contains(" GL_MAX_3D_TEXTURE_SIZE: "));
    EXPECT_FALSE(server->glExtensions().isEmpty());
}

TEST(GLTurns, RenderersThatNeedTurns)
{
    // The AMD string contains "LLVM" as well, so that word alone cannot decide. An empty or null
    // name needs no turns.
    const struct
    {
        const char *renderer;
        bool turns;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.renderer ? c.renderer : "(none)");
        EXPECT_EQ(GLTurns::rendererNeedsTurns(c.renderer), c.turns);
    }
}

// Above a few megapixels, uploads, read-backs and draws go in bands of rows, a turn each, with the
// same texels as in one go; a draw whose give-up test turns true stops before its next band.
TEST(GLTurns, LargeTargetsGoInBandsAndADrawStopsWhenGivenUp)
{
    ASSERT_TRUE(runOnEngine([] {
        ASSERT_TRUE(GLTurns::active()) << "the tests run on Mesa's software driver";
        const int w = 2003, h = 1601; // over one band's first size, odd: no row padding
        const int matType[] = {CV_8UC1, CV_8UC4, CV_32FC1, CV_32FC4};
        for (int type = 0; type <= 3; ++type) {
            SCOPED_TRACE(type);
            const cv::Mat src = pattern(h, w, matType[type]);
            ESFbo fbo(w, h, type);
            const long long before = GLTurns::turnsTaken();
            EXPECT_TRUE(fbo.upload(src));
            // Two turns or more mean that the upload of 2003 * 1601 = 3206803 texels was really
            // split.
            EXPECT_GE(GLTurns::turnsTaken() - before, 2);
            cv::Mat back;
            EXPECT_TRUE(fbo.download(back));
            EXPECT_TRUE(same(back, src, type == 2 ? 1e-6 : 0));
        }

        const cv::Mat white(h, w, CV_8UC4, cv::Scalar::all(255));
        ESFbo in(w, h, 1), out(w, h, 1);
        in.upload(white);
        out.upload(cv::Mat(h, w, CV_8UC4, cv::Scalar::all(0)));
        GLProg prog;
        int asked = 0;
        // The first band is drawn, then the draw is given up.
        const auto previous = GLTurns::setGiveUp([&asked] { return ++asked > 1; });
        const long long bands = GLTurns::bandsDrawn();
        prog.proc(in, out);
        GLTurns::setGiveUp(previous);
        EXPECT_EQ(GLTurns::bandsDrawn() - bands, 1);
        cv::Mat drawn;
        out.download(drawn);
        // Seen as one channel, column 0 holds the first byte of each row, so the nonzero ones
        // count the rows drawn.
        const int rows = cv::countNonZero(drawn.reshape(1).col(0));
        EXPECT_GT(rows, 0);
        EXPECT_LT(rows, h);
        // The drawn rows must be white across their whole width, 4 bytes a texel, and those below
        // still zero. That rules out a half-drawn band or one drawn elsewhere.
        EXPECT_EQ(cv::countNonZero(drawn.rowRange(0, rows).reshape(1)), rows * w * 4);
        EXPECT_EQ(cv::countNonZero(drawn.rowRange(rows, h).reshape(1)), 0);

        // Drawn to the end without a give-up.
        prog.proc(in, out);
        out.download(drawn);
        EXPECT_TRUE(same(drawn, white));
    }));
}
