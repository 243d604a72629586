// The collection upload's form: any body under the test boundary reads as the four import values
// or as the 400 "invalid_multipart" answer, never a crash; a file's bytes are a view inside the
// body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/routes/song_collection_routes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace http = orvane::host::http;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto opened = http::MultipartForm::open("multipart/form-data; boundary=b", body);
    auto* form = std::get_if<http::MultipartForm>(&opened);
    if (!form) std::abort();
    auto read = orvane::host::routes::read_import_form(*form);
    if (auto* fields = std::get_if<orvane::host::routes::ImportForm>(&read)) {
        if (fields->bytes && !fields->bytes->empty() &&
            (fields->bytes->data() < body.data() || fields->bytes->data() + fields->bytes->size() > body.data() + body.size()))
            std::abort();
    } else if (std::get<http::HttpResponse>(read).status != 400) {
        std::abort();
    }
    return 0;
}
