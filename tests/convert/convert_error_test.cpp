/*
 * Checks the kind, message, cause and inner pointer that ConvertError gives for each of its
 * variants. Kinds with a fixed text carry no inner error. Wrapping kinds show their inner error's
 * message exactly as it is. Component errors turn into their variant implicitly, and giving an
 * inner error to a fixed-text kind throws vek::InternalFailure.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert/error.h"
#include "ftl/error.h"
#include "support/internal_failure.h"
#include "support/result.h"

namespace {

using vek_convert::ConvertError;
using Kind = ConvertError::Kind;

// A stand-in for a component error that wraps a lower-level one.
class Leaf final : public vek::Error {
public:
    std::string message() const override { return "Invalid padding"; }
};
// Wrapping's own message differs from its cause's message, so the tests can tell whether
// ConvertError reports the wrapper itself or the wrapper's cause.
class Wrapping final : public vek::Error {
public:
    explicit Wrapping(std::string text) : text_(std::move(text)) {}
    std::string message() const override { return text_; }
    // Returns the address of the leaf_ member, so the cause lives exactly as long as this object
    // does.
    const vek::Error* cause() const override { return &leaf_; }

private:
    std::string text_;
    Leaf leaf_;
};

TEST(ConvertError, OwnTexts) {
    struct Case {
        ConvertError error;
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {ConvertError::image_decode("format 5 body ended early"), Kind::ImageDecode,
         "graphics image decode failed: format 5 body ended early"},
        {ConvertError::no_image_record(), Kind::NoImageRecord,
         "no image record for the requested (cls1, cls2, cls4) tuple"},
        {ConvertError::unrecognized_dungeon(), Kind::UnrecognizedDungeon,
         "unrecognized dungeon.dat: no byte order produced a plausible header"},
        {ConvertError::unrecognized_save(), Kind::UnrecognizedSave,
         "unrecognized savegame: no byte order or variant predicate matched"},
        {ConvertError::resource_not_found(), Kind::ResourceNotFound,
         "resource not found for the requested (type, id)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(c.error.cause(), nullptr);
        EXPECT_EQ(c.error.inner(), nullptr);
    }
}

TEST(ConvertError, WrappingKindsShowTheInnerMessageUnchanged) {
    const Wrapping inner("base64 decode: Invalid padding");
    for (Kind kind :
         {Kind::SaveFormat, Kind::SaveDocument, Kind::DungeonFormat, Kind::DungeonDocument,
          Kind::SkprojectDump, Kind::JsonText, Kind::GraphicsFormat, Kind::MusicFormat, Kind::FtlFormat}) {
        const ConvertError e(kind, inner);
        EXPECT_EQ(e.message(), "base64 decode: Invalid padding");
        ASSERT_NE(e.inner(), nullptr);
        // For SkprojectDump the wrapped error is still reachable through inner(), but cause() does
        // not pass its cause on. Every other wrapping kind forwards the inner error's cause, which
        // is why the expected text is the Leaf's message and not the wrapper's.
        if (kind == Kind::SkprojectDump) {
            EXPECT_EQ(e.cause(), nullptr);
        } else {
            ASSERT_NE(e.cause(), nullptr);
            EXPECT_EQ(e.cause()->message(), "Invalid padding");
        }
    }
}

TEST(ConvertError, ComponentErrorsConvertImplicitlyIntoTheirVariant) {
    const ConvertError e = vek_ftl::Error::bad_magic();
    EXPECT_EQ(e.kind(), Kind::FtlFormat);
    EXPECT_EQ(e.message(), "bad magic: not an FTL structure");
    // vek::unexpected is given the component error itself, yet the Result holds a ConvertError, so
    // the conversion also works when an error is passed up through a Result.
    const vek::Result<int, ConvertError> passed_on = vek::unexpected(vek_ftl::Error::bad_magic());
    EXPECT_EQ(passed_on.error().kind(), Kind::FtlFormat);
}

TEST(ConvertError, OwnTextKindsCannotWrap) {
    EXPECT_THROW(ConvertError(Kind::NoImageRecord, Leaf{}), vek::InternalFailure);
}

} // namespace
