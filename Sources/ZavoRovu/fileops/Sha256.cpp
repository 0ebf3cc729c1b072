#include "ZavoRovu/fileops/Sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <optional>
#include <stdexcept>

namespace zavorovu {

namespace {

// libcrypto's digest calls, looked up once. A Dock at rest digests nothing, and linking
// libcrypto cost every start its relocation and over a megabyte of resident pages.
struct Crypto {
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
};

const Crypto& crypto() {
    static const std::optional<Crypto> loaded = []() -> std::optional<Crypto> {
        void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::nullopt;
        Crypto calls;
        const auto find = [library](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
            return call != nullptr;
        };
        if (!find(calls.newContext, "EVP_MD_CTX_new") || !find(calls.freeContext, "EVP_MD_CTX_free") ||
            !find(calls.sha256, "EVP_sha256") || !find(calls.init, "EVP_DigestInit_ex") ||
            !find(calls.update, "EVP_DigestUpdate") || !find(calls.finish, "EVP_DigestFinal_ex"))
            return std::nullopt;
        return calls;
    }();
    if (!loaded) throw std::runtime_error("SHA-256 is not available");
    return *loaded;
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { crypto().freeContext(context); }

Sha256::Sha256() : context_(crypto().newContext()) {
    if (!context_ || crypto().init(context_.get(), crypto().sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void Sha256::add(const void* bytes, std::size_t length) { crypto().update(context_.get(), bytes, length); }

std::string Sha256::bytes() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto().finish(context_.get(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Sha256::hex() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes()) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(digits[value >> 4]);
        text.push_back(digits[value & 0x0F]);
    }
    return text;
}

}  // namespace zavorovu
