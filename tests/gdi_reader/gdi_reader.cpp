/*
 * Parses a whole GDI printer stream into a Job. A Reader walks the bytes from the start and
 * dispatches by family: C and Z go to the short-command parser, M to the block parser. Each item's
 * name is recorded in job.events, and Page entries are filled from page-spec and raster commands.
 * Every page image is decoded through jbigkitDecode, using a header from makeBih or the stream's
 * own JBIG parameters. The first framing fault stops parsing and puts its byte offset in the
 * error. Commands that refer to a page need an earlier page spec, because they write into the last
 * page in job.pages.
 */
#include "gdi_reader.h"

#include "jbig_reference.h"

#include <algorithm>
#include <cstring>

namespace gdi {

// Counts the events equal to the given name; for example, "PAGE_SPEC" gives the number of
// page-spec commands.
int Job::count(const std::string &event) const
{
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

namespace {

const char kUel[] = "\033%-12345X";
// This is the UEL with 0xFF in place of '%'. Its bytes also count into the C coded-data checksum
// in raster().
const uint8_t kUelC[] = {0x1B, 0xFF, '-', '1', '2', '3', '4', '5', 'X'};
const uint8_t kOptionsC = kJbigLrlTwo | kJbigTpbOn; // PLATFORM_C writes no JBIG options

// Little-endian value of n bytes; for example, bytes 0x34 0x12 give 0x1234.
unsigned le(const uint8_t *p, int n)
{
    unsigned v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// Big-endian counterpart, used for M block headers and parameters.
uint32_t be(const uint8_t *p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v = (v << 8) | p[i];
    return v;
}

// Byte sum modulo 256. A short command or stripe header is valid when all of its bytes, checksum
// included, sum to zero.
uint8_t sum(const uint8_t *p, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; i++)
        s += p[i];
    return static_cast<uint8_t>(s);
}

class Reader {
public:
    Reader(const uint8_t *d, size_t n, Job &j, std::string &e) : data(d), size(n), job(j), error(e) {}

    // Each parser either advances pos or fails, so the loop cannot stall. A stream that ends while
    // M JBIG data is still being collected is a fault.
    bool run()
    {
        while (pos < size) {
            if (!(job.family == Family::M ? blockM() : itemShort()))
                return false;
        }
        if (collecting)
            return fail("JBIG data without its end");
        return true;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    Job &job;
    std::string &error;
    std::vector<uint8_t> coded; // M: JBIG data packages of the current page
    // True between an M JBIG_PARAM block and its JBIG_END.
    bool collecting = false;

    bool fail(const std::string &what)
    {
        error = what + " at offset " + std::to_string(pos);
        return false;
    }
    // Checks the remaining length first, so memcmp never reads past the end.
    bool startsWith(const void *p, size_t n) const
    {
        return size - pos >= n && std::memcmp(data + pos, p, n) == 0;
    }
    void event(const std::string &e) { job.events.push_back(e); }
    // Returns the last page started, or null before any page spec.
    Page *page()
    {
        return job.pages.empty() ? nullptr : &job.pages.back();
    }

    // The failure names the page by its 1-based count in job.pages.
    bool decodeInto(Page &pg, const std::vector<uint8_t> &bih, const uint8_t *p, size_t n,
                    BilevelImage &out)
    {
        std::string why;
        if (!jbigkitDecode(bih, p, n, out, why))
            return fail("page " + std::to_string(job.pages.size()) + ": " + why);
        (void)pg;
        return true;
    }

    // ---- PLATFORM_C / PLATFORM_Z ----
    bool itemShort()
    {
        // Items are matched by prefix in this order. Anything not matched that does not begin with
        // 0x0B is a fault.
        if (startsWith(kUel, 9)) {
            pos += 9;
            event("UEL");
            return true;
        }
        if (startsWith(kUelC, sizeof kUelC)) {
            pos += sizeof kUelC;
            event("UEL_C");
            return true;
        }
        if (startsWith("@PJL", 4)) {
            // A PJL line runs to the next newline, and a trailing CR is dropped. The line "@PJL
            // EOJ" marks the job as ended.
            const uint8_t *nl = static_cast<const uint8_t *>(std::memchr(data + pos, '\n', size - pos));
            if (!nl)
                return fail("PJL line without its end");
            std::string line(reinterpret_cast<const char *>(data + pos), nl - (data + pos));
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pos = static_cast<size_t>(nl - data) + 1;
            job.pjl.push_back(line);
            if (line == "@PJL EOJ")
                job.endOfJob = true;
            event("PJL");
            return true;
        }
        if (startsWith("versions=3.1.2.1", 16)) {
            pos += 16;
            event("fwVer");
            return true;
        }
        if (startsWith("\r\n", 2)) {
            pos += 2;
            event("CRLF");
            return true;
        }
        if (startsWith("\0\0", 2)) {
            pos += 2;
            event("00");
            return true;
        }
        if (data[pos] == 0x0B)
            return shortCommand();
        return fail("unexpected byte " + std::to_string(data[pos]));
    }

    bool shortCommand()
    {
        // Layout: 0x0B, then the total length, then the code and its arguments. The whole command
        // must sum to zero modulo 256, and the length is bounded by the remaining data before the
        // sum is taken.
        if (size - pos < 4)
            return fail("short command cut off");
        const uint8_t *c = data + pos;
        size_t len = c[1];
        if (len < 4 || size - pos < len)
            return fail("short command length " + std::to_string(len));
        if (sum(c, len) != 0)
            return fail("short command checksum");
        uint8_t code = c[2];
        // pos moves past the command before the switch, so any fault below reports the offset
        // after it.
        pos += len;
        Page *pg = page();
        // Compares against the command's total length, with the 0x0B, length and code bytes
        // included.
        auto need = [&](size_t want) { return len == want; };
        switch (code) {
        case 0x11:
            // JOB_SPEC comes in two sizes: 6 bytes with a one-byte id before the parameter, or 9
            // bytes with the parameter first and a 4-byte little-endian id.
            if (need(6)) {
                job.jobId = c[3];
                job.jobParam = c[4];
            } else if (need(9)) {
                job.jobParam = c[3];
                job.jobId = static_cast<long>(le(c + 4, 4));
            } else {
                return fail("JOB_SPEC length");
            }
            event("JOB_SPEC");
            return true;
        case 0x12: {
            if (!need(18))
                return fail("PAGE_SPEC length");
            Page p;
            // From byte 3 on: paper, media, X and Y resolution, tray and feed edge, then 2-byte
            // copies, margins and page number.
            p.paperSize = c[3], p.mediaType = c[4], p.resolutionX = c[5], p.resolutionY = c[6];
            p.tray = c[7], p.feedEdgeByte = c[8];
            p.copies = static_cast<int>(le(c + 9, 2)), p.marginX = static_cast<int>(le(c + 11, 2));
            p.marginY = static_cast<int>(le(c + 13, 2)), p.pageNum = static_cast<int>(le(c + 15, 2));
            job.pages.push_back(p);
            event("PAGE_SPEC");
            return true;
        }
        case 0x13:
            if (!need(12) || !pg)
                return fail("custom paper");
            pg->customPaper = true;
            pg->physicalW = static_cast<int>(le(c + 3, 2)), pg->physicalH = static_cast<int>(le(c + 5, 2));
            pg->printableW = static_cast<int>(le(c + 7, 2)), pg->printableH = static_cast<int>(le(c + 9, 2));
            event("CUSTOM_PAPER");
            return true;
        case 0x0C:
            return raster(c, len);
        case 0x1A:
            if (!need(6) || !pg)
                return fail("image data checksum");
            pg->imageChecksum = static_cast<int>(le(c + 3, 2));
            event("IMAGE_DATA_CHECKSUM");
            return true;
        case 0x1E:
            // Code 0x1E is two coverage bytes at length 6 once a page exists, or a toner parameter
            // set at length 36 or 40.
            if (need(6) && pg) {
                pg->coverage.assign(c + 3, c + 5);
                event("COVERAGE");
            } else if (need(36) || need(40)) {
                event(len == 36 ? "TONER_PARAM_36" : "TONER_PARAM_40");
            } else {
                return fail("command 1E length");
            }
            return true;
        case 0x19:
            // Code 0x19 is three coverage bytes at length 7 once a page exists; at length 5 it is
            // toner save.
            if (need(7) && pg) {
                pg->coverage.assign(c + 3, c + 6);
                event("COVERAGE");
            } else if (need(5)) {
                event("TONER_SAVE");
            } else {
                return fail("command 19 length");
            }
            return true;
        case 0x15:
            if (!need(5))
                return fail("density length");
            job.density = c[3];
            event("DENSITY");
            return true;
        case 0x1F:
            // Length 5 is logged as FINE_MODE and length 8 as SYSTEM_DATE; any other length fails.
            if (!need(5) && !need(8))
                return fail("command 1F length");
            event(len == 5 ? "FINE_MODE" : "SYSTEM_DATE");
            return true;
        case 0x18:
            if (!pg)
                return fail("form feed without a page");
            pg->formFeed = true;
            event("FORM_FEED");
            return true;
        case 0x32: event("HOST_USE"); return true;
        case 0x31: event("QUERY_STATUS"); return true;
        case 0x17: event("RESET"); return true;
        case 0x16: event("ABORT"); return true;
        case 0x40:
            job.machineDuplexCommands++;
            event("MACHINE_DUPLEX");
            return true;
        case 0x30:
        case 0x1B:
            job.manualDuplexCommands++;
            event("MANUAL_DUPLEX");
            return true;
        default:
            return fail("unknown command " + std::to_string(code));
        }
    }

    // Reads the 18-byte raster command into the last page, then reads the coded image that follows
    // it. For C this is one JBIG run of compressedBytes; for Z it is a series of stripes.
    bool raster(const uint8_t *c, size_t len)
    {
        Page *pg = page();
        if (len != 18 || !pg)
            return fail("raster image command");
        pg->colorPlane = c[3];
        pg->depthPackingCompression = c[4];
        pg->whlImgW = static_cast<int>(le(c + 5, 2)), pg->whlImgH = static_cast<int>(le(c + 7, 2));
        pg->rasImgW = static_cast<int>(le(c + 9, 2)), pg->rasImgH = static_cast<int>(le(c + 11, 2));
        pg->compressedBytes = le(c + 13, 4);
        event("RASTER_IMAGE");
        if (job.family == Family::C) {
            if (size - pos < pg->compressedBytes)
                return fail("JBIG data shorter than the raster command says");
            const uint8_t *p = data + pos;
            pos += pg->compressedBytes;
            // codedSum is the sum of the coded bytes plus the kUelC bytes, modulo 256. This is the
            // value the page's imageChecksum is compared with.
            pg->codedSum = static_cast<uint8_t>(sum(p, pg->compressedBytes) + sum(kUelC, sizeof kUelC));
            pg->pieces.push_back(pg->compressedBytes);
            // The C image is decoded with a header that makeBih builds from the command's sizes
            // and kOptionsC.
            return decodeInto(*pg, makeBih(pg->whlImgW, pg->whlImgH, pg->rasImgH, 3, kOptionsC), p,
                              pg->compressedBytes, pg->image);
        }
        // PLATFORM_Z: stripes of at most 256 rows, each an image behind its header.
        bool kilda2bit = (c[4] & 0x04) && (c[4] & 0x01);
        // When bits 0x04 and 0x01 are both set, the coded width is doubled, so the image width
        // counts coder bit positions rather than whlImgW.
        unsigned long width = static_cast<unsigned long>(pg->whlImgW) * (kilda2bit ? 2 : 1);
        pg->image = BilevelImage();
        pg->image.width = width;
        unsigned index = 0;
        while (pg->image.height < static_cast<unsigned long>(pg->whlImgH)) {
            // Each stripe starts with a 48-byte header that begins 0B 30 1A and sums to zero. It
            // holds the width at 7, rows at both 11 and 15 (1 to 256), the coded length at both 23
            // and 27, and the stripe index at 36. Bytes 5 and 39 must be 1 and 3.
            if (size - pos < 48 || data[pos] != 0x0B || data[pos + 1] != 0x30 || data[pos + 2] != 0x1A)
                return fail("missing stripe header");
            const uint8_t *h = data + pos;
            if (sum(h, 48) != 0)
                return fail("stripe header checksum");
            unsigned w = le(h + 7, 4), l0 = le(h + 11, 4), rows = le(h + 15, 4);
            unsigned n = le(h + 23, 4);
            if (w != static_cast<unsigned>(pg->whlImgW) || l0 != rows || rows == 0 || rows > 256)
                return fail("stripe header sizes");
            if (le(h + 27, 4) != n || le(h + 36, 3) != index || h[39] != 3 || h[5] != 1)
                return fail("stripe header fields");
            pos += 48;
            if (size - pos < n)
                return fail("stripe data cut off");
            BilevelImage stripe;
            // Each stripe is decoded on its own by makeBih from its width, rows and header bytes
            // 21 and 22. Its rows are then appended to the page image, which works because every
            // stripe has the same width.
            if (!decodeInto(*pg, makeBih(width, rows, l0, h[21], h[22]), data + pos, n, stripe))
                return false;
            pos += n;
            pg->image.bits.insert(pg->image.bits.end(), stripe.bits.begin(), stripe.bits.end());
            pg->image.height += rows;
            pg->pieces.push_back(n);
            pg->stripeRows.push_back(static_cast<int>(rows));
            index++;
        }
        // Stripes that overshoot whlImgH end the loop but fail here; for example, a 300-row page
        // sent as 256 + 256 rows.
        if (pg->image.height != static_cast<unsigned long>(pg->whlImgH))
            return fail("stripes do not add up to the image height");
        return true;
    }

    // ---- PLATFORM_M ----
    bool blockM()
    {
        // A UEL after the first page marks an M job as ended; the opening UEL does not.
        if (startsWith(kUel, 9)) {
            pos += 9;
            event("UEL");
            job.endOfJob = job.endOfJob || !job.pages.empty();
            return true;
        }
        if (startsWith("JZJZ", 4)) {
            pos += 4;
            event("JZJZ");
            return true;
        }
        if (size - pos < 16)
            return fail("block header cut off");
        const uint8_t *h = data + pos;
        // The block header is all big-endian: 4-byte total length, type and parameter count, a
        // 2-byte parameter length, then the 0x5A5A signature.
        uint32_t len = be(h, 4), type = be(h + 4, 4), params = be(h + 8, 4);
        uint32_t paramsLen = be(h + 12, 2);
        if (be(h + 14, 2) != 0x5A5A)
            return fail("block signature");
        if (len < 16 || size - pos < len)
            return fail("block length " + std::to_string(len));
        // Parameter blocks are 12 bytes each, and a block that has any must be exactly the header
        // plus them. For example, 3 parameters need a paramsLen of 36 and a total length of 52.
        if (paramsLen != 12 * params || (params && len != 16 + paramsLen))
            return fail("parameter block count");
        for (uint32_t i = 0; i < params; i++) {
            const uint8_t *b = h + 16 + 12 * i;
            // Each parameter block starts with its own length, 12, and bytes 6 and 7 must be 1 and
            // 0. The id sits at byte 4 and the value at byte 8.
            if (be(b, 4) != 12 || b[6] != 1 || b[7] != 0)
                return fail("parameter block " + std::to_string(i));
        }
        pos += len;
        Page *pg = page();
        switch (type) {
        case 0:
            if (len != 52)
                return fail("start doc length");
            event("START_DOC");
            return true;
        case 1:
            event("END_DOC");
            return true;
        case 2: {
            Page p;
            for (uint32_t i = 0; i < params; i++) {
                const uint8_t *b = h + 16 + 12 * i;
                uint16_t id = static_cast<uint16_t>(be(b + 4, 2));
                p.paramsM[id] = be(b + 8, 4);
                p.paramOrderM.push_back(id);
            }
            // A missing parameter reads as -1, the same as the Page default.
            auto get = [&](uint16_t id) { return p.paramsM.count(id) ? static_cast<int>(p.paramsM[id]) : -1; };
            p.paperSize = get(0x03), p.copies = get(0x04), p.tray = get(0x05), p.mediaType = get(0x06);
            p.resolutionX = get(0x08), p.resolutionY = get(0x09);
            job.pages.push_back(p);
            event("START_PAGE");
            return true;
        }
        case 3:
            if (!pg)
                return fail("end page without a page");
            pg->formFeed = true;
            event("END_PAGE");
            return true;
        case 4:
            if (len != 36 || !pg)
                return fail("JBIG parameters");
            // The 20 bytes after the header are kept whole as the decode header. Width and height
            // are read at offsets 4 and 8 within them.
            pg->bihM.assign(h + 16, h + 36);
            pg->whlImgW = static_cast<int>(be(h + 20, 4));
            pg->whlImgH = static_cast<int>(be(h + 24, 4));
            // Starting a new collection drops any leftover data from an earlier page.
            coded.clear();
            collecting = true;
            event("JBIG_PARAM");
            return true;
        case 5:
            if (!collecting || !pg)
                return fail("JBIG data outside a page");
            if (len - 16 > 65536)
                return fail("JBIG package over 65536 bytes");
            // Packages are only concatenated here; pieces keeps each payload size, and decoding
            // waits for JBIG_END.
            coded.insert(coded.end(), h + 16, h + len);
            pg->pieces.push_back(len - 16);
            event("JBIG_DATA");
            return true;
        case 6:
            if (!collecting || !pg)
                return fail("JBIG end outside a page");
            collecting = false;
            event("JBIG_END");
            // Decodes once, over all packages together, using the stream's own JBIG parameters.
            return decodeInto(*pg, pg->bihM, coded.data(), coded.size(), pg->image);
        case 11:
            job.manualDuplexCommands++;
            event("MANUAL_DUPLEX");
            return true;
        case 17:
            if (len != 88)
                return fail("toner parameters length");
            event("TONER_PARAM");
            return true;
        default:
            return fail("unknown block type " + std::to_string(type));
        }
    }
};

} // namespace

bool readStream(const uint8_t *data, size_t len, Family family, Job &job, std::string &error)
{
    // job is reset first, so after a failure it holds only what was parsed up to the fault.
    job = Job();
    job.family = family;
    // Null data is accepted only with zero length, which yields an empty job and success.
    if (!data && len)
        return (error = "no data"), false;
    return Reader(data, len, job, error).run();
}

bool readStream(const std::vector<uint8_t> &data, Family family, Job &job, std::string &error)
{
    return readStream(data.data(), data.size(), family, job, error);
}

} // namespace gdi
