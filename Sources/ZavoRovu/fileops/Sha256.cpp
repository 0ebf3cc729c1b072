#include "ZavoRovu/fileops/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "ZavoRovu/foundation/SharedLibrary.h"

namespace zavorovu {

namespace {

// libcrypto's digest calls, bound at the first digest: a Dock at rest digests nothing, and
// linking libcrypto cost every start its relocation and over a megabyte of resident pages.
struct CryptoFunctions {
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex = nullptr;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex = nullptr;
};

void bindCrypto(const SharedLibrary& library, CryptoFunctions& functions) {
    library.bind(functions.EVP_MD_CTX_new, "EVP_MD_CTX_new");
    library.bind(functions.EVP_MD_CTX_free, "EVP_MD_CTX_free");
    library.bind(functions.EVP_sha256, "EVP_sha256");
    library.bind(functions.EVP_DigestInit_ex, "EVP_DigestInit_ex");
    library.bind(functions.EVP_DigestUpdate, "EVP_DigestUpdate");
    library.bind(functions.EVP_DigestFinal_ex, "EVP_DigestFinal_ex");
}

// Throws LibraryUnavailable.
const CryptoFunctions& crypto() {
    // Never destroyed: a digest on a worker may still run while the process exits.
    static const LazyLibrary<CryptoFunctions>* const library =
        new LazyLibrary<CryptoFunctions>("libcrypto.so.3", bindCrypto);
    return library->functions();
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { crypto().EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(crypto().EVP_MD_CTX_new()) {
    if (!context_ || crypto().EVP_DigestInit_ex(context_.get(), crypto().EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void Sha256::add(const void* bytes, std::size_t length) { crypto().EVP_DigestUpdate(context_.get(), bytes, length); }

std::string Sha256::bytes() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    crypto().EVP_DigestFinal_ex(context_.get(), digest, &length);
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
