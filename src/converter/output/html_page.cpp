#include "html_page.h"

#include "viewer_bundle.h"

#include <cstdint>

namespace {

// `text` with the characters that HTML gives a meaning to written as references, so that it
// reads as text inside an element or an attribute's double quotes.
std::string escaped_html(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// `bytes` in base64 (the standard alphabet, padded with '='), what the page's atob() reads.
std::string base64(const std::string& bytes)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        const uint32_t word = uint32_t(uint8_t(bytes[k])) << 16 |
                              uint32_t(uint8_t(bytes[k + 1])) << 8 | uint8_t(bytes[k + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[word >> shift & 63];
    }
    if (k < bytes.size()) {
        const bool two = k + 1 < bytes.size();
        const uint32_t word =
            uint32_t(uint8_t(bytes[k])) << 16 | (two ? uint32_t(uint8_t(bytes[k + 1])) << 8 : 0);
        out += alphabet[word >> 18 & 63];
        out += alphabet[word >> 12 & 63];
        out += two ? alphabet[word >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

bool have_viewer()
{
    return viewer_bundle_size > 0;
}

std::string html_page(const std::string& glb, const std::string& name)
{
    const std::string shown = escaped_html(name);
    std::string page;
    page.reserve(viewer_bundle_size + glb.size() / 3 * 4 + 1024);
    // The policy forbids every fetch, so that the page works offline and reaches nothing, and
    // runs only the viewer's own script and style sheet (viewer_bundle.h); the title changes
    // from "NAME (loading)" to NAME once the first frame is drawn.
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; ";
    page.append(reinterpret_cast<const char*>(viewer_policy), viewer_policy_size);
    page += "\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>";
    page += shown;
    page += " (loading)</title>\n</head>\n<body>\n"
            "<script id=\"vorn-terrain-glb\" type=\"application/octet-stream\" data-name=\"";
    page += shown;
    page += "\">";
    page += base64(glb);
    page += "</script>\n<script>";
    page.append(reinterpret_cast<const char*>(viewer_bundle), viewer_bundle_size);
    page += "</script>\n</body>\n</html>\n";
    return page;
}
