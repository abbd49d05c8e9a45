#include "foundation/LanguagePack.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace LanguagePack {

namespace {

constexpr uint8_t kMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

// The blocks of the file.
enum Block : uint8_t {
    kContexts = 0x2f,
    kHashes = 0x42,
    kMessages = 0x69,
    kNumerusRules = 0x88,
    kDependencies = 0x96,
    kLanguage = 0xa7,
};

// The fields of a message.
enum Field : uint8_t {
    kEnd = 1,
    kTranslation = 3,
    kObsolete1 = 5,
    kSourceText = 6,
    kContext = 7,
    kComment = 8,
};

// A translation's length for a form that has none.
constexpr uint32_t kNoTranslation = 0xffffffff;

// The plural-rule byte code.
constexpr uint8_t kOpMask = 0x07;
constexpr uint8_t kEq = 0x01, kLt = 0x02, kLeq = 0x03, kBetween = 0x04;
constexpr uint8_t kAnd = 0xfd, kOr = 0xfe, kNewRule = 0xff;

struct Span {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool present = false;
};

uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

QString at(const char* what, uint64_t offset) {
    return QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(offset);
}

// Each message is a run of fields ending in kEnd; every length stays inside the block. Fills
// starts with the offset of every message.
QString checkMessages(const Span& block, std::set<uint32_t>& starts) {
    uint32_t pos = 0;
    while (pos < block.size) {
        starts.insert(pos);
        for (;;) {
            if (pos >= block.size) {
                return at("message without its end", pos);
            }
            const uint8_t field = block.data[pos++];
            if (field == kEnd) {
                break;
            }
            if (field == kObsolete1) {
                if (block.size - pos < 4) {
                    return at("message field cut short", pos);
                }
                pos += 4;
                continue;
            }
            if (field != kTranslation && field != kSourceText && field != kContext &&
                field != kComment) {
                return at("unknown message field", pos - 1);
            }
            if (block.size - pos < 4) {
                return at("message field length cut short", pos);
            }
            const uint32_t length = read32(block.data + pos);
            pos += 4;
            if (field == kTranslation && length == kNoTranslation) {
                // An unfinished form: no bytes follow, and the translator takes the message as
                // having none.
                continue;
            }
            if (length > block.size - pos) {
                return at("message field longer than its block", pos - 4);
            }
            if (field == kTranslation && length % 2 != 0) {
                return at("translation of an odd number of bytes", pos - 4);
            }
            pos += length;
        }
    }
    return {};
}

// Pairs of (hash, message offset), in rising hash order, each offset a message's start.
QString checkHashes(const Span& block, const Span& messages, const std::set<uint32_t>& starts) {
    if (block.size % 8 != 0) {
        return at("hash table of a partial entry", block.size);
    }
    if (block.size > 0 && !messages.present) {
        return QStringLiteral("hash table without messages");
    }
    uint32_t previous = 0;
    for (uint32_t pos = 0; pos < block.size; pos += 8) {
        const uint32_t hash = read32(block.data + pos);
        const uint32_t offset = read32(block.data + pos + 4);
        if (hash < previous) {
            return at("hash table out of order", pos);
        }
        previous = hash;
        if (starts.count(offset) == 0) {
            return at("hash entry pointing at no message", pos);
        }
    }
    return {};
}

// A table of 16-bit bucket offsets (in units of two bytes after the table), each starting a
// chain of length-prefixed names that ends in a zero length inside the block.
QString checkContexts(const Span& block) {
    if (block.size < 2) {
        return QStringLiteral("context table cut short");
    }
    const uint32_t buckets = read16(block.data);
    if (buckets == 0) {
        return QStringLiteral("context table of no buckets");
    }
    const uint64_t tableEnd = 2 + 2 * uint64_t(buckets);
    if (tableEnd > block.size) {
        return QStringLiteral("context table longer than its block");
    }
    for (uint32_t b = 0; b < buckets; ++b) {
        const uint16_t offset = read16(block.data + 2 + 2 * b);
        if (offset == 0) {
            continue;
        }
        uint64_t pos = tableEnd + 2 * uint64_t(offset);
        for (;;) {
            if (pos >= block.size) {
                return at("context chain beyond its block", 2 + 2 * b);
            }
            const uint8_t length = block.data[pos++];
            if (length == 0) {
                break;
            }
            if (length > block.size - pos) {
                return at("context name longer than its block", pos - 1);
            }
            pos += length;
        }
    }
    return {};
}

// Rules of operator, operand (two for a range), joined by and, or and new-rule bytes.
QString checkNumerusRules(const Span& block) {
    uint32_t pos = 0;
    while (pos < block.size) {
        const uint8_t opcode = block.data[pos];
        if (opcode & 0x80) {
            return at("bad plural rule", pos);
        }
        const uint8_t op = opcode & kOpMask;
        const uint32_t operands = op == kBetween ? 2 : 1;
        if (op != kEq && op != kLt && op != kLeq && op != kBetween) {
            return at("bad plural rule", pos);
        }
        if (block.size - pos - 1 < operands) {
            return at("plural rule without its operand", pos);
        }
        pos += 1 + operands;
        if (pos == block.size) {
            break;
        }
        const uint8_t joint = block.data[pos];
        if (joint != kAnd && joint != kOr && joint != kNewRule) {
            return at("bad plural rule", pos);
        }
        if (++pos == block.size) {
            return at("plural rule ends in a joint", pos - 1);
        }
    }
    return {};
}

}  // namespace

QString check(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto size = static_cast<uint64_t>(bytes.size());
    if (size < sizeof(kMagic) || std::memcmp(data, kMagic, sizeof(kMagic)) != 0) {
        return QStringLiteral("not a language pack (no mark at its start)");
    }
    Span contexts, hashes, messages, rules;
    std::set<uint8_t> seen;
    uint64_t pos = sizeof(kMagic);
    // The blocks fill the file exactly: a tag, a 32-bit length and that many bytes each.
    while (pos < size) {
        if (size - pos < 5) {
            return at("block header cut short", pos);
        }
        const uint8_t tag = data[pos];
        const uint32_t length = read32(data + pos + 1);
        if (tag == 0 || length == 0) {
            // The translator stops reading there; what follows would be ignored unread.
            return at("empty block", pos);
        }
        if (length > size - pos - 5) {
            return at("block longer than the file", pos);
        }
        if (!seen.insert(tag).second) {
            return at("block given twice", pos);
        }
        const Span span{data + pos + 5, length, true};
        switch (tag) {
            case kContexts:
                contexts = span;
                break;
            case kHashes:
                hashes = span;
                break;
            case kMessages:
                messages = span;
                break;
            case kNumerusRules:
                rules = span;
                break;
            case kLanguage:
                break;
            case kDependencies:
                // It would make the translator open other files by name, past every check.
                return at("pack that loads other files", pos);
            default:
                return at("unknown block", pos);
        }
        pos += 5 + uint64_t(length);
    }
    std::set<uint32_t> starts;
    for (const QString& why :
         {checkMessages(messages, starts), checkHashes(hashes, messages, starts),
          contexts.present ? checkContexts(contexts) : QString(), checkNumerusRules(rules)}) {
        if (!why.isEmpty()) {
            return why;
        }
    }
    return {};
}

}  // namespace LanguagePack
