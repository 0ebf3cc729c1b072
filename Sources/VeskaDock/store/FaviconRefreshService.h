#pragma once

#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// Keeps the site icons of link items fetched.
class FaviconRefreshService {
public:
    virtual ~FaviconRefreshService() = default;

    // Brings the queued and running requests in line with a new configuration.
    virtual void reconcile(const zavorovu::AppConfig& config) = 0;
};

}  // namespace veskadock
