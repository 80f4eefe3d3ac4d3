// vek_convert::ConvertError: the dispatch layer's one error type. Nine variants
// wrap a component's error and show its message unchanged; five carry their
// own text. A wrapped error is used only through its message and cause, so it
// is held behind the common vek::Error face.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "support/error.h"

namespace vek_saves {
class Error;
namespace json {
class JsonError;
}
} // namespace vek_saves
namespace vek_dungeon {
class Error;
namespace json::lossless {
class JsonError;
}
namespace json::skproject {
class SkprojectDumpError;
}
} // namespace vek_dungeon
namespace vek::json {
class Error;
}
namespace vek_graphics {
class Error;
}
namespace vek_music {
class Error;
}
namespace vek_ftl {
class Error;
}

namespace vek_convert {

class ConvertError final : public vek::Error {
public:
    enum class Kind {
        SaveFormat,
        SaveDocument,
        DungeonFormat,
        DungeonDocument,
        SkprojectDump,
        JsonText,
        GraphicsFormat,
        MusicFormat,
        FtlFormat,
        ImageDecode,
        NoImageRecord,
        UnrecognizedDungeon,
        UnrecognizedSave,
        ResourceNotFound,
    };

private:
    // Which variant wraps which component error (declared before the
    // converting constructor, whose constraint looks them up).
    static constexpr Kind wrap_kind(const vek_saves::Error*) { return Kind::SaveFormat; }
    static constexpr Kind wrap_kind(const vek_saves::json::JsonError*) { return Kind::SaveDocument; }
    static constexpr Kind wrap_kind(const vek_dungeon::Error*) { return Kind::DungeonFormat; }
    static constexpr Kind wrap_kind(const vek_dungeon::json::lossless::JsonError*) {
        return Kind::DungeonDocument;
    }
    static constexpr Kind wrap_kind(const vek_dungeon::json::skproject::SkprojectDumpError*) {
        return Kind::SkprojectDump;
    }
    static constexpr Kind wrap_kind(const vek::json::Error*) { return Kind::JsonText; }
    static constexpr Kind wrap_kind(const vek_graphics::Error*) { return Kind::GraphicsFormat; }
    static constexpr Kind wrap_kind(const vek_music::Error*) { return Kind::MusicFormat; }
    static constexpr Kind wrap_kind(const vek_ftl::Error*) { return Kind::FtlFormat; }

public:
    // Wraps a component error under one of the nine wrapping kinds.
    template <class E>
    requires std::is_base_of_v<vek::Error, E> ConvertError(Kind kind, const E& inner)
        : kind_(kind), inner_(std::make_shared<const E>(inner)) {
        require_wrapping(kind);
    }

    // Each component error converts implicitly into its own variant.
    template <class E>
    requires std::is_base_of_v<vek::Error, E> && requires { wrap_kind(static_cast<const E*>(nullptr)); }
    ConvertError(const E& inner) : ConvertError(wrap_kind(static_cast<const E*>(nullptr)), inner) {}

    // "graphics image decode failed: {}" with the image error's text.
    static ConvertError image_decode(std::string image_error_text);
    static ConvertError no_image_record();
    static ConvertError unrecognized_dungeon();
    static ConvertError unrecognized_save();
    static ConvertError resource_not_found();

    Kind kind() const { return kind_; }
    // The wrapped component error, or nullptr for the five own-text variants.
    const vek::Error* inner() const { return inner_.get(); }

    std::string message() const override;
    const vek::Error* cause() const override;

private:
    explicit ConvertError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}
    static void require_wrapping(Kind kind);

    Kind kind_;
    std::shared_ptr<const vek::Error> inner_;
    std::string text_;
};

} // namespace vek_convert
