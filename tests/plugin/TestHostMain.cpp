// Test host: loads the plug-in with dlopen, fills the host records with an image from a
// PPM file (maxval 255 for an 8-bit host, 32768 for a 16-bit host), runs the filter and
// writes the resulting image and a report of what the plug-in did.
//
// kvtesthost PLUGIN IN.ppm OUT.ppm REPORT [--select top,left,bottom,right] [--esc-after N]
//            [--esc-when-file PATH] [--replay S1|S2|...] [--silent] [--playing] [--no-bigdoc] [--no-finish]
//            [--profile FILE] [--fail-read N] [--window ID] [--plugin-boxes] [--about] [--browser-suite]
//            [--unset VAR] [--shrink-plane-when-locked P]
//
// --window hands the host's X11 window ID to the plug-in; --plugin-boxes sets no message-box
// hook, so the plug-in shows its boxes itself; --about calls the About selector only;
// --browser-suite offers a browser suite that records the address it is asked to open;
// --unset removes VAR after start-up (the loader has read it), so the program does not inherit it.
// --shrink-plane-when-locked P: during the wait, once the program holds plane P's lock, the
// host cuts that plane's segment to nothing under it.

#include "FakeHost.h"
#include "IpcRunNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_messages;
// Negative means no limit. With 3, onDialogTick answers the first two calls with 0 and cancels
// from the third on, because it counts a call before it compares.
int g_escAfter = -1;
std::string g_escWhenFile;
int g_ticks = 0;
std::vector<std::string> g_browsed;

constexpr const char *kBrowserSuite = "Photoshop Browser Suite";

SPErr openInBrowser(char *url)
{
    g_browsed.push_back(url ? url : "");
    return 0;
}

struct BrowserSuite
{
    SPErr (*OpenURLInDefaultBrowser)(char *url);
} g_browserSuite{openInBrowser};

// Hands out the one suite this host has, by exact name and version 2. For anything else it returns
// a nonzero error and leaves *suite as the caller set it.
SPErr acquireSuite(const char *name, int32 version, const void **suite)
{
    if (std::strcmp(name, kBrowserSuite) != 0 || version != 2)
        return -1;
    *suite = &g_browserSuite;
    return 0;
}

SPErr releaseSuite(const char *, int32)
{
    return 0;
}

SPBasicSuite g_basic{acquireSuite, releaseSuite};

// Keeps each box as caption, bar and text, in order of arrival, for the report that main writes at
// the end. A null caption or text counts as empty, so a box without a caption is stored as
// "|text".
void onMessageBox(const char *text, const char *caption, void *)
{
    g_messages.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
}

// Plane still to be cut, or -1 for none. A successful cut sets it back to -1, so it happens once
// per run; until then every tick tries again.
int g_shrinkPlane = -1;

// Cuts plane g_shrinkPlane of this host's run to nothing once its lock word (offset 8 of the
// companion) is taken.
void shrinkPlaneWhenLocked()
{
    const std::string part = "_plane" + std::to_string(g_shrinkPlane);
    for (const IpcRunNames::Existing &e : IpcRunNames::existingNames()) {
        // Only names created by this process count, so another host running at the same time stays
        // untouched. For plane 2 the name must end in "_plane2Info", 11 characters; the size test
        // comes first because the unsigned subtraction in compare would wrap for a shorter name.
        if (e.creator != static_cast<long>(getpid()) || e.name.size() < part.size() + 4 ||
            e.name.compare(e.name.size() - part.size() - 4, std::string::npos, part + "Info") != 0)
            continue;
        const int info = shm_open(("/" + e.name).c_str(), O_RDONLY, 0);
        // A companion that cannot be opened ends this attempt only; g_shrinkPlane keeps its value
        // and the next tick looks again.
        if (info < 0)
            return;
        uint32_t lockWord = 0;
        const bool read = pread(info, &lockWord, sizeof lockWord, 8) == static_cast<ssize_t>(sizeof lockWord);
        close(info);
        if (!read || lockWord == 0)
            return;
        // Without its last four characters, "Info", the companion's name is that of the plane's
        // own segment.
        const int payload = shm_open(("/" + e.name.substr(0, e.name.size() - 4)).c_str(), O_RDWR, 0);
        if (payload >= 0 && ftruncate(payload, 0) == 0)
            g_shrinkPlane = -1;
        if (payload >= 0)
            close(payload);
        return;
    }
}

// The cut is tried before the cancel tests, so a tick that cancels can still make it. The file of
// --esc-when-file is probed on each call and need only be readable; its content does not matter.
int onDialogTick(void *)
{
    ++g_ticks;
    if (g_shrinkPlane >= 0)
        shrinkPlaneWhenLocked();
    if (!g_escWhenFile.empty() && std::ifstream(g_escWhenFile).good())
        return IDCANCEL;
    return (g_escAfter >= 0 && g_ticks >= g_escAfter) ? IDCANCEL : 0;
}

bool readPpm(const std::string &path, int &w, int &h, int &maxval, std::vector<uint16_t> &rgb)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic >> w >> h >> maxval;
    // Extraction stops right after the digits of maxval. Exactly one whitespace byte separates
    // them from the samples, and skipping more could eat a first sample that happens to equal a
    // blank.
    in.get();
    if (!in || magic != "P6" || w <= 0 || h <= 0)
        return false;
    const int sb = maxval > 255 ? 2 : 1;
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 3 * sb);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return false;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    // Two-byte samples come high byte first: 0x80 0x00 gives 0x8000 = 32768, the top value of a
    // 16-bit host.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = sb == 2 ? static_cast<uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]) : bytes[i];
    return true;
}

bool writePpm(const std::string &path, FakeHost &host)
{
    std::ofstream out(path, std::ios::binary);
    const int maxval = host.sixteenBit() ? 32768 : 255;
    out << "P6\n" << host.width() << " " << host.height() << "\n" << maxval << "\n";
    for (int y = 0; y < host.height(); ++y)
        for (int x = 0; x < host.width(); ++x)
            for (int p = 0; p < 3; ++p) {
                const uint16_t v = host.at(p, y, x);
                if (host.sixteenBit()) {
                    out.put(static_cast<char>(v >> 8));
                    out.put(static_cast<char>(v & 0xFF));
                } else {
                    out.put(static_cast<char>(v));
                }
            }
    return static_cast<bool>(out);
}

// Empty parts in the middle are kept, one at the end is not: "a||b" gives "a", "" and "b", while
// "a|" gives "a" alone and an empty text gives no parts.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, sep))
        parts.push_back(item);
    return parts;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PLUGIN IN.ppm OUT.ppm REPORT [options]\n", argv[0]);
        return 2;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    auto entry = reinterpret_cast<FakeHost::PluginMainFn>(dlsym(lib, "PluginMain"));
    auto setKeyHook = reinterpret_cast<void (*)(KvDialogKeyHook, void *)>(dlsym(lib, "KvSetDialogKeyHook"));
    auto setBoxHook = reinterpret_cast<void (*)(KvMessageBoxHook, void *)>(dlsym(lib, "KvSetMessageBoxHook"));
    if (!entry || !setKeyHook || !setBoxHook || !dlsym(lib, "DissolveProc")) {
        std::fprintf(stderr, "missing exports\n");
        return 2;
    }
    int w = 0, h = 0, maxval = 0;
    std::vector<uint16_t> rgb;
    if (!readPpm(argv[2], w, h, maxval, rgb)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    FakeHost host(entry, w, h, maxval > 255);
    // The file interleaves the channels, the host addresses them by plane. With w = 10, the sample
    // at y = 2, x = 3, p = 1 has index (2 * 10 + 3) * 3 + 1 = 70.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < 3; ++p)
                host.at(p, y, x) = rgb[(static_cast<size_t>(y) * w + x) * 3 + p];

    bool finish = true;
    bool boxHook = true;
    bool about = false;
    // The program name and four positional arguments come first, so options start at index 5. The
    // i + 1 test keeps ++i inside the arguments; an option that lacks its value matches no branch
    // and is passed over, like an unknown one.
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--select" && i + 1 < argc) {
            const auto v = split(argv[++i], ',');
            host.filterRect = VRect{std::atoi(v[0].c_str()), std::atoi(v[1].c_str()), std::atoi(v[2].c_str()),
                                    std::atoi(v[3].c_str())};
        } else if (a == "--esc-after" && i + 1 < argc) {
            g_escAfter = std::atoi(argv[++i]);
        } else if (a == "--esc-when-file" && i + 1 < argc) {
            g_escWhenFile = argv[++i];
        } else if (a == "--replay" && i + 1 < argc) {
            const auto texts = split(argv[++i], '|');
            // Text k goes under the key 0x666C7731 + k and the number of texts under 0x666C7730,
            // so "S1|S2" yields texts at 0x666C7731 and 0x666C7732 and a count of 2. The report
            // looks for a recorded count under the same key.
            for (size_t k = 0; k < texts.size(); ++k)
                host.replay.push_back({0x666C7731u + static_cast<uint32_t>(k), typeChar, 0, texts[k]});
            host.replay.push_back({0x666C7730u, typeInteger, static_cast<int32>(texts.size()), ""});
        } else if (a == "--silent") {
            host.playInfo = plugInDialogDontDisplay;
        } else if (a == "--playing") {
            host.playingAction = true;
        } else if (a == "--no-bigdoc") {
            host.bigDocument = false;
        } else if (a == "--fail-read" && i + 1 < argc) {
            host.failReadAt = std::atoi(argv[++i]);
        } else if (a == "--window" && i + 1 < argc) {
            host.window = static_cast<intptr_t>(std::strtoll(argv[++i], nullptr, 0));
        } else if (a == "--plugin-boxes") {
            boxHook = false;
        } else if (a == "--about") {
            about = true;
        } else if (a == "--browser-suite") {
            host.basic = &g_basic;
        } else if (a == "--unset" && i + 1 < argc) {
            unsetenv(argv[++i]);
        } else if (a == "--shrink-plane-when-locked" && i + 1 < argc) {
            g_shrinkPlane = std::atoi(argv[++i]);
        } else if (a == "--no-finish") {
            finish = false;
        } else if (a == "--profile" && i + 1 < argc) {
            std::ifstream in(argv[++i], std::ios::binary);
            host.iccProfile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    setKeyHook(onDialogTick, nullptr);
    if (boxHook)
        setBoxHook(onMessageBox, nullptr);

    const int16 result = about ? host.call(filterSelectorAbout) : host.runFilter(finish);
    if (!writePpm(argv[3], host))
        return 2;
    std::ofstream rep(argv[4]);
    rep << "result=" << result << "\n";
    rep << "pointer-bits=" << sizeof(void *) * 8 << "\n";
    rep << "read-requests=" << host.readRequests << "\n";
    rep << "write-requests=" << host.writeRequests << "\n";
    rep << "empty-requests=" << host.finalEmptyRequests << "\n";
    rep << "ticks=" << g_ticks << "\n";
    for (const std::string &url : g_browsed)
        rep << "browsed=" << url << "\n";
    for (std::string m : g_messages) {
        // The replacement is two characters long, so the search goes on two further: a break found
        // at index 1 is replaced there and the search resumes at 3. The loop edits a copy, and
        // g_messages keeps the real line breaks.
        for (size_t i = 0; (i = m.find('\n', i)) != std::string::npos; i += 2)
            m.replace(i, 1, "\\n"); // one line per message
        rep << "message=" << m << "\n";
    }
    int count = 0;
    const std::string strings = host.parameterStrings(&count);
    rep << "strings.count=" << count << "\n";
    for (const std::string &s : split(strings, '\n'))
        rep << "string=" << s << "\n";
    // The count stays -1 if the plug-in recorded none, which keeps that case apart from a recorded
    // 0.
    int recordedCount = -1, recordedStrings = 0;
    for (const auto &it : host.recorded) {
        if (it.key == 0x666C7730u)
            recordedCount = it.number;
        else
            ++recordedStrings;
    }
    rep << "recorded.count=" << recordedCount << "\n";
    rep << "recorded.strings=" << recordedStrings << "\n";
    // Exit code 0 says that the host did its work, whatever the filter returned; a test has to
    // read the result= line for that.
    return 0;
}
