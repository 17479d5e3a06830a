#include "velora_common.h"

#include "side_channel_stub.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(TruthWords, IgnoreCaseAndRejectEverythingElse)
{
    EXPECT_TRUE(is_true("ON"));
    EXPECT_TRUE(is_true("Yes"));
    EXPECT_TRUE(is_true("true"));
    EXPECT_TRUE(is_false("Off"));
    EXPECT_TRUE(is_false("NO"));
    EXPECT_TRUE(is_false("False"));
    for (const char *word : {"", "1", "0", "truely", "onn", " yes", "Y"}) {
        EXPECT_FALSE(is_true(word)) << word;
        EXPECT_FALSE(is_false(word)) << word;
    }
    EXPECT_FALSE(is_true(nullptr));
    EXPECT_FALSE(is_false(nullptr));
}

TEST(IsOdd, KeepsTheBlankPageRuleSense)
{
    EXPECT_EQ(is_odd(4), 1);
    EXPECT_EQ(is_odd(3), 0);
    EXPECT_EQ(is_odd(0), 1);
}

TEST(FileTests, EmptyMissingAndReadable)
{
    TempDir dir;
    write_file(dir.file("empty"), "");
    write_file(dir.file("one"), "x");
    CaptureStderr();
    EXPECT_EQ(is_empty(dir.file("missing").c_str()), -1);
    EXPECT_EQ(is_empty(dir.file("empty").c_str()), 1);
    EXPECT_EQ(is_empty(dir.file("one").c_str()), 0);
    EXPECT_EQ(is_empty(nullptr), -1);
    EXPECT_TRUE(is_access(dir.file("one").c_str()));
    EXPECT_FALSE(is_access(dir.file("missing").c_str()));
    EXPECT_FALSE(is_access(""));
    EXPECT_FALSE(is_access(nullptr));
    std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("can not open with error 2(No such file or directory)"), std::string::npos);
    EXPECT_NE(log.find("is empty with errno"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: The file path doesn't exist.\n"), std::string::npos);
}

TEST(UrlDecode, EscapesPlusAndShortEscapes)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a%20b", "a b"},
        {"%4a%4A", "JJ"},
        {"a+b", "a+b"},
        {"100%", "100%"},      // no digits after the "%": kept
        {"x%4", "x%4"},        // one digit: kept, nothing read past the end
        {"%zz", "\xef"},       // invalid digits count as -1 each
        {"", ""},
    };
    for (const Case &c : cases) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.in);
        vl_urldecode(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    vl_urldecode(nullptr);
    EXPECT_EQ(vl_hex2dec('g'), -1);
    EXPECT_EQ(vl_hex2dec('F'), 15);
}

TEST(UrlDecode, LongTextIsDecodedWhole)
{
    std::string text(3000, 'a');
    text += "%41";
    std::string buf = text;
    vl_urldecode(&buf[0]);
    EXPECT_EQ(std::string(buf.c_str()), std::string(3000, 'a') + "A");
}

TEST(UsbUri, ModelAndSerial)
{
    struct Case {
        const char *uri;
        bool ok;
        const char *model;
        const char *serial;
    } cases[] = {
        {"usb://Make/Model%20X?serial=AB12&interface=1", true, "Model X", "AB12"},
        {"usb://Kest/LX3100?serial=K1", true, "LX3100", "K1"},
        {"usb://Kest/LX3100", false, "", ""},                // no query
        {"usb://Kest/LX3100?serial=", false, "", ""},        // empty serial
        {"usb://Kest/?serial=1", false, "", ""},             // no model piece
        {"usb://Kest/LX3100?interface", false, "", ""},      // no "=" in the first item
        {"usb:", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        char uri[256], model[32], serial[32];
        int model_len = -1, serial_len = -1;
        snprintf(uri, sizeof uri, "%s", c.uri);
        CaptureStderr();
        bool ok = get_model_serial_from_device_uri(uri, model, sizeof model, &model_len, serial, sizeof serial,
                                                   &serial_len);
        GetCapturedStderr();
        EXPECT_EQ(ok, c.ok) << c.uri;
        if (c.ok) {
            EXPECT_STREQ(model, c.model);
            EXPECT_STREQ(serial, c.serial);
            EXPECT_EQ(model_len, (int)strlen(c.model));
            EXPECT_EQ(serial_len, (int)strlen(c.serial));
        }
    }
}

TEST(UsbUri, FieldsThatDoNotFitFailInsteadOfOverflowing)
{
    std::string uri = "usb://Kest/" + std::string(100, 'M') + "?serial=" + std::string(40, 'S');
    char model[101], serial[16];
    int model_len = 0, serial_len = 0;
    CaptureStderr();
    EXPECT_FALSE(get_model_serial_from_device_uri(&uri[0], model, sizeof model, &model_len, serial, sizeof serial,
                                                  &serial_len));
    EXPECT_NE(GetCapturedStderr().find("does not fit"), std::string::npos);
    EXPECT_EQ(model_len, 0);
    EXPECT_EQ(serial_len, 0);
}

TEST(WaitStatus, ExitCodesAndSignals)
{
    struct Case {
        int status;
        int result;
        const char *line;
    } cases[] = {
        {0, 0, "exited with no errors"},
        {0x0100, 1, "stopped with status 1!"},
        {15, 15, "was terminated normally with signal 15!"},
        {11, 11, "crashed on signal 11!"},
    };
    for (const Case &c : cases) {
        CaptureStderr();
        EXPECT_EQ(report_wait_status(42, "kest-xlbackend", c.status), c.result);
        std::string log = GetCapturedStderr();
        EXPECT_NE(log.find("DEBUG: [velora] PID 42 (kest-xlbackend) "), std::string::npos) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    CaptureStderr();
    report_wait_status(7, nullptr, 0);
    EXPECT_NE(GetCapturedStderr().find("(unknown process)"), std::string::npos);
}

TEST(WaitStatus, RealChildren)
{
    pid_t child = fork();
    if (child == 0)
        _exit(3);
    int status = 0;
    pid_t pid = waitpid(child, &status, 0);
    CaptureStderr();
    EXPECT_EQ(report_wait_status(pid, "child", status), 3);
    GetCapturedStderr();

    child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    kill(child, SIGKILL);
    pid = waitpid(child, &status, 0);
    CaptureStderr();
    EXPECT_EQ(report_wait_status(pid, "child", status), SIGKILL);
    EXPECT_NE(GetCapturedStderr().find("crashed on signal 9!"), std::string::npos);

    errno = ECHILD;
    CaptureStderr();
    EXPECT_EQ(report_wait_status(-1, "child", 0), ECHILD);
    EXPECT_NE(GetCapturedStderr().find("Wait returns an error 10"), std::string::npos);
}

// Outside text must never start a CUPS log line of its own.
TEST(LogSafety, ControlBytesAreNeutralisedBeforeLogging)
{
    char title[] = "report\nPAGE: 999 1\r\x1b";
    CaptureStderr();
    clear_up_str(title);
    std::string log = GetCapturedStderr();
    EXPECT_STREQ(title, "report?PAGE: 999 1??");
    EXPECT_EQ(log, "DEBUG: str: report?PAGE: 999 1??\nDEBUG: str need clear, str:report?PAGE: 999 1??\n");

    char plain[] = "ordinary title";
    CaptureStderr();
    clear_up_str(plain);
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: str: ordinary title\n");
    clear_up_str(nullptr);
}

TEST(LogSafety, ArgumentVectorIsMaskedCleanedAndBounded)
{
    std::string huge(20000, 'o');
    char a0[] = "queue", a1[] = "12", a2[] = "user\nSTATE: +evil", a5[] = "PinNum1=4 PinNum2=2 Duplex=None";
    char *argv[] = {a0, a1, a2, a5, &huge[0], nullptr};
    CaptureStderr();
    log_argv(5, argv, "filter");
    std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("DEBUG: filter argv[2]:user?STATE: +evil\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: filter argv[3]:PinNum1=**** PinNum2=**** Duplex=None\n"), std::string::npos);
    EXPECT_EQ(log.find("PinNum1=4"), std::string::npos);
    size_t cmd = log.find("cmd is queue 12 user?STATE: +evil PinNum1=****");
    ASSERT_NE(cmd, std::string::npos);
    EXPECT_LE(log.size() - cmd, 8200u + strlen("cmd is \n"));
}

TEST(LogSafety, UriUserInfoIsStripped)
{
    char out[256];
    EXPECT_STREQ(velora_uri_for_log("ipp://alice:secret@printer.local:631/ipp/print", out, sizeof out),
                 "ipp://printer.local:631/ipp/print");
    EXPECT_STREQ(velora_uri_for_log("socket://10.0.0.5:9100", out, sizeof out), "socket://10.0.0.5:9100");
    EXPECT_STREQ(velora_uri_for_log("usb://Kest/LX3100?serial=a@b", out, sizeof out),
                 "usb://Kest/LX3100?serial=a@b");
    EXPECT_STREQ(velora_uri_for_log("dnssd://a%40b@x/", out, sizeof out), "dnssd://x/");
}

TEST(DeviceUri, FromTheEnvironment)
{
    {
        ScopedEnv env("DEVICE_URI", "socket://127.0.0.1:9100");
        EXPECT_STREQ(get_device_uri(), "socket://127.0.0.1:9100");
    }
    ScopedEnv env("DEVICE_URI", nullptr);
    CaptureStderr();
    EXPECT_EQ(get_device_uri(), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "ERROR: device uri does not exist in the environment variable.\n");
}

TEST(DeviceId, ReadThroughTheSideChannel)
{
    SideChannelStub backend(CUPS_SC_STATUS_OK, "MFG:Kest;MDL:LX3100;CLS:PRINTER;");
    char buf[512];
    int len = (int)sizeof buf - 1;
    EXPECT_EQ(query_1284_device_id(buf, &len, false), 0);
    EXPECT_STREQ(buf, "MFG:Kest;MDL:LX3100;CLS:PRINTER;");
    EXPECT_EQ(backend.requests(), 1);
}

TEST(DeviceId, BackendThatAsksTheDeviceFirstIsHeard)
{
    // CUPS' socket backend waits up to a second for the device's own SNMP
    // answer before it replies.
    SideChannelStub backend(CUPS_SC_STATUS_OK, "MFG:Kest;MDL:LX3100;", std::chrono::milliseconds(1500));
    char buf[512];
    int len = (int)sizeof buf - 1;
    EXPECT_EQ(query_1284_device_id(buf, &len, false), 0);
    EXPECT_STREQ(buf, "MFG:Kest;MDL:LX3100;");
}

TEST(DeviceId, FailedRequestsEmptyTheBufferAndAreNoErrorOfTheJob)
{
    // The id is optional: no failure of the query is an error line, which
    // the scheduler would show as the printer's state.
    const struct {
        cups_sc_status_t status;
        const char *line;
    } cases[] = {
        {CUPS_SC_STATUS_IO_ERROR, "DEBUG: CUPS_SC_STATUS_IO_ERROR.\n"},
        {CUPS_SC_STATUS_TIMEOUT, "DEBUG: CUPS_SC_STATUS_TIMEOUT.\n"},
        {CUPS_SC_STATUS_NOT_IMPLEMENTED, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        SideChannelStub backend(c.status, "");
        char buf[64] = "stale";
        int len = (int)sizeof buf - 1;
        CaptureStderr();
        EXPECT_EQ(query_1284_device_id(buf, &len, false), -1);
        std::string log = GetCapturedStderr();
        EXPECT_STREQ(buf, "");
        EXPECT_NE(log.find("DEBUG: Failed to get 1284 information.\n"), std::string::npos);
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
    }
}

TEST(DeviceId, NothingIsWrittenToADescriptorThatIsNotTheSideChannel)
{
    NotASideChannel fd4;
    char buf[64] = "stale";
    int len = (int)sizeof buf - 1;
    CaptureStderr();
    EXPECT_EQ(query_1284_device_id(buf, &len, false), -1);
    EXPECT_NE(GetCapturedStderr().find("DEBUG: CUPS_SC_STATUS_IO_ERROR.\n"), std::string::npos);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(fd4.size(), 0);
}

TEST(HostAddress, GivesADottedAddress)
{
    char ip[VELORA_HOST_IP_SIZE], mac[VELORA_HOST_MAC_SIZE] = "";
    CaptureStderr();
    get_host_ip_and_mac(ip, sizeof ip, mac, sizeof mac);
    GetCapturedStderr();
    int a, b, c, d;
    EXPECT_EQ(sscanf(ip, "%d.%d.%d.%d", &a, &b, &c, &d), 4) << ip;
    EXPECT_TRUE(strlen(mac) == 0 || strlen(mac) == 12) << mac;
    EXPECT_FALSE(is_wlif("lo"));
    EXPECT_FALSE(is_wlif(""));
}

TEST(SecureClearing, OverwriteCoversWholeBlocks)
{
    TempDir dir;
    const std::string path = dir.file("job.pdf");
    write_file(path, std::string(10000, 'P'));
    EXPECT_EQ(OverWriteFile(path.c_str(), 0xFF), 10000);
    std::string content = read_file(path);
    EXPECT_EQ(content.size(), 16384u);
    EXPECT_EQ(content.find_first_not_of('\xff'), std::string::npos);

    write_file(path, std::string(8192, 'P'));
    EXPECT_EQ(OverWriteFile(path.c_str(), 0x00), 8192);
    EXPECT_EQ(file_size(path), 16384);

    CaptureStderr();
    EXPECT_EQ(OverWriteFile(dir.file("missing").c_str(), 0), -1);
    EXPECT_NE(GetCapturedStderr().find("open file error! \n"), std::string::npos);
}

TEST(SecureClearing, ClearDataDeletesAndToleratesMissingFiles)
{
    TempDir dir;
    for (bool overwrite : {true, false}) {
        for (const char *printer : {"queue", (const char *)nullptr}) {
            const std::string path = dir.file("data");
            write_file(path, "print data");
            CaptureStderr();
            EXPECT_TRUE(clear_data(nullptr, printer, path.c_str(), 7, overwrite));
            GetCapturedStderr();
            EXPECT_FALSE(file_exists(path));
        }
    }
    CaptureStderr();
    EXPECT_TRUE(clear_data(nullptr, "queue", dir.file("gone").c_str(), 7, true));
    EXPECT_NE(GetCapturedStderr().find("打印数据不存在\n"), std::string::npos);
}

class TempRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        g_current_cups_temp_fileName_count = 0;
        velora_tempFd_setConfig(false);
    }
    void TearDown() override { g_current_cups_temp_fileName_count = 0; }
    TempDir dir_;
    ScopedEnv tmpdir_{"TMPDIR", dir_.path().c_str()};
};

TEST_F(TempRegistry, RegisteredFilesAreClearedAtJobEnd)
{
    char path[1024];
    CaptureStderr();
    int fd = velora_TempFd(path, sizeof path);
    std::string log = GetCapturedStderr();
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(g_current_cups_temp_fileName_count, 1);
    EXPECT_STREQ(g_cups_temp_fileName_list[0], path);
    EXPECT_NE(log.find(std::string("DEBUG: cupsTempFd create tmp file ") + path + ",stored " + path + ".\n"),
              std::string::npos);
    write_file(path, std::string(100, 'x'));

    velora_tempFd_setConfig(true);
    EXPECT_TRUE(g_need_log_cups_temp_file);
    CaptureStderr();
    velora_Clear_TempFdFile("queue", 12);
    log = GetCapturedStderr();
    EXPECT_FALSE(file_exists(path));
    EXPECT_NE(log.find("DEBUG: cupsTempFd tmp file 1,stored.\n"), std::string::npos);
    EXPECT_NE(log.find(std::string("DEBUG: tempfile 1/1: ") + path + ".\n"), std::string::npos);
}

// The registry holds 1023 paths; later files are not registered but are
// still removed at the end of the job.
TEST_F(TempRegistry, FilesBeyondTheRegistryAreStillRemoved)
{
    char path[1024];
    std::string last;
    CaptureStderr();
    for (int i = 0; i < 1024; i++) {
        int fd = velora_TempFd(path, sizeof path);
        ASSERT_GE(fd, 0);
        close(fd);
        last = path;
    }
    std::string log = GetCapturedStderr();
    EXPECT_EQ(g_current_cups_temp_fileName_count, 1023);
    EXPECT_NE(log.find("DEBUG: cupsTempFd create tmp file " + last + ",stored .\n"), std::string::npos);
    EXPECT_TRUE(file_exists(last));
    CaptureStderr();
    velora_Clear_TempFdFile("queue", 12);
    GetCapturedStderr();
    EXPECT_FALSE(file_exists(last));
    EXPECT_FALSE(file_exists(g_cups_temp_fileName_list[0]));
}

TEST(AuditLines, NeedPrinterJobAndOperation)
{
    // These only reach syslog; the calls must be safe with missing pieces.
    clear_mem_log(nullptr, 1, "/tmp/x", nullptr, 1, "写1");
    clear_mem_log("queue", 0, "/tmp/x", nullptr, 1, "写1");
    clear_mem_log("queue", 1, nullptr, nullptr, 1, "写1");
    clear_mem_log("queue", 1, nullptr, "memory", 6, "写0");
    add_filter_log(nullptr, 1, "doc", 1, 1, "queue", "usb://Kest/LX3100", 1);
    std::string long_title(5000, 'T');
    add_filter_log("user", 1, long_title.c_str(), 3, 2, "queue", "usb://Kest/LX3100", 1);
    SUCCEED();
}

TEST(LogBuf, HexDumpSixteenPerLine)
{
    unsigned char bytes[17];
    for (int i = 0; i < 17; i++)
        bytes[i] = (unsigned char)i;
    CaptureStderr();
    log_buf(bytes, sizeof bytes);
    EXPECT_EQ(GetCapturedStderr(), "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n10 \n");
    CaptureStderr();
    debug_line(12);
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: LINE 12\n");
}
