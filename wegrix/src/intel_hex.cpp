/*
 * Decodes Intel HEX text one line at a time. recordBytes trims each line, turns it into bytes and
 * checks its checksum, and the record type then decides whether the line adds a data chunk, moves
 * the address base, ends the file or is only checked. The chunks are collected unsorted and handed
 * to assemble. assemble orders them, rejects overlaps and lays them into one contiguous image
 * padded with 0xFF. Any failure stops the parse at once and carries the line number.
 */
#include "intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

namespace wegrix {

namespace {

// One data record's bytes at its absolute address; records with no data never become chunks.
struct Chunk {
    std::uint32_t address;
    std::vector<std::uint8_t> data;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
    return buf;
}

// Dropping a trailing '\r' lets files with CRLF line ends parse like LF files.
std::string_view trimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// The bytes of one record line after its ':'.
wire::Expected<std::vector<std::uint8_t>> recordBytes(std::string_view line) {
    if (line.empty() || line.front() != ':')
        return wire::Failure{"not a HEX record (it must start with ':')"};
    line.remove_prefix(1);
    if (line.size() % 2 != 0)
        return wire::Failure{"odd number of hex digits"};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(line.size() / 2);
    for (std::size_t i = 0; i < line.size(); i += 2) {
        const int hi = hexValue(line[i]);
        const int lo = hexValue(line[i + 1]);
        if (hi < 0 || lo < 0)
            return wire::Failure{"'" + std::string(line.substr(i, 2)) + "' is not a hex byte"};
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // Count, the two address bytes, type and checksum make five bytes even when a record carries
    // no data.
    if (bytes.size() < 5)
        return wire::Failure{"record too short"};
    const std::size_t count = bytes[0];
    if (bytes.size() != count + 5)
        return wire::Failure{"byte count says " + std::to_string(count) + " but the record holds " +
                             std::to_string(static_cast<long>(bytes.size()) - 5)};
    // Checksum rule: all bytes, the checksum included, sum to zero modulo 256. For example,
    // ":0100000001FE" gives 01+00+00+00+01+FE = 0x100, which is 0. When the sum comes to 0x03 and
    // the checksum byte is 0x10, the record needed 0x0D.
    std::uint8_t sum = 0;
    for (auto b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    if (sum != 0) {
        const auto expected = static_cast<std::uint8_t>(bytes.back() - sum);
        char buf[80];
        std::snprintf(buf, sizeof buf, "checksum error (record has %02X, its bytes need %02X)",
                      bytes.back(), expected);
        return wire::Failure{buf};
    }
    return bytes;
}

wire::Expected<FirmwareImage> assemble(std::vector<Chunk> chunks) {
    if (chunks.empty())
        return wire::Failure{"the file holds no data records"};
    // Sorting by start means an overlap can only be with the neighbour before. Because no two
    // chunks may overlap, the last chunk also ends highest, which the computation of end relies
    // on.
    std::sort(chunks.begin(), chunks.end(),
              [](const Chunk& a, const Chunk& b) { return a.address < b.address; });
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const auto& prev = chunks[i - 1];
        // Example: 16 bytes at 0x100 end at 0x110, so a chunk starting at 0x108 is reported as
        // given twice.
        if (prev.address + prev.data.size() > chunks[i].address)
            return wire::Failure{"data at " + hex32(chunks[i].address) + " is given twice"};
    }
    const std::uint64_t first = chunks.front().address;
    const std::uint64_t end = chunks.back().address + chunks.back().data.size();
    // The span counts the gaps. One byte at 0x0 and one at 0x01000000 are refused although the
    // data is only two bytes.
    if (end - first > kMaxImageBytes)
        return wire::Failure{"the data spans " + std::to_string(end - first) +
                             " bytes, more than a box holds"};
    FirmwareImage image;
    image.baseAddress = static_cast<std::uint32_t>(first);
    image.bytes.assign(static_cast<std::size_t>(end - first), 0xFF);
    for (const auto& c : chunks)
        std::copy(c.data.begin(), c.data.end(),
                  image.bytes.begin() + static_cast<std::ptrdiff_t>(c.address - first));
    return image;
}

} // namespace

wire::Expected<FirmwareImage> parseIntelHex(std::string_view text) {
    std::vector<Chunk> chunks;
    // A 64-bit base keeps base + offset and the 4 GiB check below from wrapping.
    std::uint64_t base = 0; // from the last 02 or 04 record
    bool ended = false;
    std::size_t lineNo = 0;

    while (!text.empty()) {
        const auto nl = text.find('\n');
        const auto raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        const auto line = trimLine(raw);
        if (line.empty())
            continue;
        auto fail = [&](const std::string& why) {
            return wire::Failure{"line " + std::to_string(lineNo) + ": " + why};
        };
        // Only blank lines may follow the end-of-file record, since blank lines are skipped above.
        if (ended)
            return fail("record after the end-of-file record");
        auto bytes = recordBytes(line);
        if (!bytes)
            return fail(bytes.reason());
        const auto& b = *bytes;
        const std::size_t count = b[0];
        const std::uint32_t offset = static_cast<std::uint32_t>(b[1] << 8 | b[2]);
        const std::uint8_t type = b[3];
        // recordBytes has already matched the length to count, so this is exactly the data,
        // without the checksum.
        const auto data = std::span(b).subspan(4, count);
        switch (type) {
        case 0x00: {
            const std::uint64_t address = base + offset;
            // Example: a 04 base of 0xFFFF0000 plus offset 0xFFF0 plus 32 bytes ends at
            // 0x100000010, which is refused.
            if (address + count > 0x100000000ULL)
                return fail("data runs past the 4 GiB address space");
            if (count > 0)
                chunks.push_back({static_cast<std::uint32_t>(address), {data.begin(), data.end()}});
            break;
        }
        case 0x01:
            if (count != 0)
                return fail("end-of-file record carries data");
            ended = true;
            break;
        case 0x02:
        case 0x04:
            if (count != 2)
                return fail("address record must carry 2 bytes");
            // A 02 record shifts its value by 4 (segment times 16) and a 04 record shifts it by
            // 16. So 04 with 0800 gives 0x08000000, and 02 with 1000 gives 0x10000.
            base = static_cast<std::uint64_t>(data[0] << 8 | data[1]) << (type == 0x02 ? 4 : 16);
            break;
        case 0x03:
        case 0x05:
            if (count != 4)
                return fail("start-address record must carry 4 bytes");
            break;
        default: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "record type %02X is not supported", type);
            return fail(buf);
        }
        }
    }
    if (!ended)
        return wire::Failure{"the file has no end-of-file record"};
    return assemble(std::move(chunks));
}

} // namespace wegrix
