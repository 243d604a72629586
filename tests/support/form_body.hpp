#pragma once
// multipart/form-data bodies for upload tests.
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

inline const std::string kFormBoundary = "orvane-test-boundary";
inline const std::string kFormContentType = "multipart/form-data; boundary=" + kFormBoundary;

struct FormPart {
    std::optional<std::string> name;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    std::string content;
};

// The parts and the closing delimiter; `closed` false leaves the last part without its end.
inline std::string form_body(const std::vector<FormPart>& parts, bool closed = true) {
    std::string body;
    for (const auto& p : parts) {
        body += "--" + kFormBoundary + "\r\nContent-Disposition: form-data";
        if (p.name) body += "; name=\"" + *p.name + "\"";
        if (p.file_name) body += "; filename=\"" + *p.file_name + "\"";
        body += "\r\n";
        if (p.content_type) body += "Content-Type: " + *p.content_type + "\r\n";
        body += "\r\n" + p.content + "\r\n";
    }
    if (closed) {
        body += "--" + kFormBoundary + "--\r\n";
    } else if (!parts.empty()) {
        body.resize(body.size() - 2);  // the content runs to the end of the body
    }
    return body;
}

// A file part named "file".
inline FormPart file_part(std::string file_name, std::string content,
                          std::optional<std::string> content_type = std::nullopt) {
    return {"file", std::move(file_name), std::move(content_type), std::move(content)};
}

inline FormPart name_part(std::string text) { return {"name", std::nullopt, std::nullopt, std::move(text)}; }

}  // namespace orvane::test
