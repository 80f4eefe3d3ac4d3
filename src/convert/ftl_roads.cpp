/*
 * FTL conversions: the structure is parsed once, then either summarised as a JSON object or
 * checked for an exact round trip; errors leave through ConvertError's implicit conversion.
 */
#include "convert/convert.h"
#include "ftl/ftl.h"
#include "support/json/writer.h"

namespace vek_convert {

Result<std::string> ftl_info_json(Input data) {
    auto ftl = vek_ftl::Ftl::parse(data);
    if (!ftl) return vek::unexpected(ftl.error());
    auto bss = ftl->bss();
    if (!bss) return vek::unexpected(bss.error());
    // A checksum mismatch is not an error here: it only sets checksums_ok to false in the output.
    const bool checksums_ok = ftl->verify_checksums().all_valid();

    std::string out;
    vek::json::Writer w(out);
    w.begin_object();
    w.key("n_hunks");
    w.number(ftl->header().n_hunks);
    w.key("bss_and_jump_mem_size");
    w.number(bss->bss_and_jump_mem_size());
    w.key("code_mem_size");
    w.number(bss->code_mem_size());
    w.key("data_file_size");
    w.number(bss->data_file_size());
    w.key("checksums_ok");
    w.boolean(checksums_ok);
    w.end_object();
    return out;
}

Result<bool> ftl_roundtrip_ok(Input data) {
    auto ftl = vek_ftl::Ftl::parse(data);
    if (!ftl) return vek::unexpected(ftl.error());
    return ftl->writes_back_exactly();
}

} // namespace vek_convert
