// The requests the test client sends: HTTP/1.1 GET and the report POST.
#pragma once
#include <string>
#include <string_view>

namespace ratimo::probe::http {

std::string GetRequest(std::string_view target, std::string_view userAgent, std::string_view host);

// The report body: the prefix line (when given), CR LF, then the XML text.
std::string ReportBody(const char* prefixLine, std::string_view xml);

std::string PostRequest(std::string_view target, std::string_view userAgent, std::string_view host,
                        std::string_view body);

}  // namespace ratimo::probe::http
