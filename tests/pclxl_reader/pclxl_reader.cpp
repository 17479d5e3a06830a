/*
 * Parses a PCL XL stream into a Stream: an optional UEL and PJL lines up to the binary header
 * line, then tokens grouped into operators with their attributes and any embedded data, then a
 * trailer from the closing UEL on. The Parser reads the prefix and then the tokens in one forward
 * pass; on_operator enforces the nesting of session, data source, page and image, and after_data
 * decodes a ReadImage's rows once its data arrives, filling the current image through a shared
 * seed row. Each page with its images is stored at EndPage, and compose later places a page's
 * images on a canvas.
 */
#include "pclxl_reader.h"

#include <cstring>

namespace pclxl {
namespace {

// The 9-byte UEL that may open the stream and that marks where its trailer starts.
const char kUel[] = "\x1b%-12345X";

// Returns false so callers can write return fail(...); a null error drops the message.
bool fail(std::string *error, size_t offset, const std::string &what)
{
    if (error)
        *error = what + " at offset " + std::to_string(offset);
    return false;
}

bool is_whitespace(uint8_t b)
{
    // NUL, tab through carriage return, and space separate tokens and are skipped anywhere between
    // them.
    return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

// Element size of a base data type (low three bits of the tag).
int element_size(int base)
{
    // Indexed by base: 0 ubyte, 1 uint16, 2 uint32, 3 sint16, 4 sint32, 5 real32, matching how
    // read_element decodes them; any other base has size 0.
    static const int sizes[] = {1, 2, 4, 2, 4, 4};
    return base >= 0 && base < 6 ? sizes[base] : 0;
}

// Assembles the element little-endian, last byte first, so bytes 34 12 with base 1 give 0x1234;
// signed bases reinterpret those bits, and base 5 is read as a float.
double read_element(const uint8_t *p, int base)
{
    uint32_t u = 0;
    for (int i = element_size(base) - 1; i >= 0; i--)
        u = u << 8 | p[i];
    switch (base) {
    case 3: return (int16_t)u;
    case 4: return (int32_t)u;
    case 5: {
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    default: return u;
    }
}

// Tokens fill out_ as they are read, and the flags below reject an operator that breaks the
// nesting order, reporting the offset where it occurs.
class Parser {
public:
    Parser(const std::vector<uint8_t> &bytes, Stream &out, std::string *error)
        : d_(bytes), out_(out), error_(error) {}

    bool run()
    {
        return read_prefix() && read_tokens();
    }

private:
    // Refers to the caller's bytes, which must outlive the parser.
    const std::vector<uint8_t> &d_;
    Stream &out_;
    std::string *error_;
    size_t pos_ = 0;

    // operator-sequence state
    bool session_ = false, source_open_ = false, in_page_ = false, in_image_ = false;
    // The page and image being built, until EndPage or EndImage copies them into the output.
    Page page_;
    Image image_;
    // The row DeltaRow edits; it carries over from row to row and across ReadImage blocks of one
    // image, and BeginImage zeroes it.
    std::vector<uint8_t> seed_;

    bool bad(const std::string &what, size_t at) { return fail(error_, at, what); }

    bool read_prefix()
    {
        // PJL lines (after an optional UEL) up to the stream header line.
        size_t p = 0;
        // A leading UEL becomes part of prefix rather than a separate field.
        if (d_.size() >= 9 && std::memcmp(d_.data(), kUel, 9) == 0)
            p = 9;
        for (;;) {
            if (p >= d_.size())
                return bad("no stream header", p);
            size_t eol = p;
            while (eol < d_.size() && d_[eol] != '\n')
                eol++;
            if (eol >= d_.size())
                return bad("unterminated line before the stream header", p);
            std::string line(d_.begin() + p, d_.begin() + eol);
            // A line starting with @PJL is skipped whatever follows on it.
            if (line.compare(0, 4, "@PJL") == 0) {
                p = eol + 1;
                continue;
            }
            if (line.empty() || line[0] != ')')
                return bad("not a little-endian binary stream header: " + line.substr(0, 20), p);
            // " HP-PCL XL;" must come right after the ')', as in ") HP-PCL XL;...".
            if (line.find(" HP-PCL XL;") != 1)
                return bad("bad stream header: " + line, p);
            // prefix keeps everything before the header line, UEL and PJL included, byte for byte.
            out_.prefix.assign(d_.begin(), d_.begin() + p);
            out_.header = line;
            pos_ = eol + 1;
            return true;
        }
    }

    // True when n more bytes remain; otherwise records a truncation error at the current offset.
    bool need(size_t n, const char *what)
    {
        return pos_ + n <= d_.size() || bad(std::string("truncated ") + what, pos_);
    }

    bool read_value(uint8_t tag, Attribute &v)
    {
        v.type_tag = tag;
        int base = tag & 0x07;
        int count;
        // Scalar, pair and box tags have fixed counts of 1, 2 and 4 elements; any other tag the
        // caller lets through is an array.
        if (tag >= 0xC0 && tag <= 0xC5)
            count = 1;
        else if (tag >= 0xD0 && tag <= 0xD5)
            count = 2;
        else if (tag >= 0xE0 && tag <= 0xE5)
            count = 4;
        else {  // array: a length value (ubyte or uint16) then the elements
            v.array = true;
            if (!need(1, "array length"))
                return false;
            uint8_t lt = d_[pos_++];
            // The array length is itself a ubyte (0xC0) or uint16 (0xC1) scalar.
            if (lt != 0xC0 && lt != 0xC1)
                return bad("bad array length type", pos_ - 1);
            if (!need(lt == 0xC0 ? 1 : 2, "array length"))
                return false;
            count = (int)read_element(&d_[pos_], lt & 7);
            pos_ += lt == 0xC0 ? 1 : 2;
        }
        // For example, a uint16 array of 3 elements takes 6 bytes.
        size_t size = (size_t)count * element_size(base);
        if (!need(size, "value"))
            return false;
        for (int i = 0; i < count; i++) {
            double e = read_element(&d_[pos_ + (size_t)i * element_size(base)], base);
            v.values.push_back(e);
            // Byte arrays also keep their raw bytes, so text and data can be taken byte for byte.
            if (v.array && base == 0)
                v.bytes.push_back((uint8_t)e);
        }
        pos_ += size;
        return true;
    }

    // Values and attribute ids gather until an operator byte claims them; embedded data attaches
    // to the operator just read, and a UEL ends the token stream.
    bool read_tokens()
    {
        std::vector<Attribute> attrs;
        bool have_value = false;
        Attribute value;
        size_t first = pos_;     // offset of the first token of the pending operator
        bool pending = false;
        while (pos_ < d_.size()) {
            size_t at = pos_;
            uint8_t t = d_[pos_++];
            if (is_whitespace(t))
                continue;
            if (!pending) {
                first = at;
                pending = true;
            }
            bool scalar = t >= 0xC0 && t <= 0xC5, array = t >= 0xC8 && t <= 0xCD;
            bool xy = t >= 0xD0 && t <= 0xD5, box = t >= 0xE0 && t <= 0xE5;
            if (scalar || array || xy || box) {
                // Two values in a row without an attribute id between them is an error.
                if (have_value)
                    return bad("value without attribute", at);
                value = Attribute();
                if (!read_value(t, value))
                    return false;
                have_value = true;
            } else if (t == 0xF8 || t == 0xF9) {
                if (!have_value)
                    return bad("attribute without value", at);
                if (!need(t == 0xF8 ? 1 : 2, "attribute id"))
                    return false;
                // The id follows its value: one byte after 0xF8, two little-endian bytes after
                // 0xF9.
                value.id = t == 0xF8 ? d_[pos_] : (uint16_t)(d_[pos_] | d_[pos_ + 1] << 8);
                pos_ += t == 0xF8 ? 1 : 2;
                attrs.push_back(value);
                have_value = false;
            } else if (t == 0xFA || t == 0xFB) {
                // Data must directly follow its operator: no value, attribute or other token may
                // sit between them.
                if (pending && (have_value || !attrs.empty() || first != at))
                    return bad("embedded data not after an operator", at);
                // Each operator takes data only once, so two data blocks in a row are rejected.
                if (out_.ops.empty() || !out_.ops.back().data.empty())
                    return bad("embedded data not after an operator", at);
                if (!need(t == 0xFA ? 4 : 1, "data length"))
                    return false;
                // 0xFA has a four-byte little-endian length, 0xFB a single byte.
                size_t len = t == 0xFA ? (size_t)read_element(&d_[pos_], 2) : d_[pos_];
                pos_ += t == 0xFA ? 4 : 1;
                if (!need(len, "embedded data"))
                    return false;
                Operator &op = out_.ops.back();
                op.data.assign(d_.begin() + pos_, d_.begin() + pos_ + len);
                pos_ += len;
                // The operator's end moves past its data.
                op.end = pos_;
                pending = false;
                // A ReadImage's rows can only be decoded now, since they arrive in this data.
                if (!after_data(op))
                    return false;
            } else if (t == 0x1B) {
                if (pending && (have_value || !attrs.empty()))
                    return bad("attributes before the closing UEL", at);
                if (d_.size() - at < 9 || std::memcmp(&d_[at], kUel, 9) != 0)
                    return bad("escape that is not a UEL", at);
                // Everything from the UEL on is kept unparsed as the trailer.
                out_.trailer.assign(d_.begin() + at, d_.end());
                pos_ = d_.size();
                return finish(at);
            } else if (t >= 0x40 && t <= 0xBF) {
                if (have_value)
                    return bad("value without attribute before operator", at);
                Operator op;
                op.code = t;
                op.offset = first;
                op.end = pos_;
                // The operator takes the attributes gathered since the previous one; swap leaves
                // attrs empty for the next.
                op.attributes.swap(attrs);
                out_.ops.push_back(op);
                pending = false;
                if (!on_operator(out_.ops.back()))
                    return false;
            } else {
                return bad("unknown tag", at);
            }
        }
        if (pending)
            return bad("attributes without operator at stream end", first);
        return finish(pos_);
    }

    // Both ends of the token stream require that EndSession has been seen.
    bool finish(size_t at)
    {
        if (!out_.session_ended)
            return bad("stream ends inside the session", at);
        return true;
    }

    // Sets ok to false on a missing attribute and otherwise leaves it alone, so several calls can
    // share one flag; the message then names the last missing id.
    long required(const Operator &op, uint16_t id, bool &ok)
    {
        const Attribute *a = op.find(id);
        if (!a) {
            ok = bad("operator lacks attribute " + std::to_string(id), op.offset);
            return 0;
        }
        return a->integer();
    }

    bool on_operator(Operator &op)
    {
        if (out_.session_ended)
            return bad("operator after EndSession", op.offset);
        if (!session_ && op.code != kBeginSession)
            return bad("operator before BeginSession", op.offset);
        bool ok = true;
        switch (op.code) {
        case kBeginSession: {
            if (session_)
                return bad("second BeginSession", op.offset);
            const Attribute *u = op.find(kUnitsPerMeasure);
            if (!u || u->values.size() != 2 || !op.find(kMeasure))
                return bad("BeginSession without units", op.offset);
            out_.units_x = u->integer(0);
            out_.units_y = u->integer(1);
            session_ = true;
            return true;
        }
        case kEndSession:
            if (in_page_ || source_open_)
                return bad("EndSession with an open page or data source", op.offset);
            out_.session_ended = true;
            return true;
        case kOpenDataSource:
            if (source_open_)
                return bad("data source already open", op.offset);
            source_open_ = true;
            return true;
        case kCloseDataSource:
            if (!source_open_ || in_page_)
                return bad("CloseDataSource out of place", op.offset);
            source_open_ = false;
            return true;
        case kBeginPage:
            if (!source_open_ || in_page_)
                return bad("BeginPage out of place", op.offset);
            // Each page starts empty, with BeginPage's attributes as its setup.
            page_ = Page();
            page_.begin_offset = op.offset;
            page_.setup = op.attributes;
            in_page_ = true;
            return true;
        case kEndPage:
            if (!in_page_ || in_image_)
                return bad("EndPage out of place", op.offset);
            if (const Attribute *c = op.find(kPageCopies))
                page_.copies = c->integer();
            page_.end_offset = op.end;
            // A copy goes to the output, so the next BeginPage can reset page_.
            out_.pages.push_back(page_);
            in_page_ = false;
            return true;
        default:
            break;
        }
        // Operators other than the session-level ones above are accepted only inside a page; those
        // not listed below are kept but not interpreted.
        if (!in_page_)
            return bad("page operator outside a page", op.offset);
        switch (op.code) {
        case kPushGS: page_.graphics = true; break;
        case kSetColorSpace: page_.color_space = (int)required(op, kColorSpace, ok); break;
        case kSetPageRotation: page_.page_angle = required(op, kPageAngle, ok); break;
        case kSetPageOrigin:
            if (const Attribute *o = op.find(kPageOrigin)) {
                page_.origin_x = o->integer(0);
                page_.origin_y = o->integer(1);
            }
            break;
        case kSetCursor:
            if (const Attribute *p = op.find(kPoint)) {
                image_.x = p->integer(0);
                image_.y = p->integer(1);
            }
            break;
        case kBeginImage: return begin_image(op);
        case kReadImage:
            if (!in_image_)
                return bad("ReadImage outside an image", op.offset);
            break;  // checked once its data has arrived
        case kEndImage:
            if (!in_image_)
                return bad("EndImage outside an image", op.offset);
            page_.images.push_back(image_);
            in_image_ = false;
            break;
        default: break;
        }
        return ok;
    }

    bool begin_image(const Operator &op)
    {
        if (in_image_)
            return bad("BeginImage inside an image", op.offset);
        bool ok = true;
        long mapping = required(op, kColorMapping, ok);
        long depth = required(op, kColorDepth, ok);
        long w = required(op, kSourceWidth, ok);
        long h = required(op, kSourceHeight, ok);
        const Attribute *dst = op.find(kDestinationSize);
        // All four required attributes are looked up before ok is checked.
        if (!ok)
            return false;
        if (!dst || dst->values.size() != 2)
            return bad("BeginImage without DestinationSize", op.offset);
        // ColorMapping 0 with ColorDepth 2 is the only combination accepted.
        if (mapping != 0 || depth != 2)
            return bad("only direct 8-bit images are read", op.offset);
        if (page_.color_space != 1 && page_.color_space != 2)
            return bad("image without a grey or RGB colour space", op.offset);
        if (w <= 0 || h <= 0)
            return bad("empty image", op.offset);
        // The cursor set before BeginImage survives the reset as the image's position.
        long x = image_.x, y = image_.y;
        image_ = Image();
        image_.x = x;
        image_.y = y;
        image_.src_width = w;
        image_.src_height = h;
        image_.dst_width = dst->integer(0);
        image_.dst_height = dst->integer(1);
        image_.bytes_per_pixel = page_.color_space == 1 ? 1 : 3;
        // Pixels start at 0 and row_filled tracks which rows a ReadImage has written, so compose
        // can detect gaps.
        image_.pixels.assign((size_t)w * h * image_.bytes_per_pixel, 0);
        image_.row_filled.assign((size_t)h, false);
        // One row wide: an RGB image 100 pixels wide gives 300 bytes.
        seed_.assign((size_t)w * image_.bytes_per_pixel, 0);
        in_image_ = true;
        return true;
    }

    bool after_data(const Operator &op)
    {
        if (op.code != kReadImage)
            return true;
        bool ok = true;
        long start = required(op, kStartLine, ok);
        long height = required(op, kBlockHeight, ok);
        long mode = required(op, kCompressMode, ok);
        if (!ok)
            return false;
        // For example, StartLine 10 with BlockHeight 5 needs at least 15 source rows.
        if (start < 0 || height <= 0 || start + height > image_.src_height)
            return bad("ReadImage block outside the image", op.offset);
        image_.compressions.push_back((int)mode);
        const size_t row_bytes = seed_.size();
        const uint8_t *p = op.data.data();
        size_t left = op.data.size();
        for (long r = start; r < start + height; r++) {
            if (mode == 0) {
                // Uncompressed rows are padded to a multiple of four bytes: a 10-byte row takes
                // 12.
                size_t padded = (row_bytes + 3) / 4 * 4;
                if (left < padded)
                    return bad("uncompressed block too short", op.offset);
                // The raw row replaces the seed too, so a later DeltaRow row works against it.
                std::memcpy(seed_.data(), p, row_bytes);
                p += padded;
                left -= padded;
            } else if (mode == 3) {
                std::string why;
                // used counts the row's two length bytes plus its commands.
                size_t used = decode_delta_row(p, left, seed_, &why);
                if (used == 0)
                    return bad("DeltaRow row " + std::to_string(r) + ": " + why, op.offset);
                p += used;
                left -= used;
            } else {
                return bad("unsupported compression " + std::to_string(mode), op.offset);
            }
            std::memcpy(&image_.pixels[(size_t)r * row_bytes], seed_.data(), row_bytes);
            image_.row_filled[(size_t)r] = true;
        }
        // The rows must use up the block's data exactly.
        if (left != 0)
            return bad(std::to_string(left) + " bytes left over in a ReadImage block", op.offset);
        return true;
    }
};

}  // namespace

// Returns the first attribute with that id; any later duplicate is never seen.
const Attribute *Operator::find(uint16_t id) const
{
    for (const Attribute &a : attributes)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Only scalar setup attributes count; array ones with the same id are passed over.
long Page::attr(uint16_t id, long fallback) const
{
    for (const Attribute &a : setup)
        if (a.id == id && !a.array)
            return a.integer();
    return fallback;
}

// The array counterpart of attr, returning an empty string when none matches.
std::string Page::text(uint16_t id) const
{
    for (const Attribute &a : setup)
        if (a.id == id && a.array)
            return a.text();
    return std::string();
}

bool parse(const std::vector<uint8_t> &bytes, Stream &out, std::string *error)
{
    // out is cleared first; on failure it holds what was parsed up to the error.
    out = Stream();
    return Parser(bytes, out, error).run();
}

// Applies one DeltaRow row to row in place and returns the bytes it used, or 0 after recording why
// it failed.
size_t decode_delta_row(const uint8_t *data, size_t size, std::vector<uint8_t> &row, std::string *error)
{
    if (size < 2)
        return fail(error, 0, "no row byte count"), 0;
    // The first two bytes, little-endian, count the command bytes that follow, so the row uses 2 +
    // count bytes in all.
    size_t count = data[0] | data[1] << 8;
    size_t end = 2 + count;
    if (end > size)
        return fail(error, 0, "row byte count past the block"), 0;
    size_t pos = 2, column = 0;
    while (pos < end) {
        uint8_t cmd = data[pos++];
        // A command byte holds replace minus 1 in its top three bits and an offset in its low
        // five: 0x43 skips 3 bytes, then copies 3.
        size_t replace = (size_t)(cmd >> 5) + 1;
        size_t offset = cmd & 0x1F;
        // Offset 31 grows by each following byte until one is not 255: 0x1F, 255, 10 gives 31 +
        // 255 + 10 = 296.
        if (offset == 31) {
            uint8_t more;
            do {
                if (pos >= end)
                    return fail(error, pos, "offset runs past the row"), 0;
                more = data[pos++];
                offset += more;
            } while (more == 255);
        }
        // Offsets count from the column after the previous replacement, not from the row start.
        column += offset;
        if (pos + replace > end)
            return fail(error, pos, "replacement bytes past the row data"), 0;
        if (column + replace > row.size())
            return fail(error, pos, "replacement past the row end"), 0;
        std::memcpy(&row[column], &data[pos], replace);
        column += replace;
        pos += replace;
    }
    // Bytes of row that no command reaches keep their earlier values.
    return end;
}

// Draws a page's images onto a width by height canvas of bpp-byte pixels, each image scaled back
// down by scale to its source pixels.
bool compose(const Page &page, long width, long height, int bpp, int scale, std::vector<uint8_t> &canvas,
             std::string *error)
{
    // Every byte starts at 0xFF, and areas no image covers keep that value.
    canvas.assign((size_t)width * height * bpp, 0xFF);
    for (size_t i = 0; i < page.images.size(); i++) {
        const Image &im = page.images[i];
        std::string which = "image " + std::to_string(i);
        if (im.bytes_per_pixel != bpp)
            return fail(error, 0, which + " has another pixel size");
        // Each image must be drawn at exactly scale times its size, at a position divisible by
        // scale: with scale 2, 50 source columns at x 100 need a destination width of 100 and land
        // at column 50.
        if (im.dst_width != im.src_width * scale || im.dst_height != im.src_height * scale ||
            im.x % scale || im.y % scale)
            return fail(error, 0, which + " is not drawn at the expected scale");
        long x0 = im.x / scale, y0 = im.y / scale;
        if (x0 < 0 || y0 < 0 || x0 + im.src_width > width || y0 + im.src_height > height)
            return fail(error, 0, which + " lies outside the page");
        size_t row = (size_t)im.src_width * bpp;
        for (long r = 0; r < im.src_height; r++) {
            if (!im.row_filled[(size_t)r])
                return fail(error, 0, which + " misses row " + std::to_string(r));
            // Later images overwrite earlier ones where they overlap.
            std::memcpy(&canvas[((size_t)(y0 + r) * width + x0) * bpp], &im.pixels[(size_t)r * row], row);
        }
    }
    return true;
}

// XORs every byte with key; applying it twice with the same key gives the bytes back.
std::vector<uint8_t> unmask(const std::vector<uint8_t> &bytes, uint8_t key)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t &b : out)
        b ^= key;
    return out;
}

}  // namespace pclxl
