/*
 * Builds FTL files byte by byte from field values, all multi-byte fields big-endian. header_bytes
 * and table_entry lay out the 20-byte header and the 12-byte hunk entries. assemble places the
 * payloads after the table and patches the header checksum in last. module_hunks encodes DATA
 * first, then fills the BSS code size and both stored checksums from the plain code and the
 * finished DATA payload, so the BSS payload can only be built after both.
 */
#include "support/ftl_builder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace vek_fixtures::ftl {

namespace {

constexpr std::size_t header_size = 20;
constexpr std::size_t entry_size = 12;
constexpr std::uint8_t filler = 0xEE;

// Overwrites two bytes already in out, high byte first; at() throws std::out_of_range rather than
// growing the buffer, so the slot must already exist.
void patch_be16(Bytes& out, std::size_t at, std::uint16_t v) {
    out.at(at) = static_cast<std::uint8_t>(v >> 8);
    out.at(at + 1) = static_cast<std::uint8_t>(v);
}

std::uint32_t narrow32(std::size_t v) {
    if (v > 0xFFFFFFFFu) throw std::length_error("FTL fixture larger than 32-bit offsets allow");
    return static_cast<std::uint32_t>(v);
}

} // namespace

// Twenty bytes: the fixed pair 0x61 0x60, the checksum, unknown_word, the eight unknown bytes,
// both build stamps and the hunk count (2+2+2+8+2+2+2).
Bytes header_bytes(const HeaderFields& h, std::uint16_t n_hunks, std::uint16_t checksum) {
    Bytes out = {0x61, 0x60};
    put_be16(out, checksum);
    put_be16(out, h.unknown_word);
    out.insert(out.end(), h.unknown_bytes.begin(), h.unknown_bytes.end());
    put_be16(out, h.build_stamp);
    put_be16(out, h.build_stamp_dup);
    put_be16(out, n_hunks);
    return out;
}

Bytes table_entry(std::uint16_t type, std::uint16_t unknown, std::uint32_t file_off, std::uint32_t size) {
    Bytes out;
    put_be16(out, type);
    put_be16(out, unknown);
    put_be32(out, file_off);
    put_be32(out, size);
    return out;
}

// Bytes 0 to 3 (the fixed pair and the checksum slot) are skipped, so the stored checksum never
// feeds into itself. Header bytes 4 to 19 are weighted by their file offset and table bytes by
// their 1-based place in the table, so a table byte at offset 21 counts twice. Both loops stop at
// the end of a short file.
std::uint16_t header_sum(std::span<const std::uint8_t> file, std::size_t n_hunks) {
    unsigned long long sum = 0;
    for (std::size_t off = 4; off < header_size && off < file.size(); ++off)
        sum += file[off] * off;
    for (std::size_t k = 1; k <= n_hunks * entry_size && header_size + k - 1 < file.size(); ++k)
        sum += file[header_size + k - 1] * k;
    return static_cast<std::uint16_t>(sum % 65536);
}

std::uint16_t sum_bytes(std::span<const std::uint8_t> bytes) {
    unsigned long long sum = 0;
    for (auto b : bytes)
        sum += b;
    return static_cast<std::uint16_t>(sum % 65536);
}

Bytes assemble(const HeaderFields& header, const std::vector<HunkSpec>& hunks, const Layout& layout) {
    // A repeated index writes that payload again and keeps its later offset; a skipped one keeps
    // offset 0 but still gets its table entry.
    std::vector<std::size_t> order = layout.file_order;
    if (order.empty()) {
        for (std::size_t i = 0; i < hunks.size(); ++i)
            order.push_back(i);
    }
    std::vector<std::uint32_t> offsets(hunks.size(), 0);
    Bytes body;
    // With two hunks the payloads start at 20 + 2 × 12 = 44; a 10-byte first payload and a gap of
    // 3 put the second one at 57.
    const std::size_t body_start = header_size + entry_size * hunks.size();
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) body.insert(body.end(), layout.gap, filler);
        const auto& h = hunks.at(order[k]);
        offsets.at(order[k]) = narrow32(body_start + body.size());
        body.insert(body.end(), h.payload.begin(), h.payload.end());
    }
    body.insert(body.end(), layout.trailing, filler);

    const auto n_hunks = static_cast<std::uint16_t>(hunks.size());
    // A HeaderFields::n_hunks override is stored as given and also sets how many table entries
    // header_sum covers.
    Bytes out = header_bytes(header, header.n_hunks.value_or(n_hunks), 0);
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        const auto entry =
            table_entry(hunks[i].type, hunks[i].unknown, offsets[i], narrow32(hunks[i].payload.size()));
        out.insert(out.end(), entry.begin(), entry.end());
    }
    out.insert(out.end(), body.begin(), body.end());
    patch_be16(out, 2, header.checksum.value_or(header_sum(out, header.n_hunks.value_or(n_hunks))));
    return out;
}

// The seven 32-bit fields fill offsets 0 to 27 and the six 16-bit fields 28 to 39, with the
// checksum slot at 34; the jump table starts at 40.
Bytes bss_payload(const BssFields& b) {
    Bytes out;
    for (auto v : {b.bss_and_jump_mem_size, b.data_area1_mem_size, b.jump_table_mem_size,
                   b.above_a5_params_size, b.word_16, b.code_mem_size, b.data_file_size})
        put_be32(out, v);
    for (auto v :
         {b.word_28, b.code_compressed_flag, b.word_32, std::uint16_t{0}, b.code_checksum, b.data_checksum})
        put_be16(out, v);
    for (auto v : b.jump_table)
        put_be32(out, v);
    out.insert(out.end(), b.tail.begin(), b.tail.end());
    // The stored checksum is the sum of every other whole word; its own slot
    // still holds zero here.
    unsigned long long sum = 0;
    // An odd final tail byte is left out of the sum.
    for (std::size_t off = 0; off + 1 < out.size(); off += 2)
        sum += static_cast<unsigned>(out[off] << 8 | out[off + 1]);
    patch_be16(out, 34, b.bss_checksum.value_or(static_cast<std::uint16_t>(sum % 65536)));
    return out;
}

// Works two bytes at a time and only looks for a zero run where the current pair starts. For 12 34
// 00 00 00 00 00 56 00 78 00 00 9A this gives 12 34, the run 00 00 00 03, then 56 00, 78 00 and 00
// 9A as plain pairs. A last unpaired byte is copied alone.
Bytes zero_run_encode(std::span<const std::uint8_t> plain) {
    // The count is stored as run − 2 in 16 bits, so 65537 is the longest run one command can hold;
    // a longer run continues in the next command.
    constexpr std::size_t longest_run = 65537;
    Bytes out;
    std::size_t p = 0;
    while (p < plain.size()) {
        if (p + 1 < plain.size() && plain[p] == 0 && plain[p + 1] == 0) {
            std::size_t run = 2;
            while (p + run < plain.size() && plain[p + run] == 0 && run < longest_run)
                ++run;
            out.insert(out.end(), {0, 0});
            put_be16(out, static_cast<std::uint16_t>(run - 2));
            p += run;
        } else if (p + 1 < plain.size()) {
            out.insert(out.end(), {plain[p], plain[p + 1]});
            p += 2;
        } else {
            out.push_back(plain[p]);
            ++p;
        }
    }
    return out;
}

// The second size counts relocation bytes, two per entry; area1 arrives here already zero-run
// encoded from module_hunks.
Bytes data_payload(std::uint16_t unknown, std::span<const std::uint8_t> area1,
                   std::span<const std::uint16_t> relocs) {
    Bytes out;
    put_be16(out, unknown);
    put_be32(out, narrow32(area1.size()));
    put_be32(out, narrow32(2 * relocs.size()));
    out.insert(out.end(), area1.begin(), area1.end());
    for (auto r : relocs)
        put_be16(out, r);
    return out;
}

Bytes code_payload(std::uint32_t n_words, const CodeTable& table, std::span<const std::uint8_t> stream) {
    Bytes out = {'R', '#', 'R', '#'};
    put_be32(out, n_words);
    for (auto w : table)
        put_be16(out, w);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Words are ranked by count, and ties go to the smaller word because stable_sort keeps std::map
// order. The first min(1920, table_words, distinct words) fill the table, and the unused slots
// stay zero.
Bytes nibble_compress(std::span<const std::uint8_t> plain, std::size_t table_words) {
    if (plain.size() % 2 != 0) throw std::invalid_argument("nibble_compress: odd code length");
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < plain.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(plain[i] << 8 | plain[i + 1]));

    std::map<std::uint16_t, std::size_t> counts;
    for (auto w : words)
        ++counts[w];
    std::vector<std::pair<std::size_t, std::uint16_t>> ranked;
    for (auto [w, c] : counts)
        ranked.emplace_back(c, w);
    std::stable_sort(ranked.begin(), ranked.end(), [](auto a, auto b) { return a.first > b.first; });

    CodeTable table{};
    std::map<std::uint16_t, unsigned> index_of;
    const std::size_t used = std::min({table.size(), table_words, ranked.size()});
    for (unsigned i = 0; i < used; ++i) {
        table[i] = ranked[i].second;
        index_of[ranked[i].second] = i;
    }

    // A table index below 128 becomes two nibbles (the first is 0 to 7). A higher index plus 1920
    // becomes three nibbles: index 200 gives 0x848, so 8, 4, 8. A word not in the table is nibble
    // 15 and then its four nibbles.
    std::vector<unsigned> nibbles;
    for (auto w : words) {
        const auto found = index_of.find(w);
        if (found == index_of.end()) {
            const unsigned u = w;
            nibbles.insert(nibbles.end(), {15u, u >> 12, (u >> 8) & 15u, (u >> 4) & 15u, u & 15u});
        } else if (found->second < 128) {
            nibbles.insert(nibbles.end(), {found->second / 16, found->second % 16});
        } else {
            const unsigned code = found->second + 1920; // 0x800 to 0xEFF
            nibbles.insert(nibbles.end(), {code >> 8, (code >> 4) & 15u, code & 15u});
        }
    }
    if (nibbles.size() % 2 != 0) nibbles.push_back(0);
    Bytes stream;
    for (std::size_t i = 0; i < nibbles.size(); i += 2)
        stream.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    return code_payload(narrow32(words.size()), table, stream);
}

// code_mem_size and code_checksum come from the plain code whether or not it is compressed.
// data_checksum sums the whole DATA payload, its ten header bytes included.
std::vector<HunkSpec> module_hunks(const Module& m) {
    const Bytes data = data_payload(m.data_unknown, zero_run_encode(m.data), m.relocs);
    BssFields bss = m.bss;
    bss.code_mem_size = narrow32(m.code.size());
    bss.code_checksum = sum_bytes(m.code);
    bss.data_checksum = sum_bytes(data);
    return {
        {bss_type, 0, bss_payload(bss)},
        {code_type, 0, m.compress_code ? nibble_compress(m.code, m.code_table_words) : m.code},
        {data_type, 0, data},
    };
}

Bytes build_module(const Module& m, const Layout& layout) {
    return assemble(m.header, module_hunks(m), layout);
}

Module sample_module() {
    Module m;
    m.bss.bss_and_jump_mem_size = 0x1200;
    m.bss.data_area1_mem_size = 0x0300;
    m.bss.jump_table_mem_size = 0x0010;
    m.bss.above_a5_params_size = 0x0020;
    m.bss.data_file_size = 0x0400;
    m.bss.code_compressed_flag = 1;
    m.bss.jump_table = {0x00010002, 0x00030004};
    // Code with repeated words (table entries of both code lengths) and
    // words seen once, which may become literals.
    for (unsigned i = 0; i < 400; ++i) {
        // 0x4E75 ranks first. Every other word occurs once, because the 0x2F.. words from i below
        // 200 and from i at 200 or above fall in different residues mod 3. Ties then go by value,
        // so slots 1 to 149 take the lowest 0x1000+i words, slots 128 and up coding as three
        // nibbles. The other words become literals.
        const unsigned w = i % 7 == 0 ? 0x4E75 : (i % 3 == 0 ? 0x2F00 + i % 200 : 0x1000 + i);
        m.code.push_back(static_cast<std::uint8_t>(w >> 8));
        m.code.push_back(static_cast<std::uint8_t>(w));
    }
    // The 300 zeros encode as 00 00 01 2A, and 0xBC is then copied as an unpaired last byte.
    m.data = {0x12, 0x34, 0, 0, 0, 0, 0, 0x56, 0, 0x78, 0, 0, 0x9A};
    m.data.insert(m.data.end(), 300, 0);
    m.data.push_back(0xBC);
    m.relocs = {0x0010, 0x0102, 0x0200};
    m.code_table_words = 150;
    return m;
}

} // namespace vek_fixtures::ftl
