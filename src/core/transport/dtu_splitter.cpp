/*
 * Sorts the bytes of one connection as they arrive: until a registration is complete they build
 * the identity, afterwards heartbeats and repeated registrations are cut from the edges of each
 * piece and the rest is passed on. The stage moves once, from Registering to Registered or
 * Refused, and never back. registerWith and refuse make that move, and incoming reads the stage
 * afterwards to tell its caller. The rules are read through a pointer on each call, so the
 * splitter follows the caller's object, not a copy.
 */
#include "transport/dtu_splitter.h"

#include "monitor/wording.h"
#include "protocol/hex_text.h"

#include <algorithm>
#include <utility>

namespace kv7000 {
namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> head) {
    // An empty head never matches; if it did, the stripping loop in packet would remove nothing
    // and run forever. endsWith keeps the same rule.
    return !head.empty() && bytes.size() >= head.size() &&
           std::equal(head.begin(), head.end(), bytes.begin());
}

bool endsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> tail) {
    return !tail.empty() && bytes.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

bool isText(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
}

} // namespace

const char* dtuClosingText(DtuClosing closing) {
    switch (closing) {
    case DtuClosing::None:
        return "";
    case DtuClosing::NotText:
        return translatable("core", "注册包不是文本");
    case DtuClosing::TooLong:
        return translatable("core", "注册包太长");
    case DtuClosing::MissingPrefix:
        return translatable("core", "注册包没有约定的前缀");
    case DtuClosing::NotAllowed:
        return translatable("core", "身份不在允许列表中");
    case DtuClosing::NoRegistration:
        return translatable("core", "未在规定时间内注册");
    case DtuClosing::Idle:
        return translatable("core", "长时间没有数据");
    case DtuClosing::TakenOver:
        return translatable("core", "同一身份的新连接接替了它");
    case DtuClosing::TooManyConnections:
        return translatable("core", "连接数已达上限");
    case DtuClosing::Dropped:
        return translatable("core", "连接已断开");
    case DtuClosing::Stopped:
        break;
    }
    return translatable("core", "监听已停止");
}

DtuIncoming DtuSplitter::incoming(std::span<const std::uint8_t> bytes) {
    DtuIncoming in;
    if (m_stage == DtuStage::Refused || bytes.empty()) {
        return in;
    }
    if (m_stage == DtuStage::Registered) {
        packet(bytes, in);
        return in;
    }
    const RegistrationRule& rule = m_rules->registration;
    if (rule.kind == RegistrationKind::FirstPacket) {
        std::span<const std::uint8_t> text = bytes;
        // Two bytes are allowed for a CR/LF, so up to 66 pass here; 66 bytes with no line ending
        // are caught by the second length test, after the trimming.
        if (text.size() > MaxRegistrationBytes + 2) {
            refuse(DtuClosing::TooLong);
            return in;
        }
        if (!text.empty() && text.back() == '\n') {
            text = text.first(text.size() - 1);
        }
        if (!text.empty() && text.back() == '\r') {
            text = text.first(text.size() - 1);
        }
        if (!isText(text)) {
            refuse(DtuClosing::NotText);
            return in;
        }
        if (text.size() > MaxRegistrationBytes) {
            refuse(DtuClosing::TooLong);
            return in;
        }
        // The packet goes in untrimmed as the raw form, so a repeated registration is matched with
        // its line ending.
        registerWith(bytes, {text.begin(), text.end()});
        in.registered = m_stage == DtuStage::Registered;
        return in;
    }
    // Takes only what the rule still lacks. Under bytes:8, pieces of 5 and 6 bytes give 5, then 3,
    // and the last 3 go on to packet as line data.
    const std::size_t taken = std::min(rule.count - m_held.size(), bytes.size());
    m_held.insert(m_held.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    if (m_held.size() < rule.count) {
        return in;
    }
    // Moved to a local first: m_held is empty for good from here, and the span given to
    // registerWith stays valid even when refuse clears the member.
    const auto held = std::exchange(m_held, {});
    if (rule.kind == RegistrationKind::Hex) {
        std::string hex;
        for (const std::uint8_t b : held) {
            hex += FormatHex(b);
        }
        registerWith(held, std::move(hex));
    } else if (!isText(held)) {
        refuse(DtuClosing::NotText);
    } else {
        registerWith(held, {held.begin(), held.end()});
    }
    in.registered = m_stage == DtuStage::Registered;
    if (in.registered && taken < bytes.size()) {
        packet(bytes.subspan(taken), in);
    }
    return in;
}

void DtuSplitter::registerWith(std::span<const std::uint8_t> raw, std::string identity) {
    const std::string& prefix = m_rules->prefix;
    if (!identity.starts_with(prefix)) {
        refuse(DtuClosing::MissingPrefix);
        return;
    }
    identity.erase(0, prefix.size());
    // Checked after the prefix is off, so a registration that is nothing but the prefix leaves an
    // empty identity and is refused. The allow-list is likewise compared without the prefix.
    if (!isValidIdentity(identity)) {
        refuse(DtuClosing::NotText);
        return;
    }
    if (m_rules->allowed && m_rules->allowed->count(identity) == 0) {
        m_identity = std::move(identity); // shown with the refusal
        refuse(DtuClosing::NotAllowed);
        return;
    }
    m_identity = std::move(identity);
    m_registration.assign(raw.begin(), raw.end());
    m_stage = DtuStage::Registered;
}

// Final for the connection: later calls to incoming return an empty result.
void DtuSplitter::refuse(DtuClosing reason) {
    m_stage = DtuStage::Refused;
    m_refusal = reason;
    m_held.clear();
}

void DtuSplitter::packet(std::span<const std::uint8_t> bytes, DtuIncoming& in) const {
    const std::span<const std::uint8_t> heartbeat = m_rules->heartbeat;
    const std::span<const std::uint8_t> registration =
        m_rules->repeatedRegistration ? std::span<const std::uint8_t>(m_registration)
                                      : std::span<const std::uint8_t>();
    for (;;) {
        // The registration is tried before the heartbeat, so a heartbeat equal to its first bytes
        // cannot cut it apart. Both may repeat in any order: with heartbeat "HB", the piece
        // "HBHB123HB" leaves "123" and counts three.
        if (startsWith(bytes, registration)) {
            bytes = bytes.subspan(registration.size());
        } else if (startsWith(bytes, heartbeat)) {
            bytes = bytes.subspan(heartbeat.size());
            ++in.heartbeats;
        } else {
            break;
        }
    }
    while (endsWith(bytes, heartbeat)) {
        bytes = bytes.first(bytes.size() - heartbeat.size());
        ++in.heartbeats;
    }
    // A piece made up of heartbeats alone adds nothing here, so `data` can be empty while
    // `heartbeats` is not.
    in.data.insert(in.data.end(), bytes.begin(), bytes.end());
}

} // namespace kv7000
