// The object chain coders bit by bit: what each record type and context
// codes, the masks, the refusals of the encoder and the record edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saves/checkcode.h"
#include "saves/checkcode/coder.h"
#include "saves/records/object_masks.h"

namespace {

using vek_saves::CheckcodeChain;
using vek_saves::CheckcodeDecoder;
using vek_saves::CheckcodeEncoder;
using vek_saves::CheckcodeRecord;
using vek_saves::PendingPostfix;
using vek_saves::SuppressionDecoder;
using vek_saves::SuppressionEncoder;
using Bytes = std::vector<std::uint8_t>;

// The bits of `text` ('0' and '1'; anything else is ignored), zero-padded.
Bytes bytes_of(const std::string& text) {
    Bytes out;
    std::size_t n = 0;
    for (const char c : text) {
        if (c != '0' && c != '1') continue;
        if (n % 8 == 0) out.push_back(0);
        // Bits fill each byte from the top: bit n sets 0x80 >> (n % 8) in byte n / 8. So "1000
        // 0101 0101 0" packs to 0x85, 0x50, and the three unused low bits stay 0.
        if (c == '1') out.back() = static_cast<std::uint8_t>(out.back() | 0x80u >> (n % 8));
        ++n;
    }
    return out;
}

// The bits an encoder wrote, as text.
std::string bits_of(const SuppressionEncoder& bits) {
    std::string out;
    const auto& w = bits.writer();
    for (const std::uint8_t b : w.bytes) {
        for (int i = 7; i >= 0; --i)
            out += (b >> i & 1) != 0 ? '1' : '0';
    }
    // The nbits bits still held in cur are not yet flushed to bytes; they sit in its low bits and
    // are printed highest first.
    for (int i = static_cast<int>(w.nbits) - 1; i >= 0; --i)
        out += (w.cur >> i & 1) != 0 ? '1' : '0';
    return out;
}

// Expected bit strings are grouped with spaces for reading; bytes_of skips them, but comparisons
// with encoder text and bit counts need them removed.
std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

CheckcodeRecord record(std::uint8_t type, Bytes data) {
    CheckcodeRecord r;
    r.rec_type = type;
    r.data = std::move(data);
    return r;
}

// A coder pair over one save's settings.
struct Settings {
    bool big_endian = false;
    bool beta = false;
    // The tests fill these in order by brace initialiser: {true} sets big-endian, {false, true}
    // the beta table, {false, false, 0x04} the money-box mask.
    std::uint8_t moneybox_mask = 0;
};

// What an encoder produced: its bits as text and the postfix entries it queued.
struct Written {
    std::string bits;
    std::vector<PendingPostfix> pending;
};

// In the tests, chain mode puts a 1 bit before each record and closes with a 0, while single mode
// codes one record after its 1 bit with nothing after it. offsets adds the index-offset bits. A
// failed write is recorded by the EXPECT, and the partial bits are still returned.
Written write(const CheckcodeChain& chain, bool offsets, bool as_chain, Settings s = {}) {
    SuppressionEncoder bits;
    CheckcodeEncoder enc(bits, s.big_endian, s.beta, s.moneybox_mask);
    auto r = enc.write_chain(chain, offsets, as_chain);
    EXPECT_TRUE(r) << r.error().message();
    return {bits_of(bits), enc.pending_postfix};
}

CheckcodeChain read(const std::string& bits, bool offsets, bool as_chain, Settings s = {}) {
    const Bytes bytes = bytes_of(bits);
    SuppressionDecoder reader(bytes);
    CheckcodeDecoder dec(reader, s.big_endian, s.beta, s.moneybox_mask);
    auto chain = dec.read_chain(offsets, as_chain);
    EXPECT_TRUE(chain) << chain.error().message();
    // The decoder reads exactly the bits given.
    EXPECT_EQ(reader.bit_position(), without_spaces(bits).size());
    // A failed read yields an empty chain, so the caller's comparisons still run and report.
    return chain ? *chain : CheckcodeChain{};
}

TEST(Checkcode, EmptyChainIsOneBitInBothModes) {
    EXPECT_EQ(write({}, true, true).bits, "0");
    EXPECT_EQ(write({}, false, false).bits, "0");
    EXPECT_TRUE(read("0", true, true).records.empty());
    EXPECT_TRUE(read("0", false, false).records.empty());
}

TEST(Checkcode, DoorInATileChain) {
    CheckcodeRecord door = record(0, {0x00, 0x00, 0x00, 0x2A});
    door.index_offset = 2;
    const auto written = write({{door}}, true, true);
    // Presence 1, type 0 in four bits, index offset 2 in two bits, attribute bits 5 down to 1 of
    // 0x2A (1,0,1,0,1), and the 0 that closes the chain.
    EXPECT_EQ(written.bits, without_spaces("1 0000 10 10101 0"));
    EXPECT_EQ(bytes_of(written.bits), (Bytes{0x85, 0x50}));
    EXPECT_EQ(read(written.bits, true, true), CheckcodeChain{{door}});
    // Bits outside the mask are not stored: the next-object word and the
    // attribute bits other than 1 to 5 read back as 0.
    CheckcodeRecord noisy = door;
    // 0xEB in the low byte has the same bits 5 to 1 as 0x2A, so only bits outside the mask change.
    noisy.data = {0x12, 0x34, 0xC1, 0xEB};
    EXPECT_EQ(write({{noisy}}, true, true).bits, written.bits);
}

TEST(Checkcode, TeleporterCodesNoBodyBits) {
    CheckcodeRecord tp = record(1, Bytes(6, 0xFF));
    tp.index_offset = 1;
    const auto written = write({{tp}}, true, true);
    // Presence, type 1 and offset 1 only; the six 0xFF bytes are dropped and decode as zeros.
    EXPECT_EQ(written.bits, without_spaces("1 0001 01 0"));
    const auto back = read(written.bits, true, true);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records[0].data, Bytes(6, 0));
}

TEST(Checkcode, SingleModeCodesOneRecordWithoutEndBit) {
    const CheckcodeRecord potion = record(8, {0, 0, 0xA5, 0x5A});
    const auto written = write({{potion}}, false, false);
    // With offsets off no index-offset bits are coded, and single mode writes no closing 0:
    // presence, type 8, then 0xA5 and 0x5A in full.
    EXPECT_EQ(written.bits, without_spaces("1 1000 10100101 01011010"));
    EXPECT_EQ(read(written.bits, false, false), CheckcodeChain{{potion}});
}

TEST(Checkcode, CreatureMaskAndPossessionOffsetsFollowTheSpeciesBit) {
    // Without an alternate-species mask odd species use mask 1 (50 body
    // bits) and their possessions carry index offsets; even ones mask 0 (66).
    for (const std::uint8_t species : {std::uint8_t{5}, std::uint8_t{4}}) {
        const bool odd = species % 2 == 1;
        CheckcodeRecord creature = record(4, Bytes(16, 0xFF));
        creature.ai_spec_flags = species;
        CheckcodeRecord weapon = record(5, {0, 0, 0xFF, 0xFF});
        if (odd) weapon.index_offset = 3;
        creature.sub_records = {weapon};
        const auto written = write({{creature}}, true, true);
        // presence, type, species (no index offset for a creature), body,
        // possession (presence, type, offset when odd, 13 body bits), end bits.
        const std::size_t body = odd ? 50 : 66;
        EXPECT_EQ(written.bits.size(), 1 + 4 + 7 + body + 1 + 4 + (odd ? 2 : 0) + 13 + 1 + 1) << +species;
        const auto back = read(written.bits, true, true);
        ASSERT_EQ(back.records.size(), 1u);
        // A creature codes no index offset even in a tile chain with offsets on.
        EXPECT_FALSE(back.records[0].index_offset);
        EXPECT_EQ(back.records[0].sub_records[0].index_offset.has_value(), odd);
        // Only masked bits are stored, so an all-0xFF body decodes to exactly the mask chosen by
        // the species' parity.
        const auto& mask = odd ? vek_saves::creature_mask_1 : vek_saves::creature_mask_0;
        EXPECT_EQ(back.records[0].data, Bytes(mask.begin(), mask.end()));
    }
}

TEST(Checkcode, TheAlternateSpeciesMaskDecidesTheSpeciesBit) {
    vek_saves::SpeciesMask mask{};
    // When a mask is given it decides alone, against parity: even species 4 gets the bit and odd
    // species 5 does not.
    mask[0] = 0x10; // species 4 only
    SuppressionEncoder bits;
    CheckcodeEncoder enc(bits, false, false, 0, mask);
    EXPECT_TRUE(enc.species_bit(4));
    EXPECT_FALSE(enc.species_bit(5));
}

TEST(Checkcode, CloudEndsAProjectileChainAndCarriesAValueElsewhere) {
    CheckcodeRecord ending;
    ending.rec_type = 15;
    ending.termination_value = 0xFFFE;
    CheckcodeRecord missile = record(14, {0, 0, 0, 0, 0xAB, 0xCD, 0xEF, 0x01});
    missile.index_offset = 0;
    missile.sub_records = {ending};
    const auto written = write({{missile}}, true, true);
    // missile: presence, type, offset, 26 body bits; projectile: presence,
    // type, 7 bits and nothing more; then the tile chain's end bit.
    EXPECT_EQ(written.bits.size(), 1 + 4 + 2 + 26 + (1 + 4 + 7) + 1);
    // The 12 bits after the missile's 33 hold presence, type 15 and the termination value less
    // 0xFF80: 0xFFFE - 0xFF80 = 0x7E = 1111110.
    EXPECT_EQ(written.bits.substr(33, 12), without_spaces("1 1111 1111110"));
    const auto back = read(written.bits, true, true);
    EXPECT_EQ(back.records[0].sub_records, std::vector<CheckcodeRecord>{ending});

    CheckcodeRecord cloud = record(15, {0, 0, 0x12, 0x34});
    cloud.index_offset = 1;
    cloud.cloud_index = 0x100;
    const auto free = write({{cloud}}, true, true);
    // Outside a projectile chain the cloud keeps a body. After offset 01 come the 16 bits of
    // 0x1234 and a 1 bit. cloud_index 0x100 follows as its low eight bits 00000000, then its top
    // two bits 01, and the closing 0 ends it.
    EXPECT_EQ(free.bits, without_spaces("1 1111 01 00010010 00110100 1 00000000 01 0"));
    EXPECT_EQ(read(free.bits, true, true), CheckcodeChain{{cloud}});
    cloud.cloud_index = 0x3FF;
    const auto be = write({{cloud}}, true, true, {true});
    // The ten bits before the closing 0 hold 0x3FF, the widest cloud_index.
    EXPECT_EQ(be.bits.substr(be.bits.size() - 11, 10), "1111111111");
    EXPECT_EQ(read(be.bits, true, true, {true}), CheckcodeChain{{cloud}});
}

TEST(Checkcode, ChestClassDecidesExtraBitOrContents) {
    CheckcodeRecord odd = record(9, {0, 0, 0, 0, 0x00, 0xE0, 0xFF, 0xFF});
    odd.chest_class = 1;
    odd.chest_extra_flag = true;
    const auto written = write({{odd}}, false, false);
    // presence, type, class, 19 body bits (all of the last word), extra bit.
    EXPECT_EQ(written.bits, without_spaces("1 1001 01 111 1111111111111111 1"));
    // The odd-class chest queues one postfix entry of type 9; the even chest below queues none.
    EXPECT_EQ(written.pending, (std::vector<PendingPostfix>{{9, 0}}));
    EXPECT_EQ(read(written.bits, false, false), CheckcodeChain{{odd}});

    CheckcodeRecord even = record(9, {0, 0, 0, 0, 0x00, 0xE0, 0x00, 0x04});
    even.chest_class = 2;
    even.sub_records = {record(6, {0, 0, 0x01, 0x02})};
    const auto with_contents = write({{even}}, false, false);
    // Class 2 codes no extra bit. Its four body bits (three from 0xE0 and one from 0x04) are
    // followed by a contents chain: a type-6 record with 13 body bits, then that chain's closing
    // 0.
    EXPECT_EQ(with_contents.bits, without_spaces("1 1001 10 111 1 1 0110 00000001 00010 0"));
    EXPECT_TRUE(with_contents.pending.empty());
    EXPECT_EQ(read(with_contents.bits, false, false), CheckcodeChain{{even}});
}

TEST(Checkcode, MissileAmongPossessionsQueuesAPostfixEntry) {
    CheckcodeRecord missile = record(14, {0, 0, 0, 0, 0xFF, 0xFF, 0x01, 0x00});
    CheckcodeRecord creature = record(4, Bytes(16, 0));
    creature.ai_spec_flags = 2;
    creature.sub_records = {missile};
    const auto written = write({{creature}}, false, false);
    // 1 + 4 + 7 + 66, then the possession: presence, type, 17 body bits, end bit.
    EXPECT_EQ(written.bits.size(), 78u + 1 + 4 + 17 + 1);
    // A missile among possessions also queues a postfix entry, here of type 14.
    EXPECT_EQ(written.pending, (std::vector<PendingPostfix>{{14, 0}}));
    EXPECT_EQ(read(written.bits, false, false).records[0].sub_records[0], missile);
}

TEST(Checkcode, MoneyBoxesCodeTheirMiscItemsThroughTheirOwnMask) {
    // A chest of type 2 (attributes bits 13-15) with money-box mask bit 2.
    CheckcodeRecord misc = record(10, {0, 0, 0x7F, 0xFF});
    CheckcodeRecord chest = record(9, {0, 0, 0, 0, 0x00, 0x40, 0, 0});
    chest.chest_class = 0;
    chest.sub_records = {misc};
    // Bytes 4 and 5 form the little-endian word 0x4000, whose bits 13 to 15 are 2, and mask 0x04
    // has bit 2 set. So the misc item is coded through the money-box mask.
    const std::string moneybox = write({{chest}}, false, false, {false, false, 0x04}).bits;
    // The misc body's 15 bits, then the contents chain's end bit.
    EXPECT_EQ(moneybox.substr(moneybox.size() - 16), "1111111111111110");
    const std::string plain = write({{chest}}, false, false).bits;
    // Without the money-box mask the same misc item takes five bits fewer.
    EXPECT_EQ(plain.size(), moneybox.size() - 5);
    EXPECT_EQ(read(moneybox, false, false, {false, false, 0x04}).records[0].sub_records[0], misc);

    // Attribute bits 1 and 2 are not stored, so the decoder sees this chest
    // as a money box too; the encoder decides as the decoder will.
    chest.data[4] = 0x02;
    EXPECT_EQ(write({{chest}}, false, false, {false, false, 0x04}).bits, moneybox);
}

TEST(Checkcode, SelectObjectMaskSwapsTheFieldsOfBigEndianRecords) {
    const Bytes three = {0x01, 0x02, 0x03};
    // Big-endian selection swaps the two bytes of each 16-bit field; a trailing odd byte stays
    // where it is.
    EXPECT_EQ(vek_saves::select_object_mask(5, three, true), (Bytes{0x02, 0x01, 0x03}));
    EXPECT_EQ(vek_saves::select_object_mask(5, three, false), three);
    const auto creature = vek_saves::select_object_mask(4, vek_saves::creature_mask_0, true);
    EXPECT_EQ(creature, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0x07, 0x80}));
    const auto chest = vek_saves::retail_body_mask(9);
    EXPECT_EQ(vek_saves::select_object_mask(9, chest, true), (Bytes{0, 0, 0, 0, 0xE0, 0x00, 0x04, 0x00}));
    EXPECT_EQ(vek_saves::beta_default_mask_for_type(0), (Bytes{0, 0, 0, 0x1E}));
    EXPECT_EQ(vek_saves::beta_default_mask_for_type(9), (Bytes{0, 0, 0, 0, 0, 0xE0, 0, 0}));
    // Types 12 and 16 have no beta default mask.
    EXPECT_FALSE(vek_saves::beta_default_mask_for_type(12));
    EXPECT_FALSE(vek_saves::beta_default_mask_for_type(16));
}

TEST(Checkcode, BetaTableCodesFewerDoorScrollAndChestBits) {
    CheckcodeRecord scroll = record(7, {0, 0, 0xFF, 0xFF});
    // A scroll's body takes 10 bits with the beta table and 16 with the retail one.
    EXPECT_EQ(write({{scroll}}, false, false, {false, true}).bits.size(), 1u + 4 + 10);
    EXPECT_EQ(write({{scroll}}, false, false).bits.size(), 1u + 4 + 16);
}

TEST(Checkcode, EncoderRefusals) {
    CheckcodeRecord weapon = record(5, {0, 0, 1, 2});
    weapon.index_offset = 1;
    const auto with = [&weapon](auto edit) {
        CheckcodeRecord r = weapon;
        edit(r);
        return r;
    };
    CheckcodeRecord cloud;
    cloud.rec_type = 15;
    cloud.termination_value = 0xFF80;
    CheckcodeRecord missile = record(14, Bytes(8, 0));
    missile.index_offset = 0;
    // Each case changes one thing in a valid weapon, chest, cloud or missile and names its exact
    // refusal. The cloud's 0xFF80 is the least termination value its 7 bits carry, so 0xFF7F is
    // one below it.
    const struct {
        const char* name;
        CheckcodeRecord record;
        bool offsets;
        bool as_chain;
        std::string error;
    } cases[] = {
        {"short body", with([](auto& r) { r.data.resize(3); }), true, true,
         "source buffer too short: need 4 bytes, got 3"},
        {"long body", with([](auto& r) { r.data.resize(6); }), true, true,
         "cannot encode `records[0].data`: 6 bytes where a record of type 5 holds 4; the rest would be lost"},
        {"missing offset", with([](auto& r) { r.index_offset.reset(); }), true, true,
         "missing required record field `index_offset` during encode"},
        {"wide type", with([](auto& r) { r.rec_type = 16; }), true, true,
         "cannot encode `records[0].rec_type`: 16 is wider than its 4 coded bits (at most 15)"},
        {"wide offset", with([](auto& r) { r.index_offset = 4; }), true, true,
         "cannot encode `records[0].index_offset`: 4 is wider than its 2 coded bits (at most 3)"},
        {"uncoded offset", weapon, false, true,
         "cannot encode `records[0].index_offset`: 1 is set where the record stream codes nothing; it would "
         "read back as absent"},
        {"species on a weapon", with([](auto& r) { r.ai_spec_flags = 3; }), true, true,
         "cannot encode `records[0].ai_spec_flags`: 3 is set where the record stream codes nothing; it would "
         "read back as absent"},
        {"possessions of a weapon", with([](auto& r) { r.sub_records.push_back(r); }), true, true,
         "cannot encode `records[0].sub_records`: 1 records are set where the record stream codes no nested "
         "chain; they would be lost"},
        {"high bit", with([](auto& r) { r.chest_class_high_bit = true; }), true, true,
         "cannot encode `records[0].chest_class_high_bit`: true is never coded; it would read back as false"},
        {"wide species", with([](auto& r) {
             r = record(4, Bytes(16, 0));
             r.ai_spec_flags = 128;
         }),
         false, false,
         "cannot encode `records[0].ai_spec_flags`: 128 is wider than its 7 coded bits (at most 127)"},
        {"wide class", with([](auto& r) {
             r = record(9, Bytes(8, 0));
             r.chest_class = 4;
         }),
         false, false,
         "cannot encode `records[0].chest_class`: 4 is wider than its 2 coded bits (at most 3)"},
        {"no extra flag", with([](auto& r) {
             r = record(9, Bytes(8, 0));
             r.chest_class = 3;
         }),
         false, false, "missing required record field `chest_extra_flag` during encode"},
        {"extra flag on an even chest", with([](auto& r) {
             r = record(9, Bytes(8, 0));
             r.chest_class = 2;
             r.chest_extra_flag = false;
         }),
         false, false,
         "cannot encode `records[0].chest_extra_flag`: false is set where the record stream codes nothing; "
         "it "
         "would read back as absent"},
        {"wide cloud value", with([](auto& r) {
             r = record(15, Bytes(4, 0));
             r.cloud_index = 1024;
         }),
         false, false,
         "cannot encode `records[0].cloud_index`: 1024 is wider than its 10 coded bits (at most 1023)"},
        {"low termination", with([&](auto& r) {
             r = missile;
             r.sub_records = {cloud};
             r.sub_records[0].termination_value = 0xFF7F;
         }),
         true, true,
         "cannot encode `records[0].sub_records[0].termination_value`: 0xff7f is below 0xff80, the least "
         "value its "
         "7 coded bits carry"},
        {"body of an ending cloud", with([&](auto& r) {
             r = missile;
             r.sub_records = {cloud};
             r.sub_records[0].data = Bytes(4, 0);
         }),
         true, true,
         "cannot encode `records[0].sub_records[0].data`: 4 bytes are set where the record stream codes no "
         "body; "
         "they would read back as none"},
        {"two projectiles", with([&](auto& r) {
             r = missile;
             r.sub_records = {weapon, weapon};
         }),
         true, true,
         "cannot encode `records[0].sub_records`: 2 records where a single-record chain holds at most one"},
        {"records behind an ending cloud", with([&](auto& r) {
             // A creature flying as a projectile: a cloud among its
             // possessions ends their chain at once.
             CheckcodeRecord creature = record(4, Bytes(16, 0));
             creature.ai_spec_flags = 0;
             CheckcodeRecord plain = weapon;
             plain.index_offset.reset();
             creature.sub_records = {cloud, plain};
             r = missile;
             r.sub_records = {creature};
         }),
         true, true,
         "cannot encode `records[0].sub_records[0].sub_records[1]`: a record behind the cloud that ends a "
         "projectile chain is never read"},
    };
    for (const auto& c : cases) {
        SuppressionEncoder bits;
        CheckcodeEncoder enc(bits, false, false);
        auto r = enc.write_chain({{c.record}}, c.offsets, c.as_chain);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().message(), c.error) << c.name;
        // Even refusals raised inside nested chains leave the encoder's depth back at 0.
        EXPECT_EQ(enc.depth, 0u) << c.name;
    }
}

TEST(Checkcode, DecoderFailuresKeepTheContextWhereReadingStopped) {
    // A creature whose possessions chain ends early: the depth is restored,
    // the possessions flag stays set.
    const Bytes bytes = bytes_of("1 0100 0000010" + std::string(66, '0') + "1 0101");
    SuppressionDecoder reader(bytes);
    CheckcodeDecoder dec(reader, false, false);
    auto chain = dec.read_chain(false, false);
    ASSERT_FALSE(chain);
    EXPECT_EQ(chain.error().message(), "unexpected end of compressed input at output byte 2");
    EXPECT_EQ(dec.depth, 0u);
    EXPECT_TRUE(dec.in_possessions);

    const Bytes none;
    SuppressionDecoder empty(none);
    CheckcodeDecoder at_end(empty, false, false);
    EXPECT_EQ(at_end.read_chain(true, true).error().message(),
              "unexpected end of compressed input at output byte 0");
}

TEST(Checkcode, SetAndDecodeObjects) {
    CheckcodeRecord r = record(5, Bytes(4, 0));
    auto mismatch = r.set_object(false, vek_dungeon::Door{1, 2});
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().message(), "object rec_type 0 does not match record rec_type 5");
    EXPECT_EQ(mismatch.error().debug(), "TypeMismatch { record_rec_type: 5, object_rec_type: 0 }");
    CheckcodeRecord empty_door = record(0, {});
    // A Door encodes to 4 bytes, so a record with an empty body refuses it and keeps its data
    // unchanged.
    auto size = empty_door.set_object(false, vek_dungeon::Door{1, 2});
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error().message(), "encoded object is 4 bytes but record holds 0");
    EXPECT_EQ(size.error().debug(), "SizeMismatch { got: 4, want: 0 }");
    EXPECT_TRUE(empty_door.data.empty());

    CheckcodeRecord missile = record(14, Bytes(8, 0));
    const vek_dungeon::Missile m{0x0102, 0x0304, 5, 6, 0x0708};
    // With big_endian true, 0x0102 and 0x0304 are written high byte first, then the bytes 5 and 6,
    // then 0x0708.
    ASSERT_TRUE(missile.set_object(true, m));
    EXPECT_EQ(missile.data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(missile.decode_object(true), vek_saves::DungeonObject(m));
    EXPECT_EQ(vek_saves::rec_type_of(vek_saves::DungeonObject(vek_dungeon::Cloud{})), 15);

    // No object decodes from a type-12 record, nor from a door record holding 2 bytes instead of
    // 4.
    EXPECT_FALSE(record(12, Bytes(4, 0)).decode_object(false));
    EXPECT_FALSE(record(0, {1, 2}).decode_object(false));
}

} // namespace
