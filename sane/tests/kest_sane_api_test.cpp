// The backend through its own entry points and pieces: kest.conf lines and
// the capability text read the way they are meant, options kept within the
// model's limits, a USB scanner plugged in after sane_init listed at the
// next listing, and a job cancelled in the middle of a page (or left
// running at sane_exit) leaving no child process and no data behind.
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kest_backend.h"
#include "kest_sane_entry.h"
#include "sane_test_env.h"

namespace {
const char kCaps[] =
    "model\tKest MF-312\t1\tusb,network\n"
    "source\tKest MF-312\tflatbed\n"
    "resolutions\tKest MF-312\tflatbed\tcolour\t75,150,300,600,1200\n"
    "resolutions\tKest MF-312\tflatbed\tgrey\t75,150,300,600,1200\n"
    "resolutions\tKest MF-312\tflatbed\tbw\t75,150,300\n"
    "area\tKest MF-312\tflatbed\tA4\t210\t297\n"
    "area\tKest MF-312\tflatbed\tLetter\t216\t279\n"
    "source\tKest MF-312\tfeeder\n"
    "resolutions\tKest MF-312\tfeeder\tcolour\t150,300\n"
    "area\tKest MF-312\tfeeder\tLegal\t216\t356\n"
    "model\tKest SC-220\t0\tusb\n"
    "nonsense line\n"
    "area\tKest XX\tflatbed\tA4\t210\t297\n";
} // namespace

TEST(SaneKestConf, LinesNameNetworkModelsByAddress)
{
    kest_caps caps;
    kest_caps_parse(&caps, kCaps);
    ASSERT_EQ(caps.model_count, 2);
    struct Case {
        const char *pszLine;
        int nResult;
        const char *pszAddress;
    } const cases[] = {
        {"Kest MF-312 192.168.1.40\n", 1, "192.168.1.40"},
        {"  Kest MF-312\t127.0.0.1:9300   # the simulator\n", 1, "127.0.0.1:9300"},
        {"Kest MF-312 [fe80::1%eth0]:9200", 1, "[fe80::1%eth0]:9200"},
        {"Kest MF-312 scanner.local", 1, "scanner.local"},
        {"# Kest MF-312 10.0.0.1", 0, nullptr},
        {"   \n", 0, nullptr},
        {"Kest MF-312\n", -1, nullptr},              // no address
        {"192.168.1.40\n", -1, nullptr},             // no model
        {"Kest MF-999 192.168.1.40", -1, nullptr},   // unknown model
        {"kest mf-312 192.168.1.40", -1, nullptr},   // names are case-sensitive
        {"Kest SC-220 192.168.1.40", -1, nullptr},   // USB only
        {"Kest MF-312 10.0.0.1;rm", -1, nullptr},    // not an address
    };
    for (const Case &c : cases) {
        kest_device device;
        EXPECT_EQ(kest_conf_line(&caps, c.pszLine, &device), c.nResult) << c.pszLine;
        if (c.nResult == 1) {
            EXPECT_STREQ(device.address, c.pszAddress);
            EXPECT_STREQ(device.model.name, "Kest MF-312");
        }
    }
    const std::string longLine = "Kest MF-312 " + std::string(4000, 'a');
    kest_device device;
    EXPECT_EQ(kest_conf_line(&caps, longLine.c_str(), &device), -1);
}

TEST(SaneKestCaps, OptionsFollowTheModelsLists)
{
    kest_caps caps;
    kest_caps_parse(&caps, kCaps);
    kest_handle h;
    std::memset(&h, 0, sizeof(h));
    const kest_model *model = kest_caps_find(&caps, "Kest MF-312");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->source_count, 2);
    h.device.model = *model;
    kest_options_init(&h);
    EXPECT_STREQ(h.source_names[0], "Flatbed");
    EXPECT_STREQ(h.source_names[1], "ADF");
    EXPECT_EQ(h.x_range.max, SANE_FIX(216));
    EXPECT_EQ(h.y_range.max, SANE_FIX(297));

    // Black and white offers up to 300 dpi: 1200 becomes the nearest.
    SANE_Int info = 0;
    char mode[16] = "Lineart";
    ASSERT_EQ(kest_options_control(&h, KEST_OPT_MODE, SANE_ACTION_SET_VALUE, mode, &info), SANE_STATUS_GOOD);
    EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
    SANE_Word dpi = 1200;
    ASSERT_EQ(kest_options_control(&h, KEST_OPT_RESOLUTION, SANE_ACTION_SET_VALUE, &dpi, &info), SANE_STATUS_GOOD);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);
    EXPECT_EQ(h.resolution, 300);
    EXPECT_EQ(dpi, 300);   // written back: the value the backend took
    // Lineart has a threshold, and no brightness or contrast.
    SANE_Word level = 300;
    EXPECT_EQ(kest_options_control(&h, KEST_OPT_BRIGHTNESS, SANE_ACTION_SET_VALUE, &level, &info), SANE_STATUS_INVAL);
    ASSERT_EQ(kest_options_control(&h, KEST_OPT_THRESHOLD, SANE_ACTION_SET_VALUE, &level, &info), SANE_STATUS_GOOD);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);
    EXPECT_EQ(level, 255);

    // Out of range corners are clamped; the feeder's Legal page is longer.
    SANE_Word far = SANE_FIX(500);
    ASSERT_EQ(kest_options_control(&h, KEST_OPT_BR_Y, SANE_ACTION_SET_VALUE, &far, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(h.br_y, SANE_FIX(297));
    char source[16] = "ADF";
    ASSERT_EQ(kest_options_control(&h, KEST_OPT_SOURCE, SANE_ACTION_SET_VALUE, source, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(h.y_range.max, SANE_FIX(356));
    char bad[16] = "Transparency";
    EXPECT_EQ(kest_options_control(&h, KEST_OPT_SOURCE, SANE_ACTION_SET_VALUE, bad, &info), SANE_STATUS_INVAL);

    // The job asks for the smallest area holding the window and cuts the
    // window from it.
    SANE_Word left = SANE_FIX(10), right = SANE_FIX(100), bottom = SANE_FIX(50);
    kest_options_control(&h, KEST_OPT_TL_X, SANE_ACTION_SET_VALUE, &left, &info);
    kest_options_control(&h, KEST_OPT_BR_X, SANE_ACTION_SET_VALUE, &right, &info);
    kest_options_control(&h, KEST_OPT_BR_Y, SANE_ACTION_SET_VALUE, &bottom, &info);
    char *argv[32];
    ASSERT_EQ(kest_options_job(&h, argv, 32), SANE_STATUS_GOOD);
    std::vector<std::string> args;
    for (int i = 1; argv[i]; ++i)
        args.emplace_back(argv[i]);
    const std::vector<std::string> expected = {
        "--stream", "--model", "Kest MF-312", "--device", "", "--source", "feeder", "--mode", "bw",
        "--resolution", "300", "--area", "Legal", "--gamma", "1.0", "--threshold", "255", "--crop",
        "10.00,0.00,90.00,50.00"};
    EXPECT_EQ(args, expected);
    // An empty window is refused.
    kest_options_control(&h, KEST_OPT_TL_X, SANE_ACTION_SET_VALUE, &right, &info);
    EXPECT_EQ(kest_options_job(&h, argv, 32), SANE_STATUS_INVAL);
}

TEST(SaneKestStream, HeadersOutsideTheFormatEndThePage)
{
    struct Case {
        const char *pszStream;
        SANE_Status status;
        SANE_Status exitStatus;   // how the program's end is reported after it
    } const cases[] = {
        {"kest-page 10 2 8 3 30 75\n", SANE_STATUS_GOOD, SANE_STATUS_GOOD},
        {"kest-page 9 1 1 1 2 300\n", SANE_STATUS_GOOD, SANE_STATUS_GOOD},
        {"", SANE_STATUS_EOF, SANE_STATUS_GOOD},
        {"kest-page 10 2 8 3 31 75\n", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},      // bytes per line
        {"kest-page 10 2 16 1 20 75\n", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},     // depth
        {"kest-page 2000000 1 8 1 2000000 75\n", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},
        {"kest-page -1 2 8 1 -1 75\n", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},
        {"kest-page 10 2 8 1 10 75 extra\n", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},
        {"kest-page 10 2 8 1 10", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},           // cut short
        {"PNG", SANE_STATUS_IO_ERROR, SANE_STATUS_GOOD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszStream);
        const std::string strScript = std::string("printf '") + c.pszStream + "'";
        char *const argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                              const_cast<char *>(strScript.c_str()), nullptr};
        kest_child child;
        ASSERT_EQ(kest_child_start(&child, argv), SANE_STATUS_GOOD);
        kest_page page;
        EXPECT_EQ(kest_child_header(&child, &page), c.status);
        EXPECT_EQ(kest_child_finish(&child), c.exitStatus);
        EXPECT_EQ(child.pid, 0);
    }
    // A line longer than any header is refused without reading on.
    const std::string strLong = "printf '" + std::string(1000, 'x') + "'";
    char *const argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"), const_cast<char *>(strLong.c_str()),
                          nullptr};
    kest_child child;
    ASSERT_EQ(kest_child_start(&child, argv), SANE_STATUS_GOOD);
    kest_page page;
    EXPECT_EQ(kest_child_header(&child, &page), SANE_STATUS_IO_ERROR);
    kest_child_stop(&child);
    // kest-scan's exit status is the job's status code.
    EXPECT_EQ(kest_status_of_exit(8), SANE_STATUS_JAMMED);
    EXPECT_EQ(kest_status_of_exit(17), SANE_STATUS_CANCELLED);
    EXPECT_EQ(kest_status_of_exit(4), SANE_STATUS_IO_ERROR);
}

TEST(SaneKestJob, CancelInsideAPageEndsTheChildAndLeavesNoData)
{
    SaneTestEnv env("Kest MF-312", 1, 50);
    ASSERT_TRUE(env.Started());
    env.SetInProcess();
    ASSERT_EQ(sane_kest_init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle handle = nullptr;
    ASSERT_EQ(sane_kest_open(env.DeviceName().mid(5).toUtf8().constData(), &handle), SANE_STATUS_GOOD);
    char source[16] = "ADF";
    char mode[16] = "Gray";
    ASSERT_EQ(sane_kest_control_option(handle, KEST_OPT_SOURCE, SANE_ACTION_SET_VALUE, source, nullptr),
              SANE_STATUS_GOOD);
    ASSERT_EQ(sane_kest_control_option(handle, KEST_OPT_MODE, SANE_ACTION_SET_VALUE, mode, nullptr), SANE_STATUS_GOOD);
    ASSERT_EQ(sane_kest_start(handle), SANE_STATUS_GOOD);
    SANE_Parameters params;
    ASSERT_EQ(sane_kest_get_parameters(handle, &params), SANE_STATUS_GOOD);
    EXPECT_EQ(params.format, SANE_FRAME_GRAY);
    EXPECT_EQ(params.depth, 8);
    // Part of the first page, then the frontend gives up.
    std::vector<SANE_Byte> buffer(4096);
    SANE_Int nRead = 0;
    for (int i = 0; i < 4; ++i) {
        SANE_Int len = 0;
        ASSERT_EQ(sane_kest_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &len), SANE_STATUS_GOOD);
        nRead += len;
    }
    EXPECT_LT(nRead, params.bytes_per_line * params.lines);
    EXPECT_FALSE(env.DataEntries().isEmpty());   // the job's data folder is there while it runs
    sane_kest_cancel(handle);
    // No child is left to wait for, and the data folder is gone.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(env.DataEntries(), QStringList());
    SANE_Int len = 0;
    EXPECT_EQ(sane_kest_read(handle, buffer.data(), 16, &len), SANE_STATUS_CANCELLED);
    sane_kest_close(handle);

    // A handle still open at sane_exit is closed there, its job with it.
    ASSERT_EQ(sane_kest_open(env.DeviceName().mid(5).toUtf8().constData(), &handle), SANE_STATUS_GOOD);
    ASSERT_EQ(sane_kest_control_option(handle, KEST_OPT_SOURCE, SANE_ACTION_SET_VALUE, source, nullptr),
              SANE_STATUS_GOOD);
    ASSERT_EQ(sane_kest_start(handle), SANE_STATUS_GOOD);
    sane_kest_exit();
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(env.DataEntries(), QStringList());
}

namespace {
// The SANE names of the devices the backend lists now.
std::vector<std::string> ListedNames()
{
    const SANE_Device **list = nullptr;
    std::vector<std::string> names;
    if (sane_kest_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD)
        return names;
    for (int i = 0; list[i]; ++i)
        names.emplace_back(list[i]->name);
    return names;
}

bool Listed(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

TEST(SaneKestDevices, UsbScannerPluggedInAfterInitIsListedAndAnOpenHandleOutlivesItsListing)
{
    SaneTestEnv env("Kest MF-312", 1, 1);
    ASSERT_TRUE(env.Started());
    env.SetInProcess();
    qunsetenv("KEST_SCAN_USB_SOCKET");
    ASSERT_EQ(sane_kest_init(nullptr, nullptr), SANE_STATUS_GOOD);
    const std::string network = env.DeviceName().mid(5).toStdString();
    const std::string usb = "usb:Kest MF-312";
    std::vector<std::string> names = ListedNames();
    EXPECT_TRUE(Listed(names, network));
    EXPECT_FALSE(Listed(names, usb));

    // Plugged in: the next listing has it, and it can be opened.
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.bUsb = true;
    auto sim = std::make_unique<ScannerSim>(options);
    std::string strError;
    ASSERT_TRUE(sim->Start(strError)) << strError;
    qputenv("KEST_SCAN_USB_SOCKET", QByteArrayLiteral("127.0.0.1:") + QByteArray::number(sim->TcpPort()));
    names = ListedNames();
    EXPECT_TRUE(Listed(names, network));
    ASSERT_TRUE(Listed(names, usb));
    SANE_Handle handle = nullptr;
    ASSERT_EQ(sane_kest_open(usb.c_str(), &handle), SANE_STATUS_GOOD);

    // Unplugged: gone from the next listing, while the open handle keeps
    // its model's options.
    sim.reset();
    qunsetenv("KEST_SCAN_USB_SOCKET");
    names = ListedNames();
    EXPECT_TRUE(Listed(names, network));
    EXPECT_FALSE(Listed(names, usb));
    const SANE_Option_Descriptor *source = sane_kest_get_option_descriptor(handle, KEST_OPT_SOURCE);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->constraint_type, SANE_CONSTRAINT_STRING_LIST);
    EXPECT_STREQ(source->constraint.string_list[0], "Flatbed");
    SANE_Parameters params;
    EXPECT_EQ(sane_kest_get_parameters(handle, &params), SANE_STATUS_GOOD);
    EXPECT_GT(params.pixels_per_line, 0);
    sane_kest_close(handle);
    sane_kest_exit();
}
