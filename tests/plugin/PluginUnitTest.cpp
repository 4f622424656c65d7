/*
 * Drives the plug-in in-process through a simulated host and checks its scaling, settings lookup,
 * selector calls, script parameters, web opener and wait dialog. Most selector tests build a
 * FakeHost on PluginMain, adjust its rectangle, mode or memory, call selectors in turn and read
 * the results back from the host record. The tests share process-wide state: environment
 * variables, the global g and the message box and key hooks. A test that points g or a hook at its
 * own data clears it at the end, since those locals die with the test. Calls into g-based
 * functions need filterRecord and result set first.
 */
#include "CRegistry.h"
#include "FakeHost.h"
#include "IpcRunNames.h"
#include "KvPlatform.h"
#include "PlaneTransfer.h"
#include "PluginGlobals.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Puts the process id in the path, so test processes running side by side do not share files. The
// result of mkdir is ignored: a second call with the same word in one process returns the existing
// directory with its earlier contents.
std::string tempDir(const char *what)
{
    const std::string dir = testing::TempDir() + "/kvplugin_" + std::to_string(getpid()) + "_" + what;
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Waits until a child has ended, leaving it unreaped (a zombie).
bool waitUntilEnded(uint32_t pid)
{
    // WNOWAIT keeps the exit status for a later wait, so the code under test still has the child
    // to collect.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0;
}

TEST(PlaneScaling, HostToPlaneAndBack)
{
    struct Case { uint16_t host; uint16_t plane; };
    // The 16-bit host range ends at 32768 but the plane range at 32767, so just the top value is
    // pulled down and the others pass unchanged.
    const Case sixteen[] = {{0, 0}, {1, 1}, {32767, 32767}, {32768, 32767}, {12345, 12345}};
    for (const Case &c : sixteen)
        EXPECT_EQ(HostToPlane16(c.host), c.plane) << c.host;
    // 8-bit samples are multiplied by 128: 255 x 128 = 32640, so 8-bit white stays a little below
    // the plane maximum.
    const Case eight[] = {{0, 0}, {1, 128}, {128, 16384}, {255, 32640}};
    for (const Case &c : eight)
        EXPECT_EQ(HostToPlane8(static_cast<uint8_t>(c.host)), c.plane) << c.host;

    // The way back is not a plain inverse. Plane 32767 returns to host 32768, which restores
    // 16-bit white. Values from 32769 up give 0, while 32768 itself still gives 32768 in 16 bits
    // but 0 in 8 bits. The 8-bit result drops the remainder of the division by 128, so 127 gives 0
    // and 128 gives 1.
    struct Back { uint16_t plane; uint16_t host16; uint8_t host8; };
    const Back back[] = {
        {32767, 32768, 255}, {32640, 32640, 255}, {32768, 32768, 0}, {32769, 0, 0}, {0xFFFF, 0, 0},
        {128, 128, 1},       {127, 127, 0},       {0, 0, 0},
    };
    for (const Back &b : back) {
        EXPECT_EQ(PlaneToHost16(b.plane), b.host16) << b.plane;
        EXPECT_EQ(PlaneToHost8(b.plane), b.host8) << b.plane;
    }
    EXPECT_EQ(SampleBytesForMode(plugInModeRGBColor), 1);
    EXPECT_EQ(SampleBytesForMode(plugInModeRGB48), 2);
    // An unknown mode gives -1, so a caller has to test for it before using the result as a size.
    EXPECT_EQ(SampleBytesForMode(7), -1);
}

TEST(RegistryStore, ReadsTheKeyValuesOfTheStoreFile)
{
    const std::string file = tempDir("reg") + "/registry";
    // The first section also has a default value, \"wrong\", so a lookup that ignored section
    // borders would be noticed.
    std::ofstream(file) << "; machine settings\n"
                        << "[SOFTWARE\\Other]\n@=\"wrong\"\n"
                        << "[SOFTWARE\\Korvane Labs\\Korvane Auralo\\InstallPath]\n"
                        << "@=\"/opt/Korvane \\\"Q\\\" Labs\"\n"
                        << "\"Build\"=dword:0000002a\n"
                        << "\"Bytes\"=hex:41,42,43\n"
                        << "\"List\"=multi:\"a\",\"bc\"\n"
                        << "\"Huge\"=\"" << std::string(3000, 'h') << "\"\n";
    // Must be set before Open, which takes its keys from the file this variable names.
    setenv("KV_REGISTRY_FILE", file.c_str(), 1);
    {
        CRegistry reg(0);
        // The path differs in case from the section header on purpose: key names match without
        // regard to case.
        ASSERT_TRUE(reg.Open("software\\korvane labs\\KORVANE AURALO\\InstallPath", HKEY_LOCAL_MACHINE));
        // An empty name reads the @ entry, and the escaped quotes come back as plain ones.
        EXPECT_STREQ(reg[""], "/opt/Korvane \"Q\" Labs");
        // Asking twice for one value yields the same object, not a new one per lookup.
        EXPECT_EQ(&reg[""], &reg[""]);
        // A dword is returned as decimal text: hexadecimal 2a becomes 42. The value name also
        // matches in another case.
        EXPECT_STREQ(reg["build"], "42");
        EXPECT_STREQ(reg["Bytes"], "ABC");
        const char *list = reg["List"];
        EXPECT_STREQ(list, "a");
        // The strings of a list lie one after another, each with its terminator. \"a\" takes two
        // bytes, so \"bc\" starts at offset 2.
        EXPECT_STREQ(list + 2, "bc");
        EXPECT_STREQ(reg["Huge"], ""); // longer than 2048 bytes: skipped
        EXPECT_STREQ(reg["Missing"], "");
    }
    CRegistry other(0);
    EXPECT_FALSE(other.Open("SOFTWARE\\Absent", HKEY_LOCAL_MACHINE));
    // This key exists in the file, so the refusal comes from the root handle alone.
    EXPECT_FALSE(other.Open("SOFTWARE\\Other", reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u))));
    // With no store file, Open reports failure for a key that could be opened a moment ago under
    // the same root.
    setenv("KV_REGISTRY_FILE", (file + ".none").c_str(), 1);
    EXPECT_FALSE(other.Open("SOFTWARE\\Other", HKEY_LOCAL_MACHINE));
    unsetenv("KV_REGISTRY_FILE");
}

TEST(Platform, DocumentsFolderFromUserDirsOrHome)
{
    const std::string home = tempDir("home");
    const std::string cfg = home + "/cfg";
    mkdir(cfg.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    // No user-dirs.dirs has been written yet, so the path falls back to Documents under HOME.
    EXPECT_EQ(KvPlatform::documentsFolder(), home + "/Documents");
    // The comment line must be passed over and $HOME inside the quotes replaced by the variable's
    // value.
    std::ofstream(cfg + "/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(KvPlatform::documentsFolder(), home + "/Dokumente");
    unsetenv("XDG_CONFIG_HOME");
}

// Gives each trace test a Documents folder of its own under a new HOME. XDG_CONFIG_HOME is unset
// so that a real user configuration cannot redirect the folder.
struct TraceFixture : ::testing::Test
{
    std::string docs;
    void SetUp() override
    {
        const std::string home = tempDir("trace");
        docs = home + "/Documents";
        mkdir(docs.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        // tempDir returns the same directory within one process, so a trace from an earlier test
        // has to be removed first.
        std::remove((docs + "/kvtrace.txt").c_str());
    }
    void TearDown() override { unsetenv("KVTRACE"); }
};

TEST_F(TraceFixture, EachCallStartsTheFileAnewOnlyWithKvtrace)
{
    FakeHost host(PluginMain, 30, 20, false);
    unsetenv("KVTRACE");
    host.call(filterSelectorPrepare);
    struct stat st;
    EXPECT_NE(stat((docs + "/kvtrace.txt").c_str(), &st), 0);

    // Two calls are traced, yet the file must show just the second: the header stands at offset 0
    // and the steps after it hold no trace of the Parameters call.
    setenv("KVTRACE", "1", 1);
    host.call(filterSelectorParameters);
    host.call(filterSelectorPrepare);
    const std::string text = readFile(docs + "/kvtrace.txt");
    EXPECT_EQ(text.rfind("PX-Entry Korvane Vistane new session\nSystem Information:\n===================\nOEM ID: ", 0), 0u)
        << text;
    EXPECT_NE(text.find("Windows Version: "), std::string::npos);
    // The separator is 20 characters long with its newline, so the text starts right after the
    // header. The 600 expected below is 30 x 20.
    const std::string steps = text.substr(text.rfind("===================\n") + 20);
    EXPECT_EQ(steps, "PX-PluginMain() - begin\n"
                     "PX-Selector - 2\n"
                     "PX-DoPrepare() - begin\n"
                     "PX-DoPrepare() - end, image size - 600\n"
                     "PX-PluginMain() - end\n");
}

TEST(Selectors, PrepareSetsMemoryAndHandles)
{
    // Negative w values are markers, replaced by special rectangles in the loop. For 30 x 20 the
    // buffer is 600 and the maximum twice that, 1200; with 1000 available the maximum is cut to
    // 1000 while the buffer stays 600. Results too large for the 32-bit field are held at INT_MAX.
    struct Case { int w, h; int32 maxSpace; int32 expectMax; int32 expectBuffer; };
    const Case cases[] = {
        {30, 20, 1 << 30, 1200, 600},
        {30, 20, 1000, 1000, 600},
        {40000, 60000, INT_MAX, INT_MAX, INT_MAX}, // width x height beyond 32 bits
        {-1, 7, INT_MAX, INT_MAX, INT_MAX},         // a width beyond 32 bits (from -2^31 + 1 to 2^31 - 1)
        {-2, 7, 5000, 0, 0},                        // inverted: nothing to hold
    };
    for (const Case &c : cases) {
        FakeHost host(PluginMain, 30, 20, false);
        // VRect takes top, left, bottom, right, so height comes before width here.
        host.filterRect = VRect{0, 0, c.h, c.w};
        if (c.w == -1)
            host.filterRect = VRect{0, -INT_MAX, c.h, INT_MAX};
        else if (c.w == -2)
            host.filterRect = VRect{0, 10, c.h, 4};
        host.maxSpace = c.maxSpace;
        EXPECT_EQ(host.call(filterSelectorPrepare), 0);
        EXPECT_EQ(host.record().maxSpace, c.expectMax) << c.w;
        EXPECT_EQ(host.record().bufferSpace, c.expectBuffer) << c.w;
        ASSERT_NE(host.record().parameters, nullptr);
        // Starts at -1 so that the 0 below is known to have been written by the call.
        int count = -1;
        host.parameterStrings(&count);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(host.record().bigDocumentData->PluginUsing32BitCoordinates, 1);
    }
}

TEST(Selectors, ContinueEmptiesTheRectanglesAndFinishRecordsEverySlot)
{
    FakeHost host(PluginMain, 10, 10, true);
    host.call(filterSelectorParameters);
    // Given some area first, so that the empty rectangle after Continue is the plug-in's doing.
    host.record().bigDocumentData->inRect32 = VRect{0, 0, 5, 5};
    host.call(filterSelectorContinue);
    const VRect in = host.record().bigDocumentData->inRect32;
    EXPECT_EQ(in.bottom - in.top, 0);
    EXPECT_EQ(host.call(filterSelectorFinish), 0);
    // One hundred string slots plus the count. The slot keys run from 0x666C7731 to 0x666C7794,
    // and the count comes last although its key is the lowest. ReadScriptParameters stops at the
    // count, so writing it earlier would lose the slots behind it.
    ASSERT_EQ(host.recorded.size(), 101u);
    EXPECT_EQ(host.recorded[0].key, 0x666C7731u);
    EXPECT_EQ(host.recorded[99].key, 0x666C7794u);
    EXPECT_EQ(host.recorded[100].key, 0x666C7730u);
    EXPECT_EQ(host.recorded[100].number, 0);
    EXPECT_EQ(host.record().descriptorParameters->recordInfo, plugInDialogOptional);
}

TEST(ScriptParameters, WalkStopsAtTheCountAndCutsLongStrings)
{
    FakeHost host(PluginMain, 10, 10, false);
    // Runs first so that the handle for the parameter strings exists before the script values are
    // read into it.
    ASSERT_EQ(host.call(filterSelectorParameters), 0);
    // slot 0, slot 2 (too long), the count, then a slot after the count
    const std::vector<FakeHost::DescItem> items = {
        {0x666C7731u, typeChar, 0, "first"},
        {0x666C7733u, typeChar, 0, std::string(200, 'L')},
        {0x666C7730u, typeInteger, 3, ""},
        {0x666C7732u, typeChar, 0, "late"},
    };
    const int handlesBefore = host.liveHandles();
    struct Case { int16 playInfo; bool showUI; };
    // The same items are replayed with and without the dialog: the strings must come out alike and
    // showUI alone must differ.
    for (const Case &c : {Case{plugInDialogDisplay, true}, Case{plugInDialogDontDisplay, false}}) {
        host.playInfo = c.playInfo;
        host.fillRecord();
        host.setDescriptor(items);
        int16 result = 0;
        // ReadScriptParameters is called directly here, not through PluginMain, so the test sets
        // the globals it works on and locks the handles itself.
        g.filterRecord = &host.record();
        g.result = &result;
        LockPluginHandles();
        // Starts as true, so the silent case proves that the function cleared it.
        bool showUI = true;
        EXPECT_EQ(ReadScriptParameters(showUI), 0);
        EXPECT_EQ(showUI, c.showUI);
        EXPECT_EQ(host.record().descriptorParameters->descriptor, nullptr); // disposed
        UnlockPluginHandles();
        int count = 0;
        // The slot is the key minus 0x666C7731, so the second item lands in slot 2. Slot 1 got no
        // value before the count and stays an empty line. The 200 letters are cut to 99, and
        // \"late\" is not read.
        EXPECT_EQ(host.parameterStrings(&count), "first\n\n" + std::string(99, 'L') + "\n");
        EXPECT_EQ(count, 3);
        g.result = nullptr;
    }
    EXPECT_EQ(host.liveHandles(), handlesBefore); // each replayed descriptor was disposed

    // Invoked from the menu: no descriptor, nothing read, interactive.
    host.fillRecord();
    int16 result = 0;
    g.filterRecord = &host.record();
    g.result = &result;
    host.record().descriptorParameters = nullptr;
    bool showUI = true;
    EXPECT_EQ(ReadScriptParameters(showUI), 0);
    EXPECT_TRUE(showUI);
    g.result = nullptr;
}

TEST(Selectors, AboutAndResources)
{
    // Static because a lambda without captures, as the hook needs, can still reach it. It is
    // cleared since it outlives a repeated run of the test.
    static std::vector<std::string> boxes;
    boxes.clear();
    KvSetMessageBoxHook([](const char *text, const char *caption, void *) { boxes.push_back(std::string(caption) + "|" + text); },
                        nullptr);
    FakeHost host(PluginMain, 4, 4, false);
    EXPECT_EQ(host.call(filterSelectorAbout), 0);
    ASSERT_EQ(boxes.size(), 1u);
    // Caption and text are joined with a bar, so one prefix check covers both.
    EXPECT_EQ(boxes[0].rfind("Korvane Auralo|Korvane Auralo", 0), 0u);

    const KvPluginResources *res = KvGetPluginResources();
    std::map<std::string, std::string> props;
    for (int i = 0; i < res->propertyCount; ++i)
        props[res->properties[i].key] = res->properties[i].value;
    EXPECT_EQ(props["name"], "Korvane Auralo...");
    EXPECT_EQ(props["catg"], "Korvane Labs");
    EXPECT_EQ(props["enbl"], "in (PSHOP_ImageMode, RGBMode, RGB48Mode)");
    EXPECT_EQ(props.count("ms32"), 1u); // 64-bit build only
    EXPECT_STREQ(res->uniqueString, "893a93da-830a-8124-121c-b1f6102e5974");
    // The texts of the windows, exactly.
    EXPECT_STREQ(res->waitDialogTitle, "Korvane Labs Plugin");
    EXPECT_STREQ(res->waitDialogLines[0], "You are using a Korvane Labs plug-in.");
    EXPECT_STREQ(res->waitDialogLines[1],
                 "To return back to Photoshop, go to the plug-in and click \"O.K.\" or \"Cancel\"");
    EXPECT_LE(std::strlen(res->aboutText), 255u); // string 16000
    KvSetMessageBoxHook(nullptr, nullptr);
}

// Only http and https addresses reach the opener, as one argument; a stand-in opener on PATH
// records what it was given.
TEST(WebAddress, OnlyHttpAndHttpsAreOpened)
{
    const std::string dir = tempDir("opener");
    const std::string record = dir + "/args";
    {
        std::ofstream script(dir + "/xdg-open");
        // Writes one argument per line, so an address split in two would show as two lines. The
        // record is moved into place when complete, so the polling loop cannot read half of it.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << ".tmp'\n"
               << "mv '" << record << ".tmp' '" << record << "'\n";
    }
    chmod((dir + "/xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The directory goes in front, so this script is found before an installed xdg-open.
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
    // The scheme matches in either case and a semicolon must arrive untouched. Refused are other
    // schemes, something that looks like an option, an empty host, and a space or line break in
    // the host.
    const struct { const char *url; bool web; } cases[] = {
        {"http://www.korvanelabs.com", true},
        {"HTTPS://www.korvanelabs.com/a?b=c;d", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"http://", false},
        {"http:///path", false},
        {"http://host name", false},
        {"http://host\nname", false},
        {"ftp://host", false},
        {"", false},
    };
    for (const auto &c : cases) {
        // Otherwise the record of the previous address would end the wait at once.
        std::remove(record.c_str());
        EXPECT_EQ(KvPlatform::isWebAddress(c.url), c.web) << c.url;
        EXPECT_EQ(KvPlatform::openWebAddress(c.url), c.web) << c.url;
        if (c.web) {
            // The opener runs on its own after the call returns, so its record is polled for up to
            // 6000 x 10 ms, one minute.
            for (int i = 0; i < 6000 && readFile(record).empty(); ++i)
                usleep(10000);
            EXPECT_EQ(readFile(record), std::string(c.url) + "\n") << c.url;
        }
    }
    EXPECT_FALSE(KvPlatform::isWebAddress(nullptr));
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Start, RefusedBeforeAnySegmentExists)
{
    static std::vector<std::string> boxes;
    boxes.clear();
    KvSetMessageBoxHook([](const char *text, const char *, void *) { boxes.push_back(text); }, nullptr);
    {
        // planes beyond 2^31 - 1 bytes
        FakeHost host(PluginMain, 4, 4, true);
        // 50000 x 50000 is 2500000000, above 2147483647 even at one byte per sample.
        host.filterRect = VRect{0, 0, 50000, 50000};
        host.call(filterSelectorPrepare);
        EXPECT_EQ(host.call(filterSelectorStart), userCanceledErr);
        EXPECT_EQ(boxes, std::vector<std::string>{"IPC Memory in use or \n Image size is too big for the system. "});
    }
    {
        FakeHost host(PluginMain, 4, 4, false);
        host.imageMode = 7; // a mode the plug-in does not handle
        host.call(filterSelectorPrepare);
        EXPECT_EQ(host.call(filterSelectorStart), filterBadMode);
    }
    // Runs of other processes may exist at the same time, so just names created by this process
    // count as left over.
    for (const IpcRunNames::Existing &e : IpcRunNames::existingNames())
        EXPECT_NE(e.creator, static_cast<long>(getpid())) << e.name << " left behind";
    KvSetMessageBoxHook(nullptr, nullptr);
}

TEST(WaitDialog, EndsWhenTheProgramHasEndedOrOnEscape)
{
    IpcParamBlock block{};
    // The status stays pending while /bin/true runs, so the dialog can end only by noticing that
    // the program is gone.
    block.setStatus(KvIpc::kStatusPending);
    g.ipcBlock = &block;
    uint32_t pid = 0;
    ASSERT_TRUE(KvPlatform::launch("/bin/true", "/", "true", pid));
    g.programPid = pid;
    EXPECT_EQ(KvPlatform::runDialog(DissolveProc, 0), IDOK);
    EXPECT_FALSE(IsMainProgramRunning());

    // Esc ends the wait whatever the program does.
    const pid_t child = fork();
    if (child == 0) {
        pause(); // runs until killed
        _exit(0);
    }
    g.programPid = static_cast<uint32_t>(child);
    block.setStatus(KvIpc::kStatusCancelled); // an answer ends the wait while the program runs on
    EXPECT_EQ(KvPlatform::runDialog(DissolveProc, 0), IDOK);
    EXPECT_TRUE(IsMainProgramRunning());
    block.setStatus(KvIpc::kStatusPending);
    int ticks = 0;
    // The hook returns 0 on its first call and IDCANCEL on the second, so ticks == 2 shows that
    // the dialog goes on after a 0 and stops at the first answer.
    KvPlatform::setDialogKeyHook([](void *ctx) { return ++*static_cast<int *>(ctx) >= 2 ? IDCANCEL : 0; }, &ticks);
    EXPECT_EQ(KvPlatform::runDialog(DissolveProc, 0), IDCANCEL);
    EXPECT_EQ(ticks, 2);
    // Cancelling the dialog ends the wait but leaves the program running.
    EXPECT_TRUE(IsMainProgramRunning());
    KvPlatform::setDialogKeyHook(nullptr, nullptr);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    // A program that cannot be started has to be reported by launch itself, not found out later
    // through its process id.
    EXPECT_FALSE(KvPlatform::launch("/nonexistent/kvauralo", "/", "Korvane_Auralo", pid));

    // a child whose wait was abandoned does not stay a zombie past the next launch
    uint32_t abandoned = 0, next = 0;
    ASSERT_TRUE(KvPlatform::launch("/bin/true", "/", "true", abandoned));
    // The child must have ended before the next launch, or there would be nothing for that launch
    // to collect.
    ASSERT_TRUE(waitUntilEnded(abandoned));
    ASSERT_TRUE(KvPlatform::launch("/bin/true", "/", "true", next));
    struct stat st;
    // A zombie keeps its entry in /proc, so a missing entry proves that it was collected.
    EXPECT_NE(stat(("/proc/" + std::to_string(abandoned)).c_str(), &st), 0);
    ASSERT_TRUE(waitUntilEnded(next));
    g.programPid = next;
    // This child has ended but is not yet collected; it must count as not running all the same.
    EXPECT_FALSE(IsMainProgramRunning());
    g.ipcBlock = nullptr;
    g.programPid = 0;
}

} // namespace
