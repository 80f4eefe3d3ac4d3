// vek_save_from_json refuses what it cannot write so that the file reads back
// as the document says; what it accepts reads back as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "doc_support.h"
#include "support/base64.h"

namespace {

namespace fx = vek_fixtures;
using saves_test::Bytes;
using saves_test::ordered_json;
using saves_test::rebuild;

using Edit = std::function<void(ordered_json&)>;

// Encodes bytes as the base64 text the document stores.
std::string b64(const Bytes& bytes) { return vek::base64::encode(bytes); }
// Decodes a document's base64 string; `.value()` assumes the text is valid.
Bytes unb64(const ordered_json& j) { return vek::base64::decode(j.get<std::string>()).value(); }

// Replaces a raw section with `length` zero bytes, since only its size matters to the checks.
Edit raw_length(const char* key, std::size_t length) {
    return [key, length](ordered_json& d) { d["raw"][key] = b64(Bytes(length, 0)); };
}

// Replaces one category of `raw_record_arrays` with `length` zero bytes.
Edit record_array(std::size_t category, std::size_t length) {
    return [category, length](ordered_json& d) {
        d["raw"]["raw_record_arrays"][category] = b64(Bytes(length, 0));
    };
}

// Sets one savegamebuffer field to a value that may be wider than the save stores.
Edit sgb(const char* key, std::uint64_t value) {
    return [key, value](ordered_json& d) { d["gameplay"]["savegamebuffer"][key] = value; };
}

// Sets the two header words that variant detection reads.
Edit header(std::uint16_t w_timer_flag, std::uint16_t unknown_38) {
    return [=](ordered_json& d) {
        d["header"]["w_timer_flag"] = w_timer_flag;
        d["header"]["unknown_38"] = unknown_38;
    };
}

// Decodes a champion's raw bytes, changes one byte and stores them again; `at` throws if the index
// is out of range.
Edit champion_raw_byte(std::size_t champion, std::size_t at, std::uint8_t value) {
    return [=](ordered_json& d) {
        auto& member = d["gameplay"]["champions"][champion]["raw"];
        Bytes raw = unb64(member);
        raw.at(at) = value;
        member = b64(raw);
    };
}

// Cuts the stored bit stream of a seed-2 document (two champions, six timers)
// right behind its head: the byte in which the head ends becomes the flush
// byte, or stays the stream's last byte.
Edit cut_behind_head(fx::Release r, bool head_in_flush_byte) {
    // `head` is the head's bit length for two champions and six timers. With head_in_flush_byte,
    // keep = (head-1)/8: for 4382 bits that is 547 bytes, or 4376 bits, so the head's last 6 bits
    // fall into the new flush byte. Otherwise keep = (head+7)/8 = 548, which holds the whole head.
    return [=](ordered_json& d) {
        const std::size_t head = fx::head_bits(r, 2, 6);
        Bytes stream = unb64(d["raw"]["bitstream"]);
        const std::size_t keep = head_in_flush_byte ? (head - 1) / 8 : (head + 7) / 8;
        // The flush byte is taken before the resize, because the resize drops the byte at `keep`.
        d["raw"]["flush_byte"] = stream.at(keep);
        stream.resize(keep);
        d["raw"]["bitstream"] = b64(stream);
    };
}

// One refusal case. `text` may be left null to check only that the rebuild fails.
struct Case {
    const char* name;
    fx::Release release;
    std::uint32_t seed; // seed 2: two champions and six timers
    Edit edit;
    const char* text;
};

TEST(SaveRebuildChecks, RefusesWhatWouldNotReadBack) {
    const auto dos = fx::Release::DosRetail;
    const auto mac = fx::Release::MacRetail;
    const auto beta = fx::Release::DosBeta;
    const std::vector<Case> cases = {
        // Sections the dungeon header cannot describe.
        {"map table of 17 bytes", dos, 2, raw_length("map_table", 17),
         "field `map_table`: 17 bytes are not a whole number of 16-byte map descriptors"},
        {"256 maps", mac, 2, raw_length("map_table", 16 * 256),
         "field `map_table`: 256 map descriptors are more than the dungeon header's n_maps can count (255 at "
         "most)"},
        {"one link word too few", dos, 2,
         [](ordered_json& d) {
             // Cuts one 2-byte link word: 12 bytes become 10, where 6 columns × 2 bytes are
             // needed.
             Bytes links = unb64(d["raw"]["obj_link_arrays"]);
             links.resize(links.size() - 2);
             d["raw"]["obj_link_arrays"] = b64(links);
         },
         "field `obj_link_arrays`: 10 bytes, but the maps of `map_table` have 6 columns, each with a 2-byte "
         "link word"},
        {"an odd byte of links", dos, 2,
         [](ordered_json& d) {
             // One byte more gives 13, which is neither 12 nor a whole number of words.
             Bytes links = unb64(d["raw"]["obj_link_arrays"]);
             links.push_back(0);
             d["raw"]["obj_link_arrays"] = b64(links);
         },
         "field `obj_link_arrays`: 13 bytes, but the maps of `map_table` have 6 columns, each with a 2-byte "
         "link word"},
        {"odd object list", dos, 2, raw_length("obj_list", 3),
         "field `obj_list`: 3 bytes are not a whole number of 2-byte object ids"},
        {"65536 object ids", beta, 2, raw_length("obj_list", 2 * 65536),
         "field `obj_list`: 65536 object ids are more than the dungeon header's obj_list_size can count "
         "(65535 at "
         "most)"},
        {"odd text section", mac, 2, raw_length("text_data", 5),
         "field `text_data`: 5 bytes are not a whole number of 2-byte words"},
        {"65536 text words", dos, 2, raw_length("text_data", 2 * 65536),
         "field `text_data`: 65536 words are more than the dungeon header's text_data_size can count (65535 "
         "at "
         "most)"},
        {"part of an actuator", dos, 2, record_array(3, 9),
         "field `raw_record_arrays[3]`: 9 bytes are not a whole number of 8-byte records"},
        {"65536 doors", mac, 2, record_array(0, 4 * 65536),
         "field `raw_record_arrays[0]`: 65536 records are more than the dungeon header's n_records[0] can "
         "count "
         "(65535 at most)"},
        {"records in category 12", dos, 2, record_array(12, 4),
         "field `raw_record_arrays[12]`: 4 bytes, but category 12 has no records"},
        {"65536 tile bytes", beta, 2, raw_length("map_data", 65536),
         "field `map_data`: 65536 bytes are more than the dungeon header's map_data_size can count (65535 at "
         "most)"},
        // Lists that would misalign the carried record stream.
        {"a champion less than announced", dos, 2,
         [](ordered_json& d) { d["gameplay"]["champions"].erase(1); },
         "field `champions`: 1 entries, but savegamebuffer.heros_in_party_raw & 7 is 2"},
        {"a champion less than stored", mac, 2,
         [](ordered_json& d) {
             // Lowering the announced count to match is not enough, because the stored head still
             // counts 2 champions.
             d["gameplay"]["champions"].erase(1);
             d["gameplay"]["savegamebuffer"]["heros_in_party_raw"] = 1;
         },
         "field `champions`: 1 entries, but the champion count of the stored bit stream's head is 2"},
        {"a timer more than announced", beta, 2,
         [](ordered_json& d) { d["gameplay"]["timers"].push_back(d["gameplay"]["timers"][0]); },
         "field `timers`: 7 entries, but savegamebuffer.timer_count_raw & 0x1FF is 6"},
        {"a timer more than stored", dos, 2,
         [](ordered_json& d) {
             // The same for timers: announcing 7 still differs from the 6 in the stored head.
             d["gameplay"]["timers"].push_back(d["gameplay"]["timers"][0]);
             d["gameplay"]["savegamebuffer"]["timer_count_raw"] = 7;
         },
         "field `timers`: 7 entries, but the timer count of the stored bit stream's head is 6"},
        // Headers detection would read as another variant.
        {"DosRetail without the retail flag", dos, 2, header(0, 0),
         "field `header`: w_timer_flag 0 and unknown_38 0 written for DosRetail would be read back as no "
         "save at "
         "all"},
        {"DosRetail with the beta words", dos, 2, header(0, 0x9A82),
         "field `header`: w_timer_flag 0 and unknown_38 39554 written for DosRetail would be read back as "
         "DosBetaV09"},
        {"MacRetail with unknown_38 set", mac, 2, header(1, 1),
         "field `header`: w_timer_flag 1 and unknown_38 1 written for MacRetail would be read back as no "
         "save at "
         "all"},
        {"MacRetail read little-endian first", mac, 2, header(0x0100, 0),
         "field `header`: w_timer_flag 256 and unknown_38 0 written for MacRetail would be read back as "
         "DosRetail"},
        {"DosBetaV09 with the retail flag", beta, 2, header(1, 0x9A82),
         "field `header`: w_timer_flag 1 and unknown_38 39554 written for DosBetaV09 would be read back as "
         "DosRetail"},
        // A head that the file's bit stream would hold only with its flush byte.
        {"DOS head into the flush byte", dos, 2, cut_behind_head(dos, true),
         "field `bitstream`: 547 bytes hold 4376 bits, but the gameplay sections take 4382 and would run "
         "into `flush_byte`"},
        {"beta head into the flush byte", beta, 2, cut_behind_head(beta, true),
         "field `bitstream`: 547 bytes hold 4376 bits, but the gameplay sections take 4384 and would run "
         "into `flush_byte`"},
        // Values beyond the bits a save stores.
        {"game_tick of 25 bits", dos, 2, sgb("game_tick", 16777216),
         "field `savegamebuffer.game_tick`: 16777216 does not fit the bits a save stores; it would read back "
         "as 0"},
        {"player_x of 6 bits", mac, 2, sgb("player_x", 33),
         "field `savegamebuffer.player_x`: 33 does not fit the bits a save stores; it would read back as 1"},
        {"heros_in_party_raw beyond 3 bits", dos, 2, sgb("heros_in_party_raw", 10),
         "field `savegamebuffer.heros_in_party_raw`: 10 does not fit the bits a save stores; it would read "
         "back "
         "as 2"},
        {"rain_next_special in a beta save", beta, 2, sgb("rain_next_special", 1),
         "field `savegamebuffer.rain_next_special`: 1 does not fit the bits a save stores; it would read "
         "back as "
         "0"},
        {"cur_hp of 11 bits", dos, 2, [](ordered_json& d) { d["gameplay"]["champions"][1]["cur_hp"] = 1024; },
         "field `champions[1].cur_hp`: 1024 does not fit the bits a save stores; it would read back as 0"},
        {"a name's eighth byte", mac, 2,
         [](ordered_json& d) { d["gameplay"]["champions"][0]["name1"] = b64(Bytes(8, 'A')); },
         "field `champions[0].name1[7]`: 65 does not fit the bits a save stores; it would read back as 0"},
        {"an unstored raw byte", beta, 2, champion_raw_byte(0, 200, 9),
         "field `champions[0].raw[200]`: 9 does not fit the bits a save stores; it would read back as 0"},
        {"a raw byte under heroflag", dos, 2, champion_raw_byte(1, 51, 4),
         "field `champions[1].raw[51]`: 4 does not fit the bits a save stores; it would read back as 0"},
        {"effects w_00", dos, 2, [](ordered_json& d) { d["gameplay"]["effects"]["w_00"] = 1; },
         "field `effects.w_00`: 1 does not fit the bits a save stores; it would read back as 0"},
        {"beta effects b_04", beta, 2, [](ordered_json& d) { d["gameplay"]["effects"]["b_04"] = 3; },
         "field `effects.b_04`: 3 does not fit the bits a save stores; it would read back as 0"},
        {"timer ttype of 8 bits", mac, 2, [](ordered_json& d) { d["gameplay"]["timers"][5]["ttype"] = 0x80; },
         "field `timers[5].ttype`: 128 does not fit the bits a save stores; it would read back as 0"},
        {"timer dummy byte", dos, 2, [](ordered_json& d) { d["gameplay"]["timers"][0]["dummy_a_hi"] = 2; },
         "field `timers[0].dummy_a_hi`: 2 does not fit the bits a save stores; it would read back as 0"},
    };
    // Each case starts from a fresh sample document of its release. The refusal texts give both
    // how a value was read and how it would read back: 16777216 is 2^24 and reads as 0, 33 reads
    // as 33 mod 32 = 1, 10 reads as 10 mod 8 = 2, and 1024 and 0x80 read as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json doc = saves_test::sample_document(c.release, c.seed);
        c.edit(doc);
        const auto out = rebuild(doc);
        EXPECT_FALSE(out.ok);
        // A case with null text checks only the failure.
        if (c.text != nullptr) {
            EXPECT_EQ(out.error, c.text);
        }
    }
}

// Edits the checks let through read back as the document says.
TEST(SaveRebuildChecks, AcceptedEditsReadBackAsWritten) {
    // Each case sits at a limit the refusals above guard: 65535 bytes or words where 65536 was
    // refused, 24-bit and 7-bit values at their largest, a 32-bit tick at its largest, and a head
    // that ends inside the stored stream rather than the flush byte.
    const struct {
        const char* name;
        fx::Release release;
        Edit edit;
    } cases[] = {
        {"longer map data", fx::Release::DosRetail, raw_length("map_data", 65535)},
        {"more text words", fx::Release::MacRetail, raw_length("text_data", 2 * 65535)},
        {"a record more", fx::Release::DosBeta, record_array(4, 16 * 3)},
        {"no maps and no links", fx::Release::MacRetail,
         [](ordered_json& d) {
             // No maps need no link words, so both sections may be empty together.
             d["raw"]["map_table"] = "";
             d["raw"]["obj_link_arrays"] = "";
         }},
        {"a stream that ends with the head", fx::Release::MacRetail,
         cut_behind_head(fx::Release::MacRetail, false)},
        {"values at their widths", fx::Release::MacRetail,
         [](ordered_json& d) {
             // 0xFFFFFF is the largest 24-bit `game_tick`, one below the 16777216 refused above;
             // 0x7F is the largest `ttype` where 0x80 was refused.
             d["gameplay"]["savegamebuffer"]["game_tick"] = 0xFFFFFF;
             d["gameplay"]["savegamebuffer"]["last_creature_tick"] = 0xFFFFFFFFu;
             d["gameplay"]["timers"][0]["ttype"] = 0x7F;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json doc = saves_test::sample_document(c.release, 2);
        c.edit(doc);
        const auto out = rebuild(doc);
        ASSERT_TRUE(out.ok) << out.error;
        ordered_json back = saves_test::document_of(out.bytes);
        // The header counts are derived from the sections; the bit stream's head was written again.
        back["dungeon_state"] = doc["dungeon_state"];
        back["raw"]["bitstream"] = doc["raw"]["bitstream"];
        EXPECT_EQ(back, doc);
    }
}

} // namespace
