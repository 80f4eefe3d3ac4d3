// The record stream's phases around the tile chains: inventory slots and the
// cursor item, timer-actuator links and the cloud postfix.
#include <gtest/gtest.h>

#include <string>

#include "saves/records/phases.h"

namespace {

using vek_saves::CheckcodeDecoder;
using vek_saves::CheckcodeEncoder;
using vek_saves::CheckcodeRecord;
using vek_saves::CloudPostfixEntry;
using vek_saves::SuppressionDecoder;
using vek_saves::SuppressionEncoder;
using vek_saves::Timer;
using vek_saves::TimerActuatorLink;
using Bytes = std::vector<std::uint8_t>;

// Renders every bit the encoder has written as '0'/'1' characters. Each completed byte comes
// first, from its high bit down, and then the `nbits` still held in `cur`, also from the highest
// pending bit down. This means a test can compare exact bit layouts before `finish` pads anything.
std::string bits_of(const SuppressionEncoder& bits) {
    std::string out;
    for (const std::uint8_t b : bits.writer().bytes) {
        for (int i = 7; i >= 0; --i)
            out += (b >> i & 1) != 0 ? '1' : '0';
    }
    for (int i = static_cast<int>(bits.writer().nbits) - 1; i >= 0; --i)
        out += (bits.writer().cur >> i & 1) != 0 ? '1' : '0';
    return out;
}

// A type-5 record with a four-byte body. The same value fills a slot, the cursor and a link below,
// so each round-trip can compare against a fresh copy.
CheckcodeRecord weapon() {
    CheckcodeRecord r;
    r.rec_type = 5;
    r.data = {0, 0, 0xFF, 0x3D};
    return r;
}

TEST(Phases, InventorySlotsAndTheCursorItem) {
    // Worked count: 4 champions × 30 slots = 120 empty slots, plus the absent cursor item, gives
    // 121 bits. Each empty place costs a single 0 bit.
    SuppressionEncoder bits;
    CheckcodeEncoder enc(bits, false, false);
    const vek_saves::ChampionInventory empty_party(4, std::vector<std::optional<CheckcodeRecord>>(30));
    ASSERT_TRUE(vek_saves::encode_phases_4_5(enc, empty_party, std::nullopt));
    EXPECT_EQ(bits_of(bits), std::string(121, '0'));

    // A weapon in the second slot of the one champion and on the cursor.
    vek_saves::ChampionInventory one(1, std::vector<std::optional<CheckcodeRecord>>(30));
    // Index 1 is the second slot, so slot 0 stays empty. That leading empty slot is what the
    // zero-champion read below depends on.
    one[0][1] = weapon();
    SuppressionEncoder more;
    CheckcodeEncoder enc2(more, false, false);
    ASSERT_TRUE(vek_saves::encode_phases_4_5(enc2, one, weapon()));
    // The encoder is moved into `finish`, which hands back the byte buffer; `more` is not used
    // again.
    const Bytes bytes = std::move(more).finish();
    SuppressionDecoder reader(bytes);
    CheckcodeDecoder dec(reader, false, false);
    // With a champion count of 1, the decoder reads 30 slots and then the cursor chain, so the
    // result must match both the inventory and the cursor that were written.
    const auto [inventory, cursor] = vek_saves::decode_phases_4_5(dec, 1).value();
    EXPECT_EQ(inventory, one);
    EXPECT_EQ(cursor, weapon());

    // With no champions only the cursor item's chain is read.
    SuppressionDecoder again(bytes);
    CheckcodeDecoder none(again, false, false);
    const auto [no_inventory, first] = vek_saves::decode_phases_4_5(none, 0).value();
    EXPECT_TRUE(no_inventory.empty());
    EXPECT_FALSE(first);
    EXPECT_EQ(again.bit_position(), 1u);

    // A champion is read with 30 slots, so a list of 29 is refused.
    one[0].pop_back();
    SuppressionEncoder short_list;
    CheckcodeEncoder enc3(short_list, false, false);
    EXPECT_EQ(vek_saves::encode_phases_4_5(enc3, one, std::nullopt).error().message(),
              "cannot encode `champion_inventory[0]`: 29 slots where a champion's inventory is read as 30");
    // Restores 30 slots but gives the last one an `index_offset`. An inventory slot has no coded
    // place for it, so the encode is refused instead of silently dropping the value.
    one[0].push_back(weapon());
    one[0][29]->index_offset = 1;
    SuppressionEncoder slot;
    CheckcodeEncoder enc4(slot, false, false);
    EXPECT_EQ(
        vek_saves::encode_phases_4_5(enc4, one, std::nullopt).error().message(),
        "cannot encode `champion_inventory[0][29].index_offset`: 1 is set where the record stream codes "
        "nothing; it would read back as absent");
}

// Builds default timers that differ only in `ttype`, since only the type decides which timers
// carry a link.
std::vector<Timer> timers_of(std::initializer_list<std::uint8_t> types) {
    std::vector<Timer> out;
    for (const std::uint8_t t : types) {
        Timer timer;
        timer.ttype = t;
        out.push_back(timer);
    }
    return out;
}

TEST(Phases, TimersOfType60And61CarryALink) {
    // Of the types 59, 60, 62 and 61, only the timers at indices 1 and 3 carry a link. So exactly
    // two links are expected, in timer order: timer 1 with a one-record chain and timer 3 with an
    // empty chain.
    const auto timers = timers_of({59, 60, 62, 61});
    const std::vector<TimerActuatorLink> links = {{1, {{weapon()}}}, {3, {}}};
    SuppressionEncoder bits;
    CheckcodeEncoder enc(bits, false, false);
    ASSERT_TRUE(vek_saves::encode_timer_actuator_links(enc, links, timers));
    // Pins the exact width written for both links, 19 bits in all, before the round-trip checks
    // the values.
    EXPECT_EQ(bits.bit_count(), 1u + 4 + 13 + 1);
    const Bytes bytes = std::move(bits).finish();
    SuppressionDecoder reader(bytes);
    CheckcodeDecoder dec(reader, false, false);
    EXPECT_EQ(vek_saves::decode_timer_actuator_links(dec, timers).value(), links);

    // Returns "written N" on success so that accepted and refused inputs can be checked by the
    // same string comparison.
    const auto refusal = [&](std::vector<TimerActuatorLink> given, const std::vector<Timer>& with) {
        SuppressionEncoder b;
        CheckcodeEncoder e(b, false, false);
        auto r = vek_saves::encode_timer_actuator_links(e, given, with);
        return r ? std::string("written ") + std::to_string(b.bit_count()) : r.error().message();
    };
    // One link for two carrying timers is refused as well, with the buffer-length text shown.
    EXPECT_EQ(refusal({links[0]}, timers), "source buffer too short: need 2 bytes, got 1");
    // A third link has no timer to belong to.
    EXPECT_EQ(
        refusal({links[0], links[1], links[1]}, timers),
        "cannot encode `timer_actuator_links`: 3 links where 2 timers of type 60 or 61 carry one; the rest "
        "would be lost");
    // Links must follow the carrying timers in order: the first must name timer 1, not timer 3.
    EXPECT_EQ(
        refusal({links[1], links[0]}, timers),
        "cannot encode `timer_actuator_links[0].timer_index`: 3 where this link belongs to timer 1, the next "
        "of type 60 or 61");
    // A link's chain is a single-record chain, so two records are refused.
    EXPECT_EQ(
        refusal({{1, {{weapon(), weapon()}}}, links[1]}, timers),
        "cannot encode `timer_actuator_links[0].chain.records`: 2 records where a single-record chain holds "
        "at most one");
    // No timer of type 60 or 61 and no links: the encode succeeds and writes zero bits.
    EXPECT_EQ(refusal({}, timers_of({59, 62})), "written 0");
    // The same count check with no timers at all: 2 links against 0 carriers.
    EXPECT_EQ(
        refusal(links, {}),
        "cannot encode `timer_actuator_links`: 2 links where 0 timers of type 60 or 61 carry one; the rest "
        "would be lost");
}

TEST(Phases, CloudPostfixValues) {
    // Each case codes one 10-bit value under one byte order and gives the expected bit string. In
    // little-endian saves, 1 and 0x100 come out differently from big-endian, so both orders are
    // covered.
    const struct {
        bool big_endian;
        std::uint16_t value;
        const char* bits;
    } cases[] = {
        {true, 0x3FF, "1111111111"},
        {true, 1, "0000000001"},
        {false, 1, "0000000100"},
        {false, 0x100, "0000000001"},
    };
    for (const auto& c : cases) {
        SuppressionEncoder bits;
        CheckcodeEncoder enc(bits, c.big_endian, false);
        // Stands in for what the tile chains would have queued: one entry of type 14, index 0,
        // which the given entry must match.
        enc.pending_postfix = {{14, 0}};
        ASSERT_TRUE(vek_saves::encode_cloud_postfix(enc, std::vector<CloudPostfixEntry>{{14, 0, c.value}}));
        EXPECT_EQ(bits_of(bits), c.bits) << c.value;
        // A successful encode consumes the queue.
        EXPECT_TRUE(enc.pending_postfix.empty());
        const Bytes bytes = std::move(bits).finish();
        SuppressionDecoder reader(bytes);
        CheckcodeDecoder dec(reader, c.big_endian, false);
        // The decoder's queue also holds a type-3 entry. The expectations below show it yields no
        // entry and costs no bits: only the type-14 value comes back, the queue ends empty, and
        // exactly 10 bits are read.
        dec.pending_postfix = {{14, 0}, {3, 0}};
        EXPECT_EQ(vek_saves::decode_cloud_postfix(dec).value(),
                  (std::vector<CloudPostfixEntry>{{14, 0, c.value}}));
        EXPECT_TRUE(dec.pending_postfix.empty());
        EXPECT_EQ(reader.bit_position(), 10u);
    }

    // Nothing queued: no entries and no bits.
    const Bytes none;
    // An empty queue must not touch the reader at all, so even an empty buffer decodes to an empty
    // list.
    SuppressionDecoder reader(none);
    CheckcodeDecoder dec(reader, false, false);
    EXPECT_TRUE(vek_saves::decode_cloud_postfix(dec).value().empty());
}

TEST(Phases, CloudPostfixMustMatchWhatTheChainsQueued) {
    // The queue holds type 9 and then type 14, both at index 0. Entries must match it in count,
    // type and index, and each value must fit 10 bits.
    const auto refusal = [](std::vector<CloudPostfixEntry> entries) {
        SuppressionEncoder bits;
        CheckcodeEncoder enc(bits, false, false);
        enc.pending_postfix = {{9, 0}, {14, 0}};
        return vek_saves::encode_cloud_postfix(enc, entries).error().message();
    };
    EXPECT_EQ(refusal({{9, 0, 1}}),
              "cannot encode `cloud_postfix`: 1 entries where the chains written queue 2");
    EXPECT_EQ(
        refusal({{9, 0, 1}, {9, 0, 2}}),
        "cannot encode `cloud_postfix[1].rec_type`: 9 where the chains written queue an entry of type 14");
    EXPECT_EQ(refusal({{9, 0, 1}, {14, 5, 2}}),
              "cannot encode `cloud_postfix[1].rec_index`: 5 where the chains written queue index 0");
    // 1024 is 2^10, one past the largest 10-bit value.
    EXPECT_EQ(
        refusal({{9, 0, 1024}, {14, 0, 2}}),
        "cannot encode `cloud_postfix[0].value_10bit`: 1024 is wider than its 10 coded bits (at most 1023)");
}

TEST(Phases, RawArraySizes) {
    // Zero counts in every category give the base size of 3408.
    EXPECT_EQ(vek_saves::total_raw_array_size({}), 3408u);
    std::array<std::uint16_t, 16> counts{};
    counts[4] = 2;  // 16 bytes each
    counts[12] = 9; // no records
    // Two category-4 records at 16 bytes each add 32. The nine records counted for category 12 add
    // nothing because that category has no records.
    EXPECT_EQ(vek_saves::total_raw_array_size(counts), 3408u + 32);
    vek_saves::RawRecordArrays arrays;
    arrays.arrays[3] = {1, 2, 3};
    // `to_raw_section` must hand back arrays equal to those given.
    EXPECT_EQ(vek_saves::RawRecordArrays::to_raw_section(arrays), arrays);
}

} // namespace
