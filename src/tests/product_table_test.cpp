/*
 * Tests the product table and everything built on it. The table checks cover how its rows spread
 * over capability values, series and projects, the form of each row's 1284 pieces, and where
 * firmware rows stand. The lookups by 1284 device ID and by short nickname are driven with
 * matching, partial and malformed input. The series and project texts, the capability helpers and
 * xor_string are checked next. init_velora_printer is then exercised to build a record from argv,
 * DEVICE_URI, and either the side channel reply or the nickname. Stderr is captured around each
 * call that logs, so the exact DEBUG and ERROR lines can be checked.
 */
#include "velora_printer.h"
#include "velora_printer_internal.h"

#include "side_channel_stub.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(ProductTable, RowMixOfSeriesProjectsAndCapabilities)
{
    // The PPD test folds these 121 rows into 117 distinct model files.
    ASSERT_EQ(get_support_printers_num(), 121);
    std::map<int, int> caps;
    std::set<int> series, projects;
    for (const velora_product_properties &row : g_support_printers) {
        // This counts rows per capability value. The expected map sums to 121:
        // 69+21+15+5+1+1+4+4+1.
        caps[row.internal_capabilities_enable]++;
        series.insert(row.model_series);
        projects.insert(row.project);
        EXPECT_STREQ(row.device_id_cls, "CLS:PRINTER;");
        EXPECT_TRUE(!strncmp(row.device_id_mfg, "MFG:", 4) || !strncmp(row.device_id_mfg, "MANUFACTURER:", 13));
        EXPECT_TRUE(!strncmp(row.device_id_mdl, "MDL:", 4) || !strncmp(row.device_id_mdl, "MODEL:", 6));
        // The PPD test's file_name_of depends on this trailing ';' when it pops the last
        // character.
        EXPECT_EQ(row.device_id_mdl[strlen(row.device_id_mdl) - 1], ';');
    }
    std::map<int, int> expected_caps = {{0x00, 69}, {0x01, 21}, {0x03, 15}, {0x05, 5}, {0x08, 1},
                                        {0x0D, 1},  {0x13, 4},  {0x30, 4},  {0x70, 1}};
    EXPECT_EQ(caps, expected_caps);
    std::set<int> all_but_two;
    // The expected set holds every series from model_arvo up to but not including model_unknown,
    // except model_lumo, which no row uses.
    for (int s = model_arvo; s < model_unknown; s++)
        if (s != model_lumo)
            all_but_two.insert(s);
    EXPECT_EQ(series, all_but_two);
    EXPECT_EQ(projects, (std::set<int>{project_ambo, project_bexa, project_corr, project_gonn, project_pesko,
                                       project_hesta, project_jotta, project_kilda, project_ristu, project_oem_kest}));
}

TEST(ProductTable, FirmwareRowsStandBeforeTheirGeneralRow)
{
    for (int i = 0; i < VELORA_SUPPORT_PRINTERS_NUM; i++) {
        const velora_product_properties &row = g_support_printers[i];
        // Rows with an empty comment are general rows. Each row with a comment must be followed at
        // once by a general row with the same MDL, so two firmware rows never stand side by side.
        if (!row.device_id_comment[0])
            continue;
        // This guards the read of row i+1, so a firmware row may not be the last row of the table.
        ASSERT_LT(i + 1, VELORA_SUPPORT_PRINTERS_NUM);
        EXPECT_STREQ(g_support_printers[i + 1].device_id_mdl, row.device_id_mdl);
        EXPECT_STREQ(g_support_printers[i + 1].device_id_comment, "");
    }
}

TEST(ProductLookup, ByDeviceIdNeedsEveryPiece)
{
    // Without a COMMENT piece, the LX3100 ID resolves to the general row, which has capabilities
    // 0x00.
    const char *general = "MFG:Kest;CMD:PCLXL,PJL;MDL:LX3100;CLS:PRINTER;DES:Kest LX3100;CID:KestLX_PCLXL;";
    const velora_product_properties *row = query_velora_product_properties_by_1284(general);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->device_id_comment, "");
    EXPECT_EQ(row->internal_capabilities_enable, 0x00);

    // The firmware row matches only with its comment piece; another comment
    // falls through to the general row.
    std::string firmware = std::string(general) + "COMMENT:FW-A2;";
    // Adding COMMENT:FW-A2 selects the firmware row, whose capabilities are 0x01.
    row = query_velora_product_properties_by_1284(firmware.c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->device_id_comment, "COMMENT:FW-A2;");
    EXPECT_EQ(row->internal_capabilities_enable, 0x01);
    std::string other = std::string(general) + "COMMENT:FW-A9;";
    // An unknown comment gives the same pointer as no comment at all.
    EXPECT_EQ(query_velora_product_properties_by_1284(other.c_str()), query_velora_product_properties_by_1284(general));

    // Pieces may come in any order; the long keys are pieces like any other.
    row = query_velora_product_properties_by_1284(
        "DES:Kest LC2200;CID:KestLC_PCLXL;CLS:PRINTER;MODEL:LC2200;MANUFACTURER:Kest;");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->model_series, model_cadi);
}

TEST(ProductLookup, OddDeviceIdsFindNothing)
{
    // Each ID here must miss: the empty string, an MFG or MDL piece alone, the full ID in
    // lowercase (ID matching keeps case, unlike nicknames), an MDL with a trailing space, and
    // separators only.
    const char *odd[] = {"", "MFG:Kest;", "MDL:LX3100;", "mfg:kest;mdl:lx3100;cls:printer;des:kest lx3100;cid:kestlx_pclxl;",
                         "MFG:Kest;MDL:LX3100 ;CLS:PRINTER;DES:Kest LX3100;CID:KestLX_PCLXL;", ";;;;"};
    for (const char *id : odd) {
        CaptureStderr();
        EXPECT_EQ(query_velora_product_properties_by_1284(id), nullptr) << id;
        EXPECT_NE(GetCapturedStderr().find("DEBUG: There is no support printer.\n"), std::string::npos);
    }
    // A null ID logs a different line, and that line is the whole of stderr.
    CaptureStderr();
    EXPECT_EQ(query_velora_product_properties_by_1284(nullptr), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: Intput param is incorrect.\n");
    // A 100000-byte ID must simply miss. Its log is drained but not checked.
    std::string huge(100000, 'M');
    CaptureStderr();
    EXPECT_EQ(query_velora_product_properties_by_1284(huge.c_str()), nullptr);
    GetCapturedStderr();
}

TEST(ProductLookup, ByShortNicknameIgnoresCase)
{
    // The nickname lookup ignores case and returns the first row of the model, which is the FW-B1
    // firmware row that stands before the general row.
    const velora_product_properties *row = query_velora_product_properties_by_shortnickname("kest lf5100 series");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->model_series, model_fenno);
    EXPECT_STREQ(row->device_id_comment, "COMMENT:FW-B1;");  // the first row of the model
    CaptureStderr();
    // The nickname must match whole, so "Kest LF5100" without "Series" misses. Empty and null
    // nicknames miss as well.
    EXPECT_EQ(query_velora_product_properties_by_shortnickname("Kest LF5100"), nullptr);
    EXPECT_EQ(query_velora_product_properties_by_shortnickname(""), nullptr);
    EXPECT_EQ(query_velora_product_properties_by_shortnickname(nullptr), nullptr);
    GetCapturedStderr();
}

TEST(ProductStrings, SeriesAndProjectTexts)
{
    // The texts do not share one case style. Hesta is a real series yet has no text, so it reads
    // the same as the out-of-range value 99.
    EXPECT_STREQ(model_to_string(model_elki), "Elki series");
    EXPECT_STREQ(model_to_string(model_hesta), "Unknown series");
    EXPECT_STREQ(model_to_string(model_mirra), "MIRRA series");
    EXPECT_STREQ(model_to_string((velora_model_series)99), "Unknown series");
    EXPECT_STREQ(project_to_string(project_corr), "corr project");
    // Kilda is a real project, yet its text is the same as for the out-of-range value -1.
    EXPECT_STREQ(project_to_string(project_kilda), "Unknown project");
    EXPECT_STREQ(project_to_string(project_oem_yorra), "OEM_YORRA project");
    EXPECT_STREQ(project_to_string((velora_project)-1), "Unknown project");
}

TEST(Capabilities, BitsAndXor)
{
    // All three values tested here occur as capability values in the table.
    EXPECT_TRUE(is_need_xor(0x13));
    EXPECT_TRUE(is_clear_data_on(0x13));
    EXPECT_FALSE(is_manual_duplex_model(0x13));
    EXPECT_TRUE(is_manual_duplex_model(0x70));
    EXPECT_FALSE(is_clear_data_on(0x0D));

    // xor_string XORs each byte in place with the low byte of the value and returns the value.
    // With 0xA5: 0x00 becomes 0xA5, 0xA5 becomes 0x00, and 0xFF becomes 0x5A.
    unsigned char data[] = {0x00, 0xA5, 0xFF};
    EXPECT_EQ(xor_string(0xA5, data, 3), 0xA5);
    EXPECT_EQ(data[0], 0xA5);
    EXPECT_EQ(data[1], 0x00);
    EXPECT_EQ(data[2], 0x5A);
    // 0x100 has a low byte of 0, so the data stays as it was and 0x100 is returned.
    EXPECT_EQ(xor_string(0x100, data, 3), 0x100);  // low byte 0: unchanged
    EXPECT_EQ(data[0], 0xA5);
}

class PrinterRecord : public testing::Test {
protected:
    // The six fields follow the CUPS filter argv order: printer, job, user, title, copies and
    // options. They are writable arrays because argv holds char pointers. DEVICE_URI is set for
    // every test of the fixture.
    char name_[16] = "queue", job_[8] = "31", user_[8] = "user", title_[8] = "t", copies_[4] = "1", opts_[4] = "";
    char *argv_[7] = {name_, job_, user_, title_, copies_, opts_, nullptr};
    ScopedEnv uri_{"DEVICE_URI", "usb://Kest/LG7100?serial=1"};
};

TEST_F(PrinterRecord, SideChannelFailureUsesTheNickname)
{
    // With the side channel failing, the nickname alone picks the row. Its uppercase form still
    // finds LG7100, and device_id stays empty.
    NotASideChannel no_backend;
    CaptureStderr();
    velora_printer *p = init_velora_printer(6, argv_, "KEST LG7100 SERIES");
    GetCapturedStderr();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->printer_name, "queue");
    EXPECT_STREQ(p->job_id, "31");
    EXPECT_STREQ(p->device_uri, "usb://Kest/LG7100?serial=1");
    EXPECT_STREQ(p->device_id, "");
    EXPECT_EQ(p->model_series, model_garu);
    EXPECT_EQ(p->project, project_pesko);
    // The 0x13 row needs XOR, and its XOR value comes out as 0xA5.
    EXPECT_EQ(p->internal_capabilities_enable, 0x13);
    EXPECT_EQ((unsigned char)p->xor_value, 0xA5);
    EXPECT_TRUE(is_clear_data_on(p->internal_capabilities_enable));
    release_velora_printer(p);
}

TEST_F(PrinterRecord, WorkingSideChannelWinsOverTheNickname)
{
    // The stub's GK300 ID with COMMENT:MD2 outranks the LG7100 nickname. The result is series
    // kilda with the manual duplex flag set and an XOR value of 0.
    SideChannelStub backend(CUPS_SC_STATUS_OK,
                            "MFG:Kest;MDL:GK300;CLS:PRINTER;DES:Kest GK300;CID:KestGK_GDI;COMMENT:MD2;");
    CaptureStderr();
    velora_printer *p = init_velora_printer(6, argv_, "Kest LG7100 Series");
    std::string log = GetCapturedStderr();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->model_series, model_kilda);
    EXPECT_TRUE(p->is_kilda_manualduplex_model);
    EXPECT_EQ(p->xor_value, 0);
    EXPECT_NE(log.find("DEBUG: Query device id: MFG:Kest;MDL:GK300;"), std::string::npos);
    release_velora_printer(p);
}

TEST_F(PrinterRecord, UnknownProductAndBadArguments)
{
    // An ID that matches no row makes init fail, even though the nickname would match. The
    // nickname is used only when the side channel fails.
    SideChannelStub backend(CUPS_SC_STATUS_OK, "MFG:Other;MDL:Thing;");
    CaptureStderr();
    EXPECT_EQ(init_velora_printer(6, argv_, "Kest LX3100 Series"), nullptr);
    EXPECT_NE(GetCapturedStderr().find("DEBUG: Unable to search for product attributes.\n"), std::string::npos);
    // An argc of 0 or a null argv also gives null, and releasing a null record must be allowed.
    EXPECT_EQ(init_velora_printer(0, argv_, nullptr), nullptr);
    EXPECT_EQ(init_velora_printer(6, nullptr, nullptr), nullptr);
    release_velora_printer(nullptr);
}

TEST_F(PrinterRecord, MissingUriAndOverlongFieldsAreLoggedAndCut)
{
    NotASideChannel no_backend;
    // With DEVICE_URI unset, device_uri stays empty and an ERROR line is logged.
    ScopedEnv no_uri("DEVICE_URI", nullptr);
    std::string long_name(600, 'q');
    argv_[0] = &long_name[0];
    CaptureStderr();
    velora_printer *p = init_velora_printer(6, argv_, "Kest LX3100 Series");
    std::string log = GetCapturedStderr();
    ASSERT_NE(p, nullptr);
    // The 600-byte printer name is cut to its first 511 bytes, and the cut is logged.
    EXPECT_EQ(std::string(p->printer_name), std::string(511, 'q'));
    EXPECT_STREQ(p->device_uri, "");
    EXPECT_NE(log.find("ERROR: Unable to get device uri.\n"), std::string::npos);
    EXPECT_NE(log.find("The printer name is longer than 511 bytes and was cut."), std::string::npos);
    release_velora_printer(p);
}

TEST(RedBlackKind, DeviceIdOrderOfTests)
{
    struct Case {
        const char *device_id;
        int kind;
    } cases[] = {
        {"MFG:Kest;MDL:LR2100;CLS:PRINTER;COMMENT:RB1;", 0},
        {"MFG:Kest;MDL:LR2100;CLS:PRINTER;", 1},
        {"MFG:Kest;MDL:LR3300;CLS:PRINTER;", 2},
        {"MFG:Kest;MDL:LR2600;CLS:PRINTER;", 3},
        {"MFG:Kest;MDL:LR2600 Plus;CLS:PRINTER;", 4},
        {"MFG:Kest;MDL:LR2800;CLS:PRINTER;", 3},
        {"MFG:Kest;MDL:LE4100;COMMENT:RB3;", 3},
        {"MFG:Kest;MDL:LX3100;", 4},
        {"", 4},
    };
    // A device ID with COMMENT:RB1 on LR2100 gives kind 0, while plain LR2100 gives 1. LR3300
    // gives 2. LR2600, LR2800 and LE4100 give 3. LR2600 Plus, any other model and the empty string
    // fall back to 4, so the MDL is matched whole, not as a prefix.
    for (const Case &c : cases)
        EXPECT_EQ(velora_redblack_kind_by_device_id(c.device_id), c.kind) << c.device_id;
    EXPECT_EQ(velora_redblack_kind_by_shortnickname("kest lr3300 series"), 2);
    EXPECT_EQ(velora_redblack_kind_by_shortnickname("Kest LR2600 Plus Series"), 4);
    // A null nickname gets the fallback kind 4.
    EXPECT_EQ(velora_redblack_kind_by_shortnickname(nullptr), 4);
}
