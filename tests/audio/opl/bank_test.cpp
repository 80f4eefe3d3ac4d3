/*
 * Checks OPL bank files made by the fixture builder. Parsing must read all 128 names and patches
 * under either signature and write back byte for byte, trailing bytes included. It must mask each
 * field to its width, cut names at the first zero byte and repair invalid UTF-8 in them. Short
 * files and other signatures are refused as BankInvalid. load_bank must pair a melodic and a drum
 * bank, checking the melodic file first. OplBank must start empty and let a later drum insert
 * replace an earlier one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/opl/bank.h"
#include "music/opl_bank.h"
#include "support/opl_bank_builder.h"

namespace {

namespace fx = vek_fixtures::opl_bank;
using opl_audio::OperatorPatch;
using opl_audio::OplPatch;
using vek_music::BankFile;

// What the instrument bytes mean, each masked to its field's width.
OperatorPatch expected_operator(const fx::OperatorBytes& b) {
    // A flag is set when its byte is nonzero. Values keep 4 bits for the multiplier, rates and
    // sustain level, 6 bits for the total level, and 2 bits for waveform and key scale level.
    OperatorPatch p;
    p.key_scale_rate = b.key_scale_rate != 0;
    p.sustaining = b.envelope_type != 0;
    p.tremolo = b.amplitude_modulation != 0;
    p.vibrato = b.vibrato != 0;
    p.multiplier = b.multiplier & 15;
    p.total_level = b.output_level & 63;
    p.attack_rate = b.attack & 15;
    p.decay_rate = b.decay & 15;
    p.sustain_level = b.sustain_level & 15;
    p.release_rate = b.release & 15;
    p.waveform = b.waveform & 3;
    p.key_scale_level = b.key_scale_level & 3;
    return p;
}

OplPatch expected_patch(const fx::Instrument& in) {
    // Feedback keeps 3 bits and connection keeps bit 0.
    return {expected_operator(in.modulator), expected_operator(in.carrier),
            static_cast<std::uint8_t>(in.feedback & 7), static_cast<std::uint8_t>(in.connection & 1)};
}

TEST(OplBankFile, ReadsEveryInstrumentAndWritesBackAsRead) {
    for (const char* signature : {"ANLIB-", "AMLIB-"}) {
        auto bank = fx::varied_bank();
        bank.signature = signature;
        const auto bytes = fx::build_bank(bank);
        // A bank with no trailing bytes is 5404 bytes long; the refusal test below treats 5403 as
        // too short.
        ASSERT_EQ(bytes.size(), 5404u);
        auto parsed = BankFile::parse(bytes);
        ASSERT_TRUE(parsed) << parsed.error().message();
        ASSERT_EQ(parsed->names.size(), 128u);
        ASSERT_EQ(parsed->patches.size(), 128u);
        for (std::size_t i = 0; i < 128; ++i) {
            EXPECT_EQ(parsed->names[i], "INST" + std::to_string(i));
            EXPECT_EQ(parsed->patches[i], expected_patch(bank.instruments[i]))
                << signature << " instrument " << i;
        }
        EXPECT_EQ(parsed->to_bytes(), bytes);
    }
    // A longer file keeps its tail in the written bytes.
    auto bank = fx::varied_bank();
    // 5404 + 596 trailing bytes = 6000, which to_bytes must reproduce.
    bank.trailing.assign(596, 0x3C);
    const auto bytes = fx::build_bank(bank);
    auto parsed = BankFile::parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->to_bytes().size(), 6000u);
    EXPECT_EQ(parsed->to_bytes(), bytes);
}

TEST(OplBankFile, MasksFieldValues) {
    fx::Bank bank;
    auto& in = bank.instruments[5];
    for (fx::OperatorBytes* op : {&in.modulator, &in.carrier})
        *op = {0xFF, 0xF3, 0xFF, 0xFF, 2, 0xFF, 0xFF, 0xFF, 0x80, 0x01, 0x40, 0xFF};
    // 9 & 7 = 1 and 3 & 1 = 1.
    in.feedback = 9;
    in.connection = 3;
    auto& none = bank.instruments[6];
    none.modulator = none.carrier = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 0x02 & 1 = 0, so with every other byte zero this patch must equal a default OplPatch.
    none.connection = 0x02; // only bit 0 counts
    auto parsed = BankFile::parse(fx::build_bank(bank));
    ASSERT_TRUE(parsed);
    const OplPatch& p = parsed->patches[5];
    for (const OperatorPatch* op : {&p.modulator, &p.carrier}) {
        EXPECT_EQ(op->total_level, 63);
        EXPECT_EQ(op->multiplier, 3);
        EXPECT_EQ(op->attack_rate, 15);
        EXPECT_EQ(op->sustain_level, 15);
        EXPECT_EQ(op->decay_rate, 15);
        EXPECT_EQ(op->release_rate, 15);
        EXPECT_EQ(op->waveform, 3);
        EXPECT_EQ(op->key_scale_level, 3);
        EXPECT_TRUE(op->sustaining && op->tremolo && op->vibrato && op->key_scale_rate);
    }
    EXPECT_EQ(p.feedback, 1);
    EXPECT_EQ(p.connection, 1);
    const OplPatch& q = parsed->patches[6];
    EXPECT_EQ(q, (OplPatch{})) << "all flags off, every value 0";
}

TEST(OplBankFile, Names) {
    struct Case {
        const char* what;
        std::string stored;
        std::string name;
    };
    // In "A\xFF\xC3", 0xFF can never start a sequence and 0xC3 is a lead byte with nothing after
    // it, so each becomes its own U+FFFD. Case i is stored as the name of instrument i.
    const std::vector<Case> cases = {
        {"eight bytes, no terminator", "PIANO123", "PIANO123"},
        {"empty", "", ""},
        {"ends at the first zero", std::string("AB\0CD", 5), "AB"},
        {"invalid UTF-8 replaced", "A\xFF\xC3", "A\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 kept", "Fl\xC3\xBCte", "Fl\xC3\xBCte"},
    };
    fx::Bank bank;
    for (std::size_t i = 0; i < cases.size(); ++i)
        bank.instruments[i].name = cases[i].stored;
    auto parsed = BankFile::parse(fx::build_bank(bank));
    ASSERT_TRUE(parsed);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(parsed->names[i], cases[i].name) << cases[i].what;
}

TEST(OplBankFile, RefusesShortFilesAndOtherSignatures) {
    const auto good = fx::build_bank(fx::varied_bank());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases = {
        {"one byte short", {good.begin(), good.end() - 1}, "OPL bank: bank too short: 5403 bytes"},
        {"empty", {}, "OPL bank: bank too short: 0 bytes"},
    };
    // Each of these differs from an accepted signature in case or in one character, and all are
    // refused.
    for (const char* sig : {"ANLIB_", "anlib-", "AMLIB ", "ADLIB-", "\0\0\0\0\0\0"}) {
        fx::Bank bank = fx::varied_bank();
        bank.signature.assign(sig, 6);
        cases.push_back({sig, fx::build_bank(bank), "OPL bank: bad bank magic"});
    }
    // The signature is written at the start of the file instead. It is refused because the check
    // reads the signature at its own fixed place, not anywhere in the file.
    auto shifted = good;
    shifted[0] = 'A';
    shifted[1] = 'N';
    std::copy_n("LIB-", 4, shifted.begin() + 2);
    cases.push_back({"signature at offset 0", shifted, "OPL bank: bad bank magic"});
    for (const auto& c : cases) {
        auto parsed = BankFile::parse(c.bytes);
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_EQ(parsed.error().kind(), vek_music::Error::Kind::BankInvalid) << c.what;
        EXPECT_EQ(parsed.error().message(), c.message) << c.what;
    }
}

TEST(OplBankLoad, MelodicByProgramDrumsByNote) {
    auto melodic = fx::varied_bank();
    auto drums = fx::varied_bank();
    // 0x2A fits the 6-bit total level unchanged, so every drum patch differs from the melodic
    // patch with the same index.
    for (auto& in : drums.instruments)
        in.carrier.output_level = 0x2A; // tells drum patches from melodic ones
    auto bank = vek_music::load_bank(fx::build_bank(melodic), fx::build_bank(drums));
    ASSERT_TRUE(bank) << bank.error().message();
    for (std::size_t i = 0; i < 128; ++i) {
        ASSERT_TRUE(bank->melodic[i]) << i;
        EXPECT_EQ(*bank->melodic[i], expected_patch(melodic.instruments[i])) << i;
        const auto drum = bank->drum(static_cast<std::uint8_t>(i));
        ASSERT_TRUE(drum) << i;
        EXPECT_EQ(*drum, expected_patch(drums.instruments[i])) << i;
    }
    // Drum patches exist only for notes below 128.
    for (unsigned note = 128; note < 256; ++note)
        EXPECT_FALSE(bank->drum(static_cast<std::uint8_t>(note))) << note;
}

// When both files are bad, the melodic file's error is reported. When the melodic file is good,
// the drum file's error comes through.
TEST(OplBankLoad, MelodicBankFailsFirst) {
    const auto good = fx::build_bank(fx::varied_bank());
    const std::vector<std::uint8_t> short_file(100);
    auto bad_magic = good;
    bad_magic[2] = 'X';
    struct Case {
        std::vector<std::uint8_t> melodic, drums;
        std::string message;
    };
    const std::vector<Case> cases = {
        {short_file, bad_magic, "OPL bank: bank too short: 100 bytes"},
        {bad_magic, short_file, "OPL bank: bad bank magic"},
        {good, short_file, "OPL bank: bank too short: 100 bytes"},
        {good, bad_magic, "OPL bank: bad bank magic"},
    };
    for (const auto& c : cases) {
        auto bank = vek_music::load_bank(c.melodic, c.drums);
        ASSERT_FALSE(bank);
        EXPECT_EQ(bank.error().message(), c.message);
    }
}

// A fresh bank has no melodic or drum patches. Inserting a drum for a note already present
// replaces it and leaves other notes empty.
TEST(OplBank, StartsEmptyAndReplacesDrums) {
    opl_audio::OplBank bank;
    for (const auto& slot : bank.melodic)
        EXPECT_FALSE(slot);
    EXPECT_FALSE(bank.drum(35));
    OplPatch a;
    a.feedback = 3;
    OplPatch b;
    b.connection = 1;
    bank.insert_drum(35, a);
    EXPECT_EQ(bank.drum(35), a);
    bank.insert_drum(35, b);
    EXPECT_EQ(bank.drum(35), b);
    EXPECT_FALSE(bank.drum(36));
}

} // namespace
