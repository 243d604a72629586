/*
 * Parses IPv4 and IPv6 text into one byte array in network order, and recognises loopback
 * addresses. IPv4 fills the first four bytes, while IPv6 fills all sixteen and sets the v6 flag.
 * The parsers share two helpers that split text into octets or 16-bit groups, and malformed text
 * gives nullopt instead of a partial address.
 */
#include "domain/access/ip_address.hpp"

#include <vector>

namespace orvane::domain::access {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::array<std::uint8_t, 4>> ipv4_octets(std::string_view text) {
    std::array<std::uint8_t, 4> out{};
    std::size_t part = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t start = pos;
        unsigned value = 0;
        // Stops after three digits, so the value stays small; in "1234" the 4 is left over and
        // fails the check for a dot or the end.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            value = value * 10 + unsigned(text[pos] - '0');
            ++pos;
        }
        std::size_t len = pos - start;
        // Refuses leading zeros, which some parsers read as octal: "0" passes, "01" does not.
        if (len == 0 || value > 255 || (len > 1 && text[start] == '0')) return std::nullopt;
        out[part++] = static_cast<std::uint8_t>(value);
        if (part == 4) break;
        if (pos >= text.size() || text[pos] != '.') return std::nullopt;
        ++pos;
    }
    if (pos != text.size()) return std::nullopt;
    return out;
}

// Groups of one to four hex digits separated by ":", the last of which may be an IPv4 tail
// (counted as two groups). Empty text gives no groups.
std::optional<std::vector<std::uint16_t>> ipv6_groups(std::string_view text, bool allow_ipv4_tail) {
    std::vector<std::uint16_t> groups;
    if (text.empty()) return groups;
    std::size_t pos = 0;
    while (true) {
        auto colon = text.find(':', pos);
        auto piece = text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
        // Only the last piece may hold dots, so an IPv4 part followed by a colon falls through and
        // fails as hex.
        if (colon == std::string_view::npos && allow_ipv4_tail && piece.find('.') != std::string_view::npos) {
            auto v4 = ipv4_octets(piece);
            if (!v4) return std::nullopt;
            // Packs two octets into a group: 192.168 becomes 0xC0A8.
            groups.push_back(std::uint16_t((*v4)[0] << 8 | (*v4)[1]));
            groups.push_back(std::uint16_t((*v4)[2] << 8 | (*v4)[3]));
            return groups;
        }
        // An empty piece means a stray colon at the start, at the end or next to another one. This
        // also refuses a second "::", since the text is split only at the first.
        if (piece.empty() || piece.size() > 4) return std::nullopt;
        unsigned value = 0;
        for (char c : piece) {
            int h = hex_value(c);
            if (h < 0) return std::nullopt;
            value = value * 16 + unsigned(h);
        }
        groups.push_back(static_cast<std::uint16_t>(value));
        if (colon == std::string_view::npos) return groups;
        pos = colon + 1;
    }
}
}  // namespace

bool IpAddress::is_loopback() const {
    if (!v6) return bytes[0] == 127;
    for (std::size_t i = 0; i < 15; ++i)
        if (bytes[i] != 0) return false;
    return bytes[15] == 1;
}

std::optional<IpAddress> parse_ipv4(std::string_view text) {
    auto octets = ipv4_octets(text);
    if (!octets) return std::nullopt;
    IpAddress ip;
    for (std::size_t i = 0; i < 4; ++i) ip.bytes[i] = (*octets)[i];
    return ip;
}

std::optional<IpAddress> parse_ipv6(std::string_view text) {
    std::vector<std::uint16_t> head, tail;
    auto gap = text.find("::");
    bool compressed = gap != std::string_view::npos;
    if (compressed) {
        // An IPv4 tail is allowed only at the very end of the address, so not before the gap.
        auto h = ipv6_groups(text.substr(0, gap), false);
        auto t = ipv6_groups(text.substr(gap + 2), true);
        if (!h || !t) return std::nullopt;
        head = std::move(*h);
        tail = std::move(*t);
        // "::" stands for at least one zero group.
        if (head.size() + tail.size() > 7) return std::nullopt;
    } else {
        auto h = ipv6_groups(text, true);
        // Without a gap all eight groups must be present; this and the limit of seven above keep
        // the writes below within sixteen bytes.
        if (!h || h->size() != 8) return std::nullopt;
        head = std::move(*h);
    }
    IpAddress ip;
    ip.v6 = true;
    std::size_t i = 0;
    for (auto g : head) {
        ip.bytes[i++] = std::uint8_t(g >> 8);
        ip.bytes[i++] = std::uint8_t(g & 0xFF);
    }
    // The tail is aligned to the end, and the bytes between head and tail stay zero. For "::1" the
    // tail has one group, so writing starts at byte 14 and byte 15 becomes 1.
    i = 16 - 2 * tail.size();
    for (auto g : tail) {
        ip.bytes[i++] = std::uint8_t(g >> 8);
        ip.bytes[i++] = std::uint8_t(g & 0xFF);
    }
    return ip;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
    // The order cannot change the result: plain IPv4 text gives only two groups in parse_ipv6(),
    // which needs eight without a gap.
    if (auto v4 = parse_ipv4(text)) return v4;
    return parse_ipv6(text);
}

}  // namespace orvane::domain::access
