/* Name tables of the page set-up: paper sizes, media types and input slots as
 * they arrive in TJobInfo, mapped to PCL XL texts and codes per device family.
 * The media-type tables and mapSourceId_hesta have no end row of their own;
 * their null row only stops the walk (code 0: no MediaType, default source). */
#include "pclxl.h"

extern "C" {

// Columns are the job's paper name, the MediaSize text and the code. The walk stops at the Custom
// row because its text is null, so "Custom" never matches; it supplies code 0 for unknown names.
// Rows with code 0xFF make send_media_size send a custom size in tenths of a millimetre instead.
// Several names share a code (0xE5 for EnvDL, 16K, Big16K, 32K, Big32K), which matters only where
// the code is sent rather than the text. Codes 0x13 and 0x15 are the ones renamed for fenno plus
// models.
const PCLTBL mapPaperId[] = {
    {"Letter", "LETTER", 0x00}, {"Legal", "LEGAL", 0x01}, {"Oficio", "OFICIO", 0xE3},
    {"B4", "JIS B4", 0x0A}, {"B5", "JIS B5", 0x0B}, {"A3", "A3", 0x05},
    {"A3Wide", "A3WIDE", 0xF3}, {"A4", "A4", 0x02}, {"A5", "A5", 0x10},
    {"A6", "A6", 0x11}, {"Ledger", "LEDGER", 0x04}, {"Tabloid", "TABLOID", 0xFF},
    {"SuperTabloid", "STABLOID", 0xFF}, {"Hagaki", "HAGAKI", 0xFF}, {"SRA3", "SRA3", 0xD9},
    {"Universal", "UNIVERSAL", 0xFF}, {"Executive", "EXEC", 0x03}, {"Folio", "FOLIO", 0x15},
    {"Statement", "STATEMENT", 0x13}, {"Env10", "COM10", 0x06}, {"Env9", "COM9", 0x06},
    {"EnvC5", "C5", 0x08}, {"EnvDL", "DL", 0xE5}, {"Big8K", "BIG8K", 0xEB},
    {"16K", "16K", 0xE5}, {"Big16K", "BIG16K", 0xE5}, {"32K", "32K", 0xE5},
    {"Big32K", "BIG32K", 0xE5}, {"ISOB5", "B5", 0x0C}, {"B6", "B6", 0xDE},
    {"JISB6", "JIS B6", 0x12}, {"Postcard", "JPOST", 0x0E}, {"EnvMonarch", "MONARCH", 0x07},
    {"EnvC6", "C6", 0xDC}, {"ZL", "ZL", 0xDD}, {"Yougata4", "YOUGATA4", 0xEF},
    {"DoublePostcardRotated", "JPOSTCARD", 0x0F}, {"Younaga3", "YOUNAGA3", 0xF0},
    {"Nagagata3", "NAGAGATA3", 0x0F}, {"Yougata2", "YOUGATA2", 0xF2},
    {"Custom", nullptr, 0x00},
};

// This table is used when isGaru is set and lists 17 names; any other name falls to the end row
// with code 0. Folio and Statement carry 0xE1 and 0xE3 here, so the fenno renaming of 0x13 and
// 0x15 never applies.
const PCLTBL mapPaperId_Garu[] = {
    {"Letter", "LETTER", 0x00}, {"Legal", "LEGAL", 0x01}, {"A4", "A4", 0x02},
    {"Executive", "EXECUTIVE", 0x03}, {"Ledger", "LEDGER", 0x04}, {"A3", "A3", 0x05},
    {"B4", "JISB4", 0x0A}, {"B5", "JISB5", 0x0B}, {"A5", "A5", 0x10},
    {"A6", "A6", 0x11}, {"JISB6", "JISB6", 0x12}, {"SRA3", "SRA3", 0xD9},
    {"Folio", "FOLIO", 0xE1}, {"Statement", "STATEMENT", 0xE3}, {"Big16K", "BIG16K", 0xE8},
    {"Big8K", "ROC8K", 0xEA}, {"A3Wide", "A3WIDE", 0xF2},
    {"Custom", nullptr, 0x00},
};

/* The second 16K row is never reached: the first one wins. */
const PCLTBL mapPaperId_hesta[] = {
    {"A3", "A3", 0x05}, {"A4", "A4", 0x02}, {"A5", "A5", 0x10},
    {"B4", "JIS B4", 0x0A}, {"B5", "JIS B5", 0x0B}, {"ISOB5", "B5", 0x0D},
    {"Ledger", "LEDGER", 0x04}, {"Letter", "LETTER", 0x00}, {"Legal", "LEGAL", 0x01},
    {"Folio", "FOLIO", 0x66}, {"Oficio", "OFICIO", 0x6A}, {"Executive", "EXEC", 0x03},
    {"Statement", "STATEMENT", 0x64}, {"8K", "8K", 0xEA}, {"Big8K", "8K", 0xEA},
    {"16K", "16KS", 0x90}, {"A6", "A6", 0x11}, {"Env10", "COM10", 0x06},
    {"EnvMonarch", "MONARCH", 0x07}, {"EnvC6", "C6", 0x6C}, {"EnvC5", "C5", 0x08},
    {"EnvDL", "DL", 0x09}, {"DoublePostcardRotated", "JPOSTD", 0x0F}, {"Postcard", "JPOST", 0x0E},
    {"Yougata4", "JYOU4", 0x71}, {"Yougata2", "JYOU2", 0x6F}, {"ZL", "ZL", 0x73},
    {"Younaga3", "JYOU3", 0x70}, {"Nagagata3", "JCHOU3", 0x72}, {"B6", "B6", 0x6E},
    {"32K", "32KS", 0x91}, {"Big32K", "32K", 0x70}, {"16K", "16K", 0x8D},
    {"Custom", nullptr, 0x00},
};

// Every row has code 1, and send_media_type only tests for 0, so the code just means found; the
// text is what is sent. Thick and Tough send the same text. An unknown name returns 0 and is sent
// as given, and an empty name sends no MediaType.
const PCLTBL mapMediaTypeId[] = {
    {"Plain", "Plain", 1}, {"Labels", "Labels", 1}, {"Heavy", "Heavy", 1},
    {"Tough", "Tough", 1}, {"Light", "Light", 1}, {"Thick", "Tough", 1},
    {"Thicker", "TOUGHER", 1}, {"Kleenex", "TISSUE", 1}, {"Bond", "Bond", 1},
    {"Recycled", "RECYCLED", 1}, {"Cardstock", "CARDSTOCK", 1}, {"Card", "Card Stock ", 1},
    {"Glossy", "Glossy Paper", 1}, {"Envelope", "ENVELOPE", 1}, {"Thick1", "THICK1", 1},
    {"Thick2", "THICK2", 1}, {"Thick3", "THICK3", 1}, {"Thick4", "THICK4", 1},
    {"Filem", "Film", 1}, {"Tissue", "Tissue", 1}, {"Transparency", "TRANSPARENCY", 1},
    {"Tab", "TAB", 1},
    {nullptr, nullptr, 0},
};

// This is the Elki family's table. Tissue appears twice, and the second row is never reached.
// Kleenex sends "Thin Paper" here.
const PCLTBL mapMediaTypeId_Elki[] = {
    {"Plain", "Plain", 1}, {"Labels", "Labels", 1}, {"Heavy", "Heavy", 1},
    {"Tough", "Tough", 1}, {"Light", "Light", 1}, {"Thick", "Tough", 1},
    {"Tissue", "Tissue", 1}, {"Kleenex", "Thin Paper", 1}, {"Bond", "Bond", 1},
    {"Recycled", "Recycled", 1}, {"Cardstock", "Card Stock", 1}, {"Card", "Card Stock", 1},
    {"Glossy", "Glossy Paper", 1}, {"Envelope", "ENVELOPE", 1}, {"Thick1", "THICK1", 1},
    {"Thick2", "THICK2", 1}, {"Thick3", "THICK3", 1}, {"Thick4", "THICK4", 1},
    {"Filem", "FILM", 1}, {"Tissue", "Tissue", 1}, {"Transparency", "Transparency", 1},
    {nullptr, nullptr, 0},
};

// The Garu names include + variants. Thick3 is listed twice, so the second row is never reached.
// Film is spelled as a job name here, while the default table expects "Filem".
const PCLTBL mapMediaTypeId_Garu[] = {
    {"Plain", "PLAIN1", 1}, {"Plain+", "PLAIN2", 1}, {"Thick1", "THICK1", 1},
    {"Thick1+", "THICK1+", 1}, {"Thick2", "THICK2", 1}, {"Thick3", "THICK3", 1},
    {"Thick3", "THICK3", 1}, {"Film", "FILM", 1}, {"Postcard", "POSTCARD", 1},
    {"Envelope", "ENVELOPE", 1}, {"Labels", "LABELS", 1}, {"Tab", "TAB", 1},
    {nullptr, nullptr, 0},
};

// The hesta job names (Thin, Plain1, Plain2, PostCard, Glosslab, Mattelab) differ from the other
// families' names, and each maps to its own printer text.
const PCLTBL mapMediaTypeId_hesta[] = {
    {"Thin", "Light", 1}, {"Recycled", "Recycled", 1}, {"Plain1", "Plain", 1},
    {"Plain2", "Mid Weight", 1}, {"Thick1", "Heavy", 1}, {"Thick2", "Extra Heavy", 1},
    {"Thick3", "Heavy3", 1}, {"Envelope", "Envelope", 1}, {"PostCard", "Card Stock", 1},
    {"Labels", "Labels", 1}, {"Glosslab", "Gloss Lab", 1}, {"Mattelab", "Matte Lab", 1},
    {"Film", "Transparency", 1},
    {nullptr, nullptr, 0},
};

/* The texts of the source tables are informational bin names. */
const PCLTBL mapSourceId[] = {
    {"Default", "Default", 0x00}, {"AutoSelect", "AutoSelect", 0x01},
    {"ManualFeed", "ManualFeed", 0x02}, {"Manual", "Manual", 0x02},
    {"MultiPurposeTray", "MultiPurposeTray", 0x03}, {"MultifunTray", "MultifunTray", 0x03},
    {"AutoFeed", "AutoFeed", 0x04}, {"Tray1", "Tray1", 0x04},
    {"UpperCassette", "UpperCassette", 0x04}, {"Tray2", "Tray2", 0x05},
    {"LowerCassette", "LowerCassette", 0x05}, {"Tray3", "Tray3", 0x07},
    {"ThirdCassette", "ThirdCassette", 0x07}, {"Tray4", "Tray4", 0x0A},
    {"Tray5", "Tray5", 0x0B}, {"Tray6", "Tray6", 0x06},
    {"EnvelopeTray", "EnvelopeTray", 0x06}, {"MultipurposeFeeder", "MultipurposeFeeder", 0x03},
    {"OptTray1", "OptTray1", 0x09}, {"OptTray2", "OptTray2", 0x0A},
    {"KTray1", "KTray1", 0x04}, {"KTray2", "KTray2", 0x05},
    {"KTray3", "KTray3", 0x06}, {"KTray4", "KTray4", 0x07},
    {"Externallctin", "Externallctin", 0x08}, {"Externallctout", "Externallctout", 0x09},
    {"NorvaTray1", "NorvaTray1", 0x11}, {"NorvaTray2", "NorvaTray2", 0x12},
    {"NorvaTray3", "NorvaTray3", 0x13}, {"NorvaTray4", "NorvaTray4", 0x14},
    {"NorvaManual", "NorvaManual", 0x15},
    {"Custom", nullptr, 0x00},
};

// Same names as the default table, but Tray2, Tray3 and Tray4 get 0x09, 0x0A and 0x0B. There are
// no Tray5, Tray6, OptTray or Norva rows, so those names fall to the end row, code 0.
// send_media_source passes no out buffer, so only the code is used.
const PCLTBL mapSourceId_Elki[] = {
    {"Default", "Default", 0x00}, {"AutoSelect", "AutoSelect", 0x01},
    {"ManualFeed", "ManualFeed", 0x02}, {"Manual", "Manual", 0x02},
    {"MultiPurposeTray", "MultiPurposeTray", 0x03}, {"Tray1", "Tray1", 0x04},
    {"UpperCassette", "UpperCassette", 0x04}, {"Tray2", "Tray2", 0x09},
    {"LowerCassette", "LowerCassette", 0x05}, {"Tray3", "Tray3", 0x0A},
    {"Tray4", "Tray4", 0x0B}, {"ThirdCassette", "ThirdCassette", 0x07},
    {"EnvelopeTray", "EnvelopeTray", 0x06}, {"MultipurposeFeeder", "MultipurposeFeeder", 0x03},
    {"KTray1", "KTray1", 0x04}, {"KTray2", "KTray2", 0x05},
    {"KTray3", "KTray3", 0x06}, {"KTray4", "KTray4", 0x07},
    {"Externallctin", "Externallctin", 0x08}, {"Externallctout", "Externallctout", 0x09},
    {"Custom", nullptr, 0x00},
};

// Only five trays are listed. Any other name, Default included, returns the end row's code 0.
const PCLTBL mapSourceId_hesta[] = {
    {"AutoSelect", "AutoSelect", 0x01}, {"Standard", "Standard", 0x08},
    {"MultiPurposeTray", "MultiPurposeTray", 0x03}, {"Tray1", "Tray1", 0x09},
    {"Tray2", "Tray2", 0x0A},
    {nullptr, nullptr, 0x00},
};

}
