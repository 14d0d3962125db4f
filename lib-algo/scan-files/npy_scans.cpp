#include <scanfiles/npy_scans.hpp>

#include "../algo/exactness.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include <scanalgo/scan_geometry.hpp>

#include "message_text.hpp"

namespace scanfiles {

namespace {

constexpr std::size_t kSamples = scanalgo::kScanSampleCount;
constexpr unsigned char kMagic[] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
constexpr std::size_t kMagicBytes = sizeof kMagic;

struct Refused {
    std::string message;
};

// A header value: a str, a tuple of whole numbers, or True/False.
struct Value {
    enum class Kind { text, tuple, boolean } kind = Kind::text;
    std::u16string text;
    std::vector<std::int64_t> tuple;
    bool boolean = false;
};

std::string shown(const Value& value) {
    switch (value.kind) {
        case Value::Kind::text:
            return quoted(value.text);
        case Value::Kind::tuple: {
            std::string tuple = "(";
            for (std::size_t i = 0; i < value.tuple.size(); ++i) tuple += (i > 0 ? ", " : "") + std::to_string(value.tuple[i]);
            return tuple + (value.tuple.size() == 1 ? ",)" : ")");
        }
        case Value::Kind::boolean:
            return value.boolean ? "true" : "false";
    }
    return "";
}

// The few Python literals a .npy header holds (positions in UTF-16 units, as messages count them).
class DictParser {
public:
    explicit DictParser(std::u16string text) : text_(std::move(text)) {}

    std::map<std::u16string, Value> dict() {
        std::map<std::u16string, Value> dict;
        expect(u'{');
        while (!peek(u'}')) {
            Value key = value();
            if (key.kind != Value::Kind::text) throw damaged("a key that is not a string");
            expect(u':');
            if (!dict.emplace(key.text, value()).second) throw damaged("the key '" + encodeUtf8(key.text) + "' twice");
            if (!peek(u'}')) expect(u',');
        }
        expect(u'}');
        skipBlanks();
        if (at_ != text_.size()) throw damaged("text after the dict");
        return dict;
    }

private:
    Value value() {
        skipBlanks();
        if (at_ >= text_.size()) throw damaged("an end where a value belongs");
        const char16_t c = text_[at_];
        Value read;
        if (c == u'\'' || c == u'"') {
            const std::size_t close = text_.find(c, at_ + 1);
            if (close == std::u16string::npos) throw damaged("a string without its closing quote");
            read.text = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            return read;
        }
        if (c == u'(') {
            ++at_;
            read.kind = Value::Kind::tuple;
            while (!peek(u')')) {
                read.tuple.push_back(integer());
                if (!peek(u')')) expect(u',');
            }
            expect(u')');
            return read;
        }
        for (const std::u16string& word : {std::u16string(u"True"), std::u16string(u"False")}) {
            if (text_.compare(at_, word.size(), word) == 0) {
                at_ += word.size();
                read.kind = Value::Kind::boolean;
                read.boolean = word == u"True";
                return read;
            }
        }
        throw damaged("an unexpected " + quoted(std::u16string(1, c)));
    }

    std::int64_t integer() {
        skipBlanks();
        const std::size_t start = at_;
        std::int64_t value = 0;
        while (at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9') {
            if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) throw damaged("a dimension too large");
            value = value * 10 + (text_[at_++] - u'0');
        }
        if (at_ == start) throw damaged("a dimension that is not a whole number");
        if (at_ < text_.size() && text_[at_] == u'L') ++at_;  // written by Python 2
        return value;
    }

    bool peek(char16_t c) {
        skipBlanks();
        return at_ < text_.size() && text_[at_] == c;
    }

    void expect(char16_t c) {
        if (!peek(c)) throw damaged(std::string("no '") + static_cast<char>(c) + "' where one belongs");
        ++at_;
    }

    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\n' || text_[at_] == u'\t')) ++at_;
    }

    Refused damaged(const std::string& what) const {
        return {"the NumPy header is damaged: " + what + " at character " + std::to_string(at_ + 1)};
    }

    std::u16string text_;
    std::size_t at_ = 0;
};

NpyHeader headerOf(const std::map<std::u16string, Value>& dict, std::uint64_t dataOffset) {
    for (const char16_t* key : {u"descr", u"fortran_order", u"shape"}) {
        if (dict.count(key) == 0) throw Refused{"the NumPy header has no '" + encodeUtf8(key) + "'"};
    }
    if (dict.size() != 3) throw Refused{"the NumPy header has keys other than descr, fortran_order and shape"};
    NpyHeader header;
    header.dataOffset = dataOffset;
    const Value& descr = dict.at(u"descr");
    const bool isText = descr.kind == Value::Kind::text;
    if (isText && descr.text == u"<f4") {
        header.doubles = false;
    } else if (isText && descr.text == u"<f8") {
        header.doubles = true;
    } else {
        throw Refused{"dtype " + shown(descr) + " is not supported; expected '<f4' or '<f8' (little-endian float32 or float64)"};
    }
    const Value& fortranOrder = dict.at(u"fortran_order");
    if (fortranOrder.kind != Value::Kind::boolean) throw Refused{"the NumPy header's fortran_order is not True or False"};
    if (fortranOrder.boolean) throw Refused{"the array is in Fortran order; expected C order"};
    const Value& shape = dict.at(u"shape");
    if (shape.kind != Value::Kind::tuple) throw Refused{"the NumPy header's shape is not a tuple"};
    const auto samples = static_cast<std::int64_t>(kSamples);
    if (shape.tuple.size() == 1 && shape.tuple[0] == samples) {
        header.rows = -1;
    } else if (shape.tuple.size() == 2 && shape.tuple[1] == samples) {
        header.rows = shape.tuple[0];
    } else {
        throw Refused{"shape " + shown(shape) + " is not one of scans; expected (" + std::to_string(kSamples) +
                      ",) or (N, " + std::to_string(kSamples) + ")"};
    }
    if (header.rows > std::numeric_limits<std::int64_t>::max() / samples / 8) {
        throw Refused{"shape " + shown(shape) + " is too large"};
    }
    return header;
}

// Java's (float) cast: round to nearest, ties to even; beyond the float range an infinity (the
// plain C++ cast of a finite double beyond it is undefined).
float narrowed(double value) {
    constexpr double kOverflow = 0x1.ffffffp127;  // halfway between the largest float and 2^128
    const double size = std::fabs(value);
    if (size >= kOverflow) return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value > 0 ? 1 : -1));
    if (size > std::numeric_limits<float>::max()) return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(value > 0 ? 1 : -1));
    return static_cast<float>(value);
}

std::uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

NpyHeaderRead readNpyHeader(const unsigned char* prefix, std::size_t size) {
    NpyHeaderRead read;
    try {
        const std::size_t magicSeen = size < kMagicBytes ? size : kMagicBytes;
        if (magicSeen < kMagicBytes || std::memcmp(prefix, kMagic, kMagicBytes) != 0) {
            throw Refused{"not a NumPy .npy file (it does not start with \\x93NUMPY)"};
        }
        if (size < kMagicBytes + 2) throw Refused{"the NumPy header is cut short"};
        const unsigned major = prefix[kMagicBytes];
        const unsigned minor = prefix[kMagicBytes + 1];
        if (major < 1 || major > 3 || minor != 0) {
            throw Refused{"NumPy format version " + std::to_string(major) + "." + std::to_string(minor) +
                          " is not supported (1.0, 2.0 and 3.0 are)"};
        }
        const std::size_t lengthBytes = major == 1 ? 2 : 4;
        const std::size_t lengthAt = kMagicBytes + 2;
        if (size < lengthAt + lengthBytes) throw Refused{"the NumPy header is cut short"};
        std::uint64_t headerLength = 0;
        for (std::size_t i = lengthBytes; i-- > 0;) headerLength = headerLength << 8 | prefix[lengthAt + i];
        if (headerLength > kNpyMaxHeaderBytes) {
            throw Refused{"the NumPy header claims " + std::to_string(headerLength) +
                          " bytes; a scan file's header is far shorter"};
        }
        const std::size_t textAt = lengthAt + lengthBytes;
        if (size - textAt < headerLength) throw Refused{"the NumPy header is cut short"};
        const char* text = reinterpret_cast<const char*>(prefix + textAt);
        const char* textEnd = text + headerLength;
        DictParser parser(major == 3 ? decodeUtf8(text, textEnd) : decodeLatin1(text, textEnd));
        read.header = headerOf(parser.dict(), textAt + headerLength);
        read.ok = true;
    } catch (const Refused& refused) {
        read.message = refused.message;
    }
    return read;
}

std::uint64_t npyScans(const NpyHeader& header) {
    return header.rows < 0 ? 1 : static_cast<std::uint64_t>(header.rows);
}

std::size_t npyScanBytes(const NpyHeader& header) { return kSamples * (header.doubles ? 8 : 4); }

std::string npyLayout(const NpyHeader& header) {
    const std::string shape = header.rows < 0 ? "(" + std::to_string(kSamples) + ",)"
                                              : "(" + std::to_string(header.rows) + ", " + std::to_string(kSamples) + ")";
    return "shape " + shape + " of " + (header.doubles ? "'<f8'" : "'<f4'") + " values";
}

std::string npySizeProblem(const NpyHeader& header, std::uint64_t fileBytes) {
    const std::uint64_t expected = header.dataOffset + npyScans(header) * npyScanBytes(header);
    if (fileBytes != expected) {
        return "the file holds " + std::to_string(fileBytes) + " bytes, but a NumPy file of " + npyLayout(header) +
               " holds " + std::to_string(expected) + (fileBytes < expected ? " (it is cut short)" : "");
    }
    if (npyScans(header) == 0) return "no scans; the array has " + npyLayout(header);
    return "";
}

void npyRowsToSamples(const unsigned char* raw, std::size_t rows, bool doubles, float* out) {
    const std::size_t values = rows * kSamples;
    if (doubles) {
        for (std::size_t i = 0; i < values; ++i) {
            const std::uint64_t bits = littleEndian32(raw + 8 * i) | static_cast<std::uint64_t>(littleEndian32(raw + 8 * i + 4)) << 32;
            double value;
            std::memcpy(&value, &bits, sizeof value);
            out[i] = narrowed(value);
        }
    } else {
        for (std::size_t i = 0; i < values; ++i) {
            const std::uint32_t bits = littleEndian32(raw + 4 * i);
            std::memcpy(out + i, &bits, sizeof bits);
        }
    }
}

}  // namespace scanfiles
