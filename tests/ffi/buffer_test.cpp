/*
 * Tests the C interface record VekBuffer. It carries either data and len, or a NUL-terminated
 * error text with null data. vek_ffi helpers build these records from Result values, and
 * vek_ffi::release frees them. vek_ffi::guarded turns any thrown exception into one fixed panic
 * text. Each record produced here is released in turn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ffi/buffer.h"
#include "ffi/guard.h"

namespace {

using vek_convert::ConvertError;

TEST(VekBuffer, ErrorTextsReplaceNulBytes) {
    // 16 bytes including two embedded NULs, which the length-taking constructor keeps.
    const std::string message("bad name \0\0 here", 16);
    VekBuffer b = vek_ffi::err(message);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.len, 0u);
    ASSERT_NE(b.error, nullptr);
    EXPECT_EQ(std::strlen(b.error), message.size());
    // Each NUL becomes a space, so strlen covers all 16 bytes and a C caller sees the whole text.
    EXPECT_STREQ(b.error, "bad name    here");
    vek_ffi::release(b);
}

TEST(VekBuffer, ResultsBecomeRecords) {
    const vek::Result<std::vector<std::uint8_t>, ConvertError> bytes = std::vector<std::uint8_t>{1, 2, 3};
    // On success, data and len hold the value and error is null. On failure, data is null and
    // error holds the ConvertError message.
    VekBuffer b = vek_ffi::from_result_bytes(bytes);
    ASSERT_EQ(b.len, 3u);
    EXPECT_EQ(b.error, nullptr);
    EXPECT_EQ(b.data[2], 3);
    vek_ffi::release(b);

    const vek::Result<std::string, ConvertError> text = std::string("hmp");
    VekBuffer t = vek_ffi::from_result_string(text);
    ASSERT_EQ(t.len, 3u);
    EXPECT_EQ(std::memcmp(t.data, "hmp", 3), 0);
    vek_ffi::release(t);

    const vek::Result<std::string, ConvertError> failed = vek::unexpected(ConvertError::resource_not_found());
    VekBuffer f = vek_ffi::from_result_string(failed);
    EXPECT_EQ(f.data, nullptr);
    EXPECT_STREQ(f.error, "resource not found for the requested (type, id)");
    vek_ffi::release(f);
}

// An empty success still gets a non-null data pointer, so a caller can tell it apart from a
// failure, whose data is null.
TEST(VekBuffer, EmptySuccessHasANonNullMarker) {
    const vek::Result<std::vector<std::uint8_t>, ConvertError> empty = std::vector<std::uint8_t>{};
    VekBuffer a = vek_ffi::from_result_bytes(empty);
    VekBuffer b = vek_ffi::from_result_bytes(empty);
    EXPECT_NE(a.data, nullptr);
    EXPECT_EQ(a.len, 0u);
    EXPECT_EQ(a.error, nullptr);
    vek_ffi::release(a); // releases nothing
    vek_ffi::release(b);
    // A record that is null in every field is also accepted by release.
    vek_ffi::release(VekBuffer{nullptr, 0, nullptr});
}

TEST(VekBuffer, AdoptedBlocksAreHandedOverAsTheyAre) {
    vek::MallocBytes bytes;
    std::uint8_t* at = bytes.extend(3);
    at[0] = 7, at[1] = 8, at[2] = 9;
    const std::uint8_t* block = bytes.data();
    VekBuffer b = vek_ffi::from_result_block(vek::Result<vek::MallocBytes, ConvertError>(std::move(bytes)));
    // The buffer's data is the very address the MallocBytes held, so the block is passed on
    // without a copy.
    EXPECT_EQ(b.data, block);
    ASSERT_EQ(b.len, 3u);
    EXPECT_EQ(b.data[2], 9);
    EXPECT_EQ(b.error, nullptr);
    vek_ffi::release(b);

    VekBuffer empty =
        vek_ffi::from_result_block(vek::Result<vek::MallocBytes, ConvertError>(vek::MallocBytes{}));
    EXPECT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.len, 0u);
    vek_ffi::release(empty);

    VekBuffer failed = vek_ffi::from_result_block(
        vek::Result<vek::MallocBytes, ConvertError>(vek::unexpected(ConvertError::resource_not_found())));
    EXPECT_EQ(failed.data, nullptr);
    EXPECT_STREQ(failed.error, "resource not found for the requested (type, id)");
    vek_ffi::release(failed);
}

TEST(Guard, EveryExceptionBecomesThePanicText) {
    const std::vector<std::function<VekBuffer()>> bodies = {
        []() -> VekBuffer { vek::fail_internal("broken invariant"); },
        []() -> VekBuffer { throw std::bad_alloc(); },
        []() -> VekBuffer { throw std::out_of_range("index"); },
        []() -> VekBuffer { throw 42; },
    };
    for (const auto& body : bodies) {
        VekBuffer b = vek_ffi::guarded(body);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_STREQ(b.error, "panic: internal error while processing input");
        vek_ffi::release(b);
    }
    // A later guarded call returns its own result, so nothing from the caught exceptions carries
    // over.
    VekBuffer fine = vek_ffi::guarded([] { return vek_ffi::err("next call unaffected"); });
    EXPECT_STREQ(fine.error, "next call unaffected");
    vek_ffi::release(fine);
}

TEST(Guard, NullPointerIsEmptyInput) {
    // A null pointer gives empty input, whatever length is passed.
    EXPECT_TRUE(vek_ffi::input(nullptr, 1000).empty());
    const std::uint8_t byte = 7;
    EXPECT_EQ(vek_ffi::input(&byte, 1).size(), 1u);
}

} // namespace
