#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigCoding.h"

using namespace zavorovu;

TEST(ConfigCoding, StarterConfigurationRoundTrips) {
    SequentialUuidGenerator uuids;
    const AppConfig starter = AppConfig::starter(uuids);
    const std::string bytes = encodeAppConfig(starter);
    EXPECT_EQ(decodeAppConfig(bytes), starter);
    EXPECT_EQ(encodeAppConfig(decodeAppConfig(bytes)), bytes);
}
