// Our reader and nlohmann's agree on which texts are JSON: generated
// documents nested up to 127 levels, and the same documents with one byte
// deleted, inserted or replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

#include "support/json/record.h"

namespace {

// Produces pseudo-random JSON-like text from a fixed seed, so every run checks the same documents.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::string document(int max_depth) {
        std::string out;
        space(out);
        value(out, max_depth);
        space(out);
        return out;
    }

    // A chain of alternating arrays and objects exactly `depth` brackets deep.
    std::string chain(int depth) {
        // For depth 2 this gives "[{\"k\":" + leaf + "}]": brackets are collected in opening order
        // and the closers reversed to match.
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += i % 2 ? "{\"k\":" : "[";
            close += i % 2 ? '}' : ']';
        }
        std::reverse(close.begin(), close.end());
        std::string leaf;
        // At depth 0, value() only picks scalars, so the chain's bracket count is exactly `depth`.
        value(leaf, 0);
        return open + leaf + close;
    }

    std::mt19937& rng() { return rng_; }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    void space(std::string& out) {
        // Three of the seven choices are empty, so tokens are often adjacent with no whitespace.
        static constexpr std::string_view spaces[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
        out += spaces[pick(7)];
    }

    void value(std::string& out, int depth) {
        // Containers (kinds 6 and 7) only appear while depth is positive; kinds 0, 4 and 5 all
        // give numbers, so numbers are weighted three times.
        const int kind = depth > 0 ? pick(8) : pick(6);
        switch (kind) {
        case 0:
            number(out);
            break;
        case 1:
            string(out);
            break;
        case 2:
            out += pick(2) ? "true" : "false";
            break;
        case 3:
            out += "null";
            break;
        case 4:
        case 5:
            number(out);
            break;
        case 6:
            container(out, depth, '[', ']');
            break;
        default:
            container(out, depth, '{', '}');
        }
    }

    void container(std::string& out, int depth, char open, char close) {
        out.push_back(open);
        // Zero to three members, so empty containers occur; commas go only between members.
        const int n = pick(4);
        for (int i = 0; i < n; ++i) {
            if (i > 0) out.push_back(',');
            space(out);
            if (open == '{') {
                string(out);
                space(out);
                out.push_back(':');
                space(out);
            }
            // Children get one to three levels less depth, so a document from document(8) nests at
            // most 8 brackets deep; a negative depth behaves like 0.
            value(out, depth - 1 - pick(3));
            space(out);
        }
        out.push_back(close);
    }

    void number(std::string& out) {
        // Covers signs, fractions, exponents and magnitudes beyond double and 64-bit integer
        // range, for comparing the two readers on them.
        static constexpr std::string_view numbers[] = {"0",
                                                       "-0",
                                                       "7",
                                                       "-12",
                                                       "65535",
                                                       "1.5",
                                                       "-0.25",
                                                       "1e5",
                                                       "2E-3",
                                                       "6.02e+23",
                                                       "1e400",
                                                       "-1e400",
                                                       "1e-400",
                                                       "18446744073709551615",
                                                       "18446744073709551616",
                                                       "-9223372036854775809",
                                                       "123456789012345678901234567890"};
        out += numbers[pick(static_cast<int>(std::size(numbers)))];
    }

    // Pieces mix escapes, surrogate-pair and lone-surrogate escapes, and raw multibyte UTF-8; zero
    // to four are joined inside the quotes.
    void string(std::string& out) {
        static constexpr std::string_view pieces[] = {"a",
                                                      "key",
                                                      " ",
                                                      "\\\"",
                                                      "\\\\",
                                                      "\\/",
                                                      "\\n",
                                                      "\\t",
                                                      "\\u0041",
                                                      "\\u00e9",
                                                      "\\uD83D\\uDE00",
                                                      "\\uD800",
                                                      "\\uDC00",
                                                      "\xC3\xA9",
                                                      "\xE2\x82\xAC",
                                                      "\xF0\x9F\x98\x80",
                                                      "\x7F"};
        out.push_back('"');
        const int n = pick(4);
        for (int i = 0; i < n; ++i)
            out += pieces[pick(static_cast<int>(std::size(pieces)))];
        out.push_back('"');
    }

    std::mt19937 rng_;
};

// One byte deleted, inserted or replaced, from bytes that matter to JSON.
std::string mutate(std::string text, std::mt19937& rng) {
    static constexpr std::string_view bytes = "[]{}\",:-+.eE0123456789 \tntfu\\\x01\x80\xC3\xFF";
    // Positions run up to text.size() inclusive, so an insertion can append at the end.
    std::uniform_int_distribution<std::size_t> at(0, text.size());
    std::uniform_int_distribution<std::size_t> which(0, bytes.size() - 1);
    const std::size_t pos = at(rng);
    const char b = bytes[which(rng)];
    // Erasing or replacing at the end position changes nothing, so some mutated texts equal the
    // original.
    switch (rng() % 3) {
    case 0:
        if (pos < text.size()) text.erase(pos, 1);
        break;
    case 1:
        text.insert(pos, 1, b);
        break;
    default:
        if (pos < text.size()) text[pos] = b;
    }
    return text;
}

void expect_agreement(const std::string& text) {
    // Only acceptance is compared, not the parsed values; accept() returns false rather than
    // throwing.
    const bool ours = vek::json::check_document(text).has_value();
    const bool theirs = nlohmann::json::accept(text);
    EXPECT_EQ(ours, theirs) << text;
}

TEST(JsonDifferential, AgreesWithNlohmannOnGeneratedDocuments) {
    // A fixed seed keeps the generated documents and mutations the same on every run.
    Generator gen(20261212);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string doc = gen.document(8);
        expect_agreement(doc);
        // Only the unmutated documents are counted, for the bounds checked after the loop.
        accepted += nlohmann::json::accept(doc) ? 1 : 0;
        // A single changed byte cannot open a 128th bracket in these documents.
        for (int m = 0; m < 4; ++m)
            expect_agreement(mutate(doc, gen.rng()));
    }
    // The generator makes valid and invalid documents alike.
    EXPECT_GT(accepted, 300);
    // Together with the lower bound, shows the 3000 documents include both accepted and rejected
    // ones.
    EXPECT_LT(accepted, 2900);
}

TEST(JsonDifferential, AgreesOnDeeplyNestedDocuments) {
    Generator gen(7);
    // Chains reach 127 brackets, the deepest documents this test feeds either reader.
    for (int depth = 100; depth <= 127; ++depth) {
        const std::string doc = gen.chain(depth);
        expect_agreement(doc);
        // One mutated byte adds at most one bracket, so mutating only up to depth 125 keeps every
        // mutated text at 126 brackets or fewer.
        if (depth <= 125) {
            for (int m = 0; m < 20; ++m)
                expect_agreement(mutate(doc, gen.rng()));
        }
    }
}

} // namespace
