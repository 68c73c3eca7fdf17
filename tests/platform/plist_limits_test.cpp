// Binary property lists a damaged disk or another program could leave: refused with a reason
// before the property-list library sees them, instead of aborting or hanging the process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bundle.h"

using namespace std::string_literals;
using platform::Bundle;
using platform::Json;

namespace {

// Writes binary property lists object by object (references and offsets 4 bytes wide).
class BinaryPlist {
public:
    // Adds an object; answers its number.
    uint32_t add(std::string bytes) {
        objects_.push_back(std::move(bytes));
        // The number is the position in the list, and it is what other objects use to refer to
        // this one.
        return static_cast<uint32_t>(objects_.size() - 1);
    }
    uint32_t ascii(const std::string& text) { return add(marker(0x5, text.size()) + text); }
    // The length in the marker counts 16-bit units, not bytes, and each unit is written high byte
    // first.
    uint32_t utf16(const std::u16string& text) {
        std::string bytes = marker(0x6, text.size());
        for (char16_t c : text) bytes += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        return add(bytes);
    }
    uint32_t integer(uint8_t v) { return add(std::string{'\x10', static_cast<char>(v)}); }
    uint32_t array(const std::vector<uint32_t>& refs) { return add(marker(0xA, refs.size()) + refsOf(refs)); }
    // All key references come first, then all value references, so both lists must have the same
    // length; the marker carries only the number of keys.
    uint32_t dict(const std::vector<uint32_t>& keys, const std::vector<uint32_t>& values) {
        return add(marker(0xD, keys.size()) + refsOf(keys) + refsOf(values));
    }
    // Replaces an object already added (to make it refer to objects added after it).
    void set(uint32_t object, std::string bytes) { objects_[object] = std::move(bytes); }

    // Lays out the header, the objects in order of their numbers, the table of their offsets and a
    // 32-byte trailer. References are not checked, which lets the tests build broken or circular
    // lists.
    std::string bytes(uint32_t top) const {
        std::string out = "bplist00";
        std::vector<uint32_t> offsets;
        for (const auto& o : objects_) {
            // Taken before the object is appended, so it is the object's first byte counted from
            // the start of the file; the first one is at 8, just behind the header.
            offsets.push_back(static_cast<uint32_t>(out.size()));
            out += o;
        }
        const uint64_t table = out.size();
        for (uint32_t o : offsets) out += be(o, 4);
        // The trailer starts with six filler bytes, then the width of an offset and the width of a
        // reference, both 4. Three 8-byte numbers follow: the object count, the top object and the
        // start of the offset table.
        out += std::string(6, '\0') + '\x04' + '\x04';
        out += be(objects_.size(), 8) + be(top, 8) + be(table, 8);
        return out;
    }

    // A length below 15 fits in the low half of the marker byte: a dictionary of 2 keys is D2.
    // From 15 on the low half is F and a 4-byte integer follows, so 20 ASCII characters start with
    // 5F 12 00 00 00 14.
    static std::string marker(unsigned type, size_t length) {
        if (length < 15) return std::string(1, static_cast<char>(type << 4 | length));
        return std::string(1, static_cast<char>(type << 4 | 0xF)) + '\x12' + be(length, 4);
    }
    static std::string refsOf(const std::vector<uint32_t>& refs) {
        std::string out;
        for (uint32_t r : refs) out += be(r, 4);
        return out;
    }
    // Writes the number high byte first in exactly `width` bytes, so 7 in 4 bytes is 00 00 00 07;
    // higher bits that do not fit are dropped.
    static std::string be(uint64_t v, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }

private:
    std::vector<std::string> objects_;
};

// An array holding an array … `depth` levels.
std::string nestedArrays(uint32_t depth) {
    // For a depth of 3, object 0 refers to 1, object 1 to 2, and object 2 is empty. The references
    // point at objects that are only added afterwards.
    BinaryPlist p;
    for (uint32_t i = 0; i + 1 < depth; ++i) p.array({i + 1});
    p.array({});
    return p.bytes(0);
}

}  // namespace

TEST(PlistLimits, AWellFormedBinaryListIsReadWithItsKeys) {
    BinaryPlist p;
    // Reserves number 0 for the dictionary, whose bytes can only be written once the numbers of
    // its keys and values are known.
    uint32_t top = p.add("");
    // The `s` suffix keeps the NUL and what follows it in the string; a plain literal would end at
    // the NUL.
    uint32_t k1 = p.ascii("name"), v1 = p.ascii("value\0x"s), k2 = p.utf16(u"caf\u00e9"), v2 = p.integer(7);
    p.set(top, BinaryPlist::marker(0xD, 2) + BinaryPlist::refsOf({k1, k2}) + BinaryPlist::refsOf({v1, v2}));
    platform::Error error;
    auto value = Bundle::propertyListFromData(p.bytes(top), &error);
    ASSERT_TRUE(value) << error.localizedDescription();
    // A NUL in a value is no danger: the text ends there.
    EXPECT_EQ(*value, Json({{"name", "value"}, {"caf\xc3\xa9", 7}}));
    // Deep nesting as such is no reason to refuse: 150 levels pass, while the 201 levels in the
    // next test do not.
    EXPECT_TRUE(Bundle::propertyListFromData(nestedArrays(150)));
}

TEST(PlistLimits, RefusesWhatTheLibraryCouldNotSurvive) {
    // A NUL in a key is refused, unlike one in a value; both string encodings are tried because
    // they are stored differently.
    auto withKey = [](bool wide) {
        BinaryPlist p;
        uint32_t top = p.add("");
        uint32_t key = wide ? p.utf16(u"\u00e9\0x"s) : p.ascii("a\0b"s);
        p.set(top, BinaryPlist::marker(0xD, 1) + BinaryPlist::refsOf({key, p.integer(1)}));
        return p.bytes(top);
    };
    // Each array refers twice to the next: 2^40 values once copied out.
    auto doubling = [] {
        BinaryPlist p;
        // The chain is only 41 arrays deep, well below the depths that are refused, so only the
        // count of values can give it away.
        for (uint32_t i = 0; i < 40; ++i) p.array({i + 1, i + 1});
        p.array({});
        return p.bytes(0);
    };
    // Object 0 holds object 1, which holds object 0 again, so following the references would never
    // end.
    auto holdsItself = [] {
        BinaryPlist p;
        p.array({1});
        p.array({0});
        return p.bytes(0);
    };
    // The reason is a piece of the expected message. It shows that a list was refused for its own
    // fault and not by some other check that happened to come first.
    struct Case { std::string name; std::string bytes; std::string reason; };
    // The list cut to 20 bytes is shorter than the 8-byte header and 32-byte trailer together. The
    // last one is 60 bytes long, but its trailer places the offset table at 1000.
    const Case cases[] = {
        {"UTF-16 key with a NUL", withKey(true), "NUL"},
        {"ASCII key with a NUL", withKey(false), "NUL"},
        {"arrays 100000 deep", nestedArrays(100000), "nested deeper"},
        {"one level past the limit", nestedArrays(201), "nested deeper"},
        {"shared arrays making 2^40 values", doubling(), "values"},
        {"an array holding itself", holdsItself(), "holds itself"},
        {"cut short", nestedArrays(3).substr(0, 20), "too short"},
        {"offset table past the end", "bplist00" + std::string(26, '\0') + "\x04\x04" + BinaryPlist::be(1, 8) +
                                          BinaryPlist::be(0, 8) + BinaryPlist::be(1000, 8), "offset table"},
    };
    for (const auto& c : cases) {
        platform::Error error;
        // A steady clock is not moved by changes to the system time. The limit of a second catches
        // a reader that does find the fault, but only after copying out the values.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(Bundle::propertyListFromData(c.bytes, &error)) << c.name;
        EXPECT_NE(error.localizedDescription().find(c.reason), std::string::npos)
            << c.name << ": " << error.localizedDescription();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.name;
    }
}
