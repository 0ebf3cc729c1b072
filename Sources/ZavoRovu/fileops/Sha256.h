#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace zavorovu {

// A running SHA-256 digest over OpenSSL, for the content digests of the file engine.
// libcrypto is opened by the first digest, not by the program's start.
class Sha256 {
public:
    // Throws std::runtime_error when libcrypto cannot be loaded or has no SHA-256.
    Sha256();
    void add(const void* bytes, std::size_t length);
    void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
    // One field: its length as a 64-bit big-endian number, then its bytes.
    void field(std::string_view bytes) {
        std::array<unsigned char, 8> length{};
        std::uint64_t size = bytes.size();
        for (int i = 7; i >= 0; --i) {
            length[static_cast<std::size_t>(i)] = static_cast<unsigned char>(size & 0xFF);
            size >>= 8;
        }
        add(length.data(), length.size());
        add(bytes);
    }
    template <typename Integer>
    void number(Integer value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        field(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    // The digest's 32 bytes, or in lowercase hexadecimal; either ends the digest.
    std::string bytes();
    std::string hex();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

}  // namespace zavorovu
