#pragma once
// The Content-Disposition of a download offered as an attachment.
#include <string>
#include <string_view>

namespace orvane::host::http {

// "attachment; filename=\"name\"" with each double quote in the name made "_"; when that value
// would hold a control character (below 32 but tab, or 127) the same with `fallback` instead.
// A name with bytes of 128 and above also gets "; filename*=UTF-8''" and the name
// percent-encoded, which browsers prefer to the plain form (RFC 6266, RFC 8187).
std::string attachment_disposition(std::string_view name, std::string_view fallback);

}  // namespace orvane::host::http
