#pragma once

#include "VeskaDock/store/HttpClient.h"

namespace veskadock {

// The network module: the URL-loading service on Qt Network in a library of its own,
// so that the network stack and its Kerberos and proxy libraries load only when the
// first download starts. The executable never links it; `ModuleHttpClient` opens it.
namespace HttpModule {

// The module's file, beside the executable in the build tree.
inline constexpr const char* fileName = "wharfline-http.so";
// Where an installed executable finds it, from the executable's folder.
inline constexpr const char* installedFolder = "../lib/wharfline/modules";

// The one entry point: a new client that trusts the system's certificates and those of
// SSL_CERT_FILE and SSL_CERT_DIR, owned by the caller; null when it cannot be made.
inline constexpr const char* factorySymbol = "wharfline_http_client_create";
using Factory = HttpClient* (*)();

}  // namespace HttpModule

}  // namespace veskadock
