#pragma once

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zavorovu {

// A running SHA-256 digest over OpenSSL, for the content digests of the file engine.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void add(const void* bytes, std::size_t length) { EVP_DigestUpdate(context_.get(), bytes, length); }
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
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 0x0F]);
        }
        return text;
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context_;
};

}  // namespace zavorovu
